/*
 * Builds a JSON POST to the given engine path, sends it on the long session with the 60-second
 * idle limit, passes the reply through EngineClient::check and returns its body bytes.
 */
#include "EditRequest.h"

#include <QNetworkRequest>

#include "engine/core/EngineClient.h"
#include "kit/Json.h"

namespace kelmora::EditRequest {

QCoro::Task<QByteArray> post(EngineClient& engine, QString path, QJsonObject body) {
    QNetworkRequest request(engine.url(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const EngineReply reply = co_await engine.longSession().send(
        std::move(request), QByteArrayLiteral("POST"), json::compactBytes(body), editIdleLimit);
    EngineClient::check(reply);
    co_return reply.body;
}

}  // namespace kelmora::EditRequest
