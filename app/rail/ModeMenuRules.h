#pragma once
// The workspace menu without widgets: its four rows and what choosing one does. There is no row
// for the logo workspace (the command palette reaches it), so while it is current no row is
// marked.
//
//     for (const ModeMenuItem& item : ModeMenuRules::items()) ...
//     ModeMenuRules::choose(workspace, item);   // switches, then closes the popover

#include <QList>
#include <QString>

#include "app/window/WindowEnums.h"

namespace kelmora {

class WorkspaceState;

struct ModeMenuItem {
    QString icon;
    QString title;
    // The one-line description under the title.
    QString sub;
    AppMode mode = AppMode::photo;
    // Choosing it closes the left panel first (the audio and product studios want the room).
    bool closesLeftPanel = false;

    bool operator==(const ModeMenuItem&) const = default;
};

namespace ModeMenuRules {

// The heading above the rows.
QString heading();
// Photo, Video, Audio, Product, in this order.
const QList<ModeMenuItem>& items();
// The row is marked while its workspace is the current one.
bool isActive(const ModeMenuItem& item, AppMode current);
// The row's own action: Audio and Product close the left panel at once, then the workspace
// switches. The home flag is left alone.
void apply(WorkspaceState& workspace, const ModeMenuItem& item);
// A workspace entered from elsewhere (a home tile, a kit) as its row would enter it: the row's
// action for `mode`, or only the switch for a workspace the menu has no row for.
void enter(WorkspaceState& workspace, AppMode mode);
// A click on the row: its action, then the popover closes; choosing the current workspace again
// changes nothing else (Audio and Product still close the left panel).
void choose(WorkspaceState& workspace, const ModeMenuItem& item);

}  // namespace ModeMenuRules
}  // namespace kelmora
