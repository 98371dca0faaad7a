#pragma once
// Images from xAI's images-generations call: one POST, the picture comes back as base64 text.

#include "CloudImageProvider.h"

namespace kelmora {

class GrokProvider : public ImagesGenerationsProvider {
public:
    static inline const QString providerID = QStringLiteral("grok");
    static QUrl defaultBaseURL() { return QUrl(QStringLiteral("https://api.x.ai")); }

    explicit GrokProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL = defaultBaseURL());

    QString id() const override { return providerID; }
    QString displayName() const override { return QStringLiteral("xAI Grok"); }
    QList<ModelInfo> models() const override;

    // The chosen model id itself, the prompt, one image, as base64.
    static QJsonObject requestBody(const GenerationRequest& request);
};

}  // namespace kelmora
