/*
 * Routes image requests to providers. provider finds the owner by scanning each provider's model
 * list in order, and catalog joins those same lists. generate picks the owner or else the
 * fallback, fetches a key when the chosen provider needs one, and then awaits that provider's own
 * call.
 */
#include "ProviderRegistry.h"

namespace kelmora {

ProviderRegistry::ProviderRegistry(QList<std::shared_ptr<ImageProvider>> providers,
                                   std::shared_ptr<KeyStore> keyStore,
                                   std::shared_ptr<ImageProvider> fallback)
    : m_providers(std::move(providers)),
      m_keyStore(std::move(keyStore)),
      m_fallback(std::move(fallback)) {}

std::shared_ptr<ImageProvider> ProviderRegistry::provider(const QString& modelID) const {
    for (const auto& p : m_providers) {
        // models() is called again on every lookup, so routing follows each provider's list as it
        // is at the time.
        const QList<ModelInfo> models = p->models();
        for (const ModelInfo& m : models)
            if (m.id == modelID) return p;
    }
    return nullptr;
}

ModelCatalog ProviderRegistry::catalog() const {
    QList<ModelInfo> all;
    for (const auto& p : m_providers) all.append(p->models());
    return ModelCatalog(std::move(all));
}

QCoro::Task<GeneratedImage> ProviderRegistry::generate(GenerationRequest request,
                                                       ImageProvider::FileNamed named) const {
    // The fallback is taken only when no provider lists the id.
    std::shared_ptr<ImageProvider> chosen = provider(request.modelID);
    if (!chosen) chosen = m_fallback;
    if (!chosen) throw ProviderError::unsupported(QStringLiteral("model:") + request.modelID);

    std::optional<QString> key;
    if (chosen->requiresAPIKey()) {
        // Without a key store the key stays absent, so a provider that needs one fails with
        // missingAPIKey. An empty stored key counts as missing too.
        if (m_keyStore) key = co_await m_keyStore->key(chosen->id());
        if (!key || key->isEmpty()) throw ProviderError::missingAPIKey(chosen->id());
    }
    // The request, key and named are moved into the provider's call. An empty FileNamed leads to
    // the plain generate instead.
    if (named)
        co_return co_await chosen->generateNamed(std::move(request), std::move(key),
                                                 std::move(named));
    co_return co_await chosen->generate(std::move(request), std::move(key));
}

}  // namespace kelmora
