#include "engine/core/EngineSession.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "engine/core/EngineError.h"
#include "kit/Json.h"
#include "kit/http/CappedReplyReader.h"
#include "kit/http/PlainHTTPConnections.h"

namespace kelmora {

using namespace std::chrono_literals;

namespace {

EngineTransportError transportError(PlainHTTPCall::Failure failure) {
    using F = PlainHTTPCall::Failure;
    using K = EngineTransportError::Kind;
    switch (failure) {
        case F::timedOut:
        case F::aborted:  // the caller's abort, or the whole limit
            return EngineTransportError::timedOut();
        case F::cannotConnect:
            return {K::cannotConnect, QStringLiteral("Could not connect to the server.")};
        case F::connectionLost:
            return {K::connectionLost, QStringLiteral("The network connection was lost.")};
        case F::badResponse:
            return EngineTransportError::badServerResponse();
        case F::tooLarge:
            return EngineTransportError::tooLarge(EngineSession::maxReplyBytes);
        case F::invalidRequest:
        case F::none:
            break;
    }
    return {K::other, QStringLiteral("The request failed.")};
}

}  // namespace

EngineSession::Limits EngineSession::shortLimits() {
    return {30s, 60s, std::nullopt};
}

EngineSession::Limits EngineSession::longLimits() {
    return {2100s, 2100s, 3600s};
}

EngineSession::EngineSession(Limits limits, QObject* parent)
    : QObject(parent), m_limits(limits), m_connections(new PlainHTTPConnections(this)) {}

int EngineSession::openCalls() const {
    return m_connections->openCalls();
}

QCoro::Task<EngineReply> EngineSession::get(QUrl url) {
    const auto sentAt = std::chrono::steady_clock::now();
    std::optional<EngineTransportError> failed;
    for (int attempt = 1;; ++attempt) {
        try {
            co_return co_await exchange(QNetworkRequest(url), QByteArrayLiteral("GET"), {},
                                        m_limits.getIdle, nullptr);
        } catch (const EngineTransportError& e) {
            failed = e;
        }
        // A connection the engine closes just as a request goes out (a restart) ends without an
        // answer. A read changes nothing, so it is asked once more.
        if (attempt == 2 || failed->kind() != EngineTransportError::Kind::connectionLost) break;
    }
    noteFailure(*failed, sentAt);
    throw *failed;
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
    const auto sentAt = std::chrono::steady_clock::now();
    std::optional<EngineTransportError> failed;
    try {
        co_return co_await exchange(std::move(request), std::move(verb), std::move(body), idle,
                                    abortWith);
    } catch (const EngineTransportError& e) {
        failed = e;
    }
    noteFailure(*failed, sentAt);
    throw *failed;
}

void EngineSession::noteFailure(const EngineTransportError& error,
                                std::chrono::steady_clock::time_point sentAt) {
    using K = EngineTransportError::Kind;
    // Refused or never connected: the engine is not there (it was stopped, or it crashed). Cut
    // off before the answer: it may not be. Any HTTP answer, even a broken one, came from
    // something that listens; a slow answer may be a busy engine.
    if (error.kind() == K::cannotConnect) emit unreachable(sentAt);
    if (error.kind() == K::connectionLost) emit cutOff(sentAt);
}

QCoro::Task<EngineReply> EngineSession::exchange(QNetworkRequest request, QByteArray verb,
                                                 QByteArray body, std::chrono::milliseconds idle,
                                                 const QObject* abortWith) {
    PlainHTTPHeaders headers;
    for (const QByteArray& name : request.rawHeaderList())
        headers.append({name, request.rawHeader(name)});
    QUrl url = request.url();

    // The whole-transfer limit spans every hop. The call it stops is watched: should the
    // session go while the call is open, the call goes with it and this coroutine never
    // resumes, but the limit still comes.
    bool wholeLimitHit = false;
    QPointer<PlainHTTPCall> current;
    QTimer wholeTimer;
    wholeTimer.setSingleShot(true);
    connect(&wholeTimer, &QTimer::timeout, &wholeTimer, [&wholeLimitHit, &current] {
        wholeLimitHit = true;
        if (current) current->abort();
    });
    if (m_limits.whole) wholeTimer.start(*m_limits.whole);

    for (int hops = 0;; ++hops) {
        PlainHTTPCall* call = m_connections->send({verb, url, headers, body}, idle, maxReplyBytes);
        current = call;
        if (abortWith) connect(abortWith, &QObject::destroyed, call, &PlainHTTPCall::abort);
        if (!call->isFinished()) co_await qCoro(call, &PlainHTTPCall::finished);
        current = nullptr;

        const PlainHTTPCall::Failure failure = call->failure();
        const PlainHTTPResponse response = call->takeResponse();
        call->deleteLater();
        if (wholeLimitHit) throw EngineTransportError::timedOut();
        if (failure != PlainHTTPCall::Failure::none) throw transportError(failure);

        if (const std::optional<RedirectHop> hop =
                redirectOf(response.status, response.header("Location"), url, verb)) {
            // Requests carry cloud keys and prompts: whatever answers on the engine's port never
            // sends them on to another address.
            if (!sameOrigin(url, hop->url))
                throw EngineTransportError(EngineTransportError::Kind::other,
                                           QStringLiteral("Insecure redirect"));
            if (hops == maxRedirectHops)
                throw EngineTransportError(EngineTransportError::Kind::other,
                                           QStringLiteral("Too many redirects"));
            url = hop->url;
            verb = hop->verb;
            if (!hop->keepsBody) {
                body.clear();
                headers.removeIf([](const auto& header) {
                    return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
                });
            }
            continue;
        }
        co_return EngineReply{response.status, response.body};
    }
}

}  // namespace kelmora
