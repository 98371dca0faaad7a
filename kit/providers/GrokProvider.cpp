/*
 * Gives xAI's image models to the shared images-generations round trip: the base class posts the
 * body that requestBody builds and reads the base64 image back.
 */
#include "GrokProvider.h"

#include "CloudProviderSupport.h"

namespace kelmora {

GrokProvider::GrokProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL)
    : ImagesGenerationsProvider(std::move(http), std::move(baseURL), &requestBody) {}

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
    // One image per request, asked for as base64 because the shared round trip reads
    // data[0].b64_json.
    body.insert(QStringLiteral("n"), 1);
    body.insert(QStringLiteral("response_format"), QStringLiteral("b64_json"));
    return body;
}

}  // namespace kelmora
