#pragma once
// Test process set-up shared by every test program.

#include <QByteArray>
#include <QString>

#include <functional>

namespace kelmora::test {

// Points HOME and the XDG folders at a fresh temporary folder (removed at exit), so settings,
// the support folder and the projects root of one test program never touch the user's own
// files. Runs before QCoreApplication exists; QSettings reads these paths on first use.
void isolateHome();

// The temporary home of this process.
QString homeDir();

// Ends every process of this user whose command line names the temporary home (engines that
// tests installed and started there, scripts they wrote): the termination signal, then a kill
// for any still running after a grace period. Returns how many were found.
int stopProcessesStartedFromHome();

// Installs the listener that gives every test of a program the state a fresh process has:
// after each test, processes started from the home are stopped, the home's folders are emptied
// (settings included) and the environment is put back as it was before the first test. So a
// program run whole behaves as each of its tests run alone. Call once, after the application
// object exists.
void isolateTestsFromEachOther();

// tests/data/<name>
QString dataPath(const QString& name);

// Writes `data` to <dir>/<name> and returns that path.
QString writeFileIn(const QString& dir, const QString& name, const QByteArray& data = "weights");

// The app's private folder in the runtime folder as the engine finds it, made if missing and
// closed to others; `open` leaves it enterable by others.
QString privateFolder(bool open = false);

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int ms = 15000);

}  // namespace kelmora::test
