#pragma once
// The model library's part of the window: its services and panels, registered with the window.

namespace kelmora {

class ViewRegistry;

void registerLibrary(ViewRegistry& registry);

}  // namespace kelmora
