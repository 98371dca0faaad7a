/*
 * Tests LocalEngineProvider against a FakeHTTPClient that hands out queued replies in order and
 * records every request it is sent. The fixture builds a provider on a loopback base. Its tests
 * cover the JSON body that requestBody builds and the POST-then-GET sequence of generate. They
 * also cover how the reply's url is resolved and held to the engine's own scheme, host and port,
 * how the stored file name is read from that url, and how failed replies map to ProviderError. One
 * test swaps in a ThreadedHTTPClient and a LoopbackServer to show the image fetch leaves before
 * the caller's thread resumes the coroutine.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include "Coro.h"
#include "FakeHTTPClient.h"
#include "LoopbackServer.h"
#include "kit/http/ThreadedHTTPClient.h"
#include "kit/providers/LocalEngineProvider.h"

using namespace kelmora;
using kelmora::test::FakeHTTPClient;
using kelmora::test::run;

namespace {

// Bytes the fetched image is expected to equal; the tests only compare them byte for byte, and the
// explicit length of 12 takes the literal exactly as written.
const QByteArray kEnginePng("\x89PNG\r\n\x1a\nfake", 12);

struct LocalProviderTest : ::testing::Test {
    // Shared with the provider, so a test can enqueue replies before a call and read sent() after
    // it.
    std::shared_ptr<FakeHTTPClient> http = std::make_shared<FakeHTTPClient>();
    LocalEngineProvider provider{http, QUrl("http://127.0.0.1:8765")};

    // Sets only the five fields every body carries; SendsOnlyTheKeysThatAreSet builds its expected
    // object from exactly these.
    static GenerationRequest minimal() {
        GenerationRequest r;
        r.modelID = "z-image-turbo";
        r.prompt = "a red fox";
        r.project = "Orman";
        r.width = 832;
        r.height = 1216;
        return r;
    }
    // Parses the body of the index-th recorded request; it dereferences the optional body, so it
    // is only meant for a request that had one, such as the POST at index 0.
    QJsonObject sentBody(int index = 0) const {
        return QJsonDocument::fromJson(*http->sent().at(index).body).object();
    }
    // Runs generate and returns the thrown ProviderError.
    ProviderError failure(const GenerationRequest& r) {
        // run drives the coroutine to completion, so a ProviderError thrown inside generate
        // surfaces here rather than in the task.
        try {
            run(provider.generate(r, std::nullopt));
        } catch (const ProviderError& e) {
            return e;
        }
        // Falls through only when generate succeeded; the dummy network error gives the caller's
        // checks a value to compare.
        ADD_FAILURE() << "no error";
        return ProviderError::network("none");
    }
};

}  // namespace

// Each case changes a minimal request and lists the keys it expects beyond the required five;
// comparing whole QJsonObjects makes any unexpected extra key fail the case.
TEST_F(LocalProviderTest, SendsOnlyTheKeysThatAreSet) {
    struct Case {
        const char* name;
        std::function<void(GenerationRequest&)> change;
        QJsonObject extra;
    };
    const Case cases[] = {
        {"nothing optional", [](auto&) {}, {}},
        {"empty negative prompt is still sent",
         [](auto& r) { r.negativePrompt = ""; },
         {{"negative_prompt", ""}}},
        {"empty LoRA list and scheduler are left out",
         [](auto& r) {
             // An engaged but empty list, which is distinct from leaving loras unset; an empty
             // scheduler string is likewise left out of the body.
             r.loras = QList<LoRARef>{};
             r.scheduler = "";
         },
         {}},
        {"auto detail false is never sent", [](auto& r) { r.autoDetail = false; }, {}},
        {"everything",
         [](auto& r) {
             r.steps = 8;
             r.guidance = 3.5;
             // Larger than 32 bits, and expected as qint64 so the number stays exact through JSON.
             r.seed = 1234567890123;
             r.negativePrompt = "blur";
             r.initImagePath = "/tmp/start.png";
             r.strength = 0.6;
             r.loras = QList<LoRARef>{{"a.safetensors", 0.8}, {"b.safetensors", 1.0}};
             r.scheduler = "euler";
             r.dtSampler = 3;
             r.autoDetail = true;
         },
         {{"steps", 8},
          {"guidance", 3.5},
          {"seed", qint64(1234567890123)},
          {"negative_prompt", "blur"},
          {"image_path", "/tmp/start.png"},
          {"image_strength", 0.6},
          {"loras", QJsonArray{QJsonObject{{"file", "a.safetensors"}, {"weight", 0.8}},
                               QJsonObject{{"file", "b.safetensors"}, {"weight", 1.0}}}},
          {"scheduler", "euler"},
          {"dt_sampler", 3},
          {"auto_detail", true}}},
    };
    for (const auto& c : cases) {
        GenerationRequest r = minimal();
        c.change(r);
        QJsonObject expected{{"prompt", "a red fox"},
                             {"model", "z-image-turbo"},
                             {"project", "Orman"},
                             {"width", 832},
                             {"height", 1216}};
        // Merges the case's extra keys into the required ones; a case with no extras expects just
        // the five.
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
            expected.insert(it.key(), it.value());
        // requestBody is static and sends nothing; the case name tags any failure.
        EXPECT_EQ(LocalEngineProvider::requestBody(r), expected) << c.name;
    }
}

TEST_F(LocalProviderTest, PostsToTheEngineThenFetchesARelativeUrl) {
    GenerationRequest r = minimal();
    r.modelID = "my_checkpoint_v2.ckpt";  // an engine model no static list holds
    r.seed = 99;
    // A relative url, which the provider resolves against the base given in the fixture.
    http->enqueue(200, R"({"url":"/api/image/Orman/20250101-fox.png","seed":4242})");
    http->enqueue(200, kEnginePng);

    // The test passes a key string and then checks that the POST carries only Content-Type, so
    // nothing of it reaches the request.
    const GeneratedImage image = run(provider.generate(r, QString("ignored")));

    ASSERT_EQ(http->sent().size(), 2);
    const auto& post = http->sent().at(0);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.url, QUrl("http://127.0.0.1:8765/api/generate"));
    EXPECT_EQ(post.headers, (HTTPHeaders{{"Content-Type", "application/json"}}));
    // The body is compact JSON, so it contains no newline.
    EXPECT_FALSE(post.body->contains('\n')) << "compact JSON";
    EXPECT_EQ(sentBody().value("model").toString(), "my_checkpoint_v2.ckpt");

    const auto& get = http->sent().at(1);
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.url, QUrl("http://127.0.0.1:8765/api/image/Orman/20250101-fox.png"));
    // The image fetch is a bare GET with no headers and no body.
    EXPECT_TRUE(get.headers.isEmpty());
    EXPECT_EQ(get.body, std::nullopt);

    EXPECT_EQ(image.data, kEnginePng);
    EXPECT_EQ(image.providerID, "local");
    EXPECT_EQ(image.modelID, "my_checkpoint_v2.ckpt");
    // The reply's seed of 4242 wins over the requested seed of 99.
    EXPECT_EQ(image.seed, 4242);
    EXPECT_EQ(image.costUSD, std::nullopt);
    // engineFile is the url's last path segment.
    EXPECT_EQ(image.engineFile, QString("20250101-fox.png"));
    // The result carries the request it was made from, unchanged.
    EXPECT_EQ(image.request, r);
}

// Only an integer JSON number counts as the reply's seed. The string "12" and the number 1.5 are
// passed over, so the seed falls back to the request's 7, or to 0 when the request set none.
TEST_F(LocalProviderTest, SeedFallsBackToTheRequestThenZero) {
    struct Case {
        const char* name;
        QByteArray reply;
        std::optional<qint64> requested;
        qint64 expected;
    };
    const Case cases[] = {
        {"no seed in reply", R"({"url":"/a.png"})", 7, 7},
        {"no seed anywhere", R"({"url":"/a.png"})", std::nullopt, 0},
        {"seed not an integer", R"({"url":"/a.png","seed":"12"})", 7, 7},
        {"fractional seed", R"({"url":"/a.png","seed":1.5})", 7, 7},
    };
    // The fixture's single fake is reused, and each case consumes exactly its two queued replies.
    for (const auto& c : cases) {
        http->enqueue(200, c.reply);
        http->enqueue(200, kEnginePng);
        GenerationRequest r = minimal();
        r.seed = c.requested;
        EXPECT_EQ(run(provider.generate(r, std::nullopt)).seed, c.expected) << c.name;
    }
}

// An absolute url is fetched only when its scheme, host and port match the base exactly.
TEST_F(LocalProviderTest, AbsoluteUrlIsFetchedOnlyFromTheEngineItself) {
    http->enqueue(200, R"({"url":"http://127.0.0.1:8765/api/image/Orman/x.png"})");
    http->enqueue(200, kEnginePng);
    EXPECT_EQ(run(provider.generate(minimal(), std::nullopt)).data, kEnginePng);

    // The five urls differ from the engine in host, port or scheme, or are scheme-relative, or use
    // the file scheme.
    const char* foreign[] = {
        R"({"url":"http://example.com/x.png"})",     R"({"url":"http://127.0.0.1:9999/x.png"})",
        R"({"url":"https://127.0.0.1:8765/x.png"})", R"({"url":"//evil.example/x.png"})",
        R"({"url":"file:///etc/passwd"})",
    };
    for (const char* reply : foreign) {
        // Status 201 shows that the error carries the status of the engine's POST reply.
        http->enqueue(201, reply);
        // Each foreign reply makes generate throw a server error instead of fetching the url.
        const ProviderError e = failure(minimal());
        EXPECT_EQ(e.kind(), ProviderError::Kind::server) << reply;
        EXPECT_EQ(e.status(), 201) << reply;
    }
    // Two requests from the accepted case, plus one POST per foreign case and no GET.
    EXPECT_EQ(http->sent().size(), 2 + 5) << "no foreign address was fetched";
}

// An unencoded space is sent as %20. The file name comes from the last path segment or from the
// file query item, percent-decoded. Names that are not a plain png in the project yield no
// engineFile, yet the image is still fetched: another extension, a path with "..", a leading dot,
// or an empty segment.
TEST_F(LocalProviderTest, UrlsAreReadTolerantlyAndNameTheirFile) {
    struct Case {
        const char* url;
        const char* fetched;
        std::optional<QString> file;
    };
    const Case cases[] = {
        {"/api/image/My Project/x.png", "http://127.0.0.1:8765/api/image/My%20Project/x.png",
         QString("x.png")},
        {"/api/image/My%20Project/my x.png",
         "http://127.0.0.1:8765/api/image/My%20Project/my%20x.png", QString("my x.png")},
        {"/img?file=20250101-fox.png", "http://127.0.0.1:8765/img?file=20250101-fox.png",
         QString("20250101-fox.png")},
        {"/img?project=P&file=a%20b.png", "http://127.0.0.1:8765/img?project=P&file=a%20b.png",
         QString("a b.png")},
        // Names that are no image of the project are not taken for one.
        {"/img?file=manifest.json", "http://127.0.0.1:8765/img?file=manifest.json", std::nullopt},
        {"/img?file=../x.png", "http://127.0.0.1:8765/img?file=../x.png", std::nullopt},
        {"/api/image/P/.hidden.png", "http://127.0.0.1:8765/api/image/P/.hidden.png", std::nullopt},
        {"/api/image/P/", "http://127.0.0.1:8765/api/image/P/", std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh fake and provider per case, so sent() holds only this case's two requests.
        http = std::make_shared<FakeHTTPClient>();
        provider = LocalEngineProvider(http, QUrl("http://127.0.0.1:8765"));
        // QJsonDocument escapes the url, so spaces and percent signs arrive exactly as in the
        // case.
        http->enqueue(200, QJsonDocument(QJsonObject{{"url", c.url}}).toJson());
        http->enqueue(200, kEnginePng);
        const GeneratedImage image = run(provider.generate(minimal(), std::nullopt));
        ASSERT_EQ(http->sent().size(), 2) << c.url;
        // FullyEncoded shows the url as it was actually sent, with %20 in place of a space.
        EXPECT_EQ(http->sent().at(1).url.toString(QUrl::FullyEncoded), c.fetched) << c.url;
        EXPECT_EQ(image.engineFile, c.file) << c.url;
        EXPECT_EQ(image.data, kEnginePng) << c.url;
    }
}

// The file the engine's reply names is told as soon as the reply is read, before the image is
// fetched: the studio can start on the stored file while the bytes come. A reply naming no
// image of the project tells nothing.
TEST_F(LocalProviderTest, NamesTheStoredFileBeforeFetchingIt) {
    struct Case {
        const char* url;
        std::optional<QString> file;
    };
    const Case cases[] = {
        {"/api/image/Orman/20250101-fox.png", QString("20250101-fox.png")},
        {"/img?project=P&file=a%20b.png", QString("a b.png")},
        {"/img?file=manifest.json", std::nullopt},
        {"/api/image/P/.hidden.png", std::nullopt},
    };
    for (const auto& c : cases) {
        http = std::make_shared<FakeHTTPClient>();
        provider = LocalEngineProvider(http, QUrl("http://127.0.0.1:8765"));
        http->enqueue(200, QJsonDocument(QJsonObject{{"url", c.url}}).toJson());
        http->enqueue(200, kEnginePng);
        QList<std::pair<QString, qsizetype>> told;  // the file, and the requests sent by then
        const GeneratedImage image =
            run(provider.generateNamed(minimal(), std::nullopt, [&](const QString& file) {
                // Records how many requests had been sent when the name was told; 1 means only the
                // POST had gone, so the callback ran before the GET.
                told.append({file, http->sent().size()});
            }));
        if (c.file) {
            // Exactly one call, with the decoded file name and the count 1.
            EXPECT_EQ(told, (QList<std::pair<QString, qsizetype>>{{*c.file, 1}})) << c.url;
        } else {
            EXPECT_TRUE(told.isEmpty()) << c.url;
        }
        EXPECT_EQ(image.engineFile, c.file) << c.url;
        EXPECT_EQ(image.data, kEnginePng) << c.url;
    }
}

// Any of the three loopback bases accepts a url written with any loopback name in any letter case,
// and the image is fetched from the base's own host.
TEST_F(LocalProviderTest, EveryLoopbackNameIsTheEngineOnItsOwnPort) {
    const char* bases[] = {"http://127.0.0.1:8765", "http://localhost:8765", "http://[::1]:8765"};
    const char* urls[] = {"http://127.0.0.1:8765/a.png", "http://localhost:8765/a.png",
                          "http://LOCALHOST:8765/a.png", "http://[::1]:8765/a.png"};
    for (const char* base : bases) {
        for (const char* url : urls) {
            http = std::make_shared<FakeHTTPClient>();
            provider = LocalEngineProvider(http, QUrl(base));
            http->enqueue(200, QJsonDocument(QJsonObject{{"url", url}}).toJson());
            http->enqueue(200, kEnginePng);
            EXPECT_EQ(run(provider.generate(minimal(), std::nullopt)).data, kEnginePng)
                << base << " " << url;
            // Fetched where the engine was reached, whichever name the engine wrote.
            ASSERT_EQ(http->sent().size(), 2);
            // The host is the base's, not the one the engine wrote; for example, localhost in the
            // url with a [::1] base is fetched from ::1.
            EXPECT_EQ(http->sent().at(1).url.host(), QUrl(base).host()) << base << " " << url;
            EXPECT_EQ(http->sent().at(1).url.port(), 8765);
        }
        // The port, the scheme and the machine still have to be the engine's.
        for (const char* other : {"http://localhost:9999/a.png", "https://localhost:8765/a.png",
                                  "http://127.0.0.2:8765/a.png", "http://example.com:8765/a.png",
                                  "http://user@localhost:8765/a.png"}) {
            http = std::make_shared<FakeHTTPClient>();
            provider = LocalEngineProvider(http, QUrl(base));
            http->enqueue(200, QJsonDocument(QJsonObject{{"url", other}}).toJson());
            EXPECT_EQ(failure(minimal()).kind(), ProviderError::Kind::server) << base << other;
            // Only the POST was sent; the rejected url was never fetched.
            EXPECT_EQ(http->sent().size(), 1) << base << " " << other;
        }
    }
}

// Maps each reply: 429 becomes rateLimited whatever its body, and 499 becomes a server error
// carrying the detail text without its final period. A 401 becomes invalidAPIKey for "local". An
// object with no string url becomes a server error with the reply's status. A JSON array becomes a
// server error with status 0 and the raw body. A failed download becomes a server error with the
// download's own status and body.
TEST_F(LocalProviderTest, FailedRepliesMapToProviderErrors) {
    struct Case {
        const char* name;
        QList<HTTPResponse> replies;
        ProviderError expected;
        int requests;
    };
    const Case cases[] = {
        {"busy engine", {{429, {}, R"({"detail":"busy"})"}}, ProviderError::rateLimited(), 1},
        {"cancelled run",
         {{499, {}, R"({"detail":"Generation cancelled."})"}},
         ProviderError::server(499, "Generation cancelled"),
         1},
        {"refused key", {{401, {}, ""}}, ProviderError::invalidAPIKey("local"), 1},
        {"empty object",
         {{200, {}, "{}"}},
         ProviderError::server(200, "engine returned no image url"),
         1},
        {"url not text",
         {{202, {}, R"({"url":5})"}},
         ProviderError::server(202, "engine returned no image url"),
         1},
        {"array reply", {{200, {}, "[1]"}}, ProviderError::server(0, "[1]"), 1},
        {"download missing",
         {{200, {}, R"({"url":"/gone.png"})"}, {404, {}, "not found"}},
         ProviderError::server(404, "not found"),
         2},
    };
    for (const auto& c : cases) {
        http = std::make_shared<FakeHTTPClient>();
        provider = LocalEngineProvider(http, QUrl("http://127.0.0.1:8765"));
        // Enqueues whole HTTPResponse values: status, headers, body.
        for (const auto& reply : c.replies) http->enqueue(reply);
        // The download case expects two requests, because its POST succeeded first.
        EXPECT_EQ(failure(minimal()), c.expected) << c.name;
        EXPECT_EQ(http->sent().size(), c.requests) << c.name;
    }
}

// On a client whose calls run on a thread of their own, the image is asked for as soon as the
// engine's answer is in, while the caller's thread is still busy; an answer that names nothing
// to fetch (or somewhere else) fails as it does on any client, and nothing is fetched.
TEST(LocalProviderOnItsOwnThread, AsksForTheImageWhileTheCallerIsBusy) {
    using test::LoopbackServer;
    using test::ScriptedReply;
    // A real loopback server with one image route shared by all cases; only the POST reply changes
    // per case.
    LoopbackServer server;
    server.reply("GET", "/api/image/Orman/x.png", {.body = kEnginePng, .contentType = "image/png"});
    struct Case {
        const char* name;
        ScriptedReply answer;
        std::optional<ProviderError> error;  // none: the image is fetched
    };
    const QList<Case> cases = {
        {"an image url", {.body = R"({"url":"/api/image/Orman/x.png","seed":7})"}, std::nullopt},
        {"busy engine",
         {.status = 429, .body = R"({"detail":"busy"})"},
         ProviderError::rateLimited()},
        {"no url", {.body = "{}"}, ProviderError::server(200, "engine returned no image url")},
        {"another host",
         {.body = R"({"url":"http://example.com/x.png"})"},
         ProviderError::server(200, "engine returned an image url of another host")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the POST reply, and clears the recorded requests so requestCount starts at zero
        // for this case.
        server.reply("POST", "/api/generate", c.answer);
        server.clearRequests();
        // A new threaded client and provider per case, so nothing carries over between cases.
        auto http = std::make_shared<ThreadedHTTPClient>();
        LocalEngineProvider provider(http, QUrl(server.baseUrl()));
        std::optional<QString> named;
        // The task starts at once, and its POST goes out on the client's thread while this thread
        // only sleeps.
        QCoro::Task<GeneratedImage> run = provider.generateNamed(
            LocalProviderTest::minimal(), std::nullopt, [&](const QString& f) { named = f; });

        // The caller's thread runs no events meanwhile.
        const QDeadlineTimer limit(c.error ? 500 : 10'000);
        while (server.requestCount() < 2 && !limit.hasExpired()) QThread::msleep(2);
        // Error cases wait the shorter 500 ms deadline, long enough for a wrong fetch to show up
        // as a second request.
        if (c.error) {
            EXPECT_EQ(server.requestCount(), 1) << "nothing is fetched";
            try {
                test::run(std::move(run));
                ADD_FAILURE() << "no error";
            } catch (const ProviderError& e) {
                EXPECT_EQ(e, *c.error);
            }
            EXPECT_FALSE(named);
            continue;
        }
        // Two requests while this thread ran no events prove the GET was issued from the client's
        // thread.
        ASSERT_EQ(server.requestCount(), 2) << "the image waited for the caller's thread";
        EXPECT_EQ(server.requests().at(1).method, "GET");
        // The name callback runs only when the coroutine resumes on the caller's thread, which has
        // not happened yet.
        EXPECT_FALSE(named) << "the caller's thread has not read the answer yet";
        // test::run drives the task to its end, which reads the reply and fires the callback.
        const GeneratedImage image = test::run(std::move(run));
        EXPECT_EQ(image.data, kEnginePng);
        EXPECT_EQ(image.seed, 7);
        EXPECT_EQ(image.engineFile, QString("x.png"));
        EXPECT_EQ(named, QString("x.png"));
    }
}

TEST_F(LocalProviderTest, TransportFailureAndNonJsonReplyEscapeAsTheyAre) {
    // A transport error from the client passes through unchanged.
    http->enqueue(ProviderError::network("Connection refused"));
    EXPECT_EQ(failure(minimal()), ProviderError::network("Connection refused"));

    // A body that is not JSON throws json::DecodeError, not a ProviderError.
    http->enqueue(200, "<html>oops</html>");
    EXPECT_THROW(run(provider.generate(minimal(), std::nullopt)), json::DecodeError);
}

// The four static models keep their order, and each is local with three sizes; the provider needs
// no API key.
TEST_F(LocalProviderTest, OffersItsFourStaticModels) {
    QStringList ids;
    for (const ModelInfo& m : provider.models()) {
        ids << m.id;
        EXPECT_EQ(m.providerID, "local");
        EXPECT_EQ(m.kind, ModelKind::local);
        EXPECT_EQ(m.capabilities.sizes.size(), 3);
    }
    EXPECT_EQ(ids, (QStringList{"z-image-turbo", "schnell", "dev", "flux_2_klein_4b_q6p.ckpt"}));
    EXPECT_EQ(provider.displayName(), "Yerel (mflux)");
    EXPECT_FALSE(provider.requiresAPIKey());
}
