// The engine archives built into the studio. Their addresses and digests come from the build
// (standin-engine/package), which packs the stand-in engine unless told other addresses.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "engine/EnginePackage.h"
#include "engine/installer/EngineInstaller.h"
#include "kit/AppPaths.h"

namespace kelmora {

namespace {

// The archive in "engine-package" beside the program when it is there, else the address the
// build compiled in. An address given to the build (no file name) is always used as it is.
QUrl archiveURL(const QString& programDir, const QString& fileName, const QUrl& compiledIn) {
    if (fileName.isEmpty() || programDir.isEmpty()) return compiledIn;
    const QString beside =
        QDir(programDir).filePath(EngineInstaller::packageFolderName + QLatin1Char('/') + fileName);
    if (QFileInfo(beside).isFile()) return QUrl::fromLocalFile(beside);
    return compiledIn;
}

}  // namespace

EngineInstaller::Config EngineInstaller::builtIn() {
    // Without an application object there is no program folder to look in.
    return builtIn(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                : QString());
}

EngineInstaller::Config EngineInstaller::builtIn(const QString& programDir) {
    return {archiveURL(programDir, QStringLiteral(KELMORA_ENGINE_BUNDLE_NAME),
                       QUrl(QStringLiteral(KELMORA_ENGINE_BUNDLE_URL))),
            QStringLiteral(KELMORA_ENGINE_BUNDLE_SHA256),
            archiveURL(programDir, QStringLiteral(KELMORA_ENGINE_CODE_NAME),
                       QUrl(QStringLiteral(KELMORA_ENGINE_CODE_URL))),
            QStringLiteral(KELMORA_ENGINE_CODE_SHA256),
            AppPaths::supportDir(),
            QDir::tempPath()};
}

}  // namespace kelmora
