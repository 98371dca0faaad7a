// The engine's HTTP/1.1 connections against a server the test answers by hand, byte for byte:
// framings, interim answers, broken answers, kept-alive connections the server has closed, and
// what is sent.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

#include "TestEnv.h"
#include "kit/http/PlainHTTPConnections.h"

using namespace kelmora;
using namespace std::chrono_literals;
using Failure = PlainHTTPCall::Failure;

namespace {

// Accepts connections on this thread and keeps what each one sent.
struct RawServer {
    QTcpServer server;
    QList<QTcpSocket*> connections;
    QHash<QTcpSocket*, QByteArray> received;

    RawServer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connections.append(socket);
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { received[socket] += socket->readAll(); });
            }
        });
    }
    QUrl url(const QString& path = "/x") const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }
    // Waits for the n-th request's head (counted over every connection) and returns its
    // connection.
    QTcpSocket* request(int n) {
        QTcpSocket* found = nullptr;
        test::waitUntil(
            [&] {
                int seen = 0;
                for (QTcpSocket* socket : connections) {
                    seen += int(received.value(socket).count("\r\n\r\n"));
                    if (seen > n) {
                        found = socket;
                        return true;
                    }
                }
                return false;
            },
            5000);
        return found;
    }
    // Sends the bytes whole, or one at a time with the event loop run between them.
    static void answer(QTcpSocket* socket, const QByteArray& bytes, bool byteByByte = false) {
        if (!byteByByte) {
            socket->write(bytes);
            socket->flush();
            return;
        }
        for (const char c : bytes) {
            socket->write(&c, 1);
            socket->flush();
            QCoreApplication::processEvents();
        }
    }
};

PlainHTTPCall* waitFor(PlainHTTPCall* call, int ms = 5000) {
    test::waitUntil([call] { return call->isFinished(); }, ms);
    return call;
}

}  // namespace

// Each answer, sent whole and then a byte at a time: what the call makes of it and whether its
// connection is kept for the next call.
TEST(PlainHTTPConnections, ReadsEachFramingAndKeepsOnlyConnectionsThatCanGoOn) {
    struct Case {
        const char* name;
        QByteArray answer;
        bool closeAfter;
        Failure failure;
        int status;
        QByteArray body;
        bool kept;
    };
    const qint64 cap = 16;
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, Failure::none, 200,
         "hello", true},
        {"chunks, extensions and a trailer",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n6\r\n world"
         "\r\n0\r\nX-Trailer: 1\r\n\r\n",
         false, Failure::none, 201, "hello world", true},
        {"an interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
         Failure::none, 200, "ok", true},
        {"no body", "HTTP/1.1 204 No Content\r\n\r\n", false, Failure::none, 204, "", true},
        {"until the close", "HTTP/1.0 200 OK\r\n\r\nabc", true, Failure::none, 200, "abc", false},
        {"connection: close",
         "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 2\r\n\r\nno", false,
         Failure::none, 404, "no", false},
        {"HTTP/1.0 kept alive",
         "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\n1", false,
         Failure::none, 200, "1", true},
        {"bytes past the answer", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1HTTP/1.1", false,
         Failure::none, 200, "1", false},
        {"the cap exactly", "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n0123456789abcdef", false,
         Failure::none, 200, "0123456789abcdef", true},
        {"a length past the cap", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n", false,
         Failure::tooLarge, 0, "", false},
        {"chunks past the cap",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n123456789\r\n8\r\n", false,
         Failure::tooLarge, 0, "", false},
        {"until the close, past the cap", "HTTP/1.0 200 OK\r\n\r\n0123456789abcdefg", false,
         Failure::tooLarge, 0, "", false},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n", false, Failure::badResponse, 0, "", false},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false,
         Failure::badResponse, 0, "", false},
        {"a broken chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         false, Failure::badResponse, 0, "", false},
        {"a chunk without its line end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", false,
         Failure::badResponse, 0, "", false},
        {"a switch of protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false,
         Failure::badResponse, 0, "", false},
        {"closed halfway", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true,
         Failure::connectionLost, 0, "", false},
    };
    for (const bool byteByByte : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", a byte at a time" : ""));
            RawServer server;
            PlainHTTPConnections connections;
            PlainHTTPCall* call = connections.send({"GET", server.url()}, 5s, cap);
            QTcpSocket* socket = server.request(0);
            ASSERT_NE(socket, nullptr);
            RawServer::answer(socket, c.answer, byteByByte);
            if (c.closeAfter) socket->disconnectFromHost();
            waitFor(call);
            ASSERT_TRUE(call->isFinished());
            EXPECT_EQ(call->failure(), c.failure);
            EXPECT_EQ(call->response().status, c.status);
            EXPECT_EQ(call->response().body, c.body);
            EXPECT_EQ(connections.idleConnections(), c.kept ? 1 : 0);
            EXPECT_EQ(connections.openCalls(), 0);
        }
    }
}

// Calls one after another share a connection; a connection the server closed while it waited
// is not used, and one the server closes as the next request arrives carries that request
// again on a new connection, once.
TEST(PlainHTTPConnections, AKeptConnectionIsUsedAgainAndAClosedOneIsReplaced) {
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    RawServer server;
    PlainHTTPConnections connections;
    for (int i = 0; i < 3; ++i) {
        PlainHTTPCall* call = connections.send({"GET", server.url()}, 5s, 1024);
        RawServer::answer(server.request(i), ok);
        EXPECT_EQ(waitFor(call)->response().body, "ok");
    }
    EXPECT_EQ(server.connections.size(), 1);

    // Closed while idle: the pool lets it go and the next call opens another.
    server.connections.first()->disconnectFromHost();
    ASSERT_TRUE(test::waitUntil([&] { return connections.idleConnections() == 0; }, 5000));
    PlainHTTPCall* afterClose = connections.send({"GET", server.url()}, 5s, 1024);
    RawServer::answer(server.request(3), ok);
    EXPECT_EQ(waitFor(afterClose)->failure(), Failure::none);
    ASSERT_EQ(server.connections.size(), 2);

    // Closed as the request arrives, nothing answered: sent again on a new connection.
    PlainHTTPCall* raced = connections.send({"POST", server.url(), {}, "{}"}, 5s, 1024);
    server.request(4)->abort();
    RawServer::answer(server.request(5), ok);
    EXPECT_EQ(waitFor(raced)->failure(), Failure::none);
    EXPECT_EQ(raced->response().body, "ok");
    EXPECT_EQ(server.connections.size(), 3);

    // On a new connection the same close is the call's end: nothing is sent twice there.
    PlainHTTPConnections fresh;
    PlainHTTPCall* lost = fresh.send({"POST", server.url(), {}, "{}"}, 5s, 1024);
    server.request(6)->abort();
    EXPECT_EQ(waitFor(lost)->failure(), Failure::connectionLost);
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(server.connections.size(), 4);
}

TEST(PlainHTTPConnections, SendsTheRequestAsGivenAndRefusesOneThatCannotBeSent) {
    RawServer server;
    PlainHTTPConnections connections;
    PlainHTTPCall* get = connections.send(
        {"GET", server.url("/api/a%20b?q=1&r=x%2Fy"), {{"X-Thing", "1"}, {"Host", "elsewhere"}}},
        5s, 1024);
    QTcpSocket* socket = server.request(0);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(server.received[socket],
              QByteArray("GET /api/a%20b?q=1&r=x%2Fy HTTP/1.1\r\nHost: 127.0.0.1:") +
                  QByteArray::number(server.server.serverPort()) + "\r\nX-Thing: 1\r\n\r\n");
    RawServer::answer(socket, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(waitFor(get)->failure(), Failure::none);

    server.received.clear();
    PlainHTTPCall* post = connections.send(
        {"POST", server.url(), {{"Content-Type", "application/json"}}, R"({"a":1})"}, 5s, 1024);
    ASSERT_TRUE(test::waitUntil([&] { return server.received[socket].endsWith("}"); }, 5000));
    EXPECT_EQ(server.received[socket], QByteArray("POST /x HTTP/1.1\r\nHost: 127.0.0.1:") +
                                           QByteArray::number(server.server.serverPort()) +
                                           "\r\nContent-Type: application/json\r\nContent-Length: "
                                           "7\r\n\r\n{\"a\":1}");
    post->abort();
    EXPECT_EQ(post->failure(), Failure::aborted);

    const PlainHTTPRequest refused[] = {
        {"GET", QUrl("https://127.0.0.1:1/x")},
        {"GET", server.url(), {{"X-Split", "a\r\nInjected: 1"}}},
        {"GET", server.url(), {{"Bad Name", "1"}}},
        {"GE T", server.url()},
    };
    const qsizetype before = server.connections.size();
    for (const PlainHTTPRequest& request : refused) {
        PlainHTTPCall* call = connections.send(request, 5s, 1024);
        EXPECT_TRUE(call->isFinished());
        EXPECT_EQ(call->failure(), Failure::invalidRequest);
    }
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(server.connections.size(), before);
}

TEST(PlainHTTPConnections, SilenceEndsACallAndNobodyListeningIsToldApart) {
    RawServer server;
    PlainHTTPConnections connections;
    PlainHTTPCall* silent = connections.send({"GET", server.url()}, 150ms, 1024);
    ASSERT_NE(server.request(0), nullptr);
    EXPECT_EQ(waitFor(silent)->failure(), Failure::timedOut);
    EXPECT_EQ(connections.idleConnections(), 0);

    const QUrl closed = server.url();
    server.server.close();
    PlainHTTPCall* refused = connections.send({"GET", closed}, 5s, 1024);
    EXPECT_EQ(waitFor(refused)->failure(), Failure::cannotConnect);
}

// A server whose queue of connections is full takes no more (the system drops the new ones'
// first packets): a call still connecting at its idle limit could not reach anybody, which is
// told apart from a server that took the request and stays silent.
TEST(PlainHTTPConnections, AConnectionNotMadeWithinTheIdleLimitCannotConnect) {
    QTcpServer full;
    full.setListenBacklogSize(0);
    ASSERT_TRUE(full.listen(QHostAddress::LocalHost, 0));
    full.pauseAccepting();
    std::vector<std::unique_ptr<QTcpSocket>> queued;
    for (int i = 0; i < 4; ++i) {
        queued.push_back(std::make_unique<QTcpSocket>());
        queued.back()->connectToHost(QHostAddress::LocalHost, full.serverPort());
    }
    test::waitUntil([] { return false; }, 100);
    PlainHTTPConnections connections;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/x").arg(full.serverPort()));
    PlainHTTPCall* call = connections.send({"GET", url}, 150ms, 1024);
    EXPECT_EQ(waitFor(call)->failure(), Failure::cannotConnect);
}

// A call deleted while open closes its connection; the pool deleted with calls open takes them.
TEST(PlainHTTPConnections, ACallOrPoolDeletedWhileOpenClosesItsConnection) {
    RawServer server;
    auto connections = std::make_unique<PlainHTTPConnections>();
    PlainHTTPCall* first = connections->send({"GET", server.url()}, 5s, 1024);
    QTcpSocket* one = server.request(0);
    ASSERT_NE(one, nullptr);
    delete first;
    EXPECT_TRUE(
        test::waitUntil([&] { return one->state() == QAbstractSocket::UnconnectedState; }, 5000));

    bool finished = false;
    PlainHTTPCall* second = connections->send({"GET", server.url()}, 5s, 1024);
    QObject::connect(second, &PlainHTTPCall::finished, [&] { finished = true; });
    QTcpSocket* two = server.request(1);
    ASSERT_NE(two, nullptr);
    connections.reset();
    EXPECT_TRUE(
        test::waitUntil([&] { return two->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_FALSE(finished);
}

// An answer that comes while the request's body is still going out ends the call, and the
// connection goes with it: the rest of the body would reach the server as a next request.
TEST(PlainHTTPConnections, AnAnswerBeforeTheWholeBodyWentOutLeavesNoConnectionKept) {
    RawServer server;
    PlainHTTPConnections connections;
    const QByteArray body(64 << 20, 'x');
    PlainHTTPCall* call = connections.send({"POST", server.url(), {}, body}, 5s, 1024);
    QTcpSocket* socket = server.request(0);
    ASSERT_NE(socket, nullptr);
    // The server reads no further, so the body can't all go out.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    socket->setReadBufferSize(1);
    RawServer::answer(socket, "HTTP/1.1 413 Content Too Large\r\nContent-Length: 2\r\n\r\nno");
    EXPECT_EQ(waitFor(call)->failure(), Failure::none);
    EXPECT_EQ(call->response().status, 413);
    EXPECT_LT(server.received[socket].size(), body.size());
    EXPECT_EQ(connections.idleConnections(), 0);
}
