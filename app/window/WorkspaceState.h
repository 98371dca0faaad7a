#pragma once
// Where the user is in the window: the workspace, the left panel and the home page, the panels'
// visibility and the window-wide layers (workspace popover, command palette, shortcuts sheet).

#include <QObject>
#include <QString>
#include "WindowEnums.h"

#include "kit/Observable.h"

namespace kelmora {

class WorkspaceState : public QObject {
    Q_OBJECT
    Q_PROPERTY(kelmora::AppMode appMode READ appMode WRITE setAppMode NOTIFY appModeChanged)
    Q_PROPERTY(
        kelmora::LeftPanel leftPanel READ leftPanel WRITE setLeftPanel NOTIFY leftPanelChanged)
    Q_PROPERTY(bool showHome READ showHome WRITE setShowHome NOTIFY showHomeChanged)
    Q_PROPERTY(
        bool showLeftPanel READ showLeftPanel WRITE setShowLeftPanel NOTIFY showLeftPanelChanged)
    Q_PROPERTY(bool showRightPanel READ showRightPanel WRITE setShowRightPanel NOTIFY
                   showRightPanelChanged)
    Q_PROPERTY(bool showModeMenu READ showModeMenu WRITE setShowModeMenu NOTIFY showModeMenuChanged)
    Q_PROPERTY(bool showPalette READ showPalette WRITE setShowPalette NOTIFY showPaletteChanged)
    Q_PROPERTY(
        QString paletteQuery READ paletteQuery WRITE setPaletteQuery NOTIFY paletteQueryChanged)
    Q_PROPERTY(
        bool showShortcuts READ showShortcuts WRITE setShowShortcuts NOTIFY showShortcutsChanged)
    Q_PROPERTY(bool revealCloudKeys READ revealCloudKeys WRITE setRevealCloudKeys NOTIFY
                   revealCloudKeysChanged)

public:
    explicit WorkspaceState(QObject* parent = nullptr) : QObject(parent) {}

    // The workspace shown right of the left module.
    const kelmora::AppMode& appMode() const { return m_appMode; }
    void setAppMode(const kelmora::AppMode& v) {
        setIfChanged(this, m_appMode, v, &WorkspaceState::appModeChanged);
    }
    // The panel shown beside the rail.
    const kelmora::LeftPanel& leftPanel() const { return m_leftPanel; }
    void setLeftPanel(const kelmora::LeftPanel& v) {
        setIfChanged(this, m_leftPanel, v, &WorkspaceState::leftPanelChanged);
    }
    // In the photo workspace the home page is shown instead of the canvas area.
    bool showHome() const { return m_showHome; }
    void setShowHome(bool v) {
        setIfChanged(this, m_showHome, v, &WorkspaceState::showHomeChanged);
    }
    // The panel beside the rail is open.
    bool showLeftPanel() const { return m_showLeftPanel; }
    void setShowLeftPanel(bool v) {
        setIfChanged(this, m_showLeftPanel, v, &WorkspaceState::showLeftPanelChanged);
    }
    // The tools panel is shown beside the canvas in the photo workspace.
    bool showRightPanel() const { return m_showRightPanel; }
    void setShowRightPanel(bool v) {
        setIfChanged(this, m_showRightPanel, v, &WorkspaceState::showRightPanelChanged);
    }
    // The workspace popover is open.
    bool showModeMenu() const { return m_showModeMenu; }
    void setShowModeMenu(bool v) {
        setIfChanged(this, m_showModeMenu, v, &WorkspaceState::showModeMenuChanged);
    }
    // The command palette is shown.
    bool showPalette() const { return m_showPalette; }
    void setShowPalette(bool v) {
        setIfChanged(this, m_showPalette, v, &WorkspaceState::showPaletteChanged);
    }
    // The palette's filter text.
    const QString& paletteQuery() const { return m_paletteQuery; }
    void setPaletteQuery(const QString& v) {
        setIfChanged(this, m_paletteQuery, v, &WorkspaceState::paletteQueryChanged);
    }
    // The keyboard shortcuts sheet is shown.
    bool showShortcuts() const { return m_showShortcuts; }
    void setShowShortcuts(bool v) {
        setIfChanged(this, m_showShortcuts, v, &WorkspaceState::showShortcutsChanged);
    }
    // Preferences is to bring its cloud video and voice keys into sight (they lie below the
    // first screen of cards): set by the Cloud keys tile, cleared by the panel once it has.
    bool revealCloudKeys() const { return m_revealCloudKeys; }
    void setRevealCloudKeys(bool v) {
        setIfChanged(this, m_revealCloudKeys, v, &WorkspaceState::revealCloudKeysChanged);
    }

signals:
    void appModeChanged();
    void leftPanelChanged();
    void showHomeChanged();
    void showLeftPanelChanged();
    void showRightPanelChanged();
    void showModeMenuChanged();
    void showPaletteChanged();
    void paletteQueryChanged();
    void showShortcutsChanged();
    void revealCloudKeysChanged();

private:
    kelmora::AppMode m_appMode = AppMode::photo;
    kelmora::LeftPanel m_leftPanel = LeftPanel::config;
    bool m_showHome = true;
    bool m_showLeftPanel = true;
    bool m_showRightPanel = true;
    bool m_showModeMenu = false;
    bool m_showPalette = false;
    QString m_paletteQuery{};
    bool m_showShortcuts = false;
    bool m_revealCloudKeys = false;
};

}  // namespace kelmora
