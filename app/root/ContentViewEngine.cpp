// The window's side of the local engine: its one installer, the engine process control it
// delegates to, the install sheet, and the start-up decision run when the window is first shown.
#include "ContentView.h"
#include "app/install/EngineInstallSheet.h"

namespace kelmora {

void ContentView::setUpEngine() {
    m_engineInstaller = new EngineInstaller(this);
    m_engineProcess = new EngineProcess(engine(), m_engineInstaller->config(), this);

    connect(m_engineProcess, &EngineProcess::toast, this, &ContentView::showToast);
    connect(m_engineProcess, &EngineProcess::installerRequested, this,
            [this] { setShowInstaller(true); });
    // The model list goes to whichever studio model is current when it arrives.
    connect(m_engineProcess, &EngineProcess::engineModelsLoaded, this,
            [this](const QList<ModelInfo>& models) { model().setEngineModels(models); });
    connect(this, &ContentView::firstShown, this, [this] { autoStartEngineOnce(); });
    // An error saying the engine could not be reached goes once it answers again.
    connect(&engine(), &EngineClient::onlineChanged, this, [this] {
        if (engine().online()) model().engineAnswered();
    });
}

void ContentView::startEngine() {
    m_engineProcess->startEngine();
}

QCoro::Task<> ContentView::autoStartEngineOnce() {
    return m_engineProcess->autoStartEngineOnce();
}

EngineInstallSheet* ContentView::installSheet() const {
    return m_installSheet;
}

void ContentView::setShowInstaller(bool show) {
    if (m_showInstaller == show) return;
    m_showInstaller = show;
    if (show) {
        // A fresh sheet each time, starting at the first tip; the installer keeps its phase.
        m_installSheet = new EngineInstallSheet(
            *m_engineInstaller, [this] { setShowInstaller(false); },
            [this] {
                setShowInstaller(false);
                m_engineProcess->startInstalledEngine();
            },
            0, this);
        m_installSheet->setAttribute(Qt::WA_DeleteOnClose);
        // A sheet hangs from the top of the window, not over its middle: centred there it
        // covered the canvas's own "Start creating" card and its "Set up engine" button.
        m_installSheet->adjustSize();
        const QPoint top = mapToGlobal(QPoint(width() / 2, 0));
        m_installSheet->move(top.x() - m_installSheet->width() / 2, top.y() + installSheetTop);
        m_installSheet->open();
    } else if (m_installSheet) {
        m_installSheet->close();
        m_installSheet = nullptr;
    }
    emit showInstallerChanged();
}

}  // namespace kelmora
