#pragma once
// The canvas area's part of the window: its view and the window operations it owns.

namespace kelmora {

class ViewRegistry;

// Registers the canvas area (stage, top bar, quick actions, zoom control) and fills the
// window's openInpaint hook.
void registerCanvas(ViewRegistry& registry);

}  // namespace kelmora
