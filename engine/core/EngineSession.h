#pragma once
// One connection pool to the engine with its own time limits, the counterpart of what the
// client calls its short and long sessions. A session only carries bytes: it answers with the
// HTTP status and body of whatever came back, and throws EngineTransportError when nothing
// usable came back. Judging the status is EngineClient::check's job.

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kelmora {

class EngineTransportError;
class PlainHTTPConnections;

// An HTTP answer of the engine, whatever its status.
struct EngineReply {
    int status = 0;
    QByteArray body;

    bool isSuccess() const { return status >= 200 && status <= 299; }
};

class EngineSession : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // A GET fails when no byte arrives for this long.
        std::chrono::milliseconds getIdle;
        // A POST fails when no byte arrives for this long.
        std::chrono::milliseconds postIdle;
        // The whole exchange, however busy, fails after this long; none for no limit.
        std::optional<std::chrono::milliseconds> whole;
    };
    // The largest reply body read: the engine answers with JSON (lists, settings, file names),
    // never with media. A longer reply ends the call with EngineTransportError::tooLarge.
    static constexpr qint64 maxReplyBytes = qint64(8) << 20;

    // Quick calls: status, lists, settings. GETs 30 s, POSTs 60 s without a byte.
    static Limits shortLimits();
    // Work that the engine answers only when it is done (downloads, tools, renders): up to
    // 35 minutes without a byte and an hour in all.
    static Limits longLimits();

    // Calls go over connections kept alive from one call to the next (PlainHTTPConnections),
    // read on this thread, so every reply is held to its cap by the bytes read.
    explicit EngineSession(Limits limits, QObject* parent = nullptr);

    const Limits& limits() const { return m_limits; }
    // Tests shorten the limits to see a time-out without waiting for one.
    void setLimits(Limits limits) { m_limits = limits; }

    QCoro::Task<EngineReply> get(QUrl url);
    // Sends the object as compact JSON with "Content-Type: application/json". A request given
    // `abortWith` is aborted when that object is destroyed (a caller that stops waiting closes
    // the request with it); it then throws EngineTransportError.
    QCoro::Task<EngineReply> post(QUrl url, QJsonObject body, const QObject* abortWith = nullptr);
    // Any request, with the idle limit given; for calls that need their own headers or query.
    QCoro::Task<EngineReply> send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                  std::chrono::milliseconds idle,
                                  const QObject* abortWith = nullptr);

    // Calls sent and not yet answered.
    int openCalls() const;

signals:
    // A call found nobody at the engine's address: the connection was refused, or was not made
    // within the call's idle limit. An HTTP answer of any status, a slow answer or a caller's
    // abort is no such sign. `sentAt` is when the call was made, so that a sign older than a
    // newer answer is told apart.
    void unreachable(std::chrono::steady_clock::time_point sentAt);
    // A call's connection closed before its answer came (after the one retry of a read): the
    // engine may have gone, or something that listens there closed a connection it took for
    // idle (on a busy computer a request can follow its connection by seconds). Only asking
    // the engine tells which.
    void cutOff(std::chrono::steady_clock::time_point sentAt);

private:
    // One exchange, redirects followed, without telling of an unreachable engine.
    QCoro::Task<EngineReply> exchange(QNetworkRequest request, QByteArray verb, QByteArray body,
                                      std::chrono::milliseconds idle, const QObject* abortWith);
    // Tells of an unreachable engine when the failure is a sign of it.
    void noteFailure(const EngineTransportError& error,
                     std::chrono::steady_clock::time_point sentAt);

    Limits m_limits;
    PlainHTTPConnections* m_connections;
};

}  // namespace kelmora
