#pragma once
// The product studio as the product workspace's view, built afresh on every visit.

namespace kelmora {

class ViewRegistry;

void registerProductStudio(ViewRegistry& registry);

}  // namespace kelmora
