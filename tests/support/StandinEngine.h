#pragma once
// Starts our stand-in engine for one test: a fresh process on a free loopback port, with its own
// temporary data folder and projects root, stopped again when the fixture goes away.
//
//   kelmora::test::StandinEngine engine;                 // ready when the constructor returns
//   kelmora::test::StandinEngine busy({.workMs = 2000}); // one generation takes two seconds
//   QUrl u = engine.url("/api/status");
//
// The constructor throws std::runtime_error (with the engine's own output) when the engine
// does not come up.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace kelmora::test {

// A local port nobody listens on right now (0 when none could be had). Another process may
// take it before it is used.
quint16 freePort();

class StandinEngine {
public:
    struct Options {
        // How long one job takes (an image generation, a local clip, a clip tool).
        int workMs = 0;
        // Pass the temporary projects root with --output; without it the engine waits to be
        // told one through /api/config/output.
        bool withOutput = true;
        // Further command-line arguments.
        QStringList extraArgs{};
        // Environment variables set for the engine on top of the test's own ("PATH" to put a
        // stand-in helper program first).
        QMap<QString, QString> environment{};
    };

    StandinEngine();
    explicit StandinEngine(Options options);
    ~StandinEngine();
    StandinEngine(const StandinEngine&) = delete;
    StandinEngine& operator=(const StandinEngine&) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // baseUrl() + path ("/api/status").
    QUrl url(const QString& path) const;
    // The temporary projects root (passed with --output unless withOutput is false).
    QString outputRoot() const { return m_output.path(); }
    QString dataDir() const { return m_data.path(); }

    // Everything the engine wrote to stdout and stderr so far.
    QByteArray log();

    // Stops the engine now (the destructor does it otherwise): the termination signal, then a
    // kill after a grace period. True when it ended by itself on the signal.
    bool stop();
    // Kills the engine outright (SIGKILL), as a crash or the system would, and waits for it.
    void kill();
    // Starts the engine again on its port, with the same folders, after stop() (an engine that
    // comes back). True when it answers again.
    bool restart();

    // Path of the built engine program.
    static QString programPath();

private:
    bool tryStart(quint16 port, QString& failure);

    Options m_options;
    QTemporaryDir m_data;
    QTemporaryDir m_output;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_log;
    quint16 m_port = 0;
};

}  // namespace kelmora::test
