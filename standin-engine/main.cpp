// kelmora-standin-engine: answers the local engine's HTTP API on 127.0.0.1.
#include <httplib.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/ConnectionThreads.h"
#include "core/EngineContext.h"
#include "core/EngineServer.h"
#include "core/RequestGuard.h"
#include "core/Shutdown.h"

namespace {

constexpr std::size_t kKeepAliveRequests = 100000;
constexpr time_t kKeepAliveSeconds = 2;

// SIGTERM and SIGINT are taken by one thread with sigwait, outside signal-handler context. The
// server stops listening, then a generation held open ends (answering that the engine stopped,
// never that it was cancelled): the server waits for its requests to finish before it stops.
sigset_t stopSignals() {
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGINT);
    return stopSet;
}

void stopOnSignals(httplib::Server& server, standin::EngineContext& ctx) {
    const sigset_t stopSet = stopSignals();
    std::thread([&server, &ctx, stopSet] {
        int received = 0;
        sigwait(&stopSet, &received);
        // No new connection is taken before the running job is told to end, so whoever reads
        // its reply finds the engine gone.
        server.stop();
        standin::markStopping();
        ctx.jobs().cancel();
    }).detach();
}

// cpp-httplib listens with room for only 5 connections not yet accepted; a burst of new
// connections (the studio opens several at once) then has its connection attempts dropped,
// and each one retried a second later. The listening socket is ours, so it gets the system's
// usual queue instead.
void widenListenQueue(quint16 port) {
    for (int fd = 3; fd < 1024; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
            continue;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.sin_family != AF_INET || ntohs(address.sin_port) != port)
            continue;
        ::listen(fd, SOMAXCONN);
    }
}

// True when another socket holds the loopback port (binding it fails with "address in use").
bool portInUse(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                       errno == EADDRINUSE;
    ::close(fd);
    return taken;
}

}  // namespace

int main(int argc, char** argv) {
    // One heap for every thread. A connection is served by whichever thread is free, and a
    // generation drawn on a thread whose own heap has not held an image yet faults its memory in
    // afresh (on a virtual machine, costing as much as the drawing itself): how fast the engine
    // answered would depend on how many connections the client opened. With one heap, the memory
    // the last image used serves the next, whichever thread draws it.
    mallopt(M_ARENA_MAX, 1);
    // Blocked before any thread exists, so every thread inherits it and only the waiting
    // thread of stopOnSignals receives them.
    const sigset_t stopSet = stopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);

    // Images are drawn with QPainter on the offscreen platform: no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelmora-standin-engine"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"port", "Port to listen on (default 8765).", "port", "8765"});
    parser.addOption({"work-ms", "Milliseconds one job takes.", "ms", "0"});
    parser.addOption({"data-dir", "Folder for the engine's own files.", "dir"});
    parser.addOption({"output", "Projects root to start with.", "dir"});
    parser.addOption({"request-read-ms", "Longest time to read one request.", "ms"});
    parser.addOption(
        {"crowded-at", "Waiting connections from which slow ones are cut short.", "count"});
    parser.addOption({"body-budget", "Bytes all request bodies may take together.", "bytes"});
    parser.addOption({"without-route",
                      "Answer 404 at this path, as an engine made before the route was added "
                      "(may be given more than once).",
                      "path"});
    parser.addOption({"clip-read-ms", "Longest time to read one video clip.", "ms", "30000"});
    parser.process(app);

    standin::Options options;
    options.port = quint16(parser.value("port").toUInt());
    options.workMs = parser.value("work-ms").toInt();
    options.clipRead = std::chrono::milliseconds(std::max(0, parser.value("clip-read-ms").toInt()));
    options.dataDir = parser.value("data-dir");
    if (options.dataDir.isEmpty())
        options.dataDir =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                .filePath("KelmoraStandinEngine");

    standin::EngineContext ctx(options);
    if (parser.isSet("output")) ctx.setOutputRoot(parser.value("output"));

    // Limits for slow clients; tests shrink them to see them work without waiting.
    standin::EngineServer::Limits limits;
    if (parser.isSet("request-read-ms"))
        limits.requestRead = std::chrono::milliseconds(parser.value("request-read-ms").toInt());
    if (parser.isSet("crowded-at"))
        limits.crowdedAt = std::size_t(parser.value("crowded-at").toUInt());
    if (parser.isSet("body-budget"))
        limits.bodyBudget = std::size_t(parser.value("body-budget").toULongLong());
    standin::EngineServer::raiseOpenFileLimit();
    standin::EngineServer server(limits);
    // A thread per connection: a generation holds its request open until the image is
    // written, and a kept-alive connection holds its thread while it waits for the next call,
    // yet status, cancel and other calls must still be answered at once.
    server.new_task_queue = [] { return new standin::ConnectionThreads(); };
    // An answer goes out as soon as it is written. Without it the body, written after the
    // headers, waits for the client's delayed acknowledgement: some 40 ms on every call.
    server.set_tcp_nodelay(true);
    // A client keeps its connection for as many calls as it makes; one left idle is closed
    // after a short while, which also bounds how long stopping waits for idle connections.
    server.set_keep_alive_max_count(kKeepAliveRequests);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    standin::installStandardHandlers(server);
    standin::installRequestGuard(server, options.port);
    // Registered first, so they answer before the routes that serve these paths.
    for (const QString& path : parser.values("without-route")) {
        const auto missing = [](const httplib::Request&, httplib::Response& res) {
            standin::replyDetail(res, 404, QStringLiteral("Not Found"));
        };
        std::string pattern;
        for (const char c : path.toStdString()) {
            if (std::strchr(".^$|()[]{}*+?\\", c)) pattern += '\\';
            pattern += c;
        }
        server.Get(pattern, missing);
        server.Post(pattern, missing);
        server.Delete(pattern, missing);
    }
    standin::registerCoreRoutes(server, ctx);
    standin::registerModelRoutes(server, ctx);
    standin::registerMediaRoutes(server, ctx);
    standin::registerAudioRoutes(server, ctx);

    // The port is ours alone. cpp-httplib's default options add SO_REUSEPORT, which lets a
    // second engine bind the same port and take half of the requests; only SO_REUSEADDR stays
    // (a restart may bind while the last run's connections linger), which Linux refuses while
    // another socket listens there.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    stopOnSignals(server, ctx);
    // Loopback only: the engine serves the app on this computer and nobody else. "listening"
    // is printed only once the port is ours, so whoever started us can wait for it.
    if (!server.bind_to_port("127.0.0.1", options.port)) {
        if (portInUse(options.port))
            std::fprintf(stderr, "port %u is in use\n", unsigned(options.port));
        else
            std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", unsigned(options.port));
        return 1;
    }
    widenListenQueue(options.port);
    std::printf("kelmora-standin-engine listening on 127.0.0.1:%u\n", unsigned(options.port));
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
