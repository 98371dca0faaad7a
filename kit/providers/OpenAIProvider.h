#pragma once
// Images from OpenAI's images-generations call: one POST, the picture comes back as base64 text.

#include "CloudImageProvider.h"

namespace kelmora {

class OpenAIProvider : public ImagesGenerationsProvider {
public:
    static inline const QString providerID = QStringLiteral("openai");
    static QUrl defaultBaseURL() { return QUrl(QStringLiteral("https://api.openai.com")); }

    explicit OpenAIProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL = defaultBaseURL());

    QString id() const override { return providerID; }
    QString displayName() const override { return QStringLiteral("OpenAI"); }
    QList<ModelInfo> models() const override;

    // One PNG of the shared model at the request's size ("1536x1024"), the quality taken from
    // the model id ("gpt-image-1.5-medium" is "medium").
    static QJsonObject requestBody(const GenerationRequest& request);
};

}  // namespace kelmora
