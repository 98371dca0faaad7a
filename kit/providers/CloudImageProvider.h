#pragma once
// The common ground of the cloud image providers: the shared HTTP client, the service's base
// address, the key every call needs, and the images-generations round trip that xAI and OpenAI
// both speak. Each provider adds only its models, its body and, where it differs, its call.

#include <QJsonObject>
#include <QUrl>
#include <memory>
#include <optional>

#include "kit/ImageProvider.h"
#include "kit/http/HTTPClient.h"

namespace kelmora {

class CloudImageProvider : public ImageProvider {
public:
    bool requiresAPIKey() const override { return true; }
    const QUrl& baseURL() const { return m_baseURL; }

protected:
    CloudImageProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL)
        : m_http(std::move(http)), m_baseURL(std::move(baseURL)) {}

    // The requested model once a key is at hand: ProviderError::missingAPIKey(id()) without a
    // key (or with an empty one), else the model with the request's id (cloud::requireModel).
    ModelInfo checkedModel(const GenerationRequest& request,
                           const std::optional<QString>& apiKey) const;

    std::shared_ptr<HTTPClient> m_http;
    QUrl m_baseURL;
};

// A provider on <base>/v1/images/generations (cloud::generateViaImagesEndpoint): one POST, the
// picture comes back as base64 text. A reply without an image is a server error with the
// reply's own status.
class ImagesGenerationsProvider : public CloudImageProvider {
public:
    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         std::optional<QString> apiKey) override;

protected:
    using BodyBuilder = QJsonObject (*)(const GenerationRequest&);
    ImagesGenerationsProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL,
                              BodyBuilder requestBody)
        : CloudImageProvider(std::move(http), std::move(baseURL)), m_requestBody(requestBody) {}

private:
    BodyBuilder m_requestBody;
};

}  // namespace kelmora
