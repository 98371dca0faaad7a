#pragma once
// The menu of actions on one image of the history: the history thumbnails' context menu and
// the canvas's "Image actions" menu. Every item is always listed; an item whose tool this
// window does not offer (its hook is not filled) is shown disabled.

#include "kit/GenerationStore.h"

class QMenu;

namespace kelmora {

struct WindowContext;
class HistoryActions;

namespace ImageMenu {

struct Options {
    // The window can show the replace-background sheet.
    bool replaceBackground = false;
};

// Adds the image's items to `menu` (which may already hold others).
void fill(QMenu& menu, WindowContext& context, HistoryActions& actions,
          const StoredGeneration& item, Options options = {});

// The motions of "Make video (motion)…", in menu order: (title, motion).
const QList<std::pair<QString, QString>>& motions();

}  // namespace ImageMenu
}  // namespace kelmora
