#include "NetworkHTTPClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include <qcoro/qcoronetworkreply.h>

#include "CappedReplyReader.h"
#include "kit/Models.h"

namespace kelmora {

namespace {

// Deletes the reply from the event loop when the call is done with it, unless its network
// manager took it along first.
struct ReplyGuard {
    QPointer<QNetworkReply> reply;
    ~ReplyGuard() {
        if (reply) reply->deleteLater();
    }
};

// Failures below the HTTP layer: the connection, a proxy or the protocol itself. Replies with a
// 4xx or 5xx status also carry an error code (content and server ranges); those are replies.
// Qt files a 400 (and a 418) under "invalid operation" among the protocol errors: with a status
// it is a reply too, which the caller reads like any other.
bool isTransportError(QNetworkReply::NetworkError e, bool hasStatus) {
    const int code = int(e);
    if (e == QNetworkReply::ProtocolInvalidOperationError && hasStatus) return false;
    return (code >= 1 && code <= 199) || (code >= 301 && code <= 399);
}

}  // namespace

bool NetworkHTTPClient::mayCarrySecrets(const HTTPHeaders& headers,
                                        const std::optional<QByteArray>& body) {
    // Header names that never hold a key; any other (Authorization, x-key, x-goog-api-key, …)
    // is taken for one.
    static const QStringList plain = {
        QStringLiteral("accept"), QStringLiteral("accept-language"), QStringLiteral("content-type"),
        QStringLiteral("content-length"), QStringLiteral("user-agent")};
    if (body) return true;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (!plain.contains(it.key().toLower())) return true;
    return false;
}

NetworkHTTPClient::NetworkHTTPClient(Limits limits)
    : m_limits(limits), m_calls(std::make_unique<QObject>()) {}

NetworkHTTPClient::NetworkHTTPClient() : NetworkHTTPClient(Limits{}) {}

NetworkHTTPClient::~NetworkHTTPClient() = default;

std::shared_ptr<NetworkHTTPClient> NetworkHTTPClient::makeDefault() {
    return std::make_shared<NetworkHTTPClient>(Limits{});
}

ProviderError replyTooLarge(qint64 cap) {
    const QString size = cap >= (qint64(1) << 20)
                             ? QStringLiteral("%1 MiB").arg(cap >> 20)
                             : QStringLiteral("%1 KiB").arg(std::max<qint64>(1, cap >> 10));
    return ProviderError::network(
        QStringLiteral("The reply was larger than %1 and was not read.").arg(size));
}

QCoro::Task<HTTPResponse> NetworkHTTPClient::send(QString method, QUrl url, HTTPHeaders headers,
                                                  std::optional<QByteArray> body,
                                                  qint64 maxReplyBytes) {
    // A key goes only where it was sent: a redirect to another scheme, host or port is not
    // followed. Plain downloads still follow redirects to a content server, but never from HTTPS
    // to HTTP, and the headers go there no more.
    const bool secret = mayCarrySecrets(headers, body);
    const QUrl origin = url;
    QByteArray verb = method.toLatin1();

    // The whole-transfer limit spans every hop: a server that trickles data forever still ends
    // here. The reply it stops is watched: should the client go while the call is open, the
    // call's network manager takes the reply with it, and this call never resumes, but the limit
    // still comes.
    bool wholeExpired = false;
    QPointer<QNetworkReply> current;
    QTimer wholeTimer;
    wholeTimer.setSingleShot(true);
    QObject::connect(&wholeTimer, &QTimer::timeout, &wholeTimer, [&wholeExpired, &current] {
        wholeExpired = true;
        if (current) current->abort();
    });
    wholeTimer.start(m_limits.whole);

    for (int hops = 0;; ++hops) {
        QNetworkRequest request(url);
        // Qt's transfer time-out restarts whenever data arrives: it is the idle limit.
        request.setTransferTimeout(int(m_limits.idle.count()));
        if (sameOrigin(url, origin))
            for (auto it = headers.cbegin(); it != headers.cend(); ++it)
                request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
        // Redirects are followed below, each on a network manager of its own.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        // HTTP/1.1 only: Qt's HTTP/2 grants the server more data as soon as a frame is parsed,
        // not when the reply is read, so there a flood would pile up in memory ahead of the cap.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

        // A network manager of its own: the body is then held to its cap from the first byte.
        const CallNetworkManager nam = networkManagerForOneCall(m_calls.get());
        QNetworkReply* raw = body ? nam->sendCustomRequest(request, verb, *body)
                                  : nam->sendCustomRequest(request, verb);
        const ReplyGuard reply{raw};
        current = raw;

        // The size cap: a reply that announces more, or has brought more, is stopped there.
        CappedReplyReader reader(raw, maxReplyBytes);

        co_await raw;
        current = nullptr;
        QByteArray replyBody = reader.take();
        if (reader.tooLarge()) throw replyTooLarge(maxReplyBytes);

        const QNetworkReply::NetworkError error = raw->error();
        const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (error == QNetworkReply::OperationCanceledError || wholeExpired)
            throw ProviderError::network(QStringLiteral("The request timed out."));
        if (isTransportError(error, statusAttr.isValid()) ||
            (error != QNetworkReply::NoError && !statusAttr.isValid()))
            throw ProviderError::network(raw->errorString());

        if (const std::optional<RedirectHop> hop = redirectOf(*raw, url, verb)) {
            const QString scheme = hop->url.scheme().toLower();
            const bool allowed =
                (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                (secret ? sameOrigin(url, hop->url)
                        : !(url.scheme().toLower() == QLatin1String("https") &&
                            scheme == QLatin1String("http")));
            if (!allowed)
                throw ProviderError::network(
                    QStringLiteral("The service redirected the request to another address; the "
                                   "redirect was not followed."));
            if (hops == maxRedirectHops)
                throw ProviderError::network(QStringLiteral("Too many redirects"));
            url = hop->url;
            verb = hop->verb;
            if (!hop->keepsBody) {
                body.reset();
                for (const QString& name : headers.keys())
                    if (name.compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0 ||
                        name.compare(QLatin1String("content-length"), Qt::CaseInsensitive) == 0)
                        headers.remove(name);
            }
            continue;
        }

        wholeTimer.stop();
        HTTPResponse response;
        response.status = statusAttr.isValid() ? statusAttr.toInt() : 0;
        if (response.status != 0) {
            for (const auto& [name, value] : raw->rawHeaderPairs())
                response.headers.insert(QString::fromUtf8(name), QString::fromUtf8(value));
        }
        response.body = std::move(replyBody);
        co_return response;
    }
}

}  // namespace kelmora
