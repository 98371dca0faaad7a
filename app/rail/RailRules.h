#pragma once
// What the rail shows and what its chips do, without widgets: the entries per workspace, the
// panel rule every panel chip follows, and the workspace button's texts. The rail column draws
// these records; tests read them directly.
//
//     for (const RailEntry& e : RailRules::entries({.mode = AppMode::audio})) ...
//     RailRules::clickPanelChip(workspace, LeftPanel::models);

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "app/window/WindowEnums.h"

namespace kelmora {

class OverlayState;
class StudioModel;
class WorkspaceState;

// One entry of the rail, top to bottom.
struct RailEntry {
    enum class Kind { workspaceButton, updatePill, home, sketch, panel, divider };

    Kind kind = Kind::divider;
    // Symbol name and caption of a chip.
    QString icon;
    QString label;
    // Tooltip and accessibility label (the caption unless the chip says more).
    QString tooltip;
    // The panel a panel chip opens.
    std::optional<LeftPanel> panel;

    bool operator==(const RailEntry&) const = default;
};

// A chip for a left panel, with its label as tooltip and accessibility label.
RailEntry railButton(const QString& icon, const QString& label, LeftPanel panel);
// The photo workspace's home chip and sketch chip.
RailEntry homeRailButton();
RailEntry sketchRailButton();
// The thin line between chip groups.
RailEntry railDivider();

namespace RailRules {

// What the rail is drawn from.
struct Inputs {
    AppMode mode = AppMode::photo;
    // A private-projects password is set and this window is locked.
    bool hidePrivate = false;
    // An update waits to be installed.
    bool updatePending = false;
    // Which chips have something to open; a chip without it is left out. Null: all do.
    std::function<bool(LeftPanel)> hasPanel;
    bool hasHome = true;
    bool hasSketch = true;
};

// The rail's entries in order (without the flexible space that ends it). A divider whose
// group below is empty is left out, so an empty group never leaves two lines together.
QList<RailEntry> entries(const Inputs& inputs);

// The symbol of the Private chip.
QString privateIcon(bool hidePrivate);

// A panel chip is marked while its panel is chosen and open and the home page is not showing.
bool panelChipActive(const WorkspaceState& workspace, LeftPanel panel);
// A panel chip's click: leaves the home page; the chosen panel's chip opens or closes the
// panel, any other chip switches to its panel and opens it.
void clickPanelChip(WorkspaceState& workspace, LeftPanel panel);
// The home chip's click is the home page's own step, goHome (app/home/HomeNavigation.h).
// The sketch chip: opens the sketch editor without a previous result.
void clickSketch(OverlayState& overlays);

// "Photo", "Video", "Audio", "Logo", "Product".
QString workspaceName(AppMode mode);
// The caption under the workspace button's logo: the product workspace reads "Photo".
QString workspaceCaption(AppMode mode);
// "Switch workspace, current: " and the workspace's own name.
QString workspaceAccessibleName(AppMode mode);
QString workspaceTooltip();

}  // namespace RailRules
}  // namespace kelmora
