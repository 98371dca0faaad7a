// The studio's own calls pass the engine's request checks (its loopback host and port, JSON
// bodies with their type): the engine client's GETs and POSTs, on either loopback name, and the
// local provider's generation.
#include <gtest/gtest.h>

#include "Coro.h"
#include "ManualClock.h"
#include "StandinEngine.h"
#include "engine/core/EngineClient.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/LocalEngineProvider.h"

using namespace kelmora;

TEST(EngineRequests, TheStudiosCallsPassTheEnginesChecks) {
    test::StandinEngine engine;
    EngineClient client{QUrl(engine.baseUrl()), std::make_shared<test::ManualClock>()};
    EXPECT_TRUE(test::run(client.ping()));
    EXPECT_FALSE(test::run(client.localModels()).isEmpty());
    EXPECT_EQ(test::run(client.setOutputRoot(engine.outputRoot())), std::nullopt);
    EXPECT_TRUE(test::run(client.setCloudKeys(QString("fal-key"), std::nullopt, std::nullopt)));
    EXPECT_TRUE(client.cloudFal());
    const QJsonObject empty;
    EXPECT_NO_THROW(test::run(client.post("/api/cancel", empty)));

    // The engine's other loopback name is its own address too.
    EngineClient byName{QUrl(QStringLiteral("http://localhost:%1").arg(engine.port())),
                        std::make_shared<test::ManualClock>()};
    EXPECT_TRUE(test::run(byName.ping()));

    LocalEngineProvider local(NetworkHTTPClient::makeDefault(), QUrl(engine.baseUrl()));
    GenerationRequest request;
    request.modelID = "z-image-turbo";
    request.prompt = "a lighthouse at dusk";
    request.project = "Deniz";
    request.width = 64;
    request.height = 64;
    const GeneratedImage image = test::run(local.generate(request, std::nullopt));
    EXPECT_FALSE(image.data.isEmpty());
}
