#include "GenerationControls.h"

#include <QSettings>

#include "SettingsPanel.h"
#include "app/library/NsfwMarks.h"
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
        // The window's library state owns the NSFW marks; without the model library's hook the
        // LoRA rows mark names through it all the same.
        if (!context.actions.toggleNSFW)
            context.actions.toggleNSFW = [&context](const QString& name) {
                nsfwmarks::toggle(context.state.library(), name);
            };
    });
}

}  // namespace kelmora
