/*
 * Posts a caller-built clip request on the long session and folds every outcome into a
 * ClipGenerationReply. A success carries the named file when the reply names a valid output; each
 * failure carries a readable message instead of an exception.
 */
#include "engine/media/EngineClipGeneration.h"

#include <QJsonDocument>

#include "engine/core/EngineError.h"
#include "engine/core/EngineToolCall.h"

namespace kelmora {

EngineClipGeneration::EngineClipGeneration(EngineClient& client) : m_client(client) {}

// Anything but an object whose "file" is a string EngineToolCall accepts as an output name gives
// none, including text that is not JSON.
std::optional<QString> EngineClipGeneration::namedFile(const QByteArray& reply) {
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    if (!doc.isObject()) return std::nullopt;
    const QJsonValue file = doc.object().value(QStringLiteral("file"));
    if (!file.isString() || !EngineToolCall::isOutputName(file.toString())) return std::nullopt;
    return file.toString();
}

QCoro::Task<ClipGenerationReply> EngineClipGeneration::generateVideo(QJsonObject body,
                                                                     const QObject* abortWith) {
    try {
        const EngineReply reply =
            co_await m_client.longSession().post(m_client.url(path), std::move(body), abortWith);
        EngineClient::check(reply);
        co_return ClipGenerationReply{std::nullopt, namedFile(reply.body)};
    } catch (const EngineError& e) {
        co_return ClipGenerationReply{e.detail(), std::nullopt};
    } catch (const EngineTransportError& e) {
        co_return ClipGenerationReply{e.message(), std::nullopt};
    } catch (const std::exception& e) {
        co_return ClipGenerationReply{QString::fromUtf8(e.what()), std::nullopt};
    }
}

}  // namespace kelmora
