#include "GrokProvider.h"

#include "CloudProviderSupport.h"
#include "kit/Json.h"
#include "kit/http/HTTPMapper.h"

namespace kelmora {

GrokProvider::GrokProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL)
    : m_http(std::move(http)), m_baseURL(std::move(baseURL)) {}

QList<ModelInfo> GrokProvider::models() const {
    static const QList<ModelInfo> list = {
        cloud::model(QStringLiteral("grok-imagine-image"), providerID,
                     QStringLiteral("Grok Aurora"), 0.02),
        cloud::model(QStringLiteral("grok-imagine-image-quality"), providerID,
                     QStringLiteral("Grok Aurora (quality)"), 0.05),
    };
    return list;
}

QJsonObject GrokProvider::requestBody(const GenerationRequest& request) {
    QJsonObject body;
    body.insert(QStringLiteral("model"), request.modelID);
    body.insert(QStringLiteral("prompt"), request.prompt);
    body.insert(QStringLiteral("n"), 1);
    body.insert(QStringLiteral("response_format"), QStringLiteral("b64_json"));
    return body;
}

QCoro::Task<GeneratedImage> GrokProvider::generate(GenerationRequest request,
                                                   std::optional<QString> apiKey) {
    if (!apiKey || apiKey->isEmpty()) throw ProviderError::missingAPIKey(providerID);
    const ModelInfo model = cloud::requireModel(models(), request.modelID);

    const QUrl url = cloud::endpoint(m_baseURL, QStringLiteral("/v1/images/generations"));
    const HTTPHeaders headers{
        {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *apiKey},
        {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const QByteArray body = json::compactBytes(requestBody(request));
    const HTTPResponse reply = co_await m_http->send(QStringLiteral("POST"), url, headers, body);
    if (!reply.isSuccess()) throw HTTPMapper::error(reply.status, reply.body, providerID);

    const QString image = cloud::generationsImage(HTTPMapper::json(reply.body), reply.status);
    co_return cloud::result(HTTPMapper::decodeBase64(image), model, std::move(request));
}

}  // namespace kelmora
