#include "HomeNavigation.h"

#include "app/generate/PromptRules.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void goHome(WindowContext& context) {
    WorkspaceState& workspace = context.state.workspace();
    workspace.setAppMode(AppMode::photo);
    workspace.setShowHome(true);
}

void leaveHome(WindowContext& context) {
    context.state.workspace().setShowHome(false);
}

void enterStudio(WindowContext& context, std::optional<LeftPanel> panel, bool generate) {
    if (panel) {
        context.state.workspace().setLeftPanel(*panel);
        context.state.workspace().setShowLeftPanel(true);
    }
    context.state.workspace().setShowHome(false);
    if (!generate) return;
    // Blank as for the studio's own Generate: a prompt of spaces and line breaks makes nothing.
    if (PromptRules::isBlank(context.model().prompt())) return;
    // The home page shows no region: its Generate makes a whole image, whatever part of an
    // older image the canvas's frame happened to cover when the studio appeared.
    context.state.generation().setInpaintRegion(std::nullopt);
    WindowActions::call(context.actions.runGenerate);
}

}  // namespace kelmora
