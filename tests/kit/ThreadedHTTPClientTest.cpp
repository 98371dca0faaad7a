// The client whose calls run on a network thread of their own: a request reaches the server
// while the caller's thread is busy and runs no events, the call resumes on the caller's thread,
// and replies and failures come back as NetworkHTTPClient gives them.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>

#include "Coro.h"
#include "LoopbackServer.h"
#include "TestEnv.h"
#include "kit/Models.h"
#include "kit/http/ThreadedHTTPClient.h"

using namespace kelmora;
using kelmora::test::LoopbackServer;
using kelmora::test::RecordedRequest;
using kelmora::test::ScriptedReply;

namespace {

// The reply, and the thread the call resumed on.
QCoro::Task<HTTPResponse> sendNotingTheThread(ThreadedHTTPClient& client, QUrl url, QByteArray body,
                                              QThread** resumedOn) {
    // The Content-Type set here is what the server side later finds, which shows the caller's
    // headers travel with the request to the network thread.
    HTTPHeaders headers;
    headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    // The request runs on the client's network thread. Once the co_await ends, the line below runs
    // on whatever thread the call resumed on, and that thread is recorded.
    HTTPResponse reply = co_await client.send(QStringLiteral("POST"), std::move(url),
                                              std::move(headers), std::move(body), ReplyCap::json);
    *resumedOn = QThread::currentThread();
    co_return reply;
}

}  // namespace

TEST(ThreadedHTTPClient, TheRequestLeavesWhileTheCallerIsBusyAndTheCallResumesOnTheCaller) {
    LoopbackServer server;
    // Atomic because the handler sets it while the test's thread only sleeps and polls, so two
    // threads touch it.
    std::atomic<bool> arrived = false;
    server.handle("POST", "/api/generate", [&arrived](const RecordedRequest&) {
        arrived = true;
        return ScriptedReply{.body = R"({"url":"/api/image/p/x.png"})"};
    });
    ThreadedHTTPClient client;
    const QByteArray body = R"({"prompt":"a fox","width":1024})";
    QThread* resumedOn = nullptr;
    // Making the task starts the send. The polling below runs no events, so the request can reach
    // the server only if it is already on its way.
    QCoro::Task<HTTPResponse> call =
        sendNotingTheThread(client, server.url("/api/generate"), body, &resumedOn);

    // The caller's thread runs no events until the server has the whole request.
    const QDeadlineTimer limit(10'000);
    while (!arrived && !limit.hasExpired()) QThread::msleep(2);
    // Ten seconds without the request means it was waiting on this thread's event loop.
    ASSERT_TRUE(arrived) << "the request waited for the caller's thread";
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).body, body);
    EXPECT_EQ(server.requests().at(0).header("Content-Type"), "application/json");

    // Only now is the task driven to its end on this thread, and the server's reply is handed back
    // here.
    const HTTPResponse reply = test::run(std::move(call));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"url":"/api/image/p/x.png"})");
    // Together these show both hops: the call resumed on the test's thread, and the client's
    // network thread is a different one.
    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_NE(client.networkThread(), QThread::currentThread());
}

TEST(ThreadedHTTPClient, RepliesAndFailuresComeBackAsTheyCame) {
    LoopbackServer server;
    // 3 << 20 is 3,145,728 bytes. Each byte is i * 31 cut to a char, so a dropped, repeated or
    // reordered chunk changes the body comparison below.
    QByteArray png(3 << 20, '\0');
    for (int i = 0; i < png.size(); ++i) png[i] = char(i * 31);
    server.reply("GET", "/img.png", {.body = png, .contentType = "image/png"});
    server.reply("POST", "/busy",
                 {.status = 503, .headers = {{"Retry-After", "7"}}, .body = R"({"detail":"no"})"});
    // 5000 bytes against the case's cap of 1000, so this reply must be refused.
    server.reply("GET", "/big.json", {.body = QByteArray(5000, 'x')});
    ThreadedHTTPClient client;

    struct Case {
        const char* name;
        QString method;
        QUrl url;
        std::optional<QByteArray> body;
        qint64 cap;
        int status;  // 0: the call throws `error`
        QByteArray replyBody;
        std::optional<ProviderError::Kind> error;
    };
    const QList<Case> cases = {
        {"a large image, whole", "GET", server.url("/img.png"), std::nullopt, ReplyCap::image, 200,
         png, std::nullopt},
        {"a failed reply is a reply", "POST", server.url("/busy"), QByteArray("{}"), ReplyCap::json,
         503, R"({"detail":"no"})", std::nullopt},
        {"larger than its cap",
         "GET",
         server.url("/big.json"),
         std::nullopt,
         1000,
         0,
         {},
         ProviderError::Kind::network},
        {"nothing listening",
         "POST",
         test::closedPortBase().resolved(QUrl("/api/generate")),
         QByteArray("{}"),
         ReplyCap::json,
         0,
         {},
         ProviderError::Kind::network},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // No headers are sent. The method, body and cap come from the case.
            const HTTPResponse reply = test::run(client.send(c.method, c.url, {}, c.body, c.cap));
            ASSERT_FALSE(c.error) << "no error";
            EXPECT_EQ(reply.status, c.status);
            EXPECT_EQ(reply.body, c.replyBody);
            // The server sent Retry-After, so finding it by its lower-case name expects names to
            // match regardless of case.
            if (c.status == 503) {
                EXPECT_EQ(reply.header("retry-after"), "7");
            }
        } catch (const ProviderError& e) {
            ASSERT_TRUE(c.error) << e.text().toStdString();
            EXPECT_EQ(e.kind(), *c.error);
            // The cap case must equal replyTooLarge(1000) as a whole, not only in its kind.
            if (c.cap == 1000) {
                EXPECT_EQ(e, replyTooLarge(1000));
            }
        }
    }
}

// A client that goes while a call is still open ends it on its own thread; the caller's thread
// goes on.
TEST(ThreadedHTTPClient, GoesWithACallStillOpen) {
    LoopbackServer server;
    // The five-second delay keeps the reply unanswered while the client goes.
    server.reply("POST", "/slow", {.body = "{}", .delay = std::chrono::seconds(5)});
    auto client = std::make_unique<ThreadedHTTPClient>();
    bool resumed = false;
    // done is set only if send resumes the coroutine, and the test expects that never to happen.
    auto call = [](ThreadedHTTPClient& c, QUrl url, bool& done) -> QCoro::Task<> {
        co_await c.send(QStringLiteral("POST"), std::move(url), HTTPHeaders(), QByteArray("{}"),
                        ReplyCap::json);
        done = true;
    }(*client, server.url("/slow"), resumed);
    // The client is destroyed only once the server holds the request, so the call is truly open.
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount() == 1; }));
    client.reset();
    // Lets any resume queued for this thread run; none must have come.
    QCoreApplication::processEvents();
    EXPECT_FALSE(resumed);
}
