/*
 * Maps each left-panel choice and workspace to a concrete panel view, says which views the host
 * frames on glass, decides whether the column appears at all, and gives each view a fixed name.
 * view picks the panel, and onGlass and viewName key off its result, while columnShown reads only
 * the workspace's flags. Every function is a stateless switch, so the order of calls never
 * matters.
 */
#include "LeftPanelTable.h"

#include "WorkspaceState.h"

namespace kelmora::LeftPanelTable {

// Only config and models consult the mode: config is videoSettingsPanel in video and settingsPanel
// in every other mode; models is videoModelsPanel in video, audioModelsPanel in audio, and
// modelsPanel in any other mode.
LeftPanelView view(LeftPanel panel, AppMode mode) {
    switch (panel) {
        case LeftPanel::config:
            return mode == AppMode::video ? LeftPanelView::videoSettingsPanel
                                          : LeftPanelView::settingsPanel;
        case LeftPanel::projects:
            return LeftPanelView::projectsPanel;
        case LeftPanel::models:
            if (mode == AppMode::video) return LeftPanelView::videoModelsPanel;
            if (mode == AppMode::audio) return LeftPanelView::audioModelsPanel;
            return LeftPanelView::modelsPanel;
        case LeftPanel::civitai:
            return LeftPanelView::civitaiPanel;
        case LeftPanel::influencer:
            return LeftPanelView::characterStudio;
        case LeftPanel::training:
            return LeftPanelView::trainingPanel;
        case LeftPanel::privacy:
            return LeftPanelView::privacyPanel;
        case LeftPanel::keys:
            return LeftPanelView::keysPanel;
        case LeftPanel::prefs:
            return LeftPanelView::preferencesPanel;
        case LeftPanel::storage:
            return LeftPanelView::storagePanel;
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it falls
    // back to the plain Settings view.
    return LeftPanelView::settingsPanel;
}

// Six views go on glass and the other seven paint their own background; since videoSettingsPanel
// is not on glass, the same Settings choice is framed in glass in photo but not in video.
bool onGlass(LeftPanelView view) {
    switch (view) {
        case LeftPanelView::settingsPanel:
        case LeftPanelView::projectsPanel:
        case LeftPanelView::trainingPanel:
        case LeftPanelView::privacyPanel:
        case LeftPanelView::keysPanel:
        case LeftPanelView::preferencesPanel:
            return true;
        case LeftPanelView::videoSettingsPanel:
        case LeftPanelView::modelsPanel:
        case LeftPanelView::videoModelsPanel:
        case LeftPanelView::audioModelsPanel:
        case LeftPanelView::civitaiPanel:
        case LeftPanelView::characterStudio:
        case LeftPanelView::storagePanel:
            return false;
    }
    return false;
}

bool columnShown(const WorkspaceState& workspace) {
    // The home page hides the column only in the photo workspace: with showHome and showLeftPanel
    // both set, photo gives false, but video gives true.
    const bool onHomePage = workspace.appMode() == AppMode::photo && workspace.showHome();
    return workspace.showLeftPanel() && !onHomePage;
}

// Each name matches its enumerator's spelling; a value outside the enum gets no name.
QString viewName(LeftPanelView view) {
    switch (view) {
        case LeftPanelView::settingsPanel:
            return QStringLiteral("settingsPanel");
        case LeftPanelView::videoSettingsPanel:
            return QStringLiteral("videoSettingsPanel");
        case LeftPanelView::projectsPanel:
            return QStringLiteral("projectsPanel");
        case LeftPanelView::modelsPanel:
            return QStringLiteral("modelsPanel");
        case LeftPanelView::videoModelsPanel:
            return QStringLiteral("videoModelsPanel");
        case LeftPanelView::audioModelsPanel:
            return QStringLiteral("audioModelsPanel");
        case LeftPanelView::civitaiPanel:
            return QStringLiteral("civitaiPanel");
        case LeftPanelView::characterStudio:
            return QStringLiteral("characterStudio");
        case LeftPanelView::trainingPanel:
            return QStringLiteral("trainingPanel");
        case LeftPanelView::privacyPanel:
            return QStringLiteral("privacyPanel");
        case LeftPanelView::keysPanel:
            return QStringLiteral("keysPanel");
        case LeftPanelView::preferencesPanel:
            return QStringLiteral("preferencesPanel");
        case LeftPanelView::storagePanel:
            return QStringLiteral("storagePanel");
    }
    return {};
}

}  // namespace kelmora::LeftPanelTable
