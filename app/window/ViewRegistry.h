#pragma once
// How the window's areas plug into it. Each area (generation, canvas, home, library, studios,
// editors) registers factories for its views and a set-up step for its services; the window
// builds what is registered and nothing else. An area adds itself with one line in
// StudioAreas.cpp, never by editing the window's root.

#include <QList>
#include <functional>
#include <optional>

#include "WindowEnums.h"

class QObject;
class QWidget;

namespace kelmora {

struct WindowContext;

// The full-window layers, lowest first; the toast is drawn above all of them.
enum class OverlayLevel { sketch, inpaint, timeline, palette, onboarding };

class ViewRegistry {
public:
    using ViewFactory = std::function<QWidget*(WindowContext& context, QWidget* parent)>;
    // Runs once when the window is built, before any view is made; the owner lives as long as
    // the window, so services parented to it do too.
    using SetupStep = std::function<void(WindowContext& context, QObject* owner)>;

    struct LeftPanelEntry {
        LeftPanel panel;
        // Only in this workspace; none means in every workspace without its own entry.
        std::optional<AppMode> mode;
        ViewFactory make;
    };
    // When a layer that the window seldom shows is made: on the first occasion `wanted`
    // holds, checked when the window is built and whenever a signal `watch` connects fires.
    // A layer without one is made with the window.
    struct LayerTrigger {
        std::function<bool(WindowContext& context)> wanted;
        // Connects `check` (with `receiver` as its context) to the signals `wanted` reads.
        std::function<void(WindowContext& context, QObject* receiver, std::function<void()> check)>
            watch;
    };
    struct OverlayEntry {
        OverlayLevel level;
        ViewFactory make;
        LayerTrigger trigger;
    };

    void addSetup(SetupStep step) { m_setups.append(std::move(step)); }
    void addLeftPanel(LeftPanel panel, ViewFactory make, std::optional<AppMode> mode = {}) {
        m_leftPanels.append({panel, mode, std::move(make)});
    }
    // The studio shown for a workspace other than photo.
    void addWorkspace(AppMode mode, ViewFactory make) {
        m_workspaces.append({mode, std::move(make)});
    }
    // The photo workspace's three parts: the home page, the canvas area and the tools panel.
    void setHome(ViewFactory make) { m_home = std::move(make); }
    // Calls `done` once the home page `view` shows its first screen whole (its pictures in):
    // the photo workspace is made behind the page then, not while the page's pictures still
    // wait to be shown. Without it, right after the home page's first paint.
    using ShownHook = std::function<void(QWidget* view, std::function<void()> done)>;
    void setHomeShown(ShownHook hook) { m_homeShown = std::move(hook); }
    void setCanvasArea(ViewFactory make) { m_canvasArea = std::move(make); }
    void setToolsPanel(ViewFactory make) { m_toolsPanel = std::move(make); }
    void addOverlay(OverlayLevel level, ViewFactory make, LayerTrigger trigger = {}) {
        m_overlays.append({level, std::move(make), std::move(trigger)});
    }
    // The rail column beside the panel.
    void setRail(ViewFactory make) { m_rail = std::move(make); }
    // The content of the replace-background sheet (the window frames it).
    void setReplaceBackgroundSheet(ViewFactory make) { m_replaceBgSheet = std::move(make); }

    const QList<SetupStep>& setups() const { return m_setups; }
    const QList<LeftPanelEntry>& leftPanels() const { return m_leftPanels; }
    // The factory for a panel in a workspace: the workspace's own entry first, then the
    // panel's entry for every workspace.
    const ViewFactory* leftPanel(LeftPanel panel, AppMode mode) const;
    bool hasLeftPanel(LeftPanel panel, AppMode mode) const {
        return leftPanel(panel, mode) != nullptr;
    }
    const ViewFactory* workspace(AppMode mode) const;
    const ViewFactory& home() const { return m_home; }
    const ShownHook& homeShown() const { return m_homeShown; }
    const ViewFactory& canvasArea() const { return m_canvasArea; }
    const ViewFactory& toolsPanel() const { return m_toolsPanel; }
    const ViewFactory& rail() const { return m_rail; }
    const ViewFactory& replaceBackgroundSheet() const { return m_replaceBgSheet; }
    const QList<OverlayEntry>& overlays() const { return m_overlays; }

private:
    struct WorkspaceEntry {
        AppMode mode;
        ViewFactory make;
    };
    QList<SetupStep> m_setups;
    QList<LeftPanelEntry> m_leftPanels;
    QList<WorkspaceEntry> m_workspaces;
    QList<OverlayEntry> m_overlays;
    ViewFactory m_home, m_canvasArea, m_toolsPanel, m_rail, m_replaceBgSheet;
    ShownHook m_homeShown;
};

}  // namespace kelmora
