#pragma once
// Puts the home composer, the quick-start tiles and the blueprint cards on the home page: wraps
// the home page's factory so each page made gets them in their places. Registered after the
// home page itself (registerHome).

namespace kelmora {

class ViewRegistry;

void registerHomeComposer(ViewRegistry& registry);

}  // namespace kelmora
