#pragma once
// Test process set-up shared by every test program.

#include <QString>

namespace kelmora::test {

// Points HOME and the XDG folders at a fresh temporary folder (removed at exit), so settings,
// the support folder and the projects root of one test program never touch the user's own
// files. Runs before QCoreApplication exists; QSettings reads these paths on first use.
void isolateHome();

// The temporary home of this process.
QString homeDir();

// tests/data/<name>
QString dataPath(const QString& name);

}  // namespace kelmora::test
