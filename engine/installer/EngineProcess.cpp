// Finding, launching and awaiting the engine, and the window's start-up decision. Stopping it is
// in EngineProcessStop.cpp.
#include "engine/installer/EngineProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>

#include "kit/AppPaths.h"
#include "kit/Observable.h"

namespace kelmora {

namespace {

const QString kStarting = QStringLiteral("Starting engine… (first launch may take a few seconds)");

bool exists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

}  // namespace

EngineProcess::EngineProcess(EngineClient& client, EngineInstaller::Config installer,
                             QObject* parent)
    : QObject(parent), m_client(client), m_installer(std::move(installer)) {}

QString EngineProcess::logPath() const {
    return QDir(supportDir()).filePath(QStringLiteral("engine.log"));
}

QString EngineProcess::pidPath() const {
    return QDir(supportDir()).filePath(QStringLiteral("engine.pid"));
}

QString EngineProcess::engineDir() const {
    return QDir(supportDir()).filePath(QStringLiteral("engine"));
}

QString EngineProcess::engineScriptPath() {
    return QSettings().value(engineScriptPathKey).toString();
}

QString EngineProcess::resolvedEnginePath() const {
    const QString preferred = engineScriptPath();
    if (exists(preferred)) return preferred;
    const QString installed = EngineInstaller::launcherPath(supportDir());
    if (EngineInstaller::isExecutableFile(installed)) return installed;
    const QString loose = QDir(supportDir()).filePath(QStringLiteral("start-engine.sh"));
    if (exists(loose)) return loose;
    return installed;
}

void EngineProcess::setFastTiers(FastTiers tiers) {
    setIfChanged(this, m_fastTiers, std::move(tiers), &EngineProcess::fastTiersChanged);
}

void EngineProcess::setIsStarting(bool starting) {
    setIfChanged(this, m_isStarting, starting, &EngineProcess::isStartingChanged);
}

void EngineProcess::startEngine() {
    // A second launch would empty the live engine's log and overwrite its process id; the
    // engine being started is the one the user asked for.
    if (m_isStarting) {
        emit toast(kStarting);
        return;
    }
    const QString script = resolvedEnginePath();
    if (!exists(script)) {
        emit installerRequested();
        return;
    }

    QFile log(logPath());
    const bool logReady = log.open(QIODevice::WriteOnly | QIODevice::Truncate);
    log.close();

    // Detached: the engine is nobody's child and keeps running when the studio quits. Its two
    // streams append to the same log, so neither overwrites the other's lines.
    QProcess process;
    process.setProgram(script);
    if (logReady) {
        process.setStandardOutputFile(logPath(), QIODevice::Append);
        process.setStandardErrorFile(logPath(), QIODevice::Append);
    }
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        emit toast(QStringLiteral("Couldn't start the engine: ") + process.errorString());
        return;
    }

    QSaveFile pidFile(pidPath());
    if (pidFile.open(QIODevice::WriteOnly)) {
        pidFile.write(QByteArray::number(pid));
        pidFile.commit();
    }
    emit toast(kStarting);
    setIsStarting(true);
    waitForReadiness();
}

std::optional<QString> EngineProcess::portRefusal() const {
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) return std::nullopt;
    static const QRegularExpression refusal(QStringLiteral("port \\d+ is in use"));
    const QRegularExpressionMatch match = refusal.match(QString::fromUtf8(log.readAll()));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(0);
}

QString EngineProcess::gaveUpText() const {
    // The storage panel has no way to open a folder: the message names the folder itself, so
    // the log can be found with any file manager or terminal.
    return QStringLiteral(
               "Engine still isn't responding — check engine.log in the app's data folder "
               "(Storage → reveal). Data folder: %1")
        .arg(QDir::toNativeSeparators(QFileInfo(logPath()).absolutePath()));
}

QCoro::Task<> EngineProcess::waitForReadiness() {
    QPointer<EngineProcess> self(this);
    EngineClient* client = &m_client;
    bool connected = false;
    std::optional<QString> refused;
    for (int attempt = 1; attempt <= readinessAttempts; ++attempt) {
        co_await client->clock().sleep(readinessInterval);
        if (!self) co_return;
        // The engine we launched found its port taken and ended: whatever answers there is
        // someone else's program, which the studio does not talk to.
        if ((refused = portRefusal())) break;
        const bool alive = co_await client->ping();
        if (!self) co_return;
        if (alive) {
            if ((refused = portRefusal())) break;
            connected = true;
            break;
        }
    }
    if (refused) {
        emit toast(QStringLiteral("Couldn't start the engine: ") + *refused);
    } else if (connected) {
        emit toast(QStringLiteral("✓ Engine connected"));
        co_await loadAfterConnect(true);
        if (!self) co_return;
    } else {
        emit toast(gaveUpText());
    }
    setIsStarting(false);
    emit readinessEnded(connected);
}

QCoro::Task<> EngineProcess::loadAfterConnect(bool withLibrary) {
    QPointer<EngineProcess> self(this);
    EngineClient* client = &m_client;
    // An engine started by hand, or by an earlier run with another output folder, writes where
    // the studio looks only once it is told.
    co_await client->setOutputRoot(AppPaths::projectsRoot());
    if (!self) co_return;
    const QList<ModelInfo> models = co_await client->localModels();
    if (!self) co_return;
    // An empty answer is as often a failed fetch as an empty engine: keep what is shown.
    if (!models.isEmpty()) emit engineModelsLoaded(models);
    if (withLibrary) {
        co_await client->refreshDTModels();
        if (!self) co_return;
        co_await client->refreshLoras();
        if (!self) co_return;
    }
    FastTiers tiers = co_await client->fastStatus();
    if (!self) co_return;
    setFastTiers(std::move(tiers));
}

QCoro::Task<> EngineProcess::startInstalledEngine() {
    if (m_isStarting) {
        startEngine();
        co_return;
    }
    QPointer<EngineProcess> self(this);
    emit toast(kStarting);
    const bool alive = co_await m_client.ping();
    if (!self) co_return;
    if (alive) {
        co_await stopEngineProcess();
        if (!self) co_return;
    }
    startEngine();
}

QCoro::Task<> EngineProcess::autoStartEngineOnce() {
    if (m_didAutoStartEngine) co_return;
    m_didAutoStartEngine = true;
    emit didAutoStartEngineChanged();

    QPointer<EngineProcess> self(this);
    bool replaced = false;
    if (exists(resolvedEnginePath()))
        replaced = co_await EngineInstaller::syncEngineCodeIfNeeded(m_installer);
    if (!self) co_return;
    const bool alive = co_await m_client.ping();
    if (!self) co_return;

    if (alive && replaced) {
        // The running engine still runs the old code.
        co_await stopEngineProcess();
        if (!self) co_return;
        if (exists(resolvedEnginePath())) startEngine();
    } else if (alive) {
        co_await loadAfterConnect(false);
    } else if (exists(resolvedEnginePath())) {
        startEngine();
    }
}

}  // namespace kelmora
