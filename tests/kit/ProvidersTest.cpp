// The default provider set: its catalogue and where the registry sends each request.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "Coro.h"
#include "FakeHTTPClient.h"
#include "PictureBytes.h"
#include "kit/GenerationService.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/providers/BFLProvider.h"
#include "kit/providers/Providers.h"

using namespace kelmora;
using kelmora::test::FakeHTTPClient;
using kelmora::test::run;

namespace {

// The registry talks to the fake HTTP client, so each request is recorded in sent() and answered
// from the replies queued with enqueue.
struct ProvidersTest : ::testing::Test {
    std::shared_ptr<FakeHTTPClient> http = std::make_shared<FakeHTTPClient>();
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    std::shared_ptr<ProviderRegistry> registry = Providers::makeRegistry(keys, http);

    static GenerationRequest request(const QString& model) {
        GenerationRequest r;
        r.modelID = model;
        r.prompt = "a kite";
        r.project = "P";
        return r;
    }
};

}  // namespace

TEST_F(ProvidersTest, FourteenModelsInProviderOrder) {
    const ModelCatalog catalog = registry->catalog();
    QStringList ids;
    for (const ModelInfo& m : catalog.models()) ids << m.id;
    // The catalogue follows provider order and each provider's own model order: OpenAI's three,
    // Grok's two, Google's three, BFL's two and the local engine's four.
    EXPECT_EQ(ids, (QStringList{"gpt-image-1.5-high", "gpt-image-1.5-medium", "gpt-image-1.5-low",
                                "grok-imagine-image", "grok-imagine-image-quality",
                                "gemini-3-pro-image", "gemini-3.1-flash-image",
                                "gemini-2.5-flash-image", "flux-2-pro", "flux-pro-1.1",
                                "z-image-turbo", "schnell", "dev", "flux_2_klein_4b_q6p.ckpt"}));

    // grouped() sorts groups by provider id, and the models in a group by display name. Google's
    // models therefore come out as 2.5, 3 Pro, 3.1, unlike their catalogue order, because a space
    // sorts before ".".
    const QList<ModelCatalog::Group> groups = catalog.grouped();
    QStringList providers;
    for (const auto& g : groups) providers << g.provider;
    EXPECT_EQ(providers, (QStringList{"bfl", "google", "grok", "local", "openai"}));
    auto names = [&](const QString& provider) {
        QStringList out;
        for (const auto& g : groups)
            if (g.provider == provider)
                for (const ModelInfo& m : g.models) out << m.displayName;
        return out;
    };
    EXPECT_EQ(names("local"),
              (QStringList{"FLUX.1 dev (yerel)", "FLUX.1 schnell (yerel)",
                           "FLUX.2 Klein 4B (Draw Things)", "Z-Image Turbo (yerel)"}));
    EXPECT_EQ(names("google"),
              (QStringList{"Gemini 2.5 Flash Image (Nano Banana)",
                           "Gemini 3 Pro Image (Nano Banana Pro)", "Gemini 3.1 Flash Image"}));
}

TEST_F(ProvidersTest, TheLocalEngineIsTheFifthEntryAndTheFallback) {
    const auto& list = registry->providers();
    ASSERT_EQ(list.size(), 5);
    QStringList ids;
    for (const auto& p : list) ids << p->id();
    EXPECT_EQ(ids, (QStringList{"openai", "grok", "google", "bfl", "local"}));
    // The fallback is the same object as the last list entry, not a second local provider.
    EXPECT_EQ(registry->fallback(), list[4]);
    EXPECT_EQ(registry->keyStore(), keys);

    auto local = std::dynamic_pointer_cast<LocalEngineProvider>(list[4]);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->baseURL(), QUrl("http://127.0.0.1:8765"));
    auto bfl = std::dynamic_pointer_cast<BFLProvider>(list[3]);
    ASSERT_TRUE(bfl);
    EXPECT_EQ(bfl->pollDelay(), std::chrono::milliseconds(500));
    // Polling every 500 ms at most 120 times waits about a minute for a BFL result.
    EXPECT_EQ(bfl->maxPolls(), 120);

    // makeDefault builds the same five providers without a registry.
    EXPECT_EQ(Providers::makeDefault(http).size(), 5);
}

TEST_F(ProvidersTest, RoutesByModelWithTheStoredKey) {
    keys->setKeyNow(QString("bfl-key"), "bfl");
    http->enqueue(401, "{}");
    try {
        run(registry->generate(request("flux-2-pro")));
        ADD_FAILURE();
    } catch (const ProviderError& e) {
        // A 401 reply becomes invalidAPIKey for the provider that sent it.
        EXPECT_EQ(e, ProviderError::invalidAPIKey("bfl"));
    }
    ASSERT_EQ(http->sent().size(), 1);
    EXPECT_EQ(http->sent()[0].url.host(), "api.bfl.ai");
    // BFL receives the stored key in the "x-key" header.
    EXPECT_EQ(http->sent()[0].headers.value("x-key"), "bfl-key");

    // No key for OpenAI: refused before anything is sent.
    try {
        run(registry->generate(request("gpt-image-1.5-low")));
        ADD_FAILURE();
    } catch (const ProviderError& e) {
        EXPECT_EQ(e, ProviderError::missingAPIKey("openai"));
    }
    // Still one request: the missing key stopped the call before the client was used.
    EXPECT_EQ(http->sent().size(), 1);

    // An engine checkpoint no list holds goes to the local engine.
    http->enqueue(429, R"({"detail":"busy"})");
    EXPECT_THROW(run(registry->generate(request("my_model_f16.ckpt"))), ProviderError);
    ASSERT_EQ(http->sent().size(), 2);
    EXPECT_EQ(http->sent()[1].url.toString(), "http://127.0.0.1:8765/api/generate");
    // The checkpoint name goes unchanged as "model" in the JSON body sent to the local engine.
    EXPECT_EQ(QJsonDocument::fromJson(*http->sent()[1].body).object().value("model"),
              "my_model_f16.ckpt");

    const std::pair<QString, QString> cloud[] = {
        {"grok-imagine-image", "api.x.ai"},
        {"gemini-3-pro-image", "generativelanguage.googleapis.com"},
        {"gpt-image-1.5-high", "api.openai.com"}};
    for (const auto& [model, host] : cloud) {
        // Each cloud provider gets a key, found through the model's owner, so the request is
        // really sent. The 500 reply only serves to end the call.
        keys->setKeyNow(QString("k"), registry->provider(model)->id());
        http->enqueue(500, "down");
        EXPECT_THROW(run(registry->generate(request(model))), ProviderError);
        EXPECT_EQ(http->sent().last().url.host(), host);
        // Every cloud model must go to its own provider's host, over https.
        EXPECT_EQ(http->sent().last().url.scheme(), "https");
    }
}

TEST_F(ProvidersTest, APictureThatArrivesCutShortLeavesTheProjectAsItWas) {
    QTemporaryDir tmp;
    const GenerationStore store(tmp.path() + "/root");
    const GenerationService service(registry, store);
    keys->setKeyNow(QString("bfl-key"), "bfl");
    const QByteArray png = test::wholePng("flux");
    const QString sample = "https://delivery-eu1.bfl.ai/results/abc/sample.png";
    // This is BFL's three-step exchange: the submit reply gives a polling URL, the poll reports
    // Ready with a sample URL, and the download returns the PNG with its last 20 bytes cut off.
    http->enqueue(200, R"({"polling_url":"https://api.eu1.bfl.ai/v1/get_result?id=abc"})");
    http->enqueue(200, QJsonDocument(QJsonObject{{"status", "Ready"},
                                                 {"result", QJsonObject{{"sample", sample}}}})
                           .toJson());
    http->enqueue(200, png.left(png.size() - 20));

    try {
        run(service.generate(request("flux-2-pro")));
        ADD_FAILURE() << "a cut picture was saved as made";
    } catch (const ProviderError& e) {
        // The cut picture is reported as a server error with status 0.
        EXPECT_EQ(e, ProviderError::server(0, "the image data is incomplete or not an image"));
    }
    EXPECT_EQ(http->sent().size(), 3);
    // The project folder was never made, so the picture is checked before anything is written.
    EXPECT_FALSE(QDir(store.projectDir("P")).exists()) << "nothing of the run is in the project";
}
