/*
 * Checks how ProviderRegistry picks the provider that owns a model id, reads that provider's key
 * from the key store and hands the request on. It uses stub providers that record each call and a
 * key store that counts its reads. The tests cover a model listed by two providers, unknown models
 * sent to the fallback, missing keys, provider errors and the order of the catalogue.
 */
#include <gtest/gtest.h>

#include "Coro.h"
#include "StubProvider.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/ProviderRegistry.h"

using namespace kelmora;
using kelmora::test::run;
using kelmora::test::StubProvider;

namespace {

// Counts reads, so a test can tell that no key was asked for.
class CountingKeyStore : public InMemoryKeyStore {
public:
    // Each read is counted before the stored key is returned at once through keyNow.
    QCoro::Task<std::optional<QString>> key(QString provider) override {
        ++reads;
        co_return keyNow(provider);
    }
    int reads = 0;
};

struct RegistryTest : ::testing::Test {
    // Both cloud stubs list "shared", so the test can see which one a duplicated model goes to.
    std::shared_ptr<StubProvider> openai =
        std::make_shared<StubProvider>("openai", true, QStringList{"gpt-image-1.5-low", "shared"});
    std::shared_ptr<StubProvider> bfl =
        std::make_shared<StubProvider>("bfl", true, QStringList{"flux-2-pro", "shared"});
    std::shared_ptr<StubProvider> local =
        std::make_shared<StubProvider>("local", false, QStringList{"schnell"});
    std::shared_ptr<CountingKeyStore> keys = std::make_shared<CountingKeyStore>();

    ProviderRegistry registry(bool withFallback = true) {
        // Without a fallback, a model that no provider lists has nowhere to go.
        return ProviderRegistry({openai, bfl, local}, keys, withFallback ? local : nullptr);
    }
    static GenerationRequest request(const QString& model) {
        GenerationRequest r;
        r.modelID = model;
        r.prompt = "a lighthouse";
        r.project = "P";
        return r;
    }
};

}  // namespace

TEST_F(RegistryTest, RoutesToTheOwnerWithItsKey) {
    keys->setKeyNow(QString("bfl-key"), "bfl");
    keys->setKeyNow(QString("openai-key"), "openai");
    auto reg = registry();

    const GeneratedImage image = run(reg.generate(request("flux-2-pro")));
    EXPECT_EQ(image.providerID, "bfl");
    ASSERT_EQ(bfl->calls.size(), 1);
    EXPECT_EQ(bfl->calls[0].apiKey, QString("bfl-key"));
    // The request reaches the provider unchanged.
    EXPECT_EQ(bfl->calls[0].request, request("flux-2-pro"));

    // A model listed twice belongs to the first provider in order.
    run(reg.generate(request("shared")));
    ASSERT_EQ(openai->calls.size(), 1);
    EXPECT_EQ(openai->calls[0].apiKey, QString("openai-key"));
    // provider() reports the first owner in list order, as generate uses it.
    EXPECT_EQ(reg.provider("shared"), openai);
}

TEST_F(RegistryTest, UnknownModelsGoToTheFallbackWithoutReadingAKey) {
    auto reg = registry();
    // provider() gives null for an unlisted model, even though generate still sends it to the
    // fallback.
    EXPECT_EQ(reg.provider("my-checkpoint.safetensors"), nullptr);
    run(reg.generate(request("my-checkpoint.safetensors")));
    ASSERT_EQ(local->calls.size(), 1);
    EXPECT_EQ(local->calls[0].apiKey, std::nullopt);
    // The fallback is called with no key, and the key store is not read even once.
    EXPECT_EQ(keys->reads, 0);

    auto bare = registry(false);
    try {
        run(bare.generate(request("my-checkpoint.safetensors")));
        FAIL() << "no error";
    } catch (const ProviderError& e) {
        // The error names the model with a "model:" prefix.
        EXPECT_EQ(e, ProviderError::unsupported("model:my-checkpoint.safetensors"));
    }
}

TEST_F(RegistryTest, MissingKeyStopsBeforeTheProvider) {
    auto reg = registry();
    try {
        run(reg.generate(request("gpt-image-1.5-low")));
        FAIL() << "no error";
    } catch (const ProviderError& e) {
        EXPECT_EQ(e, ProviderError::missingAPIKey("openai"));
    }
    // The refusal comes before the provider, so the stub records no call.
    EXPECT_TRUE(openai->calls.isEmpty());

    // A key of one space is not empty (the keychain never stores one; it trims).
    keys->setKeyNow(QString(" "), "openai");
    run(reg.generate(request("gpt-image-1.5-low")));
    ASSERT_EQ(openai->calls.size(), 1);
    // The key is handed over untrimmed.
    EXPECT_EQ(openai->calls[0].apiKey, QString(" "));
}

TEST_F(RegistryTest, ProviderErrorsPassThroughUnchanged) {
    local->error = ProviderError::server(499, "cancelled");
    auto reg = registry();
    try {
        run(reg.generate(request("schnell")));
        FAIL() << "no error";
    } catch (const ProviderError& e) {
        // The provider's own error reaches the caller equal to what was thrown.
        EXPECT_EQ(e, ProviderError::server(499, "cancelled"));
    }
}

TEST_F(RegistryTest, CatalogListsProvidersInOrderWithoutTheFallback) {
    // The fallback is passed separately here and is not in the list, so its models must not
    // appear.
    auto onlyCloud = ProviderRegistry({openai, bfl}, keys, local);
    const ModelCatalog catalog = onlyCloud.catalog();
    QStringList ids;
    for (const ModelInfo& m : catalog.models()) ids << m.id;
    // Providers appear in list order, each with its own models, and "shared" appears twice.
    EXPECT_EQ(ids, (QStringList{"gpt-image-1.5-low", "shared", "flux-2-pro", "shared"}));
    // An empty provider list gives an empty catalogue.
    EXPECT_TRUE(ProviderRegistry({}, keys).catalog().models().isEmpty());
}
