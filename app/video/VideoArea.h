#pragma once
#include "app/window/ViewRegistry.h"

namespace kelmora {

// The video studio as the video workspace's view, and its settings panel as the video
// workspace's settings panel.
void registerVideo(ViewRegistry& registry);

}  // namespace kelmora
