#include "GrokProvider.h"

#include "CloudProviderSupport.h"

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

    QJsonObject body = requestBody(request);
    co_return co_await cloud::generateViaImagesEndpoint(m_http, m_baseURL, providerID, *apiKey,
                                                        model, std::move(body),
                                                        std::move(request));
}

}  // namespace kelmora
