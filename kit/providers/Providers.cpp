/*
 * Builds the default provider list and the registry on top of it. Every provider shares the one
 * HTTP client, and the local engine object is created once and handed to both.
 */
#include "Providers.h"

#include "BFLProvider.h"
#include "GoogleProvider.h"
#include "GrokProvider.h"
#include "OpenAIProvider.h"

namespace kelmora::Providers {

QList<std::shared_ptr<ImageProvider>> makeDefault(std::shared_ptr<HTTPClient> http,
                                                  const Options& options,
                                                  std::shared_ptr<LocalEngineProvider> local) {
    // A caller's own engine is kept, so the list and any registry it feeds talk to the same
    // object.
    if (!local) local = std::make_shared<LocalEngineProvider>(http, options.engineBaseURL);
    return {
        std::make_shared<OpenAIProvider>(http),
        std::make_shared<GrokProvider>(http),
        std::make_shared<GoogleProvider>(http),
        std::make_shared<BFLProvider>(http, BFLProvider::defaultPollDelay,
                                      BFLProvider::defaultMaxPolls, options.clock),
        local,
    };
}

std::shared_ptr<ProviderRegistry> makeRegistry(std::shared_ptr<KeyStore> keyStore,
                                               std::shared_ptr<HTTPClient> http,
                                               const Options& options) {
    // Made here rather than inside makeDefault, so the same instance is both last in the list and
    // the registry's fallback.
    auto local = std::make_shared<LocalEngineProvider>(http, options.engineBaseURL);
    auto providers = makeDefault(http, options, local);
    return std::make_shared<ProviderRegistry>(std::move(providers), std::move(keyStore),
                                              std::move(local));
}

}  // namespace kelmora::Providers
