#pragma once
// The default set of image providers and the registry the application generates through.

#include <QList>
#include <QUrl>
#include <memory>

#include "LocalEngineProvider.h"
#include "kit/Clock.h"
#include "kit/ProviderRegistry.h"
#include "kit/http/HTTPClient.h"

namespace kelmora::Providers {

struct Options {
    // Where the local engine answers; must agree with the engine client's address.
    QUrl engineBaseURL = LocalEngineProvider::defaultBaseURL();
    // Paces the Black Forest Labs polls; null is the system clock.
    std::shared_ptr<Clock> clock;
};

// In routing order: OpenAI, xAI, Gemini, Black Forest Labs (0.5 s between polls, at most 120),
// then the local engine given (or a new one on options.engineBaseURL). All share `http`.
QList<std::shared_ptr<ImageProvider>> makeDefault(
    std::shared_ptr<HTTPClient> http, const Options& options = {},
    std::shared_ptr<LocalEngineProvider> local = nullptr);

// The default list over the key store, with the local engine as the fallback too, so every
// model id no static list holds (the engine's own checkpoints) goes to the engine without a key.
std::shared_ptr<ProviderRegistry> makeRegistry(std::shared_ptr<KeyStore> keyStore,
                                               std::shared_ptr<HTTPClient> http,
                                               const Options& options = {});

}  // namespace kelmora::Providers
