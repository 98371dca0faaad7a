#pragma once
// The local engine as a process: finds its start script, launches it, waits until it answers,
// starts it once when a window opens (after letting the installer refresh its code), and stops
// it before a restart. One per window; the window's members of the same names delegate here and
// turn the signals into a toast, the install sheet, the studio model's engine models and the
// speed-tier controls.
//
// The engine outlives the window and the studio: nothing here stops it when they close. Its
// output goes to "engine.log" and its process id to "engine.pid" in the support folder.
//
//     EngineProcess process(client);                        // built-in archives, support folder
//     connect(&process, &EngineProcess::toast, view, &ContentView::showToast);
//     process.startEngine();                                // returns at once
//
// Main thread only. Waits go through the engine client's clock.

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/core/EngineClient.h"
#include "engine/core/FastTier.h"
#include "engine/installer/EngineInstaller.h"
#include "kit/Models.h"

namespace kelmora {

class EngineProcess : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool didAutoStartEngine READ didAutoStartEngine NOTIFY didAutoStartEngineChanged)
    Q_PROPERTY(kelmora::FastTiers fastTiers READ fastTiers NOTIFY fastTiersChanged)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY isStartingChanged)

public:
    // How often and how long a start waits for the engine to answer.
    static constexpr int readinessAttempts = 40;
    static constexpr std::chrono::milliseconds readinessInterval{1000};
    // The pause after a stop, so the port is free before the next start.
    static constexpr std::chrono::milliseconds stopSettle{1000};
    // The user's own start script, preferred when it exists (never written by the studio).
    static inline const QString engineScriptPathKey = QStringLiteral("engineScriptPath");

    // The installer's configuration gives the support folder and the code archive that
    // autoStartEngineOnce() brings in.
    explicit EngineProcess(EngineClient& client,
                           EngineInstaller::Config installer = EngineInstaller::builtIn(),
                           QObject* parent = nullptr);

    EngineClient& client() const { return m_client; }
    const QString& supportDir() const { return m_installer.supportDir; }
    QString logPath() const;
    // What the user reads when the engine started here never answered: where its log is.
    QString gaveUpText() const;
    QString pidPath() const;
    // <support folder>/engine
    QString engineDir() const;

    // The "engineScriptPath" setting; empty by default.
    static QString engineScriptPath();
    // The start script to use; never empty. The setting when that file exists, else an
    // executable "engine/start-engine.sh", else "start-engine.sh" in the support folder when it
    // exists, else "engine/start-engine.sh" all the same (so a caller's existence test fails).
    QString resolvedEnginePath() const;

    // Launches the start script and waits for the engine in the background; returns at once.
    // Without a start script it asks for the install sheet. While an earlier start still waits
    // for the engine it launches nothing. An engine that finds its port taken says so in its
    // log ("port 8765 is in use"): the wait then ends at once with that reason, and whatever
    // program holds the port is not taken for the engine.
    void startEngine();
    // Starts the engine the installer has just put in place. An engine that still answers is
    // the one the install replaced (its files gone, its process running on): it is stopped
    // first, so the new one can take the port.
    QCoro::Task<> startInstalledEngine();
    // The window's one-time start-up decision; later calls return at once.
    QCoro::Task<> autoStartEngineOnce();
    // Stops the engine recorded in "engine.pid" (when its command line is the engine's), else
    // every process whose command line names the engine folder; then waits a second.
    QCoro::Task<> stopEngineProcess();

    bool didAutoStartEngine() const { return m_didAutoStartEngine; }
    // The engine's speed tiers as of the last connection (empty when that request failed).
    const FastTiers& fastTiers() const { return m_fastTiers; }
    // The speed tiers as the engine last reported them (the speed-tier choice and the setup
    // kits refresh them too).
    void setFastTiers(FastTiers tiers);
    // True from a launch until its wait for the engine ends.
    bool isStarting() const { return m_isStarting; }

    // The process id in "engine.pid" text: a 32-bit decimal with optional sign, white space
    // and line ends around it allowed.
    static std::optional<int> parsePid(const QByteArray& text);
    // A process's command line, arguments joined by spaces; empty when unreadable.
    static QString commandLine(int pid);
    // The pattern that finds processes started from `folder` and nothing else: the folder's
    // path with every pattern character escaped, followed by "/", a space or the end.
    static QString folderPattern(const QString& folder);

signals:
    // A short message for the window's toast.
    void toast(const QString& text);
    // No start script exists: the window shows the install sheet.
    void installerRequested();
    // The engine's model list, for the studio model.
    void engineModelsLoaded(const QList<kelmora::ModelInfo>& models);
    // A wait for the engine ended: connected, or given up after every attempt.
    void readinessEnded(bool connected);
    void didAutoStartEngineChanged();
    void fastTiersChanged();
    void isStartingChanged();

private:
    QCoro::Task<> waitForReadiness();
    // "port <n> is in use" when the engine's log says it could not take its port.
    std::optional<QString> portRefusal() const;
    // What every connection does: tell the engine the projects root, then load its models.
    QCoro::Task<> loadAfterConnect(bool withLibrary);
    void setIsStarting(bool starting);

    EngineClient& m_client;
    EngineInstaller::Config m_installer;
    bool m_didAutoStartEngine = false;
    bool m_isStarting = false;
    FastTiers m_fastTiers;
};

}  // namespace kelmora
