#pragma once
// The image tools' area of the window: the tools panel in the photo workspace's right module,
// and the window operations on its history (navigation, deletion, settings load, copy and
// paste, the image menu) filled into the window's hooks.

namespace kelmora {

class ViewRegistry;

void registerTools(ViewRegistry& registry);

}  // namespace kelmora
