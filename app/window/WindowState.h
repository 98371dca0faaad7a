#pragma once
// Everything the studio window remembers, split by owner into small observable objects. The
// window's views are handed the pieces they read; none of them sees the whole.
//
//     settings    persisted keys (WindowSettings)          workspace  workspace, panels, layers
//     canvas      featured image, fit/centre counters      overlays   editors, dialogs, importer
//     toast       the one message channel                  generation run, queue, prompt lists
//     tools       image tools' busy flags and tab          privacy    private projects, unlock
//     library     model search, chip, NSFW marks, accelerator download
//
// A state that only its own area reads lives with that area (the home page's HomeState, the
// model tools' ModelToolsState).

#include <QObject>
#include <QStringList>
#include <memory>

#include "CanvasState.h"
#include "OverlayState.h"
#include "QuitChecks.h"
#include "ToastState.h"
#include "WindowSettings.h"
#include "WorkspaceState.h"
#include "app/generate/GenerationState.h"
#include "app/library/LibraryState.h"
#include "app/prefs/PrivacyState.h"
#include "app/tools/ToolsState.h"

namespace kelmora {

class WindowState : public QObject {
    Q_OBJECT

public:
    // Builds every piece at its starting value; the prompt lists and the private projects are
    // read from the settings once, here.
    explicit WindowState(std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    WindowSettings& settings() { return m_settings; }
    WorkspaceState& workspace() { return m_workspace; }
    CanvasState& canvas() { return m_canvas; }
    OverlayState& overlays() { return m_overlays; }
    ToastState& toast() { return m_toast; }
    GenerationState& generation() { return m_generation; }
    ToolsState& tools() { return m_tools; }
    PrivacyState& privacy() { return m_privacy; }
    LibraryState& library() { return m_library; }
    // What the areas ask before the studio quits.
    QuitChecks& quitChecks() { return m_quitChecks; }

    // A private-projects password is set and this window has not been unlocked.
    bool privateLocked();

    // The list of texts stored under a key, read by SettingsList::read (a single text is a
    // one-item list; missing or anything else gives an empty list).
    static QStringList readStringList(const QString& key);

private:
    WindowSettings m_settings;
    WorkspaceState m_workspace;
    CanvasState m_canvas;
    OverlayState m_overlays;
    ToastState m_toast;
    GenerationState m_generation;
    ToolsState m_tools;
    PrivacyState m_privacy;
    LibraryState m_library;
    QuitChecks m_quitChecks;
};

}  // namespace kelmora
