#pragma once
// HTTP/1.1 over plain TCP with connections kept alive from one call to the next, for a server on
// this computer whose replies are small (the engine's JSON). Everything happens on the caller's
// thread: a socket takes in no more than a small buffer ahead of what the call has read, so a
// reply is held to its cap by the bytes read, on a new connection or a kept-alive one alike
// (Qt's network thread reads ahead without limit until a limit reaches it, see
// CappedReplyReader.h). No proxy, no TLS, no compression asked for; redirects are the caller's.
//
//     PlainHTTPConnections connections;
//     PlainHTTPCall* call = connections.send({"GET", url}, 30s, 8 << 20);
//     co_await qCoro(call, &PlainHTTPCall::finished);   // or check call->isFinished() first
//     if (call->failure() == PlainHTTPCall::Failure::none) use(call->response());
//     call->deleteLater();

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <chrono>

namespace kelmora {

using PlainHTTPHeaders = QList<QPair<QByteArray, QByteArray>>;

struct PlainHTTPRequest {
    QByteArray method;
    QUrl url;
    // Sent as given; Host and Content-Length are the connection's own and added to them.
    PlainHTTPHeaders headers{};
    QByteArray body{};
};

struct PlainHTTPResponse {
    int status = 0;
    PlainHTTPHeaders headers;
    QByteArray body;

    // The first header of that name (case-insensitive); empty when there is none.
    QByteArray header(QByteArrayView name) const;
};

class PlainHTTPConnections;

// One request and its answer. It finishes exactly once (finished()), whatever happens; the
// caller deletes it afterwards. Deleting it before then closes its connection.
class PlainHTTPCall : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        none,
        // Nothing listens there, or the address could not be reached (a connection not made
        // within the idle limit included).
        cannotConnect,
        // The connection ended before the whole answer came.
        connectionLost,
        // No byte went either way for the call's idle limit once connected.
        timedOut,
        // abort() was called.
        aborted,
        // What came back is not HTTP/1.x, or breaks its framing.
        badResponse,
        // The body is longer than the call's cap (announced or read).
        tooLarge,
        // The request can't be sent: not an http address, or a line break in a header.
        invalidRequest,
    };

    ~PlainHTTPCall() override;

    bool isFinished() const { return m_finished; }
    Failure failure() const { return m_failure; }
    // The answer once finished without a failure.
    const PlainHTTPResponse& response() const { return m_response; }
    PlainHTTPResponse takeResponse() { return std::move(m_response); }
    // Ends the call now as aborted, closing its connection. Nothing once finished.
    void abort();

signals:
    void finished();

private:
    friend class PlainHTTPConnections;
    enum class Stage {
        connecting,
        statusLine,
        headers,
        body,
        chunkSize,
        chunkData,
        chunkEnd,
        trailer
    };
    enum class Framing { none, length, chunked, untilClose };

    PlainHTTPCall(PlainHTTPConnections* pool, PlainHTTPRequest request,
                  std::chrono::milliseconds idle, qint64 cap);
    void start();
    void attach(QTcpSocket* socket, bool reused);
    // Opens a new connection to the request's host and port for this call.
    void connectNew();
    void writeRequest();
    void readAvailable();
    // Parses what is in m_in; false once the call has finished.
    bool parse();
    bool parseHead();
    void socketEnded();
    void finish(Failure failure);
    void detachSocket(bool keep);
    void activity();

    PlainHTTPConnections* m_pool;
    PlainHTTPRequest m_request;
    QByteArray m_head;
    qint64 m_cap;
    QTimer m_idle;
    QPointer<QTcpSocket> m_socket;
    bool m_reused = false;
    bool m_retried = false;
    bool m_finished = false;
    // Bytes of the answer received on this connection, the interim ones included.
    qint64 m_received = 0;
    // Bytes of status lines, headers and trailers, held to maxHeadBytes.
    qint64 m_headBytes = 0;
    QByteArray m_in;
    Stage m_stage = Stage::connecting;
    Framing m_framing = Framing::none;
    qint64 m_remaining = 0;
    bool m_keepAlive = false;
    bool m_http11 = true;
    Failure m_failure = Failure::none;
    PlainHTTPResponse m_response;
};

class PlainHTTPConnections : public QObject {
    Q_OBJECT
public:
    // How much a socket takes in ahead of what its call has read.
    static constexpr qint64 readAhead = qint64(64) << 10;
    // The longest status line and headers read before the answer counts as bad.
    static constexpr qint64 maxHeadBytes = qint64(64) << 10;
    // Connections kept for later calls, at most.
    static constexpr int maxIdle = 6;

    explicit PlainHTTPConnections(QObject* parent = nullptr);
    ~PlainHTTPConnections() override;

    // Starts the request on a connection kept alive to its host and port, or on a new one. No
    // byte either way for `idle` ends it as timedOut; a body longer than `cap` as tooLarge. The
    // call is this object's child until the caller deletes it.
    PlainHTTPCall* send(PlainHTTPRequest request, std::chrono::milliseconds idle, qint64 cap);

    // Calls started and not yet finished.
    int openCalls() const;
    // Connections waiting for a next call.
    int idleConnections() const { return int(m_idle.size()); }

private:
    friend class PlainHTTPCall;
    struct Idle {
        QString host;
        quint16 port;
        QTcpSocket* socket;
    };
    QTcpSocket* takeIdle(const QString& host, quint16 port);
    void keep(const QString& host, quint16 port, QTcpSocket* socket);
    void drop(QTcpSocket* socket);

    QList<Idle> m_idle;
};

}  // namespace kelmora
