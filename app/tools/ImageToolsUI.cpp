/*
 * Wires the image tools into each window. A set-up step registered with the view registry creates
 * the window's ImageToolActions and BackgroundReplacement, both parented to the owner object it is
 * given, and points the window's action hooks at them. A separate factory builds the "Replace
 * background" sheet content when the window asks for it. The hooks only forward the history item,
 * plus a preset or prompt, to those two objects.
 */
#include "ImageToolsUI.h"

#include "BackgroundReplacement.h"
#include "ImageToolActions.h"
#include "ReplaceBackgroundSheet.h"
#include "SmartCrop.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void registerImageToolsUI(ViewRegistry& registry) {
    registry.addSetup([](WindowContext& context, QObject* owner) {
        auto* tools = new ImageToolActions(context, owner);
        tools->setObjectName(QStringLiteral("imageToolActions"));
        auto* replacement = new BackgroundReplacement(context, owner);
        replacement->setObjectName(QStringLiteral("backgroundReplacement"));
        WindowActions& hooks = context.actions;
        hooks.removeBackground = [tools](const StoredGeneration& item) {
            tools->removeBackground(item);
        };
        hooks.removeBackgroundAI = [tools](const StoredGeneration& item) {
            tools->removeBackgroundAI(item);
        };
        hooks.exportSocial = [tools](const StoredGeneration& item, int preset) {
            const QList<SmartCrop::Preset>& presets = SmartCrop::presets();
            // An index outside SmartCrop::presets() does nothing, so no file is exported. A valid
            // index exports a one-element list, that single size alone.
            if (preset >= 0 && preset < presets.size())
                tools->exportSocial(item, {presets.at(preset)});
        };
        hooks.exportSocialAll = [tools](const StoredGeneration& item) {
            tools->exportSocial(item, SmartCrop::presets());
        };
        hooks.replaceBackground = [replacement](const StoredGeneration& item,
                                                const QString& prompt) {
            replacement->replaceBackground(item, prompt);
        };
    });
    registry.setReplaceBackgroundSheet([](WindowContext& context, QWidget* parent) {
        return new ReplaceBackgroundSheet(context, parent);
    });
}

}  // namespace kelmora
