#pragma once
// Images from xAI's images-generations call: one POST, the picture comes back as base64 text.

#include <QUrl>
#include <memory>

#include "kit/ImageProvider.h"
#include "kit/http/HTTPClient.h"

namespace kelmora {

class GrokProvider : public ImageProvider {
public:
    static inline const QString providerID = QStringLiteral("grok");
    static QUrl defaultBaseURL() { return QUrl(QStringLiteral("https://api.x.ai")); }

    explicit GrokProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL = defaultBaseURL());

    QString id() const override { return providerID; }
    QString displayName() const override { return QStringLiteral("xAI Grok"); }
    bool requiresAPIKey() const override { return true; }
    QList<ModelInfo> models() const override;
    const QUrl& baseURL() const { return m_baseURL; }

    // A reply without an image is a server error with the reply's own status.
    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         std::optional<QString> apiKey) override;

    // The chosen model id itself, the prompt, one image, as base64.
    static QJsonObject requestBody(const GenerationRequest& request);

private:
    std::shared_ptr<HTTPClient> m_http;
    QUrl m_baseURL;
};

}  // namespace kelmora
