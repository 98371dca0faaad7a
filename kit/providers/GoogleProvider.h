#pragma once
// Images from Google Gemini's generate-content call: one POST, the picture comes back as base64
// inline data in the first candidate's parts.

#include <QUrl>
#include <memory>

#include "kit/ImageProvider.h"
#include "kit/http/HTTPClient.h"

namespace kelmora {

class GoogleProvider : public ImageProvider {
public:
    static inline const QString providerID = QStringLiteral("google");
    static QUrl defaultBaseURL() {
        return QUrl(QStringLiteral("https://generativelanguage.googleapis.com"));
    }

    explicit GoogleProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL = defaultBaseURL());

    QString id() const override { return providerID; }
    QString displayName() const override { return QStringLiteral("Google Gemini"); }
    bool requiresAPIKey() const override { return true; }
    QList<ModelInfo> models() const override;
    const QUrl& baseURL() const { return m_baseURL; }

    // A reply without an image (text only, a safety refusal) is contentRejected.
    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         std::optional<QString> apiKey) override;

    // The generate-content body: the prompt as the one text part, asking for text and image.
    static QJsonObject requestBody(const GenerationRequest& request);
    // The base64 text of the first part carrying inline data (either spelling); nothing when
    // the reply holds no such part.
    static std::optional<QString> inlineImage(const QJsonObject& reply);

private:
    std::shared_ptr<HTTPClient> m_http;
    QUrl m_baseURL;
};

}  // namespace kelmora
