// The engine archives built into the studio. Their addresses and digests come from the build
// (standin-engine/package), which packs the stand-in engine unless told other addresses.
#include <QDir>

#include "engine/installer/EngineInstaller.h"
#include "engine/EnginePackage.h"
#include "kit/AppPaths.h"

namespace kelmora {

EngineInstaller::Config EngineInstaller::builtIn() {
    return {QUrl(QStringLiteral(KELMORA_ENGINE_BUNDLE_URL)),
            QStringLiteral(KELMORA_ENGINE_BUNDLE_SHA256),
            QUrl(QStringLiteral(KELMORA_ENGINE_CODE_URL)),
            QStringLiteral(KELMORA_ENGINE_CODE_SHA256),
            AppPaths::supportDir(),
            QDir::tempPath()};
}

}  // namespace kelmora
