#pragma once
// The image tools the engine does the work for: region edits (mask inpaint and expansion),
// sharp and creative upscaling, and the timeline export. The set-up step makes one of each
// service per window, parented to it, fills the window's hooks (applyInpaint, applyOutpaint,
// fastUpscale, creativeUpscale, renderSequence) and puts up the sharp-upscale offer when a
// creative upscale cannot enlarge a picture. Find a service with
// `window->findChild<Upscaler*>()`.

namespace kelmora {

class ViewRegistry;
void registerEngineTools(ViewRegistry& registry);

}  // namespace kelmora
