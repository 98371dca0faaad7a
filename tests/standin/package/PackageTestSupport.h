#pragma once
// The packed engine in a test: installed from the release archive this build made into the
// test's own support folder, started by its start script on a free port, and its assistant
// (MCP) server spoken to over standard input and output as an assistant does.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <functional>
#include <memory>

#include "app/shell/MCPSetup.h"

namespace kelmora::test {

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
bool pumpUntil(const std::function<bool()>& done, int ms = 20000);

// A loopback port nobody listens on right now.
quint16 freeLoopbackPort();

// Installs the built-in release archive into AppPaths::supportDir(). Empty on success, else
// the installer's status line.
QString installBuiltInEngine();

// The installed engine's start script run as the studio runs it, with KELMORA_ENGINE_PORT set,
// and told the projects root as the studio tells it. Stopped when the object goes away.
class RunningEngine {
public:
    explicit RunningEngine(quint16 port);
    ~RunningEngine();
    RunningEngine(const RunningEngine&) = delete;
    RunningEngine& operator=(const RunningEngine&) = delete;

    // Listening and told the projects root; the engine's output otherwise.
    bool ready() const { return m_ready; }
    QByteArray log() const { return m_log; }

private:
    QProcess m_process;
    QByteArray m_log;
    bool m_ready = false;
};

// The assistant's side of the MCP server: one JSON-RPC message per line.
class McpSession {
public:
    McpSession(const MCPSetup::EnginePaths& paths, quint16 enginePort);
    ~McpSession();
    McpSession(const McpSession&) = delete;
    McpSession& operator=(const McpSession&) = delete;

    // Writes one line as it stands (a message or anything else).
    void sendLine(const QByteArray& line);
    void send(const QJsonObject& message);
    // Sends a request with the next id and returns the response with that id (an empty object
    // when none arrives in time).
    QJsonObject request(const QString& method, const QJsonObject& params = {});
    // tools/call: the call's result object.
    QJsonObject callTool(const QString& name, const QJsonObject& arguments = {});
    // The next message read, whatever it is (an empty object when none arrives in time).
    QJsonObject next();
    // The next line written, as it stands (empty when none arrives in time).
    QByteArray nextLine();

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // What the server wrote to standard error, for failure messages.
    QByteArray errors() const { return m_errors; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_errors;
    qint64 m_nextId = 0;
};

// The text of a tool result's first content block.
QString resultText(const QJsonObject& result);

}  // namespace kelmora::test
