#pragma once
// The projects, privacy, keys, preferences and storage panels' part of the window: their
// services and panels, registered with the window.

namespace kelmora {

class ViewRegistry;

void registerPrefs(ViewRegistry& registry);

}  // namespace kelmora
