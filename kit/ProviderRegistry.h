#pragma once
// Holds the image providers, builds the model catalogue from their lists and routes a request
// to the provider that owns its model id, with that provider's key.

#include <QList>
#include <memory>

#include "ImageProvider.h"
#include "KeyStore.h"

namespace kelmora {

class ProviderRegistry {
public:
    // `providers` in routing order; `fallback` (may be null) serves model ids no provider lists.
    ProviderRegistry(QList<std::shared_ptr<ImageProvider>> providers,
                     std::shared_ptr<KeyStore> keyStore,
                     std::shared_ptr<ImageProvider> fallback = nullptr);

    const QList<std::shared_ptr<ImageProvider>>& providers() const { return m_providers; }
    const std::shared_ptr<KeyStore>& keyStore() const { return m_keyStore; }
    const std::shared_ptr<ImageProvider>& fallback() const { return m_fallback; }

    // The first provider whose list holds exactly this id (the fallback is not consulted);
    // null when none does.
    std::shared_ptr<ImageProvider> provider(const QString& modelID) const;

    // Every provider's models, in provider order (not the fallback's).
    ModelCatalog catalog() const;

    // Routes one request: owner or fallback, else ProviderError::unsupported("model:<id>");
    // a provider that needs a key gets the stored one, else ProviderError::missingAPIKey is
    // thrown before anything is sent. Provider errors pass through unchanged. `named`, when
    // given, is handed to the provider (ImageProvider::generateNamed).
    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         ImageProvider::FileNamed named = {}) const;

private:
    QList<std::shared_ptr<ImageProvider>> m_providers;
    std::shared_ptr<KeyStore> m_keyStore;
    std::shared_ptr<ImageProvider> m_fallback;
};

}  // namespace kelmora
