#pragma once
// Test process set-up shared by every test program.

#include <QString>

#include <functional>

namespace kelmora::test {

// Points HOME and the XDG folders at a fresh temporary folder (removed at exit), so settings,
// the support folder and the projects root of one test program never touch the user's own
// files. Runs before QCoreApplication exists; QSettings reads these paths on first use.
void isolateHome();

// The temporary home of this process.
QString homeDir();

// tests/data/<name>
QString dataPath(const QString& name);

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int ms = 15000);

}  // namespace kelmora::test
