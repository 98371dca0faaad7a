#pragma once
// Images from OpenAI's images-generations call: one POST, the picture comes back as base64 text.

#include <QUrl>
#include <memory>

#include "kit/ImageProvider.h"
#include "kit/http/HTTPClient.h"

namespace kelmora {

class OpenAIProvider : public ImageProvider {
public:
    static inline const QString providerID = QStringLiteral("openai");
    static QUrl defaultBaseURL() { return QUrl(QStringLiteral("https://api.openai.com")); }

    explicit OpenAIProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL = defaultBaseURL());

    QString id() const override { return providerID; }
    QString displayName() const override { return QStringLiteral("OpenAI"); }
    bool requiresAPIKey() const override { return true; }
    QList<ModelInfo> models() const override;
    const QUrl& baseURL() const { return m_baseURL; }

    // A reply without an image is a server error with the reply's own status.
    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         std::optional<QString> apiKey) override;

    // One PNG of the shared model at the request's size ("1536x1024"), the quality taken from
    // the model id ("gpt-image-1.5-medium" is "medium").
    static QJsonObject requestBody(const GenerationRequest& request);

private:
    std::shared_ptr<HTTPClient> m_http;
    QUrl m_baseURL;
};

}  // namespace kelmora
