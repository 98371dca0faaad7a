/*
 * Starts the installed engine and its MCP server as child processes and drives them from a test.
 * RunningEngine runs the launcher with KELMORA_ENGINE_PORT set, waits for its log to say
 * listening, and then sends it the projects root over HTTP. McpSession runs the MCP script under
 * the bundled interpreter with the same variable and turns buffered standard output into one JSON
 * message per line. Output reaches both buffers only through QProcess signals, so every wait goes
 * through pumpUntil, which processes events.
 */
#include "PackageTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QThread>

#include "Coro.h"
#include "ManualClock.h"
#include "engine/core/EngineClient.h"
#include "engine/installer/EngineInstaller.h"
#include "kit/AppPaths.h"

namespace kelmora::test {

// Processes events in 20 ms slices with 5 ms pauses, so process signals keep filling the buffers
// while waiting; done is checked once more at the end, so a condition met in the last slice still
// counts.
bool pumpUntil(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// Listening with no port given lets the system pick a free one; the probe stops listening when it
// goes out of scope, which leaves the port unused for the caller.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

QString installBuiltInEngine() {
    EngineInstaller installer;
    installer.start();
    // The installer works through the event loop, so it is pumped for up to two minutes; an
    // install still busy then returns its status line as a failure.
    pumpUntil([&] { return !installer.phase().isBusy(); }, 120000);
    if (installer.phase() == EngineInstaller::Phase::done()) return {};
    return installer.statusLine();
}

namespace {

QProcessEnvironment withPort(quint16 port) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELMORA_ENGINE_PORT"), QString::number(port));
    return env;
}

void stop(QProcess& process) {
    // Asks the process to terminate first, and kills it only if it has not ended within 10 s.
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace

RunningEngine::RunningEngine(quint16 port) {
    m_process.setProcessEnvironment(withPort(port));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Output reaches m_log only while events are processed, which the pumpUntil below does.
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_log += m_process.readAll(); });
    m_process.start(EngineInstaller::launcherPath(AppPaths::supportDir()), QStringList());
    // Waits until the log says listening or the process ends; the second check tells the two
    // apart, leaving m_ready false and the log available for the failure message.
    if (!pumpUntil([this] {
            return m_log.contains("listening") || m_process.state() == QProcess::NotRunning;
        }) ||
        !m_log.contains("listening"))
        return;

    // The studio tells a running engine where its projects are; so does this.
    EngineClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                        std::make_shared<ManualClock>());
    // A returned value is an error text; it is added to the log and m_ready stays false.
    const auto failure = run(client.setOutputRoot(AppPaths::projectsRoot()));
    if (failure) {
        m_log += "\nsetting the projects root failed: " + failure->toUtf8();
        return;
    }
    m_ready = true;
}

RunningEngine::~RunningEngine() {
    stop(m_process);
}

McpSession::McpSession(const MCPSetup::EnginePaths& paths, quint16 enginePort) {
    m_process.setProcessEnvironment(withPort(enginePort));
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_out += m_process.readAllStandardOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_errors += m_process.readAllStandardError(); });
    m_process.start(paths.python, {paths.mcp});
}

McpSession::~McpSession() {
    // An assistant ends the server by closing its input.
    m_process.closeWriteChannel();
    if (!pumpUntil([this] { return m_process.state() == QProcess::NotRunning; }, 10000))
        stop(m_process);
}

void McpSession::sendLine(const QByteArray& line) {
    m_process.write(line + "\n");
}

void McpSession::send(const QJsonObject& message) {
    sendLine(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QByteArray McpSession::nextLine() {
    // Waits up to 60 s; the buffer may hold several lines, and only the first is taken, the rest
    // kept for later calls.
    pumpUntil([this] { return m_out.contains('\n') || !running(); }, 60000);
    const qsizetype end = m_out.indexOf('\n');
    if (end < 0) return {};
    const QByteArray line = m_out.left(end);
    m_out.remove(0, end + 1);
    return line;
}

QJsonObject McpSession::next() {
    return QJsonDocument::fromJson(nextLine()).object();
}

QJsonObject McpSession::request(const QString& method, const QJsonObject& params) {
    const qint64 id = ++m_nextId;
    QJsonObject message{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.isEmpty()) message.insert("params", params);
    send(message);
    // Calls are answered in the order they end, so others' answers are passed over.
    for (;;) {
        const QJsonObject reply = next();
        // Replies with another id, and notifications, are skipped; an empty object, meaning no
        // line arrived in time or the line was not a JSON object, ends the loop.
        if (reply.isEmpty() || reply.value("id").toInteger(-1) == id) return reply;
    }
}

QJsonObject McpSession::callTool(const QString& name, const QJsonObject& arguments) {
    // A protocol error reply has no result, so it comes back as an empty object.
    return request("tools/call", QJsonObject{{"name", name}, {"arguments", arguments}})
        .value("result")
        .toObject();
}

QString resultText(const QJsonObject& result) {
    // Missing content or an empty array gives an empty string, since the Qt JSON accessors return
    // empty values for absent entries.
    return result.value("content").toArray().at(0).toObject().value("text").toString();
}

}  // namespace kelmora::test
