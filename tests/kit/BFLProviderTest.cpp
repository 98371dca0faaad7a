// Black Forest Labs: submit, poll until ready, download; the key stays with the service.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "Coro.h"
#include "FakeHTTPClient.h"
#include "ManualClock.h"
#include "PictureBytes.h"
#include "kit/providers/BFLProvider.h"

using namespace kelmora;
using namespace std::chrono_literals;
using kelmora::test::FakeHTTPClient;
using kelmora::test::ManualClock;
using kelmora::test::run;

namespace {

// A complete PNG built by the shared helper, so the provider's whole-picture check accepts it. The
// download cases below cut it in half to get bytes that must be rejected.
const QByteArray kFluxPng = test::wholePng("flux");
// The polling URL handed back on submit. polls() counts requests by exact match against this
// string, so a case that supplies another polling URL counts zero polls.
const QString kPoll = "https://api.eu1.bfl.ai/v1/get_result?id=abc";
const QString kSample = "https://delivery-eu1.bfl.ai/results/abc/sample.png";

// A submit reply carrying an id and a polling URL. It defaults to kPoll, and the domain test
// passes other URLs to see which ones the provider will poll with the key.
QByteArray submitted(const QString& pollingURL = kPoll) {
    return QJsonDocument(QJsonObject{{"id", "abc"}, {"polling_url", pollingURL}}).toJson();
}
// A poll reply whose status is not Ready, so the provider pauses and polls again.
QByteArray pending() {
    return R"({"status":"Pending"})";
}
// A Ready poll reply whose result.sample is the download address. Passing another string lets the
// failure cases hand back a non-URL or a local file.
QByteArray ready(const QString& sample = kSample) {
    return QJsonDocument(
               QJsonObject{{"status", "Ready"}, {"result", QJsonObject{{"sample", sample}}}})
        .toJson();
}

// Holds the scripted HTTP client and the manual clock. Tests that loop over cases replace these
// pointers before each case, so that no queued reply or recorded request leaks into the next case.
struct BFLTest : ::testing::Test {
    std::shared_ptr<FakeHTTPClient> http = std::make_shared<FakeHTTPClient>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

    // Builds a provider over the current http and clock members, so call it after any reassignment
    // of them. The defaults of 120 polls and 500 ms match the provider's own defaults, which
    // BFLModels checks.
    BFLProvider provider(qint64 maxPolls = 120, std::chrono::nanoseconds delay = 500ms) {
        return BFLProvider(http, delay, maxPolls, clock);
    }
    // The seed is optional so that tests can check both that a given seed is sent and that,
    // without one, no seed key appears in the body.
    static GenerationRequest request(std::optional<qint64> seed = std::nullopt) {
        GenerationRequest r;
        r.modelID = "flux-2-pro";
        r.prompt = "a glass teapot";
        r.negativePrompt = "blur";
        r.width = 1216;
        r.height = 832;
        r.steps = 20;
        r.seed = seed;
        r.project = "P";
        return r;
    }
    // Runs generate to completion with a fixed key and returns the ProviderError it throws. If
    // nothing is thrown, the test is marked failed and a network error with text none is returned;
    // no case expects that error, so the caller's comparison fails too.
    ProviderError failure(BFLProvider p, const GenerationRequest& r = request()) {
        try {
            run(p.generate(r, QString("secret-key")));
        } catch (const ProviderError& e) {
            return e;
        }
        ADD_FAILURE() << "no error";
        return ProviderError::network("none");
    }
    // Counts sent requests whose URL is exactly kPoll. The submit and the download go to other
    // URLs, so submit, three polls and a download give 3.
    int polls() const {
        int n = 0;
        for (const auto& s : http->sent())
            if (s.url.toString() == kPoll) ++n;
        return n;
    }
};

}  // namespace

TEST_F(BFLTest, SubmitsPollsThenDownloadsWithoutTheKey) {
    http->enqueue(200, submitted());
    http->enqueue(200, pending());
    http->enqueue(200, R"({"progress":0.5})");  // no status yet: still running
    http->enqueue(200, ready());
    http->enqueue(200, kFluxPng);

    const GeneratedImage image = run(provider().generate(request(42), QString("secret-key")));

    const auto& sent = http->sent();
    // Five requests: one submit, three polls (Pending, a reply with no status, Ready) and one
    // download. The reply with no status must count as still running, or the sequence would stop
    // after two polls.
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0].method, "POST");
    // The submit goes to a URL built from the model id, while polling uses whatever polling_url
    // came back.
    EXPECT_EQ(sent[0].url.toString(), "https://api.bfl.ai/v1/flux-2-pro");
    EXPECT_EQ(sent[0].headers.value("x-key"), "secret-key");
    EXPECT_EQ(sent[0].headers.value("Content-Type"), "application/json");
    // The request also sets a negative prompt and 20 steps, yet neither appears here; the model
    // table at the end of this file marks negative prompts unsupported.
    const QJsonObject body{{"prompt", "a glass teapot"},
                           {"width", 1216},
                           {"height", 832},
                           {"output_format", "png"},
                           {"seed", 42}};
    // Compares parsed JSON objects, so key order and whitespace in the sent bytes do not matter.
    EXPECT_EQ(QJsonDocument::fromJson(*sent[0].body).object(), body);
    // Each poll is a GET with no body that still carries the key.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(sent[i].method, "GET");
        EXPECT_EQ(sent[i].url.toString(), kPoll);
        EXPECT_EQ(sent[i].headers.value("x-key"), "secret-key");
        EXPECT_FALSE(sent[i].body);
    }
    EXPECT_EQ(sent[4].url.toString(), kSample);
    // The download carries no headers at all, so the key never reaches the delivery host.
    EXPECT_TRUE(sent[4].headers.isEmpty());
    // Three polls, a pause after each of the two unfinished ones.
    EXPECT_EQ(clock->sleeps(), (QList<std::chrono::milliseconds>{500ms, 500ms}));

    // The result keeps the request as given, the seed 42 it asked for, and a fixed per-model cost:
    // 0.03 for flux-2-pro here and 0.04 for flux-pro-1.1 in the next test.
    EXPECT_EQ(image.data, kFluxPng);
    EXPECT_EQ(image.providerID, "bfl");
    EXPECT_EQ(image.modelID, "flux-2-pro");
    EXPECT_EQ(image.seed, 42);
    EXPECT_EQ(image.costUSD, 0.03);
    EXPECT_EQ(image.request, request(42));
}

TEST_F(BFLTest, WithoutASeedSendsNoneAndReadyAtOnceNeedsNoPause) {
    http->enqueue(200, submitted());
    http->enqueue(200, ready());
    http->enqueue(200, kFluxPng);
    GenerationRequest r = request();
    r.modelID = "flux-pro-1.1";
    const GeneratedImage image = run(provider().generate(r, QString("k")));
    // Without a seed the body has no seed key at all, and the result reports seed 0.
    EXPECT_FALSE(QJsonDocument::fromJson(*http->sent()[0].body).object().contains("seed"));
    EXPECT_EQ(image.seed, 0);
    EXPECT_EQ(image.costUSD, 0.04);
    // The first poll is already Ready, so no pause is taken; pauses follow only unfinished polls.
    EXPECT_TRUE(clock->sleeps().isEmpty());
}

TEST_F(BFLTest, GivesUpAfterMaxPolls) {
    struct Case {
        qint64 maxPolls;
        std::chrono::nanoseconds delay;
        int polls;
        int pauses;
    };
    // Each row gives maxPolls, the delay, the expected polls and the expected sleeps. At 120 polls
    // and 500 ms every Pending poll, the last one included, is followed by a pause. A zero delay
    // records no sleep at all, and maxPolls 0 fails straight after the submit without polling.
    const Case cases[] = {{120, 500ms, 120, 120}, {3, 0ns, 3, 0}, {0, 500ms, 0, 0}};
    for (const Case& c : cases) {
        http = std::make_shared<FakeHTTPClient>();
        clock = std::make_shared<ManualClock>();
        http->enqueue(200, submitted());
        // Exactly c.polls Pending replies are queued after the submit reply.
        for (int i = 0; i < c.polls; ++i) http->enqueue(200, pending());
        // Running out of polls is a server error with status 0 and the same text as a Ready reply
        // without a usable sample.
        EXPECT_EQ(failure(provider(c.maxPolls, c.delay)),
                  ProviderError::server(0, "no image URL after polling"));
        EXPECT_EQ(polls(), c.polls) << c.maxPolls;
        EXPECT_EQ(clock->sleeps().size(), c.pauses) << c.maxPolls;
    }
}

TEST_F(BFLTest, RepliesThatEndTheTask) {
    struct Case {
        const char* name;
        QList<std::pair<int, QByteArray>> replies;  // after the submit
        ProviderError error;
        int requests;
    };
    // The requests count includes the submit: 2 means the task ended at the first poll, 3 at the
    // download. On a poll, a 429 ends the task as rate limited with no retry, and an unknown
    // status is a content rejection that quotes it. A sample that is not an absolute URL, or is a
    // file URL, counts as no URL, so nothing is fetched.
    const Case cases[] = {
        {"another status",
         {{200, R"({"status":"Content Moderated"})"}},
         ProviderError::contentRejected("BFL status: Content Moderated"),
         2},
        {"ready without result",
         {{200, R"({"status":"Ready"})"}},
         ProviderError::server(0, "no image URL after polling"),
         2},
        {"ready with a sample that is no address",
         {{200, R"({"status":"Ready","result":{"sample":"not a url"}})"}},
         ProviderError::server(0, "no image URL after polling"),
         2},
        {"ready with a local file as sample",
         {{200, ready("file:///etc/passwd")}},
         ProviderError::server(0, "no image URL after polling"),
         2},
        {"poll rate limited is not retried", {{429, "{}"}}, ProviderError::rateLimited(), 2},
        {"poll refused", {{403, "{}"}}, ProviderError::invalidAPIKey("bfl"), 2},
        {"download failed", {{200, ready()}, {404, "gone"}}, ProviderError::server(404, "gone"), 3},
        {"download is a page, not a picture",
         {{200, ready()}, {200, "<html><body>AccessDenied</body></html>"}},
         ProviderError::server(0, "the image data is incomplete or not an image"),
         3},
        {"download cut short",
         {{200, ready()}, {200, kFluxPng.left(kFluxPng.size() / 2)}},
         ProviderError::server(0, "the image data is incomplete or not an image"),
         3},
        {"download empty",
         {{200, ready()}, {200, QByteArray()}},
         ProviderError::server(0, "the image data is incomplete or not an image"),
         3},
    };
    for (const Case& c : cases) {
        // A fresh client for each case. The clock is kept because every case ends before any
        // Pending reply, so no sleep is taken.
        http = std::make_shared<FakeHTTPClient>();
        http->enqueue(200, submitted());
        for (const auto& [status, body] : c.replies) http->enqueue(status, body);
        EXPECT_EQ(failure(provider()), c.error) << c.name;
        EXPECT_EQ(http->sent().size(), c.requests) << c.name;
    }
}

TEST_F(BFLTest, SubmitFailures) {
    struct Case {
        int status;
        QByteArray body;
        ProviderError error;
    };
    // The submit reply needs a string polling_url that is an absolute URL. A missing, numeric or
    // relative value fails with the submit's own status, 200 or 202. 401 maps to an invalid key,
    // 429 to rate limited, and 500 carries the body text.
    const Case cases[] = {
        {200, R"({"id":"abc"})", ProviderError::server(200, "no polling_url in submit response")},
        {202, R"({"polling_url":7})",
         ProviderError::server(202, "no polling_url in submit response")},
        {200, R"({"polling_url":"/v1/get_result"})",
         ProviderError::server(200, "no polling_url in submit response")},
        {401, "{}", ProviderError::invalidAPIKey("bfl")},
        {429, "{}", ProviderError::rateLimited()},
        {500, "boom", ProviderError::server(500, "boom")},
    };
    for (const Case& c : cases) {
        http = std::make_shared<FakeHTTPClient>();
        http->enqueue(c.status, c.body);
        EXPECT_EQ(failure(provider()), c.error) << c.body.constData();
        // Every case stops at the submit, so nothing is polled.
        EXPECT_EQ(http->sent().size(), 1);
    }

    // The two checks below fail before any request: an unsupported model and an empty key.
    http = std::make_shared<FakeHTTPClient>();
    BFLProvider p = provider();
    EXPECT_EQ(failure(p,
                      [] {
                          auto r = request();
                          r.modelID = "flux-dev";
                          return r;
                      }()),
              ProviderError::unsupported("model:flux-dev"));
    try {
        run(p.generate(request(), QString()));
        ADD_FAILURE();
    } catch (const ProviderError& e) {
        EXPECT_EQ(e, ProviderError::missingAPIKey("bfl"));
    }
    // Neither the unsupported model nor the empty key sent anything.
    EXPECT_TRUE(http->sent().isEmpty());
}

TEST_F(BFLTest, TheKeyGoesOnlyToTheServicesOwnDomain) {
    struct Case {
        QString pollingURL;
        bool allowed;
    };
    // Allowed: https on the service's domain or any subdomain of it, in any letter case, on the
    // default port, with no user info. Rejected: plain http, an explicit port, credentials, other
    // hosts, a host that only begins with the domain, one that ends in its name without a dot
    // before it, and other schemes.
    const Case cases[] = {
        {kPoll, true},
        {"https://api.bfl.ai/v1/get_result?id=1", true},
        {"https://API.BFL.AI/v1/get_result", true},
        {"https://bfl.ai/v1/get_result", true},
        {"http://api.eu1.bfl.ai/v1/get_result", false},
        {"https://api.bfl.ai:8443/v1/get_result", false},
        {"https://user:pw@api.bfl.ai/v1/get_result", false},
        {"https://evil.example/v1/get_result", false},
        {"https://api.bfl.ai.evil.example/v1/get_result", false},
        {"https://notbfl.ai/v1/get_result", false},
        {"ftp://api.bfl.ai/x", false},
    };
    for (const Case& c : cases) {
        http = std::make_shared<FakeHTTPClient>();
        http->enqueue(200, submitted(c.pollingURL));
        http->enqueue(200, ready());
        http->enqueue(200, kFluxPng);
        if (c.allowed) {
            EXPECT_NO_THROW(run(provider().generate(request(), QString("secret-key"))))
                << c.pollingURL.toStdString();
            continue;
        }
        // A refused polling URL is a server error that carries the submit's status 200, and its
        // text must not echo the key.
        const ProviderError e = failure(provider());
        EXPECT_EQ(e.kind(), ProviderError::Kind::server) << c.pollingURL.toStdString();
        EXPECT_EQ(e.status(), 200);
        EXPECT_FALSE(e.text().contains("secret-key"));
        EXPECT_EQ(http->sent().size(), 1) << c.pollingURL.toStdString();  // nothing was sent there
    }
}

TEST(BFLModels, TwoFluxModelsWithSeedAndThreeSizes) {
    // Built with only the client, so the poll delay and the poll limit come from the provider's
    // defaults, which are checked here.
    BFLProvider p(std::make_shared<FakeHTTPClient>());
    EXPECT_EQ(p.displayName(), "Black Forest Labs");
    EXPECT_EQ(p.pollDelay(), 500ms);
    EXPECT_EQ(p.maxPolls(), 120);
    const QList<ModelInfo> models = p.models();
    ASSERT_EQ(models.size(), 2);
    EXPECT_EQ(models[0].id, "flux-2-pro");
    EXPECT_EQ(models[0].displayName, "FLUX.2 [pro]");
    EXPECT_EQ(models[1].id, "flux-pro-1.1");
    EXPECT_EQ(models[1].displayName, "FLUX1.1 [pro]");
    for (const ModelInfo& m : models) {
        EXPECT_TRUE(m.capabilities.supportsSeed);
        EXPECT_FALSE(m.capabilities.supportsGuidance);
        EXPECT_FALSE(m.capabilities.supportsNegativePrompt);
        // Both models share the same size list; its 3:2 entry is the 1216x832 used by the requests
        // above.
        EXPECT_EQ(m.capabilities.sizes, (QList<ImageSize>{{"Kare 1:1", 1024, 1024},
                                                          {"Manzara 3:2", 1216, 832},
                                                          {"Portre 2:3", 832, 1216}}));
    }
}
