#pragma once
// The root view of the studio's single window. It reads the shared objects from the
// application context it is given, shows the toast (the window's one channel for results and
// errors) and publishes the actions the menu bar calls.
//
// For now it shows a compact status of the workspace (engine, model, project, folder, newest
// image); the rail, panels and canvas grow here.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shell/AppContext.h"
#include "app/shell/AppMenuActions.h"
#include "engine/installer/EngineInstaller.h"
#include "engine/installer/EngineProcess.h"

class QLabel;
class QPushButton;

namespace kelmora {

class EngineInstallSheet;
class GlassSurface;
class LocalImage;

class ContentView : public QWidget {
    Q_OBJECT

public:
    // How long a toast stays when no newer one replaces it.
    static constexpr std::chrono::milliseconds toastDuration{4000};

    explicit ContentView(AppContext& context, QWidget* parent = nullptr);
    ~ContentView() override;

    AppContext& context() const { return m_context; }
    // The current studio model (replaced when the output folder changes).
    StudioModel& model() const { return *m_context.model(); }
    EngineClient& engine() const { return m_context.engine(); }
    UpdaterState& updater() const { return m_context.updater(); }

    // ---- toast ---------------------------------------------------------------------------
    // Shows one message at the top centre for toastDuration; a newer message replaces it at
    // once and gets its own full time. Returns at once.
    void showToast(const QString& text);
    const std::optional<QString>& toast() const { return m_toast; }
    QLabel* toastLabel() const { return m_toastLabel; }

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
    bool didAutoStartEngine() const { return m_engineProcess->didAutoStartEngine(); }
    QString engineScriptPath() const { return EngineProcess::engineScriptPath(); }
    const FastTiers& fastTiers() const { return m_engineProcess->fastTiers(); }

signals:
    void showInstallerChanged();
    void toastChanged();
    void menuActionsChanged();
    // The window's content was shown for the first time; the start-up work hangs off it.
    void firstShown();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> expireToast(quint64 serial);
    void setToast(std::optional<QString> text);
    void placeToast();
    void bindModel();
    void updateStatus();
    void updateMenuActions();
    void setUpEngine();
    void updateEngineButton();

    AppContext& m_context;
    std::optional<QString> m_toast;
    // Counts the messages shown, so only the latest one's timer clears the toast, even when
    // the same words are shown twice.
    quint64 m_toastSerial = 0;
    AppMenuActions m_menuActions;
    bool m_shown = false;

    QLabel* m_toastLabel = nullptr;
    GlassSurface* m_card = nullptr;
    QLabel* m_engineLine = nullptr;
    QLabel* m_modelLine = nullptr;
    QLabel* m_projectLine = nullptr;
    QLabel* m_folderLine = nullptr;
    QLabel* m_errorLine = nullptr;
    LocalImage* m_latest = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;

    EngineInstaller* m_engineInstaller = nullptr;
    EngineProcess* m_engineProcess = nullptr;
    QPointer<EngineInstallSheet> m_installSheet;
    bool m_showInstaller = false;
    QPushButton* m_startEngineButton = nullptr;
};

}  // namespace kelmora
