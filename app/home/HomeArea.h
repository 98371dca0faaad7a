#pragma once
// The home page's part of the window: the page itself as the photo workspace's home view, and
// the starter model's check and download, which live as long as the window (a download goes on
// when the page is left).

namespace kelmora {

class ViewRegistry;

void registerHome(ViewRegistry& registry);

}  // namespace kelmora
