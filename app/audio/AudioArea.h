#pragma once
#include "app/window/ViewRegistry.h"

namespace kelmora {

// The audio studio as the audio workspace's view.
void registerAudio(ViewRegistry& registry);

}  // namespace kelmora
