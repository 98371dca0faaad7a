#pragma once
// The stand-in engine for a benchmark: started on a free loopback port, writing into the given
// projects folder, and ended with the object. Benchmarks that include it define
// KELMORA_STANDIN_ENGINE_PATH (bench/CMakeLists.txt).

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <stdexcept>

namespace kelmora::bench {

class BenchEngine {
public:
    explicit BenchEngine(const QString& output) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
        m_port = probe.serverPort();
        // The probe must let go of the port so the engine can bind it.
        probe.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(
            QStringLiteral(KELMORA_STANDIN_ENGINE_PATH),
            {"--port", QString::number(m_port), "--data-dir", m_data.path(), "--output", output});
        QByteArray said;
        const QDeadlineTimer deadline(15000);
        // Output gathers across 50 ms reads, so a marker split over two reads is still found.
        while (!said.contains("listening on") && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(50);
            said += m_process.readAll();
        }
        if (!said.contains("listening on"))
            throw std::runtime_error("the stand-in engine did not start: " + said.toStdString());
    }
    ~BenchEngine() {
        m_process.terminate();
        // A polite stop gets 10 s before a kill; the last wait reaps a killed process.
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_process.waitForFinished();
    }
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;
    qint64 pid() const { return m_process.processId(); }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

private:
    // Declared before m_process, so the folder is removed only after the process object is gone.
    QTemporaryDir m_data;
    QProcess m_process;
    quint16 m_port = 0;
};

}  // namespace kelmora::bench
