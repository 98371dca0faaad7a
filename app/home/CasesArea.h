#pragma once
// The starter cases in the window: the window's CasesGallery (saved cases, featured feed, kit
// applier) and CasesDialogs, the startKit and confirmKit hooks, and the cases gallery in the
// home page's kits section.

namespace kelmora {

class ViewRegistry;

// Must follow registerHome: it puts the gallery into the home page that registerHome makes.
void registerCases(ViewRegistry& registry);

}  // namespace kelmora
