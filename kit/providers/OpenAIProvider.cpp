/*
 * Offers OpenAI's one image model as three menu models, one per quality, and builds the
 * images-generations body that the shared base class posts.
 */
#include "OpenAIProvider.h"

#include "CloudProviderSupport.h"

namespace kelmora {

namespace {

// Every quality of the one service model is a model of its own, so the menu shows its price.
const QString kModelPrefix = QStringLiteral("gpt-image-1.5-");

// Every quality model gets the same three sizes, and its menu name puts the quality in brackets,
// e.g. "GPT Image 1.5 (low)".
ModelInfo qualityModel(const QString& quality, double costUSD) {
    return cloud::model(kModelPrefix + quality, OpenAIProvider::providerID,
                        QStringLiteral("GPT Image 1.5 (") + quality + QLatin1Char(')'), costUSD,
                        false,
                        {{QStringLiteral("Kare 1:1"), 1024, 1024},
                         {QStringLiteral("Manzara 3:2"), 1536, 1024},
                         {QStringLiteral("Portre 2:3"), 1024, 1536}});
}

}  // namespace

OpenAIProvider::OpenAIProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL)
    : ImagesGenerationsProvider(std::move(http), std::move(baseURL), &requestBody) {}

QList<ModelInfo> OpenAIProvider::models() const {
    static const QList<ModelInfo> list = {
        qualityModel(QStringLiteral("high"), 0.133),
        qualityModel(QStringLiteral("medium"), 0.034),
        qualityModel(QStringLiteral("low"), 0.009),
    };
    return list;
}

QJsonObject OpenAIProvider::requestBody(const GenerationRequest& request) {
    QJsonObject body;
    // The service model is the same for every menu model; only the quality sent differs.
    body.insert(QStringLiteral("model"), QStringLiteral("gpt-image-1.5"));
    body.insert(QStringLiteral("prompt"), request.prompt);
    body.insert(QStringLiteral("size"),
                QStringLiteral("%1x%2").arg(request.width).arg(request.height));
    // The quality is whatever follows the 14-character prefix, so "gpt-image-1.5-low" gives "low".
    body.insert(QStringLiteral("quality"), request.modelID.mid(kModelPrefix.size()));
    body.insert(QStringLiteral("n"), 1);
    body.insert(QStringLiteral("output_format"), QStringLiteral("png"));
    return body;
}

}  // namespace kelmora
