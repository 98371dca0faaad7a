#pragma once
// The window's own layers and keys: the command palette and the shortcuts sheet (one level,
// the sheet above), the onboarding card above them, and the keys that act anywhere in the
// window without a control of their own (Escape closes the palette and the sheet, Ctrl+,
// opens the preferences).

namespace kelmora {

class ViewRegistry;

void registerWindowLayers(ViewRegistry& registry);

}  // namespace kelmora
