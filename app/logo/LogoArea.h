#pragma once
// The logo studio as the logo workspace's view, built afresh on every visit.

namespace kelmora {

class ViewRegistry;

void registerLogoStudio(ViewRegistry& registry);

}  // namespace kelmora
