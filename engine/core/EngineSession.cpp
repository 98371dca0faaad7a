#include "engine/core/EngineSession.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include "engine/core/EngineError.h"
#include "kit/Json.h"
#include "kit/http/CappedReplyReader.h"

namespace kelmora {

using namespace std::chrono_literals;

namespace {

EngineTransportError transportError(QNetworkReply::NetworkError error, const QString& text) {
    using E = QNetworkReply::NetworkError;
    using K = EngineTransportError::Kind;
    switch (error) {
        case E::TimeoutError:
        case E::OperationCanceledError:  // the idle or whole limit aborted the exchange
            return EngineTransportError::timedOut();
        case E::ConnectionRefusedError:
        case E::HostNotFoundError:
        case E::NetworkSessionFailedError:
        case E::TemporaryNetworkFailureError:
        case E::UnknownNetworkError:
            return {K::cannotConnect, QStringLiteral("Could not connect to the server.")};
        case E::RemoteHostClosedError:
            return {K::connectionLost, QStringLiteral("The network connection was lost.")};
        case E::ProtocolFailure:
        case E::ProtocolUnknownError:
        case E::ProtocolInvalidOperationError:
            return EngineTransportError::badServerResponse();
        default:
            return {K::other, text.isEmpty() ? QStringLiteral("The request failed.") : text};
    }
}

}  // namespace

EngineSession::Limits EngineSession::shortLimits() {
    return {30s, 60s, std::nullopt};
}

EngineSession::Limits EngineSession::longLimits() {
    return {2100s, 2100s, 3600s};
}

EngineSession::EngineSession(Limits limits, QObject* parent) : QObject(parent), m_limits(limits) {}

QCoro::Task<EngineReply> EngineSession::get(QUrl url) {
    // A connection the engine closes just as a request goes out (a restart) ends without an
    // answer. A read changes nothing, so it is asked once more.
    bool retry = false;
    try {
        co_return co_await send(QNetworkRequest(url), QByteArrayLiteral("GET"), {},
                                m_limits.getIdle);
    } catch (const EngineTransportError& e) {
        if (e.kind() != EngineTransportError::Kind::connectionLost) throw;
        retry = true;
    }
    if (retry)
        co_return co_await send(QNetworkRequest(url), QByteArrayLiteral("GET"), {},
                                m_limits.getIdle);
    co_return EngineReply{};
}

QCoro::Task<EngineReply> EngineSession::post(QUrl url, QJsonObject body, const QObject* abortWith) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return send(std::move(request), QByteArrayLiteral("POST"), json::compactBytes(body),
                m_limits.postIdle, abortWith);
}

QCoro::Task<EngineReply> EngineSession::send(QNetworkRequest request, QByteArray verb,
                                             QByteArray body, std::chrono::milliseconds idle,
                                             const QObject* abortWith) {
    request.setTransferTimeout(int(idle.count()));
    // HTTP/1.1 only: Qt's HTTP/2 grants the server more data as soon as a frame is parsed, not
    // when the reply is read, so there a flood would pile up in memory ahead of the size cap.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Redirects are followed below, each hop sent as the first one is.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    // The whole-transfer limit spans every hop. The reply it stops is watched: should the
    // session go while the call is open, its network manager takes the reply with it, and this
    // call never resumes, but the limit still comes.
    bool wholeLimitHit = false;
    QPointer<QNetworkReply> current;
    QTimer wholeTimer;
    wholeTimer.setSingleShot(true);
    connect(&wholeTimer, &QTimer::timeout, &wholeTimer, [&wholeLimitHit, &current] {
        wholeLimitHit = true;
        if (current) current->abort();
    });
    if (m_limits.whole) wholeTimer.start(*m_limits.whole);

    for (int hops = 0;; ++hops) {
        // A network manager of its own: its new connection is set up on Qt's network thread
        // before any answer can come, and the reader's limit reaches that thread meanwhile.
        const CallNetworkManager manager = networkManagerForOneCall(this);
        // The engine lives on the loopback address; no proxy may sit in between.
        manager->setProxy(QNetworkProxy::NoProxy);
        QNetworkReply* reply = sendCapped(*manager.get(), request, verb, body);
        current = reply;
        if (abortWith) connect(abortWith, &QObject::destroyed, reply, &QNetworkReply::abort);

        // Nothing past the cap is read: a reply that announces or brings more is stopped there.
        CappedReplyReader reader(reply, maxReplyBytes);

        co_await reply;
        current = nullptr;

        EngineReply out;
        out.body = reader.take();
        if (reader.tooLarge()) {
            reply->deleteLater();
            throw EngineTransportError::tooLarge(maxReplyBytes);
        }
        const QNetworkReply::NetworkError error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QString errorText = reply->errorString();
        const std::optional<RedirectHop> hop = redirectOf(*reply, request.url(), verb);
        reply->deleteLater();

        if (wholeLimitHit) throw EngineTransportError::timedOut();
        // Errors below 200 are connection-level: whatever arrived is incomplete. Content,
        // protocol and server errors still carry a whole HTTP answer, which the caller judges by
        // status.
        const bool connectionLevel =
            error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied);
        if (connectionLevel) throw transportError(error, errorText);
        if (!status.isValid()) {
            if (error != QNetworkReply::NoError) throw transportError(error, errorText);
            throw EngineTransportError::badServerResponse();
        }
        if (hop) {
            // Requests carry cloud keys and prompts: whatever answers on the engine's port never
            // sends them on to another address.
            if (!sameOrigin(request.url(), hop->url))
                throw transportError(QNetworkReply::InsecureRedirectError,
                                     QStringLiteral("Insecure redirect"));
            if (hops == maxRedirectHops)
                throw transportError(QNetworkReply::TooManyRedirectsError,
                                     QStringLiteral("Too many redirects"));
            request.setUrl(hop->url);
            verb = hop->verb;
            if (!hop->keepsBody) {
                body.clear();
                request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
            }
            continue;
        }
        out.status = status.toInt();
        co_return out;
    }
}

}  // namespace kelmora
