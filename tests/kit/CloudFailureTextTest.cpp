// What a failed cloud run says: the service's own words rather than its raw reply, and a
// refused download that is no bad key.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Coro.h"
#include "FakeHTTPClient.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/StudioModel.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/BFLProvider.h"
#include "kit/providers/GoogleProvider.h"
#include "kit/providers/GrokProvider.h"
#include "kit/providers/OpenAIProvider.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

namespace {

// The reply Gemini gives a key it does not know.
const QByteArray kGeminiBadKey = R"({
  "error": {
    "code": 400,
    "message": "API key not valid. Please pass a valid API key.",
    "status": "INVALID_ARGUMENT",
    "details": [
      {
        "@type": "type.googleapis.com/google.rpc.ErrorInfo",
        "reason": "API_KEY_INVALID",
        "domain": "googleapis.com"
      }
    ]
  }
}
)";

// A studio model whose only provider is `provider`, with `key` stored for it.
std::unique_ptr<StudioModel> studioWith(std::shared_ptr<ImageProvider> provider, const QString& key,
                                        const QString& root) {
    // One key store serves both the registry and the studio. The key is stored under the
    // provider's id, so a lookup by that id finds it when the studio generates.
    auto keys = std::make_shared<InMemoryKeyStore>();
    keys->setKeyNow(key, provider->id());
    auto registry = std::make_shared<ProviderRegistry>(
        QList<std::shared_ptr<ImageProvider>>{provider}, keys, nullptr);
    auto studio = std::make_unique<StudioModel>(GenerationService(registry, GenerationStore(root)),
                                                keys, std::make_shared<ManualClock>());
    // Picks the provider's first model, which is the model behind the path each case replies on.
    studio->setSelectedModelID(provider->models().first().id);
    studio->setPrompt("a paper boat");
    return studio;
}

}  // namespace

// A service that explains its refusal in JSON is quoted in its own words, in the studio's one
// sentence, over a real connection.
TEST(CloudFailureText, EachServiceIsQuotedInItsOwnWords) {
    // A local server behind a real network client, so the reply bodies go through the same reading
    // path as live replies.
    LoopbackServer server;
    const QUrl base(server.baseUrl());
    const auto http = NetworkHTTPClient::makeDefault();
    QTemporaryDir root;
    // Each sentence wraps the service's message as Provider error (status): text, ending in a
    // period. JSON that carries a message is reduced to that message, while a plain body, or JSON
    // with no message, is shown as it came.
    const struct {
        const char* name;
        std::shared_ptr<ImageProvider> provider;
        QString path;
        int status;
        QByteArray body;
        QString sentence;
    } cases[] = {
        {"Gemini, bad key", std::make_shared<GoogleProvider>(http, base),
         "/v1beta/models/gemini-3-pro-image:generateContent", 400, kGeminiBadKey,
         "Provider error (400): API key not valid. Please pass a valid API key."},
        {"OpenAI, bad request", std::make_shared<OpenAIProvider>(http, base),
         "/v1/images/generations", 400,
         R"({"error":{"message":"Your request was rejected by the safety system.",)"
         R"("type":"image_generation_user_error","param":null,"code":"moderation_blocked"}})",
         "Provider error (400): Your request was rejected by the safety system."},
        {"xAI, bad key", std::make_shared<GrokProvider>(http, base), "/v1/images/generations", 400,
         R"({"code":"Client specified an invalid argument","error":"Incorrect API key )"
         R"(provided: xa***ey. You can obtain an API key from the console."})",
         "Provider error (400): Incorrect API key provided: xa***ey. You can obtain an API key "
         "from the console."},
        {"a service that is down, no JSON", std::make_shared<GoogleProvider>(http, base),
         "/v1beta/models/gemini-3-pro-image:generateContent", 503, "upstream unavailable",
         "Provider error (503): upstream unavailable."},
        {"JSON without a message is shown as it came", std::make_shared<GoogleProvider>(http, base),
         "/v1beta/models/gemini-3-pro-image:generateContent", 500, R"({"code":13})",
         R"(Provider error (500): {"code":13}.)"},
    };
    // The server's reply for the path is set before each case, and a fresh studio is built for
    // each case over the same temporary root.
    for (const auto& c : cases) {
        server.reply("POST", c.path, {.status = c.status, .body = c.body});
        auto studio = studioWith(c.provider, "not-a-key", root.path());
        // generate() does not throw here: the failure lands in lastError as one sentence, and no
        // history entry is kept.
        run(studio->generate());
        EXPECT_EQ(studio->lastError().value_or("none"), c.sentence)
            << c.name << ": " << studio->lastError().value_or("none").toStdString();
        EXPECT_TRUE(studio->history().isEmpty()) << c.name;
    }
}

// The finished picture is fetched without the key: its address refusing is no bad key. The
// calls that carry the key keep saying the key was refused.
TEST(CloudFailureText, ARefusedFluxDownloadIsNoBadKey) {
    const QString poll = "https://api.eu1.bfl.ai/v1/get_result?id=abc";
    const QString sample = "https://delivery-eu1.bfl.ai/results/abc/sample.png";
    // The submit reply has only a polling URL and no id, and that is enough for the provider to go
    // on.
    const QByteArray submitted = QJsonDocument(QJsonObject{{"polling_url", poll}}).toJson();
    const QByteArray ready =
        QJsonDocument(QJsonObject{{"status", "Ready"}, {"result", QJsonObject{{"sample", sample}}}})
            .toJson();
    const QString refusedDownload =
        "the finished image could not be downloaded (the service refused the download)";
    // A 401 or 403 on the download, which is sent without the key, is a server error with fixed
    // text, while a 401 or 403 on the submit or a poll is still an invalid key. A 422 validation
    // list becomes the field name, width without body, then a colon and the message.
    const struct {
        const char* name;
        QList<std::pair<int, QByteArray>> replies;
        ProviderError error;
        QString sentence;
    } cases[] = {
        {"download forbidden",
         {{200, submitted}, {200, ready}, {403, "<Error><Code>AccessDenied</Code></Error>"}},
         ProviderError::server(403, refusedDownload),
         "Provider error (403): " + refusedDownload + "."},
        {"download unauthorised",
         {{200, submitted}, {200, ready}, {401, ""}},
         ProviderError::server(401, refusedDownload),
         "Provider error (401): " + refusedDownload + "."},
        {"submit refused",
         {{401, R"({"detail":"Not authenticated"})"}},
         ProviderError::invalidAPIKey("bfl"),
         "Invalid API key: bfl."},
        {"poll refused",
         {{200, submitted}, {403, "{}"}},
         ProviderError::invalidAPIKey("bfl"),
         "Invalid API key: bfl."},
        {"submit rejected with a reason",
         {{422, R"({"detail":"Prompt is too long."})"}},
         ProviderError::server(422, "Prompt is too long"),
         "Provider error (422): Prompt is too long."},
        {"submit refused by the request check",
         {{422, R"({"detail":[{"type":"less_than_equal","loc":["body","width"],)"
                R"("msg":"Input should be less than or equal to 1440","input":2048,)"
                R"("ctx":{"le":1440}}]})"}},
         ProviderError::server(422, "width: Input should be less than or equal to 1440"),
         "Provider error (422): width: Input should be less than or equal to 1440."},
        {"submit refused while the service warms up",
         {{503, R"({"detail":"Service is starting..."})"}},
         ProviderError::server(503, "Service is starting..."),
         "Provider error (503): Service is starting...."},
    };
    for (const auto& c : cases) {
        auto http = std::make_shared<FakeHTTPClient>();
        for (const auto& [status, body] : c.replies) http->enqueue(status, body);
        GenerationRequest request;
        request.modelID = "flux-2-pro";
        request.prompt = "a glass teapot";
        request.width = 1024;
        request.height = 1024;
        request.project = "P";
        // Zero delay with a manual clock, so no case waits between polls.
        BFLProvider provider(http, 0ns, 120, std::make_shared<ManualClock>());
        std::optional<ProviderError> error;
        try {
            run(provider.generate(request, QString("secret-key")));
        } catch (const ProviderError& e) {
            error = e;
        }
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(*error, c.error) << c.name;
        // friendly() turns the error into the studio's sentence: an invalid key reads Invalid API
        // key: bfl., and a server error reads Provider error (status): text.
        EXPECT_EQ(StudioModel::friendly(*error), c.sentence) << c.name;
        // One request per queued reply: nothing is retried and nothing more is sent after the
        // failure.
        EXPECT_EQ(http->sent().size(), c.replies.size()) << c.name;
    }
}
