#pragma once
// Which panel the left column shows, without widgets: the view for each left-panel choice in
// each workspace, what the host puts around it, and when the column is there at all. Only the
// Settings and Models choices depend on the workspace; every other choice shows its own panel
// in every workspace (a choice made in the photo workspace stays in force after a switch).
//
// The areas register their panels with ViewRegistry::addLeftPanel by this table: one entry
// for every workspace, plus the workspace's own entry where the table names another view
// (config in video; models in video and audio).

#include <QString>

#include "WindowEnums.h"

namespace kelmora {

class WorkspaceState;

enum class LeftPanelView {
    settingsPanel,
    videoSettingsPanel,
    projectsPanel,
    modelsPanel,
    videoModelsPanel,
    audioModelsPanel,
    civitaiPanel,
    characterStudio,
    trainingPanel,
    privacyPanel,
    keysPanel,
    preferencesPanel,
    storagePanel,
};

namespace LeftPanelTable {

// Width of the panel itself; the column adds a one-pixel divider before it.
inline constexpr int panelWidth = 312;

LeftPanelView view(LeftPanel panel, AppMode mode);
// The panel is laid on the filled glass surface by the host (the others bring their own
// background).
bool onGlass(LeftPanelView view);
// The column is there while the panel is open, except on the photo workspace's home page.
bool columnShown(const WorkspaceState& workspace);
// A stable name for object names and tests ("settingsPanel", ...).
QString viewName(LeftPanelView view);

}  // namespace LeftPanelTable
}  // namespace kelmora
