#include "HomeNavigation.h"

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

}  // namespace kelmora
