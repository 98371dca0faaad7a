#include "StandinEngine.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QThread>
#include <stdexcept>

#include <sys/prctl.h>

#include <csignal>

namespace kelmora::test {

namespace {

constexpr int kAttempts = 5;
constexpr int kReadyTimeoutMs = 15000;

}  // namespace

// A port nobody listens on right now. Another process may take it before the engine binds it;
// the engine then exits at once and the caller tries again with a new port.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

StandinEngine::StandinEngine() : StandinEngine(Options{}) {}

StandinEngine::StandinEngine(Options options)
    : m_options(std::move(options)),
      m_data(QDir::tempPath() + "/kelmora-standin-data-XXXXXX"),
      m_output(QDir::tempPath() + "/kelmora-standin-output-XXXXXX") {
    if (!m_data.isValid() || !m_output.isValid())
        throw std::runtime_error("stand-in engine: cannot create its temporary folders");
    QString failure;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const quint16 port = freePort();
        if (port != 0 && tryStart(port, failure)) {
            m_port = port;
            return;
        }
    }
    throw std::runtime_error(("stand-in engine did not start: " + failure).toStdString());
}

StandinEngine::~StandinEngine() {
    stop();
}

QString StandinEngine::programPath() {
    return QStringLiteral(KELMORA_STANDIN_ENGINE_PATH);
}

QString StandinEngine::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QUrl StandinEngine::url(const QString& path) const {
    return QUrl(baseUrl() + path);
}

QByteArray StandinEngine::log() {
    if (m_process) m_log += m_process->readAll();
    return m_log;
}

bool StandinEngine::stop() {
    if (!m_process) return false;
    bool onSignal = false;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        onSignal = m_process->waitForFinished(5000);
        if (!onSignal) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_log += m_process->readAll();
    m_process.reset();
    return onSignal;
}

void StandinEngine::kill() {
    if (!m_process || m_process->state() == QProcess::NotRunning) return;
    m_process->kill();
    m_process->waitForFinished(5000);
    m_log += m_process->readAll();
}

bool StandinEngine::restart() {
    QString failure;
    return tryStart(m_port, failure);
}

bool StandinEngine::tryStart(quint16 port, QString& failure) {
    stop();
    m_log.clear();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A test program that crashes or is killed takes its engine with it.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    if (!m_options.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = m_options.environment.cbegin(); it != m_options.environment.cend(); ++it)
            environment.insert(it.key(), it.value());
        m_process->setProcessEnvironment(environment);
    }
    QStringList args{"--port",      QString::number(port), "--data-dir",
                     m_data.path(), "--work-ms",           QString::number(m_options.workMs)};
    if (m_options.withOutput) args << "--output" << m_output.path();
    args << m_options.extraArgs;
    m_process->start(programPath(), args);
    if (!m_process->waitForStarted(5000)) {
        failure = QStringLiteral("cannot run %1: %2").arg(programPath(), m_process->errorString());
        m_process.reset();
        return false;
    }

    // The engine may have lost the port to another program between our probe and its bind;
    // then it exits. Only a live engine that answers /api/status counts as started, so a
    // stranger on the same port is never mistaken for it.
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, 200'000);
    client.set_read_timeout(2, 0);
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning) break;
        m_process->waitForReadyRead(20);
        m_log += m_process->readAll();
        if (!m_log.contains("listening on")) continue;
        if (auto res = client.Get("/api/status"); res && res->status == 200) return true;
        QThread::msleep(20);
    }
    m_log += m_process->readAll();
    failure = QStringLiteral("port %1: %2").arg(port).arg(QString::fromUtf8(m_log));
    stop();
    return false;
}

}  // namespace kelmora::test
