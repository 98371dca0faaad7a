#pragma once
// The ways into and out of the home page that other parts of the window call.
//
//     goHome(context);      // the rail's Home button
//     leaveHome(context);   // the generating pill, and every exit of the page's own

#include <optional>

#include "app/window/WindowEnums.h"

namespace kelmora {

struct WindowContext;

// The rail's Home button: shows the home page of the photo workspace (also when it is already
// shown). The prompt stays: the home composer edits the same prompt as the canvas's, so a trip
// to the home page and back finds it as it was.
void goHome(WindowContext& context);

// The one step every exit of the home page shares: the canvas takes the page's place. The left
// panel, the prompt and a running generation are left as they are.
void leaveHome(WindowContext& context);

// Leaves the home page for the studio, optionally opening a left panel and starting a
// generation when the prompt holds more than spaces and tabs.
void enterStudio(WindowContext& context, std::optional<LeftPanel> panel, bool generate);

}  // namespace kelmora
