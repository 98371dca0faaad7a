/*
 * Holds the key check and model lookup that every cloud provider shares, and the single-POST
 * generate() of the images-generations providers, which builds its body with the subclass's
 * builder and hands the rest to cloud::generateViaImagesEndpoint.
 */
#include "CloudImageProvider.h"

#include "CloudProviderSupport.h"

namespace kelmora {

ModelInfo CloudImageProvider::checkedModel(const GenerationRequest& request,
                                           const std::optional<QString>& apiKey) const {
    // The key is checked first, so a missing key is reported even for an unknown model.
    if (!apiKey || apiKey->isEmpty()) throw ProviderError::missingAPIKey(id());
    return cloud::requireModel(models(), request.modelID);
}

QCoro::Task<GeneratedImage> ImagesGenerationsProvider::generate(GenerationRequest request,
                                                                std::optional<QString> apiKey) {
    const ModelInfo model = checkedModel(request, apiKey);
    QJsonObject body = m_requestBody(request);
    co_return co_await cloud::generateViaImagesEndpoint(m_http, m_baseURL, id(), *apiKey, model,
                                                        std::move(body), std::move(request));
}

}  // namespace kelmora
