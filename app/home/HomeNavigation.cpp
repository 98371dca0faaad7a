#include "HomeNavigation.h"

#include "app/window/WindowContext.h"
#include "kit/TextTrim.h"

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
    // Only spaces and tabs count as blank here; a prompt of line breaks still runs.
    if (text::trimSpaces(context.model().prompt()).isEmpty()) return;
    // The home page shows no region: its Generate makes a whole image, whatever part of an
    // older image the canvas's frame happened to cover when the studio appeared.
    context.state.generation().setInpaintRegion(std::nullopt);
    WindowActions::call(context.actions.runGenerate);
}

}  // namespace kelmora
