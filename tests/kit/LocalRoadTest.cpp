// The local road end to end: generation service, registry, local engine provider and the
// network client against a running stand-in engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include "Coro.h"
#include "LoopbackServer.h"
#include "StandinEngine.h"
#include "kit/GenerationService.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/LocalEngineProvider.h"

using namespace kelmora;
using kelmora::test::LoopbackServer;
using kelmora::test::run;
using kelmora::test::ScriptedReply;
using kelmora::test::StandinEngine;

namespace {

// Bundles a real network client, a provider aimed at the engine, and a service whose registry
// holds only that provider, also passed as the third argument. The store is rooted at the engine's
// output root, so the service reads the same project folder the engine writes.
struct LocalRoad {
    explicit LocalRoad(StandinEngine& engine)
        : http(NetworkHTTPClient::makeDefault()),
          local(std::make_shared<LocalEngineProvider>(http, QUrl(engine.baseUrl()))),
          service(std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{local},
                                                     std::make_shared<InMemoryKeyStore>(), local),
                  GenerationStore(engine.outputRoot())) {}

    // Declared in the order the initializer list uses them: local is built from http, and service
    // from local.
    std::shared_ptr<NetworkHTTPClient> http;
    std::shared_ptr<LocalEngineProvider> local;
    GenerationService service;
};

// A small 96 by 64 image with a fixed seed; the empty negative prompt is checked to survive as an
// empty string in the stored entry.
GenerationRequest localRequest(const QString& model = "z-image-turbo") {
    GenerationRequest r;
    r.modelID = model;
    r.prompt = "a lighthouse at dusk";
    r.negativePrompt = "";
    r.project = "Deniz Feneri";
    r.width = 96;
    r.height = 64;
    r.seed = 31337;
    return r;
}

// Runs a service task and returns its ProviderError, adding a test failure and a dummy error if
// the task succeeds.
ProviderError failureOf(QCoro::Task<StoredGeneration>&& task) {
    try {
        run(std::move(task));
    } catch (const ProviderError& e) {
        return e;
    }
    ADD_FAILURE() << "no ProviderError";
    return ProviderError::network("none");
}

}  // namespace

// Two generations into one project; the manifest lists the newest first, and the second uses a
// model no static list holds.
TEST(LocalRoad, OneCallLeavesAPngAndReturnsItsManifestEntry) {
    StandinEngine engine;
    LocalRoad road(engine);
    // An earlier image in the same project must not be mistaken for the new one.
    const StoredGeneration first = run(road.service.generate(localRequest()));
    const StoredGeneration second = run(road.service.generate(localRequest("my_checkpoint.ckpt")));

    // A separate store on the same root reads back what the engine wrote.
    const GenerationStore store(engine.outputRoot());
    EXPECT_EQ(store.readManifest("Deniz Feneri"), (QList<StoredGeneration>{second, first}));
    EXPECT_EQ(second.project, "Deniz Feneri");
    EXPECT_EQ(second.providerID, "local");
    EXPECT_EQ(second.modelID, "my_checkpoint.ckpt");
    EXPECT_EQ(second.seed, 31337);
    EXPECT_EQ(second.negativePrompt, QString(""));

    // fileURL yields an optional path, checked before the PNG is decoded.
    const auto path = road.service.fileURL("Deniz Feneri", second.file);
    ASSERT_TRUE(path);
    const QImage png(*path, "PNG");
    ASSERT_FALSE(png.isNull()) << path->toStdString();
    EXPECT_EQ(png.size(), QSize(96, 64));
    // The engine stored the image itself; the service wrote no second copy.
    EXPECT_EQ(QDir(store.projectDir("Deniz Feneri")).entryList({"*.png"}).size(), 2);
}

// The engine is destroyed in the inner scope, so its port no longer answers and the connection
// fails as a network error.
TEST(LocalRoad, EngineDownIsANetworkError) {
    quint16 port = 0;
    {
        StandinEngine engine;
        port = engine.port();
    }
    auto http = NetworkHTTPClient::makeDefault();
    auto local = std::make_shared<LocalEngineProvider>(
        http, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    // Calls the registry directly, without a service or store.
    ProviderRegistry registry({local}, std::make_shared<InMemoryKeyStore>(), local);
    try {
        run(registry.generate(localRequest()));
        FAIL() << "no error";
    } catch (const ProviderError& e) {
        EXPECT_EQ(e.kind(), ProviderError::Kind::network);
    }
}

// workMs keeps the first generation running long enough to collide with a second one and then be
// cancelled.
TEST(LocalRoad, BusyEngineAnswers429AndACancelledRunAnswers499) {
    StandinEngine engine({.workMs = 20000});
    LocalRoad road(engine);
    const QString project = "Deniz Feneri";

    QCoro::Task<StoredGeneration> slow = road.service.generate(localRequest());
    // Let the first request reach the engine before asking again.
    bool busy = false;
    // Polls /api/status up to 500 times at 10 ms intervals, about five seconds, until the engine
    // reports busy.
    for (int i = 0; i < 500 && !busy; ++i) {
        const HTTPResponse status = run(
            road.http->send("GET", engine.url("/api/status"), {}, std::nullopt, ReplyCap::json));
        busy = QJsonDocument::fromJson(status.body).object().value("busy").toBool();
        if (!busy) QThread::msleep(10);
    }
    ASSERT_TRUE(busy) << "the first generation never started";

    // A second request while the engine is busy fails as rateLimited.
    EXPECT_EQ(failureOf(road.service.generate(localRequest())), ProviderError::rateLimited());

    // Cancels the running generation; the waiting task then fails with the engine's 499.
    const HTTPResponse cancel = run(road.http->send("POST", engine.url("/api/cancel"),
                                                    {{"Content-Type", "application/json"}},
                                                    QByteArray("{}"), ReplyCap::json));
    EXPECT_EQ(cancel.status, 200);
    const ProviderError cancelled = failureOf(std::move(slow));
    EXPECT_EQ(cancelled.kind(), ProviderError::Kind::server);
    EXPECT_EQ(cancelled.status(), 499);
    // The engine's own words, without its JSON around them.
    EXPECT_EQ(cancelled.text(), "Generation cancelled") << cancelled.text().toStdString();

    // Neither failure left anything in the project.
    EXPECT_TRUE(GenerationStore(engine.outputRoot()).readManifest(project).isEmpty());
}

// The engine in each case writes fresh.png, prepends its entry, and answers with a url in its own
// style. The service must return that fresh entry and not the older one, even when the url names a
// file no entry has.
TEST(LocalRoad, EveryWayAnEngineNamesItsImageEndsOnItsOwnEntry) {
    // A scripted engine that, like the real one, writes "fresh.png" and prepends its entry
    // before answering, then names the file in the url its own way.
    QTemporaryDir root;
    const GenerationStore store(root.path());
    const QString project = "My Project";
    struct Case {
        const char* name;
        QString url;  // "%1" is the engine's address
    };
    const Case cases[] = {
        {"unencoded space", "/api/image/My Project/fresh.png"},
        {"localhost for 127.0.0.1", "http://localhost:%1/api/image/My%20Project/fresh.png"},
        {"file in the query", "/img?file=fresh.png"},
        {"a name no entry has", "/api/image/My%20Project/renamed-by-engine.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the root between cases so each starts with only the older entry.
        QDir(root.path()).removeRecursively();
        QDir().mkpath(store.projectDir(project));
        LoopbackServer engine;
        // Inserts the server's port only into urls that carry the placeholder.
        const QString url = c.url.contains("%1") ? c.url.arg(engine.port()) : c.url;
        StoredGeneration fresh;
        fresh.id = "FRESH";
        fresh.file = "fresh.png";
        fresh.project = project;
        fresh.prompt = "a lighthouse at dusk";
        fresh.width = 96;
        fresh.height = 64;
        fresh.seed = 31337;
        fresh.modelID = "z-image-turbo";
        fresh.providerID = "local";
        // A fixed creation time, so stored and expected entries compare equal.
        fresh.createdAt = QDateTime::fromSecsSinceEpoch(1'750'000'000, QTimeZone::utc());
        StoredGeneration older = fresh;
        older.id = "OLDER";
        older.file = "older.png";
        const QString dir = store.projectDir(project);
        // Written before the request, so the manifest already has an entry the new one must not be
        // mistaken for.
        GenerationStore::prependEntry(dir, older);
        // The handler captures dir, fresh and url by value, so it does not depend on loop locals.
        engine.handle("POST", "/api/generate", [dir, fresh, url](const auto&) {
            GenerationStore::prependEntry(dir, fresh);
            QFile png(QDir(dir).filePath(fresh.file));
            if (png.open(QIODevice::WriteOnly)) png.write("PNG");
            return ScriptedReply{.body = QJsonDocument(QJsonObject{{"url", url}, {"seed", 31337}})
                                             .toJson(QJsonDocument::Compact)};
        });
        const ScriptedReply image{.body = "PNG", .contentType = "image/png"};
        // The GET routes cover every path and query the cases fetch.
        engine.reply("GET", "/api/image/My Project/fresh.png", image);
        engine.reply("GET", "/api/image/My Project/renamed-by-engine.png", image);
        engine.reply("GET", "/img", image);

        auto http = NetworkHTTPClient::makeDefault();
        auto local = std::make_shared<LocalEngineProvider>(http, QUrl(engine.baseUrl()));
        GenerationService service(
            std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{local},
                                               std::make_shared<InMemoryKeyStore>(), local),
            store);
        GenerationRequest r = localRequest();
        r.project = project;
        EXPECT_EQ(run(service.generate(r)), fresh);
        EXPECT_EQ(store.readManifest(project), (QList<StoredGeneration>{fresh, older}));
        // Only the engine's file exists: the service wrote no copy, and older.png was never a real
        // file.
        EXPECT_EQ(QDir(dir).entryList({"*.png"}), QStringList{"fresh.png"}) << "no second copy";
        // One POST to generate and then one GET for the image.
        ASSERT_EQ(engine.requestCount(), 2);
        EXPECT_EQ(engine.requests().at(1).method, "GET");
    }
}
