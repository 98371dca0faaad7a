#pragma once
// The root view of the studio's single window. It composes the window from its parts and holds
// none of their logic: the left module (rail and panel column), the workspace area (home page,
// canvas and tools, or a studio) and the full-window layers, with the toast above them all.
// What the window remembers lives in WindowState, split by owner; the areas plug in through the
// ViewRegistry (StudioAreas.cpp) and answer the window's operations through WindowActions.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shell/AppContext.h"
#include "app/shell/AppMenuActions.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowActions.h"
#include "app/window/WindowContext.h"
#include "app/window/WindowState.h"
#include "engine/installer/EngineInstaller.h"
#include "engine/installer/EngineProcess.h"

class QLabel;

namespace kelmora {

class EngineInstallSheet;
class FileImporter;
class WindowDialogs;
class LeftModule;
class ToastView;
class WorkspaceArea;

class ContentView : public QWidget {
    Q_OBJECT

public:
    // How long a toast stays when no newer one replaces it.
    static constexpr std::chrono::milliseconds toastDuration = ToastState::duration;

    // Builds the window from the studio's registered areas, or from `registry` when one is
    // given (tests register only what they drive).
    explicit ContentView(AppContext& context, QWidget* parent = nullptr);
    ContentView(AppContext& context, const std::function<void(ViewRegistry&)>& registerAreas,
                QWidget* parent = nullptr);
    ~ContentView() override;

    AppContext& context() const { return m_context; }
    // The current studio model (replaced when the output folder changes).
    StudioModel& model() const { return *m_context.model(); }
    EngineClient& engine() const { return m_context.engine(); }
    UpdaterState& updater() const { return m_context.updater(); }

    WindowState& state() { return *m_state; }
    WindowActions& actions() { return m_actions; }
    WindowContext& windowContext() { return *m_windowContext; }
    const ViewRegistry& registry() const { return m_registry; }
    LeftModule* leftModule() const { return m_leftModule; }
    WorkspaceArea* workspaceArea() const { return m_workspaceArea; }
    // The full-window layers made for a level, in registration order.
    QList<QWidget*> overlays(OverlayLevel level) const;

    // ---- toast ---------------------------------------------------------------------------
    // Shows one message at the top centre for toastDuration; a newer message replaces it at
    // once and gets its own full time. Returns at once.
    void showToast(const QString& text) { m_state->toast().showToast(text); }
    const std::optional<QString>& toast() const { return m_state->toast().toast(); }
    QLabel* toastLabel() const;
    ToastView* toastView() const { return m_toastView; }
    WindowDialogs* dialogs() const { return m_dialogs; }
    FileImporter* importer() const { return m_importer; }

    // ---- featured image ------------------------------------------------------------------
    // The image on the canvas: the one named by featuredID, else the newest; none when the
    // history is empty.
    std::optional<StoredGeneration> featured() const;
    // Puts the image on the clipboard and says so; an unreadable image does nothing.
    void copyToClipboard(const StoredGeneration& item);

    // ---- menu bar ------------------------------------------------------------------------
    // The record the menu commands call; republished (menuActionsChanged) whenever what the
    // window can do changes.
    const AppMenuActions& menuActions() const { return m_menuActions; }
    void setMenuActions(AppMenuActions actions);

    // ---- the local engine (ContentViewEngine.cpp) ---------------------------------------
    // Starts the engine and waits for it in the background, or shows the install sheet when
    // none is installed; returns at once.
    void startEngine();
    // The window's one-time start-up decision for the engine, run when it is first shown.
    QCoro::Task<> autoStartEngineOnce();
    QString resolvedEnginePath() const { return m_engineProcess->resolvedEnginePath(); }
    // While true the install sheet is shown.
    bool showInstaller() const { return m_showInstaller; }
    void setShowInstaller(bool show);
    EngineInstaller& engineInstaller() const { return *m_engineInstaller; }
    EngineProcess& engineProcess() const { return *m_engineProcess; }
    EngineInstallSheet* installSheet() const;
    // How far below the window's top edge the install sheet hangs.
    static constexpr int installSheetTop = 12;
    bool didAutoStartEngine() const { return m_engineProcess->didAutoStartEngine(); }
    QString engineScriptPath() const { return EngineProcess::engineScriptPath(); }
    const FastTiers& fastTiers() const { return m_engineProcess->fastTiers(); }

signals:
    void showInstallerChanged();
    void toastChanged();
    void menuActionsChanged();
    // The window's content was shown for the first time and that showing has been painted (at
    // once when the window is not on screen); the start-up work hangs off it, out of the way of
    // the content's first frame.
    void firstShown();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(const std::function<void(ViewRegistry&)>& registerAreas);
    void bindModel();
    void updateMenuActions();
    // The photo studio's canvas is what the window shows: its workspace, no home page, no
    // full-window editor or timeline over it.
    bool photoCanvasShown() const;
    // Export, Copy and Delete Image have an image to act on, and it is on screen.
    bool imageCommandsApply() const;
    void setUpEngine();
    void layOutLayers();
    // Makes the layer of that slot if it is not made yet and is wanted now.
    void makeLayer(qsizetype index);

    AppContext& m_context;
    std::unique_ptr<WindowState> m_state;
    WindowActions m_actions;
    std::unique_ptr<WindowContext> m_windowContext;
    ViewRegistry m_registry;
    AppMenuActions m_menuActions;
    bool m_shown = false;

    LeftModule* m_leftModule = nullptr;
    WorkspaceArea* m_workspaceArea = nullptr;
    // The full-window layers in their order, lowest first; a slot stays empty until its layer
    // is made.
    QList<ViewRegistry::OverlayEntry> m_layerEntries;
    QList<QWidget*> m_layerSlots;
    QWidget* m_layersTop = nullptr;
    ToastView* m_toastView = nullptr;
    WindowDialogs* m_dialogs = nullptr;
    FileImporter* m_importer = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;

    EngineInstaller* m_engineInstaller = nullptr;
    EngineProcess* m_engineProcess = nullptr;
    QPointer<EngineInstallSheet> m_installSheet;
    bool m_showInstaller = false;
};

}  // namespace kelmora
