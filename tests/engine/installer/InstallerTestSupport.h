#pragma once
// Helpers of the installer and process tests: tar archives written byte by byte (so a test can
// make the hostile ones real tools refuse to create), scripts, files, and waiting for real
// processes and transfers.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "TestEnv.h"

namespace kelmora::test {

struct TarEntry {
    QByteArray name;
    QByteArray data{};
    // '0' file, '5' folder, '2' symbolic link, '1' hard link.
    char type = '0';
    int mode = 0644;
    QByteArray link{};
};

// Writes the entries as a gzip-compressed tar at `path`.
void writeTarGz(const QString& path, const QList<TarEntry>& entries);
// A release archive holding "engine/" with an executable start script and `extra` entries.
QList<TarEntry> releaseEntries(const QByteArray& scriptBody = "#!/bin/sh\nexit 0\n");

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// A shell script at `path`, executable.
void writeScript(const QString& path, const QByteArray& body);
// Names in `folder` that start with `prefix`.
QStringList filesStartingWith(const QString& folder, const QString& prefix);


// A process that exists and has not ended (zombies count as ended).
bool isAlive(qint64 pid);
// Sends SIGKILL when it is still alive.
void killIfAlive(qint64 pid);
// Starts `program` detached; its process id (0 on failure).
qint64 startDetached(const QString& program, const QStringList& arguments = {});

}  // namespace kelmora::test

#include <ostream>

#include "engine/installer/EngineInstaller.h"

namespace kelmora {
// Phases in test failure messages.
inline void PrintTo(const EngineInstaller::Phase& p, std::ostream* os) {
    *os << "Phase(" << int(p.kind) << ", " << p.fraction << ", \"" << p.message.toStdString()
        << "\")";
}
}  // namespace kelmora
