// The client's request helpers and failure rules, against a scripted server that can answer
// what a healthy engine never would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

#include "Coro.h"
#include "LoopbackServer.h"
#include "PeakMemory.h"
#include "SignalCounter.h"
#include "TestEnv.h"
#include "engine/core/EngineClient.h"

using namespace kelmora;
using namespace std::chrono_literals;
using test::closedPortBase;
using test::LoopbackServer;
using test::ScriptedReply;

namespace {

struct EngineClientCore : ::testing::Test {
    LoopbackServer server;
    EngineClient client{QUrl(server.baseUrl())};

    void script(int status, QByteArray body, QByteArray contentType = "application/json") {
        server.reply("GET", "/api/x", {.status = status, .body = body, .contentType = contentType});
        server.reply("POST", "/api/x",
                     {.status = status, .body = body, .contentType = contentType});
    }
    // What check() makes of the scripted reply, as get() sees it: none when it passes.
    std::optional<QString> getOutcome() {
        try {
            test::run(client.getBytes("/api/x"));
            return std::nullopt;
        } catch (const EngineError& e) {
            return e.detail();
        }
    }
};

}  // namespace

TEST_F(EngineClientCore, CheckTurnsFailedRepliesIntoTheEnginesDetail) {
    struct Case {
        int status;
        QByteArray body;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {500, R"({"detail":"CUDA out of memory"})", "CUDA out of memory"},
        {500, "<html><body>Internal Server Error</body></html>", "Engine error (HTTP 500)."},
        {422, R"({"detail":[{"loc":["body","path"],"msg":"field required"}]})",
         "Engine error (HTTP 422)."},
        {404, "", "Engine error (HTTP 404)."},
        {409, R"({"message":"busy"})", "Engine error (HTTP 409)."},
        {400, R"(["detail"])", "Engine error (HTTP 400)."},
        {200, "<html>not json</html>", std::nullopt},  // check alone accepts any 2xx body
        {204, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        script(c.status, c.body);
        EXPECT_EQ(getOutcome(), c.expected);
        EXPECT_EQ(test::run(client.postError("/api/x", QJsonObject{})), c.expected);
    }
}

TEST_F(EngineClientCore, GetDecodesStrictlyAndNullOnlyWhereAllowed) {
    script(200, R"([{"file":"a.safetensors","size_mb":12},{"file":"b.safetensors"}])");
    EXPECT_THROW(test::run(client.get<QList<LoRAFile>>("/api/x")), json::DecodeError);
    // check() alone passes the same reply.
    EXPECT_NO_THROW(test::run(client.getBytes("/api/x")));

    script(200, "null");
    EXPECT_EQ(test::run(client.getOptional<QList<LoRAFile>>("/api/x")), std::nullopt);
    EXPECT_THROW(test::run(client.get<QList<LoRAFile>>("/api/x")), json::DecodeError);

    script(200, R"([{"file":"a.safetensors","size_mb":12,"base":"SDXL","extra":1}])");
    const auto rows = test::run(client.get<QList<LoRAFile>>("/api/x"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (LoRAFile{"a.safetensors", 12, QString("SDXL")}));
}

TEST_F(EngineClientCore, PostSendsJsonToThePathUnderTheBase) {
    server.reply("POST", "/api/x", {.body = R"({"ok":true})"});
    QJsonObject body{{"ckpt", "sdxl.ckpt"}, {"steps", 4}};
    const QByteArray reply = test::run(client.post("/api/x", body));
    EXPECT_EQ(json::parse(reply).toObject().value("ok").toBool(), true);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, "/api/x");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(json::parse(requests[0].body).toObject(), body);
}

// Calls one after another go over one connection kept alive per session, the quick calls' and
// the long work's apart. A read sends no body and no length.
TEST_F(EngineClientCore, EachSessionKeepsOneConnectionForCallsInTurn) {
    server.reply("GET", "/api/status", {.body = R"({"ok":true})"});
    server.reply("POST", "/api/x", {.body = R"({"ok":true})"});
    EXPECT_TRUE(test::run(client.ping()));
    test::run(client.post("/api/x", QJsonObject{{"steps", 4}}));
    EXPECT_TRUE(test::run(client.ping()));
    test::run(client.getBytes("/api/status"));
    for (int i = 0; i < 3; ++i) test::run(client.postLong("/api/x", QJsonObject{{"steps", i}}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 7);
    QSet<int> quick, slow;
    for (int i = 0; i < requests.size(); ++i) {
        (i < 4 ? quick : slow).insert(requests[i].remotePort);
        if (requests[i].method == "GET") {
            EXPECT_TRUE(requests[i].body.isEmpty());
            EXPECT_FALSE(requests[i].hasHeader("Content-Length"));
        } else {
            EXPECT_EQ(requests[i].header("Content-Type"), "application/json");
        }
    }
    EXPECT_EQ(quick.size(), 1);
    EXPECT_EQ(slow.size(), 1);
    EXPECT_NE(*quick.begin(), *slow.begin());
}

TEST_F(EngineClientCore, CloudKeysNeverFollowARedirectAwayFromTheEngine) {
    LoopbackServer elsewhere;
    elsewhere.reply("POST", "/api/config/keys", {.body = R"({"ok":true})"});
    elsewhere.reply("GET", "/api/status", {.body = "{}"});
    for (const int status : {307, 308}) {
        SCOPED_TRACE(status);
        const QByteArray keys = elsewhere.url("/api/config/keys").toEncoded();
        server.reply("POST", "/api/config/keys",
                     {.status = status, .headers = {{"Location", keys}}});
        server.reply("GET", "/api/status",
                     {.status = status,
                      .headers = {{"Location", elsewhere.url("/api/status").toEncoded()}}});
        EXPECT_FALSE(
            test::run(client.setCloudKeys(QString("fal-secret"), std::nullopt, std::nullopt)));
        EXPECT_FALSE(test::run(client.ping()));
    }
    EXPECT_EQ(elsewhere.requestCount(), 0);
    EXPECT_GE(server.requestCount(), 4);
}

TEST(EngineClientUrl, PathsAreAppendedToTheBase) {
    EXPECT_EQ(EngineClient().url("/api/status").toString(), "http://127.0.0.1:8765/api/status");
    EXPECT_EQ(EngineClient(QUrl("http://127.0.0.1:9000/")).url("/api/status").toString(),
              "http://127.0.0.1:9000/api/status");
    EXPECT_EQ(EngineClient(QUrl("http://127.0.0.1:9000/engine")).url("/api/dt/models").toString(),
              "http://127.0.0.1:9000/engine/api/dt/models");
}

TEST(EngineClientOffline, PostErrorSaysOfflineOnlyWhileTheEngineIsKnownDown) {
    EngineClient client(closedPortBase());
    const QJsonObject body;
    EXPECT_EQ(test::run(client.postError("/api/dt/models/download", body)),
              "Engine is offline (port 8765).");
    client.setOnline(true);
    EXPECT_EQ(test::run(client.postError("/api/dt/models/download", body)),
              "Could not connect to the server.");
    EXPECT_THROW(test::run(client.getBytes("/api/status")), EngineTransportError);
}

namespace {

// A server on 127.0.0.1 that takes each connection and, once a request comes, writes `raw`
// (nothing at all, or bytes that are no HTTP answer) and closes the connection; with
// `answersStatus`, a status check is answered as an engine that is there answers it.
struct RawServer {
    QTcpServer server;
    int statusAnswers = 0;
    explicit RawServer(QByteArray raw, bool answersStatus = false) {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, raw, answersStatus] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, raw, answersStatus] {
                                     const QByteArray request = socket->readAll();
                                     if (socket->state() != QAbstractSocket::ConnectedState) return;
                                     if (answersStatus && request.startsWith("GET /api/status ")) {
                                         ++statusAnswers;
                                         socket->write(
                                             "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                             "Content-Length: 15\r\nConnection: "
                                             "close\r\n\r\n{\"status\":\"ok\"}");
                                     } else {
                                         socket->write(raw);
                                     }
                                     socket->disconnectFromHost();
                                 });
            }
        });
    }
    QUrl base() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
    }
};

// Runs one call of the client to its end, whatever it throws.
void callThrough(QCoro::Task<QByteArray> call) {
    try {
        test::run(std::move(call));
    } catch (const std::exception&) {
    }
}

}  // namespace

// The first call, on either session, that finds nobody at the engine's address takes the client
// offline, so every view that follows `online` shows it at once. A call cut off before its
// answer asks the engine's status first: a running engine on a busy computer may close a
// connection whose request came late, and stays online. Any HTTP answer, even an error or a
// broken one, and a slow answer come from an engine that is there.
TEST(EngineClientOnline, ACallThatFindsNobodyThereTakesTheClientOffline) {
    LoopbackServer server;
    server.reply("GET", "/api/x", {.status = 500, .body = R"({"detail":"boom"})"});
    server.reply("POST", "/api/x", {.body = "{}", .delay = 3s});
    RawServer dropping("");
    RawServer droppingButThere("", true);
    RawServer garbling("NOT HTTP AT ALL\r\n\r\n");
    const QUrl refused = closedPortBase();
    using Call = std::function<QCoro::Task<QByteArray>(EngineClient&)>;
    const Call read = [](EngineClient& c) { return c.getBytes("/api/x"); };
    const Call post = [](EngineClient& c) { return c.post("/api/x", {}); };
    const Call work = [](EngineClient& c) { return c.postLong("/api/x", {}); };
    struct Case {
        const char* name;
        QUrl base;
        Call call;
        bool online;
    };
    const Case cases[] = {
        {"refused read", refused, read, false},
        {"refused long work", refused, work, false},
        {"read cut off before its answer, twice", dropping.base(), read, false},
        {"post cut off before its answer", dropping.base(), post, false},
        {"read cut off twice by an engine that answers its status", droppingButThere.base(), read,
         true},
        {"post cut off by an engine that answers its status", droppingButThere.base(), post, true},
        {"long work cut off by an engine that answers its status", droppingButThere.base(), work,
         true},
        {"error status", QUrl(server.baseUrl()), read, true},
        {"not HTTP", garbling.base(), read, true},
        {"no byte within the idle limit", QUrl(server.baseUrl()), post, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineClient client(c.base);
        client.session().setLimits({200ms, 200ms, std::nullopt});
        client.setOnline(true);
        test::SignalCounter changes(&client, &EngineClient::onlineChanged);
        const int statusAnswers = droppingButThere.statusAnswers;
        callThrough(c.call(client));
        // A cut-off call's status check ends first.
        if (c.base == droppingButThere.base()) {
            ASSERT_TRUE(test::waitUntil([&] {
                return droppingButThere.statusAnswers > statusAnswers &&
                       client.session().openCalls() == 0;
            }));
        } else if (c.base == dropping.base()) {
            ASSERT_TRUE(test::waitUntil([&] { return !client.online(); }));
        }
        EXPECT_EQ(client.online(), c.online);
        EXPECT_EQ(changes.count(), c.online ? 0 : 1);
    }
}

// A call made before the engine last answered says nothing of the engine now (it was restarted
// while the call was open); a call made after that answer does.
TEST(EngineClientOnline, ACallOlderThanTheEnginesLastAnswerLeavesOnlineAlone) {
    QTcpServer holding;
    ASSERT_TRUE(holding.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&holding, &QTcpServer::newConnection, &holding, [&] {
        while (QTcpSocket* socket = holding.nextPendingConnection()) held.append(socket);
    });
    EngineClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(holding.serverPort())));
    client.setOnline(true);
    bool failed = false;
    auto open = [&]() -> QCoro::Task<> {
        try {
            co_await client.post("/api/x", {});
        } catch (const EngineTransportError&) {
            failed = true;
        }
    };
    QCoro::Task<> call = open();
    ASSERT_TRUE(test::waitUntil([&] { return !held.isEmpty(); }));
    client.setOnline(true);  // a status check answered meanwhile
    held.first()->abort();
    ASSERT_TRUE(test::waitUntil([&] { return failed; }));
    EXPECT_TRUE(client.online());

    holding.close();
    callThrough(client.getBytes("/api/x"));
    EXPECT_FALSE(client.online());
}

// A status check answered after the engine was found gone (the answer was on its way when it
// went) does not bring the client back online; a check sent after that does.
TEST(EngineClientOnline, AStatusAnswerOlderThanTheLossLeavesTheClientOffline) {
    LoopbackServer server;
    server.reply("GET", "/api/status", {.body = R"({"status":"ok"})", .delay = 300ms});
    EngineClient client{QUrl(server.baseUrl())};
    client.setOnline(true);
    QCoro::Task<bool> late = client.ping();
    client.setOnline(false);  // a call found the engine gone meanwhile
    EXPECT_FALSE(test::run(std::move(late)));
    EXPECT_FALSE(client.online());

    EXPECT_TRUE(test::run(client.ping()));
    EXPECT_TRUE(client.online());
}

TEST_F(EngineClientCore, ATimeOutIsReportedAsSuchOrAsOfflineDependingOnOnline) {
    server.reply("POST", "/api/slow", {.body = "{}", .delay = 3s});
    client.session().setLimits({200ms, 200ms, std::nullopt});
    const QJsonObject body;
    EXPECT_EQ(test::run(client.postError("/api/slow", body)), "Engine is offline (port 8765).");
    client.setOnline(true);
    EXPECT_EQ(test::run(client.postError("/api/slow", body)), "The request timed out.");
}

TEST_F(EngineClientCore, LongSessionAlsoEndsAtItsWholeLimit) {
    server.reply("POST", "/api/slow", {.body = "{}", .delay = 3s});
    client.longSession().setLimits({10s, 10s, 300ms});
    const QJsonObject body;
    try {
        test::run(client.postLong("/api/slow", body));
        FAIL() << "expected a time-out";
    } catch (const EngineTransportError& e) {
        EXPECT_EQ(e.kind(), EngineTransportError::Kind::timedOut);
    }
}

// A caller that stops waiting closes the request: it ends as soon as the object it was given is
// destroyed, long before the engine would answer.
TEST_F(EngineClientCore, ARequestEndsWhenItsAbortObjectGoes) {
    server.reply("POST", "/api/slow", {.body = "{}", .delay = 20s});
    auto stop = std::make_unique<QObject>();
    bool ended = false;
    std::optional<EngineTransportError::Kind> kind;
    auto call = [&]() -> QCoro::Task<> {
        try {
            co_await client.longSession().post(client.url("/api/slow"), {}, stop.get());
        } catch (const EngineTransportError& e) {
            kind = e.kind();
        }
        ended = true;
    };
    const auto waitFor = [](const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return done();
    };
    call();
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }, 5000));
    waitFor([] { return false; }, 100);
    EXPECT_FALSE(ended);
    stop.reset();
    ASSERT_TRUE(waitFor([&] { return ended; }, 5000));
    EXPECT_TRUE(kind.has_value());
    EXPECT_TRUE(waitFor([&] { return client.longSession().openCalls() == 0; }, 2000));
}

// A session that goes while a call is open takes the call's network manager and reply with it;
// the call's whole-transfer limit still comes afterwards and must find nothing left to stop.
TEST_F(EngineClientCore, ASessionThatGoesWithACallOpenLeavesNothingBehindToFail) {
    server.reply("POST", "/api/slow", {.body = "{}", .delay = 20s});
    auto session = std::make_unique<EngineSession>(EngineSession::Limits{10s, 10s, 300ms});
    bool ended = false;
    auto call = [&](EngineSession& s) -> QCoro::Task<> {
        try {
            co_await s.post(client.url("/api/slow"), {});
        } catch (const EngineTransportError&) {
        }
        ended = true;
    };
    QCoro::Task<> open = call(*session);
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount() == 1; }));
    session.reset();
    // Well past the whole-transfer limit.
    test::waitUntil([] { return false; }, 900);
    EXPECT_FALSE(ended);
}

TEST(EngineClientLimits, LongWorkGetsTheLongSessionsLimits) {
    EngineClient client;
    EXPECT_EQ(client.session().limits().getIdle, 30s);
    EXPECT_EQ(client.session().limits().postIdle, 60s);
    EXPECT_FALSE(client.session().limits().whole.has_value());
    // Work on the long session is answered only when done; a 60 s limit would report a failure
    // while the engine goes on working.
    EXPECT_EQ(client.longSession().limits().postIdle, 2100s);
    EXPECT_EQ(client.longSession().limits().whole, std::optional(3600000ms));
}

TEST_F(EngineClientCore, AudioPostNamesTheFileOrOneErrorText) {
    struct Case {
        int status;
        QByteArray body;
        FileResult expected;
    };
    const Case cases[] = {
        {200, R"({"file":"speech_01.wav"})", FileResult::ofFile("speech_01.wav")},
        {200, R"({"path":"speech_01.wav"})", FileResult::ofError("Request failed (connection).")},
        {200, "not json", FileResult::ofError("Request failed (connection).")},
        {404, "", FileResult::ofError("Failed (404).")},
        {500, R"({"detail":"Voice not installed"})", FileResult::ofError("Voice not installed")},
        {422, R"({"detail":[1,2]})", FileResult::ofError("Failed (422).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        script(c.status, c.body);
        EXPECT_EQ(test::run(client.audioPost("/api/x", QJsonObject{})), c.expected);
    }
    EngineClient offline(closedPortBase());
    EXPECT_EQ(test::run(offline.audioPost("/api/x", QJsonObject{})),
              FileResult::ofError("Request failed (connection)."));
}

TEST(EngineClientState, FlagsNotifyOnlyOnChange) {
    EngineClient client;
    test::SignalCounter spy(&client, &EngineClient::onlineChanged);
    client.setOnline(false);
    EXPECT_EQ(spy.count(), 0);
    client.setOnline(true);
    client.setOnline(true);
    EXPECT_EQ(spy.count(), 1);
    client.setOnline(false);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(client.online());
}

TEST(EngineClientState, StartsEmpty) {
    EngineClient client;
    EXPECT_TRUE(client.dtModels().isEmpty());
    EXPECT_TRUE(client.loras().isEmpty());
    EXPECT_FALSE(client.train());
    EXPECT_FALSE(client.importStatus());
    EXPECT_FALSE(client.lastError());
    EXPECT_FALSE(client.online() || client.cloudFal() || client.cloudElevenLabs() ||
                 client.cloudHF());
    EXPECT_TRUE(client.downloadStats().isEmpty());
    EXPECT_EQ(EngineClient::localSizes().size(), 3);
    EXPECT_EQ(EngineClient::localSizes()[1], (ImageSize{"Portre 2:3", 832, 1216}));
}

TEST_F(EngineClientCore, RepliesPastTheSizeCapEndTheCallWithAClearError) {
    const qint64 cap = EngineSession::maxReplyBytes;
    struct Case {
        qint64 size;
        bool fits;
    };
    for (const Case& c : {Case{cap, true}, Case{cap + 1, false}, Case{4 * cap, false}}) {
        SCOPED_TRACE(c.size);
        // Bytes that do not compress, so the size sent is the size read.
        QByteArray body(c.size, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(body.data()),
                                      body.size() / qsizetype(sizeof(quint32)));
        script(200, body, "application/octet-stream");
        try {
            const QByteArray bytes = test::run(client.getBytes("/api/x"));
            EXPECT_TRUE(c.fits);
            EXPECT_EQ(bytes.size(), c.size);
        } catch (const EngineTransportError& e) {
            EXPECT_FALSE(c.fits);
            EXPECT_EQ(e.message(), "The engine's reply was larger than 8 MiB and was not read.");
        }
    }
}

// No length is announced (and nothing is compressed): only the bytes taken in tell the reply is
// too large. Straight away or after a redirect on the engine's own address, a GET or a POST is
// stopped at the 8 MiB cap, and neither the bytes taken in nor the memory go much past it.
TEST_F(EngineClientCore, AChunkedReplyPastTheCapIsStoppedByTheBytesRead) {
    const qint64 MiB = 1 << 20;
    const ScriptedReply flood{.contentType = "application/octet-stream",
                              .chunkedBytes = 1024 * MiB};
    const ScriptedReply onward{.status = 307, .headers = {{"Location", "/api/x"}}};
    for (const char* method : {"GET", "POST"}) {
        server.reply(method, "/api/x", flood);
        server.reply(method, "/api/moved", onward);
    }
    server.reply("GET", "/api/small",
                 {.contentType = "application/octet-stream", .chunkedBytes = 3 * MiB});
    struct Case {
        const char* name;
        bool post;
        const char* path;
        // A call before it, to the same server from the same client.
        bool keptAlive = false;
    };
    const Case cases[] = {{"GET", false, "/api/x"},
                          {"POST", true, "/api/x"},
                          {"GET after a redirect", false, "/api/moved"},
                          {"POST after a redirect", true, "/api/moved"},
                          {"POST after another call", true, "/api/x", true},
                          {"GET after another call", false, "/api/x", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineClient fresh{QUrl(server.baseUrl())};
        if (c.keptAlive) {
            EXPECT_EQ(test::run(fresh.getBytes("/api/small")).size(), 3 * MiB);
        }
        const qint64 sentBefore = server.chunkedBytesSent();
        const test::PeakMemory peak;
        try {
            if (c.post)
                test::run(fresh.post(c.path, QJsonObject{{"prompt", "a fox"}}));
            else
                test::run(fresh.getBytes(c.path));
            ADD_FAILURE() << "a 1 GiB reply was read past the 8 MiB cap";
        } catch (const EngineTransportError& e) {
            EXPECT_EQ(e.message(), "The engine's reply was larger than 8 MiB and was not read.");
        }
        // The server's count holds what the client took in plus the system's socket buffers
        // (up to 32 MiB on this system's loopback).
        EXPECT_LT(server.chunkedBytesSent() - sentBefore, 48 * MiB);
        // The process's peak holds the reply's buffer up to the cap, twice over while it grows
        // by copying (once an earlier large buffer has raised malloc's threshold for mappings of
        // their own), and the in-process server's threads: 17–24 MiB measured. A reply read past
        // the cap goes far beyond (1.1 GB for the 1 GiB flood).
        EXPECT_LT(peak.growth(), 32 * MiB);
    }
}
