#pragma once
// A scripted HTTP server on 127.0.0.1 for tests that need replies no real server sends
// (malformed JSON, odd status codes, slow answers). Runs on its own threads; the test scripts
// replies per method and path and reads back what was asked.
//
//   kelmora::test::LoopbackServer server;
//   server.reply("POST", "/v1/images", {.status = 429, .headers = {{"Retry-After", "7"}}});
//   server.handle("GET", "/x", [](const auto& req) { return ScriptedReply{.body = req.body}; });
//   ... call server.url("/v1/images") ...
//   EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer k");
//
// Unscripted paths answer 404 with {"detail":"not scripted"}.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

namespace kelmora::test {

struct ScriptedReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers{};
    QByteArray body{};
    QByteArray contentType = "application/json";
    // Held before answering; cut short when the server stops.
    std::chrono::milliseconds delay{0};
    // When set, the body is this many bytes of "x" sent in chunks (Transfer-Encoding: chunked,
    // no Content-Length) as fast as the client takes them; `body` is not sent.
    qint64 chunkedBytes = -1;
};

struct RecordedRequest {
    QString method;
    QString path;   // without the query
    QString query;  // the raw query string ("a=1&b=2"), empty when none
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The client's port: requests that came on one kept-alive connection share it.
    int remotePort = 0;

    // First header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

class LoopbackServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // The same reply every time (method in upper case, path without query).
    void reply(const QString& method, const QString& path, ScriptedReply reply);
    // Replies one after another; the last one repeats.
    void replies(const QString& method, const QString& path, QList<ScriptedReply> sequence);
    // A reply computed per request (called on a server thread).
    void handle(const QString& method, const QString& path, Handler handler);

    quint16 port() const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>"
    QUrl url(const QString& path) const;

    // Body bytes of chunked replies (ScriptedReply::chunkedBytes) handed to the network so far,
    // over every connection: what a client that stops reading early never took in.
    qint64 chunkedBytesSent() const;

    // Every request received so far, in arrival order.
    QList<RecordedRequest> requests() const;
    int requestCount() const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A base address where nothing listens: a loopback port this process holds without listening.
QUrl closedPortBase();

}  // namespace kelmora::test
