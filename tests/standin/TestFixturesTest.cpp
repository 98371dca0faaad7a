// The shared fixtures other test programs build on: the scripted loopback server and the
// stand-in engine launcher.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QFileInfo>
#include <chrono>
#include <thread>

#include "LoopbackServer.h"
#include "StandinEngine.h"

using namespace kelmora::test;
using namespace std::chrono_literals;

TEST(LoopbackServer, AnswersScriptedRepliesAndRecordsRequests) {
    LoopbackServer server;
    // A body that is not valid UTF-8 checks that reply bytes pass through unchanged, along with
    // the scripted Retry-After header.
    server.reply("POST", "/v1/run",
                 {.status = 429, .headers = {{"Retry-After", "7"}}, .body = "\xff\xfe not utf-8"});
    httplib::Client client("127.0.0.1", server.port());
    httplib::Headers headers{{"Authorization", "Bearer k"}};
    auto res = client.Post("/v1/run?x=1", headers, R"({"a":1})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429);
    EXPECT_EQ(res->get_header_value("Retry-After"), "7");
    EXPECT_EQ(res->body, "\xff\xfe not utf-8");

    // No reply is scripted for this path, so the server answers 404 but still records the request,
    // which makes two records below.
    auto missing = client.Get("/elsewhere");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/run");
    EXPECT_EQ(requests[0].query, "x=1");
    // The header was sent as "Authorization" and is looked up in lower case, so the test expects
    // the lookup to ignore case.
    EXPECT_EQ(requests[0].header("authorization"), "Bearer k");
    EXPECT_EQ(requests[0].body, R"({"a":1})");
    EXPECT_EQ(requests[1].path, "/elsewhere");
}

TEST(LoopbackServer, SequencesRepeatTheirLastReplyAndHandlersSeeTheRequest) {
    LoopbackServer server;
    // Two replies are scripted for one route: calls take them in order, and the third call gets
    // the last one again.
    server.replies("GET", "/poll", {{.body = "1"}, {.body = "2"}});
    server.handle("POST", "/echo", [](const RecordedRequest& r) {
        return ScriptedReply{.status = 201, .body = r.body, .contentType = "text/plain"};
    });
    httplib::Client client("127.0.0.1", server.port());
    EXPECT_EQ(client.Get("/poll")->body, "1");
    EXPECT_EQ(client.Get("/poll")->body, "2");
    EXPECT_EQ(client.Get("/poll")->body, "2");
    auto echo = client.Post("/echo", "hello", "text/plain");
    EXPECT_EQ(echo->status, 201);
    EXPECT_EQ(echo->body, "hello");
    EXPECT_EQ(echo->get_header_value("Content-Type"), "text/plain");
}

TEST(LoopbackServer, StoppingCutsADelayedReplyShort) {
    // Held in a unique_ptr so that reset() can destroy the server while the caller thread is still
    // waiting on the 60-second delayed reply.
    auto server = std::make_unique<LoopbackServer>();
    server->reply("GET", "/slow", {.body = "late", .delay = 60s});
    std::thread caller([port = server->port()] {
        httplib::Client client("127.0.0.1", port);
        client.Get("/slow");
    });
    while (server->requestCount() == 0) std::this_thread::sleep_for(5ms);
    const auto started = std::chrono::steady_clock::now();
    server.reset();
    caller.join();
    // 30 s is half the scripted 60 s delay, so passing shows that stopping cut the wait short
    // instead of letting it run out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST(StandinEngine, StartsOnItsOwnPortWithItsOwnFolders) {
    StandinEngine a;
    StandinEngine b({.withOutput = false});
    EXPECT_NE(a.port(), b.port());
    EXPECT_NE(a.outputRoot(), b.outputRoot());
    EXPECT_TRUE(QFileInfo(a.dataDir()).isDir());
    EXPECT_EQ(a.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(a.port()));
    httplib::Client client("127.0.0.1", a.port());
    auto res = client.Get("/api/status");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    a.stop();
    // After stop nothing listens on the port, so the call has no result and converts to false.
    EXPECT_FALSE(httplib::Client("127.0.0.1", a.port()).Get("/api/status"));
}
