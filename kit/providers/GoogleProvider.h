#pragma once
// Images from Google Gemini's generate-content call: one POST, the picture comes back as base64
// inline data in the first candidate's parts.

#include "CloudImageProvider.h"

namespace kelmora {

class GoogleProvider : public CloudImageProvider {
public:
    static inline const QString providerID = QStringLiteral("google");
    static QUrl defaultBaseURL() {
        return QUrl(QStringLiteral("https://generativelanguage.googleapis.com"));
    }

    explicit GoogleProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL = defaultBaseURL());

    QString id() const override { return providerID; }
    QString displayName() const override { return QStringLiteral("Google Gemini"); }
    QList<ModelInfo> models() const override;

    // A reply without an image (text only, a safety refusal) is contentRejected.
    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         std::optional<QString> apiKey) override;

    // The generate-content body: the prompt as the one text part, asking for text and image.
    static QJsonObject requestBody(const GenerationRequest& request);
    // The base64 text of the first part carrying inline data (either spelling); nothing when
    // the reply holds no such part.
    static std::optional<QString> inlineImage(const QJsonObject& reply);
};

}  // namespace kelmora
