/*
 * Runs NetworkHTTPClient against LoopbackServer instances and a raw QTcpServer. A reply with any
 * status comes back as a reply, while refused connections, timeouts, refused redirects and
 * oversize replies throw ProviderError. Redirects are followed within one origin, or to another
 * origin only when mayCarrySecrets says the request holds nothing secret, and the redirect status
 * decides whether the method and body are kept. Each send goes through test::run to get its reply
 * or exception. The last tests measure bytes sent and memory growth to show that size caps are
 * enforced while reading.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

#include "Coro.h"
#include "LoopbackServer.h"
#include "PeakMemory.h"
#include "TestEnv.h"
#include "kit/Models.h"
#include "kit/http/NetworkHTTPClient.h"

using namespace kelmora;
using kelmora::test::LoopbackServer;
using kelmora::test::ScriptedReply;

TEST(NetworkHTTPClient, DefaultLimitsOutlastASlowGeneration) {
    const auto client = NetworkHTTPClient::makeDefault();
    // Idle limit of 15 minutes and whole-transfer limit of 30 minutes.
    EXPECT_EQ(client->limits().idle, std::chrono::seconds(900));
    EXPECT_EQ(client->limits().whole, std::chrono::seconds(1800));
}

TEST(NetworkHTTPClient, SendsTheRequestAsGivenAndReturnsFailedRepliesToo) {
    LoopbackServer server;
    server.reply("POST", "/api/generate",
                 {.status = 503,
                  .headers = {{"Retry-After", "7"}, {"X-Engine", "stand-in"}},
                  .body = R"({"detail":"warming up"})"});
    NetworkHTTPClient client;
    const QByteArray body = R"({"prompt":"a fox"})";
    HTTPHeaders headers{{"Content-Type", "application/json"}, {"Authorization", "Key k"}};
    const HTTPResponse reply =
        test::run(client.send("POST", server.url("/api/generate"), headers, body, ReplyCap::json));

    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body, R"({"detail":"warming up"})");
    // Header lookup ignores case in both directions.
    EXPECT_EQ(reply.header("retry-after"), "7");
    EXPECT_EQ(reply.header("X-ENGINE"), "stand-in");

    ASSERT_EQ(server.requestCount(), 1);
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, body);
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), "Key k");
}

// Every failed status is the service's answer, with its body: none of them is taken for a
// broken connection (Qt reports a 400 among its protocol errors).
TEST(NetworkHTTPClient, EveryFailedStatusComesBackAsAReply) {
    LoopbackServer server;
    NetworkHTTPClient client;
    for (const int status :
         {400, 401, 403, 404, 405, 409, 410, 418, 422, 429, 500, 501, 502, 503, 504, 599}) {
        const QByteArray body =
            R"({"error":{"message":"status )" + QByteArray::number(status) + R"("}})";
        server.reply("POST", "/v1/images", {.status = status, .body = body});
        try {
            const HTTPResponse reply = test::run(
                client.send("POST", server.url("/v1/images"),
                            {{"Content-Type", "application/json"}, {"Authorization", "Bearer k"}},
                            QByteArray("{}"), ReplyCap::json));
            EXPECT_EQ(reply.status, status);
            EXPECT_EQ(reply.body, body) << status;
        } catch (const ProviderError& e) {
            // If a status is turned into an exception, that case fails but the loop goes on.
            ADD_FAILURE() << status << " failed as " << e.text().toStdString();
        }
    }
}

TEST(NetworkHTTPClient, GetWithoutBodyReturnsBytesWhole) {
    LoopbackServer server;
    QByteArray png(70000, '\0');
    // char(i * 31) wraps around, so the body holds every byte value, zero included, and any change
    // to it would show.
    for (int i = 0; i < png.size(); ++i) png[i] = char(i * 31);
    server.reply("GET", "/img.png", {.body = png, .contentType = "image/png"});
    NetworkHTTPClient client;
    const HTTPResponse reply =
        test::run(client.send("GET", server.url("/img.png"), {}, std::nullopt, ReplyCap::image));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, png);
    EXPECT_TRUE(server.requests().at(0).body.isEmpty());
}

TEST(NetworkHTTPClient, NoListenerIsANetworkError) {
    quint16 port = 0;
    {
        QTcpServer probe;
        // Port 0 asks the system for a free port. The probe closes at the end of the block, so
        // nothing listens there when the client connects.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    NetworkHTTPClient client;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/generate").arg(port));
    try {
        test::run(client.send("POST", url, {}, QByteArray("{}"), ReplyCap::json));
        FAIL() << "no error";
    } catch (const ProviderError& e) {
        EXPECT_EQ(e.kind(), ProviderError::Kind::network);
        EXPECT_FALSE(e.text().isEmpty());
    }
}

TEST(NetworkHTTPClient, BothTimeLimitsEndAStalledRequest) {
    struct Case {
        const char* name;
        NetworkHTTPClient::Limits limits;
    };
    using std::chrono::milliseconds;
    // One limit is 200 ms and the other 60 s, against a reply delayed 5 s, so only the short limit
    // can end the call; both must give the same error.
    const Case cases[] = {
        {"idle limit", {milliseconds(200), milliseconds(60000)}},
        {"whole-transfer limit", {milliseconds(60000), milliseconds(200)}},
    };
    for (const auto& c : cases) {
        LoopbackServer server;
        server.reply("POST", "/api/generate", {.body = "{}", .delay = milliseconds(5000)});
        NetworkHTTPClient client(c.limits);
        try {
            test::run(client.send("POST", server.url("/api/generate"), {}, QByteArray("{}"),
                                  ReplyCap::json));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ProviderError& e) {
            EXPECT_EQ(e, ProviderError::network("The request timed out.")) << c.name;
        }
    }
}

// A client that goes while a call is open takes the call's network manager and reply with it;
// the call's whole-transfer limit still comes afterwards and must find nothing left to stop.
TEST(NetworkHTTPClient, AClientThatGoesWithACallOpenLeavesNothingBehindToFail) {
    using std::chrono::milliseconds;
    LoopbackServer server;
    server.reply("POST", "/api/generate", {.body = "{}", .delay = milliseconds(20000)});
    auto client = std::make_unique<NetworkHTTPClient>(
        NetworkHTTPClient::Limits{milliseconds(60000), milliseconds(300)});
    bool ended = false;
    auto call = [&](HTTPClient& http) -> QCoro::Task<> {
        try {
            co_await http.send("POST", server.url("/api/generate"), {}, QByteArray("{}"),
                               ReplyCap::json);
        } catch (const ProviderError&) {
        }
        ended = true;
    };
    QCoro::Task<> open = call(*client);
    // Waits until the send is on the wire before destroying the client.
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount() == 1; }));
    client.reset();
    // Well past the whole-transfer limit.
    test::waitUntil([] { return false; }, 900);
    // ended stays false only if the coroutine was never resumed, neither with a reply nor with an
    // error.
    EXPECT_FALSE(ended);
}

TEST(NetworkHTTPClient, KeysNeverFollowARedirectToAnotherOrigin) {
    LoopbackServer service;
    LoopbackServer elsewhere;
    elsewhere.reply("GET", "/stolen", {.body = "{}"});
    elsewhere.reply("POST", "/stolen", {.body = "{}"});
    const QByteArray away = elsewhere.url("/stolen").toEncoded();
    // The same machine on another port is another origin; so is another name for it.
    const QByteArray awayByName =
        QByteArray("http://localhost:") + QByteArray::number(elsewhere.port()) + "/stolen";
    // 5 statuses × 2 locations × 2 methods = 20 calls, each with a fresh client. The x-key header
    // marks the request as one that may carry a secret, so each must fail as a network error.
    for (const int status : {301, 302, 303, 307, 308}) {
        for (const QByteArray& location : {away, awayByName}) {
            for (const char* method : {"GET", "POST"}) {
                SCOPED_TRACE(std::to_string(status) + " " + method + " " + location.toStdString());
                service.reply(method, "/v1/jobs",
                              {.status = status, .headers = {{"Location", location}}});
                NetworkHTTPClient client;
                const std::optional<QByteArray> body =
                    QByteArray(method) == "POST" ? std::optional<QByteArray>("{}") : std::nullopt;
                try {
                    test::run(client.send(method, service.url("/v1/jobs"), {{"x-key", "secret"}},
                                          body, ReplyCap::json));
                    ADD_FAILURE() << "the redirect was followed";
                } catch (const ProviderError& e) {
                    EXPECT_EQ(e.kind(), ProviderError::Kind::network);
                }
            }
        }
    }
    EXPECT_EQ(elsewhere.requestCount(), 0);
    // Cannot fail while the count is 0, but would name a leaked key if a request ever arrived.
    for (const auto& r : elsewhere.requests()) EXPECT_FALSE(r.hasHeader("x-key"));
}

TEST(NetworkHTTPClient, RedirectsWithinTheOriginAndPlainDownloadsAreFollowed) {
    LoopbackServer service;
    LoopbackServer content;
    content.reply("GET", "/sample.png", {.body = "PNG", .contentType = "image/png"});
    service.reply("GET", "/v1/result", {.body = R"({"ready":true})"});
    service.reply(
        "GET", "/v1/get_result",
        {.status = 307, .headers = {{"Location", service.url("/v1/result").toEncoded()}}});
    service.reply(
        "GET", "/delivery",
        {.status = 302, .headers = {{"Location", content.url("/sample.png").toEncoded()}}});
    NetworkHTTPClient client;

    const HTTPResponse polled = test::run(client.send(
        "GET", service.url("/v1/get_result"), {{"x-key", "secret"}}, std::nullopt, ReplyCap::json));
    EXPECT_EQ(polled.status, 200);
    EXPECT_EQ(polled.body, R"({"ready":true})");
    EXPECT_EQ(service.requests().last().header("x-key"), "secret");

    // A download that carries nothing secret may be handed to a content server.
    const HTTPResponse image =
        test::run(client.send("GET", service.url("/delivery"), {}, std::nullopt, ReplyCap::image));
    EXPECT_EQ(image.status, 200);
    EXPECT_EQ(image.body, "PNG");
    ASSERT_EQ(content.requestCount(), 1);
    EXPECT_FALSE(content.requests().at(0).hasHeader("x-key"));
}

// A POST redirected with a 301, 302 or 303 goes on as a GET without its body; a 307 or 308
// keeps the method and the body. A redirect that never ends stops with an error.
TEST(NetworkHTTPClient, ARedirectKeepsOrDropsTheMethodAndBodyByItsStatus) {
    struct Case {
        int status;
        const char* method;
        bool keeps;
    };
    // 303 turns PUT into GET too, while 301 keeps PUT: only POST is changed by 301 and 302.
    const Case cases[] = {{301, "POST", false}, {302, "POST", false}, {303, "POST", false},
                          {307, "POST", true},  {308, "POST", true},  {303, "PUT", false},
                          {301, "PUT", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
        LoopbackServer service;
        service.reply(c.method, "/v1/jobs",
                      {.status = c.status, .headers = {{"Location", "/v1/next"}}});
        service.reply("GET", "/v1/next", {.body = R"({"via":"GET"})"});
        // Two routes on /v1/next, so the body shows which method arrived.
        service.reply(c.method, "/v1/next", {.body = R"({"via":"same"})"});
        NetworkHTTPClient client;
        const HTTPResponse reply = test::run(
            client.send(c.method, service.url("/v1/jobs"), {{"Content-Type", "application/json"}},
                        QByteArray(R"({"prompt":"a fox"})"), ReplyCap::json));
        EXPECT_EQ(reply.status, 200);
        ASSERT_EQ(service.requestCount(), 2);
        const auto next = service.requests().at(1);
        EXPECT_EQ(next.method, c.keeps ? QString(c.method) : QString("GET"));
        EXPECT_EQ(next.body, c.keeps ? QByteArray(R"({"prompt":"a fox"})") : QByteArray());
        // Content-Type is dropped together with the body.
        EXPECT_EQ(next.hasHeader("Content-Type"), c.keeps);
    }

    LoopbackServer loop;
    loop.reply("GET", "/again", {.status = 302, .headers = {{"Location", "/again"}}});
    NetworkHTTPClient client;
    try {
        test::run(client.send("GET", loop.url("/again"), {}, std::nullopt, ReplyCap::json));
        ADD_FAILURE() << "an endless redirect ended";
    } catch (const ProviderError& e) {
        EXPECT_EQ(e.text(), "Too many redirects");
    }
    // The first request plus 50 followed redirects, after which the client stops with "Too many
    // redirects".
    EXPECT_EQ(loop.requestCount(), 51);
}

TEST(NetworkHTTPClient, WhatCountsAsARequestThatMayCarryASecret) {
    const std::optional<QByteArray> none;
    EXPECT_FALSE(NetworkHTTPClient::mayCarrySecrets({}, none));
    // Accept and Content-Type alone, with no body, do not count.
    EXPECT_FALSE(NetworkHTTPClient::mayCarrySecrets(
        {{"Accept", "application/json"}, {"content-type", "application/json"}}, none));
    // Any body, even an empty one, counts as possibly secret.
    EXPECT_TRUE(NetworkHTTPClient::mayCarrySecrets({}, QByteArray()));
    // Every other header name counts, including names the client cannot know, such as X-Anything.
    for (const char* name : {"Authorization", "x-key", "x-goog-api-key", "Cookie", "X-Anything"})
        EXPECT_TRUE(NetworkHTTPClient::mayCarrySecrets({{name, "v"}}, none)) << name;
}

namespace {

// Answers every connection with a body of `total` bytes, with or without announcing its length,
// written a piece at a time as the client takes it; counts what it wrote.
struct Firehose {
    QTcpServer server;
    // Size of the body in bytes, sent as a run of 'x' characters.
    qint64 total = 0;
    // When true, the head carries Content-Length; otherwise only the closed connection marks the
    // end of the body.
    bool announce = false;
    // Bytes accepted by socket->write, across all connections.
    qint64 written = 0;

    Firehose(qint64 size, bool withLength) : total(size), announce(withLength) {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The property makes the head go out once per socket, even if more request bytes
                // arrive later.
                if (socket->property("answered").toBool()) return;
                socket->readAll();
                socket->setProperty("answered", true);
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                if (announce) head += "Content-Length: " + QByteArray::number(total) + "\r\n";
                socket->write(head + "Connection: close\r\n\r\n");
                more(socket);
            });
            // Every drained write tops the socket up again, so the body is sent at the pace the
            // client reads it.
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                             [this, socket] { more(socket); });
        });
    }
    void more(QTcpSocket* socket) {
        // Nothing more is queued while over 1 MiB is still unsent, so written stays close to what
        // the client actually took.
        if (socket->bytesToWrite() > (1 << 20)) return;
        if (written >= total) {
            // Closes once everything is written; without Content-Length, the close is what ends
            // the body.
            socket->disconnectFromHost();
            return;
        }
        // Pieces of 64 KiB, with a shorter last piece: 1 MiB + 1 ends with a single byte.
        const qint64 piece = std::min<qint64>(64 * 1024, total - written);
        written += socket->write(QByteArray(piece, 'x'));
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/feed").arg(server.serverPort()));
    }
};

}  // namespace

TEST(NetworkHTTPClient, RepliesPastTheirCapAreNotReadWhole) {
    struct Case {
        const char* name;
        qint64 size;
        bool announced;
        qint64 cap;
        bool fits;
    };
    const qint64 MiB = 1 << 20;
    // The edges sit at exactly 1 MiB: equal to the cap fits, one byte over fails, with or without
    // a length. The last case uses the image cap for a 5 MiB body.
    const Case cases[] = {
        {"exactly the cap", MiB, true, MiB, true},
        {"exactly the cap, unannounced", MiB, false, MiB, true},
        {"one byte over", MiB + 1, true, MiB, false},
        {"announced far over", 1000 * MiB, true, MiB, false},
        {"sent far over without a length", 1000 * MiB, false, MiB, false},
        {"an image under its cap", 5 * MiB, false, ReplyCap::image, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Firehose hose(c.size, c.announced);
        NetworkHTTPClient client;
        try {
            const HTTPResponse reply =
                test::run(client.send("GET", hose.url(), {}, std::nullopt, c.cap));
            EXPECT_TRUE(c.fits) << "read " << reply.body.size() << " bytes";
            EXPECT_EQ(reply.body.size(), c.size);
        } catch (const ProviderError& e) {
            EXPECT_FALSE(c.fits) << e.text().toStdString();
            EXPECT_EQ(e, replyTooLarge(c.cap));
            // The message names the cap in MiB.
            EXPECT_EQ(e.text(), "The reply was larger than 1 MiB and was not read.");
            // Reading stopped near the cap: the rest of the reply was never sent.
            EXPECT_LT(hose.written, 64 * MiB);
        }
    }
}

// A server on threads of its own sends a 1 GiB reply as fast as it can, in chunks with no length
// announced, straight away or after a redirect within its origin. Whatever the method and the
// cap (the cases feed, a provider's JSON answer, an image inside one), the client stops at the
// cap, and neither the bytes it takes in nor its memory go much past it.
TEST(NetworkHTTPClient, AChunkedReplyIsHeldToItsCapByTheBytesRead) {
    const qint64 MiB = 1 << 20;
    LoopbackServer server;
    // Bytes the server does not compress: what arrives is what was sent.
    const ScriptedReply flood{.contentType = "application/octet-stream", .chunkedBytes = 1024 * MiB};
    // A 307 within the origin, so POST stays POST and its body is resent to /v1/flood.
    const ScriptedReply onward{.status = 307, .headers = {{"Location", "/v1/flood"}}};
    for (const char* method : {"GET", "POST"}) {
        server.reply(method, "/v1/flood", flood);
        server.reply(method, "/v1/moved", onward);
    }
    server.reply("GET", "/small",
                 {.contentType = "application/octet-stream", .chunkedBytes = 3 * MiB});

    struct Case {
        const char* name;
        bool post;
        const char* path;
        qint64 cap;
        const char* error;
        // A call before it, to the same server from the same client.
        bool keptAlive = false;
    };
    // The expected messages give the caps: feed 1 MiB, JSON 4 MiB, image 64 MiB.
    const Case cases[] = {
        {"the cases feed", false, "/v1/flood", ReplyCap::feed,
         "The reply was larger than 1 MiB and was not read."},
        {"a provider's JSON answer", true, "/v1/flood", ReplyCap::json,
         "The reply was larger than 4 MiB and was not read."},
        {"a download after a redirect", false, "/v1/moved", ReplyCap::json,
         "The reply was larger than 4 MiB and was not read."},
        {"an image answer after a redirect", true, "/v1/moved", ReplyCap::image,
         "The reply was larger than 64 MiB and was not read."},
        {"a provider's JSON answer after another call", true, "/v1/flood", ReplyCap::json,
         "The reply was larger than 4 MiB and was not read.", true},
        {"a download after another call", false, "/v1/flood", ReplyCap::json,
         "The reply was larger than 4 MiB and was not read.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkHTTPClient client;
        // A finished 3 MiB chunked reply first, so the capped call reuses a client that has
        // already read from this server.
        if (c.keptAlive) {
            // Under the cap, a chunked reply is read whole.
            const HTTPResponse small = test::run(
                client.send("GET", server.url("/small"), {}, std::nullopt, ReplyCap::json));
            EXPECT_EQ(small.status, 200);
            EXPECT_EQ(small.body, QByteArray(3 * MiB, 'x'));
        }
        // Taken after the small reply, so only the capped call's bytes are counted.
        const qint64 sentBefore = server.chunkedBytesSent();
        // Growth is measured from this point, leaving out memory used earlier in the test.
        const test::PeakMemory peak;
        try {
            if (c.post)
                test::run(client.send("POST", server.url(c.path),
                                      {{"Content-Type", "application/json"}}, QByteArray("{}"),
                                      c.cap));
            else
                test::run(client.send("GET", server.url(c.path), {}, std::nullopt, c.cap));
            ADD_FAILURE() << "a 1 GiB reply was read past its cap";
        } catch (const ProviderError& e) {
            EXPECT_EQ(e, replyTooLarge(c.cap));
            EXPECT_EQ(e.text(), c.error);
        }
        // What the server got rid of holds what the client took in, plus the system's socket
        // buffers (up to 32 MiB on this system's loopback).
        EXPECT_LT(server.chunkedBytesSent() - sentBefore, c.cap + 40 * MiB);
        // Memory may grow by the cap plus 16 MiB of slack, far below the 1 GiB that was offered.
        EXPECT_LT(peak.growth(), c.cap + 16 * MiB);
    }
}
