#pragma once
// What the focused window offers to the menu bar: one optional action per menu command and
// whether there is a featured image to export, copy or delete. The window publishes a fresh
// record whenever what it can do changes; the menu items only call into it, so the window
// decides what "generate" or "next in history" means at that moment.

#include <functional>

namespace kelmora {

struct AppMenuActions {
    using Action = std::function<void()>;

    Action generate;
    Action exportImage;
    Action copyImage;
    Action deleteImage;
    // The menu item "Command Palette…": opens the palette as the user left it, query and all.
    Action commandPalette;
    // Ctrl+K, which the item shows as its key: a fresh, empty query, and the palette opened or
    // closed. A key press and a choice in the menu are told apart, so each calls its own.
    Action paletteKey;
    Action shortcutsSheet;
    Action fitView;
    Action historyNext;
    Action historyPrev;
    // Offered for the preferences; no menu item of the shell calls it.
    Action preferences;
    Action toggleLeftPanel;
    // There is a featured image, so exporting, copying and deleting make sense.
    bool hasImage = false;
};

}  // namespace kelmora
