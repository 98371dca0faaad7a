#pragma once
// The one-operation HTTP client every image provider talks through. Providers hold it as a
// shared interface so tests (and any other transport) can stand in for the network.

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/Models.h"

namespace kelmora {

using HTTPHeaders = QMap<QString, QString>;

// One reply, whatever its status.
struct HTTPResponse {
    // The HTTP status code; 0 when the reply was not an HTTP reply.
    int status = 0;
    // Header fields as the server sent them (names keep their spelling).
    HTTPHeaders headers;
    // The whole reply body.
    QByteArray body;

    bool operator==(const HTTPResponse&) const = default;

    // A header by name, ignoring case as HTTP does; nothing when absent.
    std::optional<QString> header(const QString& name) const {
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
        return std::nullopt;
    }
    bool isSuccess() const { return status >= 200 && status <= 299; }
};

// The most a reply body may hold, by what the reply is for. A reply is read only up to its cap:
// one that announces or sends more ends the call, so a broken or hostile server cannot fill the
// memory.
namespace ReplyCap {
// A small JSON document the studio fetches on its own (update and case feeds).
constexpr qint64 feed = qint64(1) << 20;
// The JSON answers of the engine and the cloud services (job ids, status, lists).
constexpr qint64 json = qint64(4) << 20;
// A finished image, as bytes or inside a JSON answer (base64): a 4K PNG with room to spare.
constexpr qint64 image = qint64(64) << 20;
}  // namespace ReplyCap

// The error of a reply larger than its cap.
ProviderError replyTooLarge(qint64 cap);

// One request, as send() takes it.
struct HTTPCall {
    QString method;
    QUrl url;
    HTTPHeaders headers;
    std::optional<QByteArray> body;
    qint64 maxReplyBytes = 0;
};

// Makes the call that follows a reply (sendFollowed()), or none. It may run on the client's own
// thread: it reads only the reply it is given and what it holds by value.
using HTTPFollowUp = std::function<std::optional<HTTPCall>(const HTTPResponse&)>;

// A reply, and the reply of the call made from it when the client sent that call itself.
struct FollowedReply {
    HTTPResponse first;
    // Valid when the follow-up went out as soon as the first reply was in; awaited, it returns
    // or throws as send() does. Invalid: the caller sends the follow-up itself.
    QFuture<HTTPResponse> next;
};

class HTTPClient {
public:
    virtual ~HTTPClient() = default;

    // Sends one request and returns the reply whatever its status (4xx and 5xx included).
    // Throws ProviderError::network when no reply came (refused, unreachable, timed out), and
    // replyTooLarge when the body is larger than `maxReplyBytes` (ReplyCap), which is all that
    // is read of it. The method goes out exactly as given ("GET", "POST"); the client adds no
    // headers of its own choosing. An absent body sends none.
    virtual QCoro::Task<HTTPResponse> send(QString method, QUrl url, HTTPHeaders headers,
                                           std::optional<QByteArray> body,
                                           qint64 maxReplyBytes) = 0;

    // Sends `first` and returns its reply. A client whose calls run on a thread of their own
    // sends the call `follow` makes of that reply from there, at once, rather than after the
    // caller's thread has had its turn; here nothing follows by itself.
    virtual QCoro::Task<FollowedReply> sendFollowed(HTTPCall first, HTTPFollowUp follow) {
        Q_UNUSED(follow);
        HTTPResponse reply = co_await send(std::move(first.method), std::move(first.url),
                                           std::move(first.headers), std::move(first.body),
                                           first.maxReplyBytes);
        co_return FollowedReply{std::move(reply), {}};
    }
};

}  // namespace kelmora
