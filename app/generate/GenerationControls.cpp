#include "GenerationControls.h"

#include <QSettings>

#include "SettingsPanel.h"
#include "app/library/PrivateLock.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"
#include "app/window/WindowState.h"

namespace kelmora {

void registerGenerationControls(ViewRegistry& registry) {
    // The Settings choice in every workspace that has no settings panel of its own.
    registry.addLeftPanel(LeftPanel::config, [](WindowContext& context, QWidget* parent) {
        return new SettingsPanel(context, parent);
    });
    registry.addSetup([](WindowContext& context, QObject*) {
        // The model library owns the NSFW marks; until it answers the hook, the LoRA rows mark
        // names in the same stored list it reads.
        if (!context.actions.toggleNSFW)
            context.actions.toggleNSFW = [](const QString& name) {
                QSettings settings;
                QStringList marks = WindowState::readStringList(PrivateLock::nsfwModelsKey);
                if (!marks.removeAll(name)) marks.append(name);
                settings.setValue(PrivateLock::nsfwModelsKey, marks);
            };
    });
}

}  // namespace kelmora
