// The local road end to end: generation service, registry, local engine provider and the
// network client against a running stand-in engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QThread>

#include "Coro.h"
#include "StandinEngine.h"
#include "kit/GenerationService.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/LocalEngineProvider.h"

using namespace kelmora;
using kelmora::test::run;
using kelmora::test::StandinEngine;

namespace {

struct LocalRoad {
    explicit LocalRoad(StandinEngine& engine)
        : http(NetworkHTTPClient::makeDefault()),
          local(std::make_shared<LocalEngineProvider>(http, QUrl(engine.baseUrl()))),
          service(std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{local},
                                                     std::make_shared<InMemoryKeyStore>(), local),
                  GenerationStore(engine.outputRoot())) {}

    std::shared_ptr<NetworkHTTPClient> http;
    std::shared_ptr<LocalEngineProvider> local;
    GenerationService service;
};

GenerationRequest request(const QString& model = "z-image-turbo") {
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

TEST(LocalRoad, OneCallLeavesAPngAndReturnsItsManifestEntry) {
    StandinEngine engine;
    LocalRoad road(engine);
    // An earlier image in the same project must not be mistaken for the new one.
    const StoredGeneration first = run(road.service.generate(request()));
    const StoredGeneration second = run(road.service.generate(request("my_checkpoint.ckpt")));

    const GenerationStore store(engine.outputRoot());
    EXPECT_EQ(store.readManifest("Deniz Feneri"), (QList<StoredGeneration>{second, first}));
    EXPECT_EQ(second.project, "Deniz Feneri");
    EXPECT_EQ(second.providerID, "local");
    EXPECT_EQ(second.modelID, "my_checkpoint.ckpt");
    EXPECT_EQ(second.seed, 31337);
    EXPECT_EQ(second.negativePrompt, QString(""));

    const auto path = road.service.fileURL("Deniz Feneri", second.file);
    ASSERT_TRUE(path);
    const QImage png(*path, "PNG");
    ASSERT_FALSE(png.isNull()) << path->toStdString();
    EXPECT_EQ(png.size(), QSize(96, 64));
    // The engine stored the image itself; the service wrote no second copy.
    EXPECT_EQ(QDir(store.projectDir("Deniz Feneri")).entryList({"*.png"}).size(), 2);
}

TEST(LocalRoad, EngineDownIsANetworkError) {
    quint16 port = 0;
    {
        StandinEngine engine;
        port = engine.port();
    }
    auto http = NetworkHTTPClient::makeDefault();
    auto local = std::make_shared<LocalEngineProvider>(
        http, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    ProviderRegistry registry({local}, std::make_shared<InMemoryKeyStore>(), local);
    try {
        run(registry.generate(request()));
        FAIL() << "no error";
    } catch (const ProviderError& e) {
        EXPECT_EQ(e.kind(), ProviderError::Kind::network);
    }
}

TEST(LocalRoad, BusyEngineAnswers429AndACancelledRunAnswers499) {
    StandinEngine engine({.workMs = 20000});
    LocalRoad road(engine);
    const QString project = "Deniz Feneri";

    QCoro::Task<StoredGeneration> slow = road.service.generate(request());
    // Let the first request reach the engine before asking again.
    bool busy = false;
    for (int i = 0; i < 500 && !busy; ++i) {
        const HTTPResponse status =
            run(road.http->send("GET", engine.url("/api/status"), {}, std::nullopt));
        busy = QJsonDocument::fromJson(status.body).object().value("busy").toBool();
        if (!busy) QThread::msleep(10);
    }
    ASSERT_TRUE(busy) << "the first generation never started";

    EXPECT_EQ(failureOf(road.service.generate(request())), ProviderError::rateLimited());

    const HTTPResponse cancel =
        run(road.http->send("POST", engine.url("/api/cancel"),
                            {{"Content-Type", "application/json"}}, QByteArray("{}")));
    EXPECT_EQ(cancel.status, 200);
    const ProviderError cancelled = failureOf(std::move(slow));
    EXPECT_EQ(cancelled.kind(), ProviderError::Kind::server);
    EXPECT_EQ(cancelled.status(), 499);
    EXPECT_TRUE(cancelled.text().contains("Generation cancelled."))
        << cancelled.text().toStdString();

    // Neither failure left anything in the project.
    EXPECT_TRUE(GenerationStore(engine.outputRoot()).readManifest(project).isEmpty());
}
