#pragma once
// The ways into and out of the home page that other parts of the window call.
//
//     goHome(context);      // the rail's Home button
//     leaveHome(context);   // the generating pill, and every exit of the page's own

namespace kelmora {

struct WindowContext;

// The rail's Home button: empties the prompt, then shows the home page of the photo workspace
// (also when it is already shown).
void goHome(WindowContext& context);

// The one step every exit of the home page shares: the canvas takes the page's place. The left
// panel, the prompt and a running generation are left as they are.
void leaveHome(WindowContext& context);

}  // namespace kelmora
