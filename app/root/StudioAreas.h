#pragma once
// The list of the studio's areas (StudioAreas.cpp).

namespace kelmora {

class ViewRegistry;

// Registers every area the studio has; the window calls it once.
void registerStudioAreas(ViewRegistry& registry);

}  // namespace kelmora
