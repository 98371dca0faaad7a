#pragma once
// The image tools' window side: the "Remove background" tools, "Replace background…" with its
// sheet, and the social export. Its set-up step makes the window's ImageToolActions and
// BackgroundReplacement and fills the hooks removeBackground, removeBackgroundAI,
// exportSocial, exportSocialAll and replaceBackground; the sheet's content is registered with
// the window, which frames and presents it. The image menu calls those hooks.

namespace kelmora {

class ViewRegistry;

void registerImageToolsUI(ViewRegistry& registry);

}  // namespace kelmora
