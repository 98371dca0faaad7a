#include "HomeNavigation.h"

#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora {

void goHome(WindowContext& context) {
    context.model().setPrompt(QString());
    WorkspaceState& workspace = context.state.workspace();
    workspace.setAppMode(AppMode::photo);
    workspace.setShowHome(true);
}

void leaveHome(WindowContext& context) {
    context.state.workspace().setShowHome(false);
}

}  // namespace kelmora
