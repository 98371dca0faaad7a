/*
 * Loads the vision library through one shared StudioModule and resolves its single exported entry
 * point once. The result, or nullptr with a logged reason, serves every later get().
 */
#include "VisionModule.h"

#include <QDebug>

#include "kit/StudioModule.h"

namespace kelmora {

namespace {

StudioModule& module() {
    static StudioModule vision(QStringLiteral("kelmora_vision"));
    return vision;
}

}  // namespace

const VisionModule* VisionModule::get() {
    // A function-local static, so the lookup and the warning happen only on the first call, and
    // that first initialisation is thread-safe in C++.
    static const VisionModule* const loaded = [] {
        auto* entry = module().entry<decltype(kelmora_vision_module)>("kelmora_vision_module");
        const VisionModule* found = entry ? entry() : nullptr;
        if (!found) qWarning().noquote() << "On-device vision is unavailable:" << module().error();
        return found;
    }();
    return loaded;
}

QString VisionModule::unavailableText() {
    return QStringLiteral("On-device vision couldn't be loaded (%1)").arg(module().error());
}

}  // namespace kelmora
