// kelmora-standin-engine: answers the local engine's HTTP API on 127.0.0.1.
#include <httplib.h>

#include <pthread.h>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <thread>

#include "core/EngineContext.h"

namespace {

// SIGTERM and SIGINT are taken by one thread with sigwait, outside signal-handler context. A
// generation held open is cancelled first: the server waits for its requests to finish
// before it stops.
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
        ctx.jobs().cancel();
        server.stop();
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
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
    parser.addOption({"work-ms", "Milliseconds one image generation takes.", "ms", "0"});
    parser.addOption({"data-dir", "Folder for the engine's own files.", "dir"});
    parser.addOption({"output", "Projects root to start with.", "dir"});
    parser.process(app);

    standin::Options options;
    options.port = quint16(parser.value("port").toUInt());
    options.workMs = parser.value("work-ms").toInt();
    options.dataDir = parser.value("data-dir");
    if (options.dataDir.isEmpty())
        options.dataDir =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                .filePath("KelmoraStandinEngine");

    standin::EngineContext ctx(options);
    if (parser.isSet("output")) ctx.setOutputRoot(parser.value("output"));

    httplib::Server server;
    // A thread per connection in practice: a generation holds its request open until the
    // image is written, while status, cancel and other calls must still be answered.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    standin::installStandardHandlers(server);
    standin::registerCoreRoutes(server, ctx);
    standin::registerModelRoutes(server, ctx);
    standin::registerMediaRoutes(server, ctx);
    standin::registerAudioRoutes(server, ctx);

    stopOnSignals(server, ctx);
    // Loopback only: the engine serves the app on this computer and nobody else. "listening"
    // is printed only once the port is ours, so whoever started us can wait for it.
    if (!server.bind_to_port("127.0.0.1", options.port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", unsigned(options.port));
        return 1;
    }
    std::printf("kelmora-standin-engine listening on 127.0.0.1:%u\n", unsigned(options.port));
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
