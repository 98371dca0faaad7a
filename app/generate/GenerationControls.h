#pragma once
// The generation controls' part of the window: the settings panel as the left column's
// Settings panel, and the fallbacks of the small window operations its controls call.
//
// The prompt bar (PromptBar) and the aspect capsule (RatioControl) are not registered here:
// the canvas area makes them on its stage.

namespace kelmora {

class ViewRegistry;

void registerGenerationControls(ViewRegistry& registry);

}  // namespace kelmora
