// Engine call latency against the stand-in engine: a status call through EngineClient on a
// kept-alive connection next to a bare QNetworkAccessManager loop of the same call, with their
// ratio; and a status call on a new connection while 500 other connections sit idle. The ratio
// printed beside its goal comes from the two taking turns call by call in one loop, so a busy
// machine weighs on both alike.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "engine/core/EngineClient.h"

using namespace kelmora;

namespace {

// The stand-in engine on a free loopback port for the whole run.
class Engine {
public:
    Engine() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
        m_port = probe.serverPort();
        probe.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // KELMORA_BENCH_ENGINE runs another build of the engine, to compare with an older one.
        const QString program = qEnvironmentVariableIsSet("KELMORA_BENCH_ENGINE")
                                    ? qEnvironmentVariable("KELMORA_BENCH_ENGINE")
                                    : QStringLiteral(KELMORA_STANDIN_ENGINE_PATH);
        m_process.start(program, {"--port", QString::number(m_port), "--data-dir", m_data.path()});
        QByteArray output;
        const QDeadlineTimer deadline(15000);
        while (!output.contains("listening on") && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(50);
            output += m_process.readAll();
        }
        if (!output.contains("listening on"))
            throw std::runtime_error("the stand-in engine did not start: " + output.toStdString());
    }
    ~Engine() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_process.waitForFinished();
    }

    quint16 port() const { return m_port; }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    quint16 m_port = 0;
};

Engine& engine() {
    static Engine e;
    return e;
}

QByteArray bareGet(QNetworkAccessManager& nam, const QUrl& url) {
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(reply->errorString().toStdString());
    delete reply;
    return body;
}

void BM_StatusBareNetworkAccessManager(benchmark::State& state) {
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    const QUrl url = engine().base().resolved(QUrl("/api/status"));
    bareGet(nam, url);  // the connection is open before timing starts
    for (auto _ : state) benchmark::DoNotOptimize(bareGet(nam, url));
}

void BM_StatusEngineClient(benchmark::State& state) {
    EngineClient client(engine().base());
    if (!QCoro::waitFor(client.ping())) {
        state.SkipWithError("the engine does not answer");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(QCoro::waitFor(client.ping()));
}

// Connections that were opened and then left without a request, as a busy machine or a
// misbehaving client might leave them.
std::vector<int> idleConnections(quint16 port, int count) {
    std::vector<int> sockets;
    sockets.reserve(std::size_t(count));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (fd >= 0) ::close(fd);
            break;
        }
        sockets.push_back(fd);
    }
    return sockets;
}

void BM_StatusBeside500IdleConnections(benchmark::State& state) {
    const QUrl url = engine().base().resolved(QUrl("/api/status"));
    for (auto _ : state) {
        const std::vector<int> idle = idleConnections(engine().port(), 500);
        if (idle.size() != 500) state.SkipWithError("could not open 500 connections");
        QNetworkAccessManager nam;  // a new connection for the measured call
        nam.setProxy(QNetworkProxy::NoProxy);
        const auto start = std::chrono::steady_clock::now();
        bareGet(nam, url);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (const int fd : idle) ::close(fd);
    }
}

// More connections than the engine has threads, each holding the start of a request it never
// finishes (as a client trickling its headers does), next to a status call on a new connection.
void BM_StatusBeside1100SlowConnections(benchmark::State& state) {
    const QUrl url = engine().base().resolved(QUrl("/api/status"));
    for (auto _ : state) {
        const std::vector<int> slow = idleConnections(engine().port(), 1100);
        if (slow.size() != 1100) state.SkipWithError("could not open 1100 connections");
        for (const int fd : slow)
            ::send(fd, "GET /api/status HTTP/1.1\r\nX-Slow: 1", 35, MSG_NOSIGNAL);
        QNetworkAccessManager nam;
        nam.setProxy(QNetworkProxy::NoProxy);
        const auto start = std::chrono::steady_clock::now();
        bareGet(nam, url);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (const int fd : slow) ::close(fd);
    }
}

// Prints the runs as usual and keeps each one's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_microseconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() *
                    (run.time_unit == benchmark::kMillisecond ? 1000 : 1);
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> time(const std::string& name) const {
        const auto it = m_microseconds.find(name);
        if (it == m_microseconds.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, double> m_microseconds;
};

// Median microseconds of a status call, the bare loop and the client taking turns.
struct Interleaved {
    double bare = 0, client = 0;
    // Status calls through the client that did not come back healthy.
    int failed = 0;
};
Interleaved interleavedStatus(int calls) {
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    const QUrl url = engine().base().resolved(QUrl("/api/status"));
    EngineClient client(engine().base());
    bareGet(nam, url);
    QCoro::waitFor(client.ping());
    std::vector<double> bare, ours;
    int failed = 0;
    for (int i = 0; i < calls; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        bareGet(nam, url);
        auto t1 = std::chrono::steady_clock::now();
        if (!QCoro::waitFor(client.ping())) ++failed;
        auto t2 = std::chrono::steady_clock::now();
        bare.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        ours.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    std::sort(bare.begin(), bare.end());
    std::sort(ours.begin(), ours.end());
    return {bare[bare.size() / 2], ours[ours.size() / 2], failed};
}

}  // namespace

BENCHMARK(BM_StatusBareNetworkAccessManager)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusEngineClient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusBeside500IdleConnections)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusBeside1100SlowConnections)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Room for the thousand connections of the crowded case.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const Interleaved turns = interleavedStatus(2000);
    const double ratio = turns.client / turns.bare;
    std::printf(
        "\nstatus on a kept-alive connection, taking turns (medians of 2000 calls each):\n"
        "  EngineClient %.1f us, bare QNetworkAccessManager %.1f us, ratio %.2fx  "
        "goals: <=2000 us %s, <=1.2x %s\n",
        turns.client, turns.bare, ratio, turns.client <= 2000 ? "holds" : "MISSED",
        ratio <= 1.2 ? "holds" : "MISSED");
    // A call that fails fast would flatter the figures above.
    if (turns.failed > 0) std::printf("  %d of the client's calls failed: MISSED\n", turns.failed);
    if (const auto idle = reporter.time("BM_StatusBeside500IdleConnections"))
        std::printf("status on a new connection beside 500 idle ones: %.1f ms  goal: <1000 ms %s\n",
                    *idle / 1000, *idle < 1'000'000 ? "holds" : "MISSED");
    if (const auto slow = reporter.time("BM_StatusBeside1100SlowConnections"))
        std::printf(
            "status on a new connection beside 1100 slow ones: %.1f ms  goal: <1000 ms %s\n",
            *slow / 1000, *slow < 1'000'000 ? "holds" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
