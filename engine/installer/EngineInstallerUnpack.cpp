// Checking and unpacking the release archive.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "engine/installer/EngineArchive.h"
#include "engine/installer/EngineInstaller.h"

namespace kelmora {

// Gives an empty string on an open or read failure, which verify() reports as an unreadable file;
// a real digest is always 64 characters.
QString EngineInstaller::sha256Hex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Chunk by chunk: the release archive is hundreds of megabytes.
    QByteArray chunk(int(hashChunkBytes), Qt::Uninitialized);
    for (;;) {
        // read() returns -1 on error and 0 at end of file.
        const qint64 n = file.read(chunk.data(), hashChunkBytes);
        if (n < 0) return {};
        if (n == 0) break;
        // Only the n bytes just read are hashed, so a short last chunk leaves the buffer's stale
        // tail out.
        hash.addData(QByteArrayView(chunk.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

void EngineInstaller::verify(const QString& file, const QString& expected) {
    const QString digest = sha256Hex(file);
    if (digest.isEmpty()) throw Err(QStringLiteral("Couldn't read the downloaded file."));
    if (digest.compare(expected, Qt::CaseInsensitive) != 0)
        throw Err(QStringLiteral("Checksum mismatch — the download may be corrupt. Try again."));
}

void EngineInstaller::unpack(const QString& archive, const QString& destination) {
    // The support folder may not exist yet on a first install, and the staging folder is made
    // inside it.
    QDir().mkpath(destination);
    // The working engine stays in place until the new one is whole and launchable.
    EngineArchive::Staging staging(destination, QStringLiteral("engine-staging"));
    EngineArchive::extract(archive, staging.path());
    const QString stagedEngine = QDir(staging.path()).filePath(QStringLiteral("engine"));
    EngineArchive::checkLinks(stagedEngine);
    // launcherPath(staging) names <staging>/engine/start-engine.sh, the launcher of the staged
    // copy.
    if (!isExecutableFile(launcherPath(staging.path())))
        throw Err(QStringLiteral("Engine launcher missing after unpack."));
    // Any throw before this line leaves the installed engine as it was.
    EngineArchive::swapIn(stagedEngine, QDir(destination).filePath(QStringLiteral("engine")));
}

}  // namespace kelmora
