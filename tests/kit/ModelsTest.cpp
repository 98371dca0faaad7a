/*
 * Checks the JSON forms and equality rules of the model types. ModelKind decodes only its exact
 * texts, optional fields are left out or accept null, and a GenerationRequest keeps absent loras
 * apart from empty ones. LoRARef identity differs from equality, GeneratedImage data travels as
 * base64, and ProviderError compares by case and payload. ModelCatalog lookup and grouping are
 * ordered by exact text. Most tests encode a value with toJson, decode it back with json::decode
 * and compare.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "kit/Models.h"

using namespace kelmora;

TEST(ModelKind, OnlyExactTextsDecode) {
    const char* base = R"({"id":"m","providerID":"p","displayName":"M","kind":"%1",
        "capabilities":{"supportsNegativePrompt":true,"supportsGuidance":true,"supportsSeed":true,"sizes":[]}})";
    // "Cloud" and the empty text both throw, so matching is case-sensitive and there is no
    // fallback kind.
    for (auto [text, ok] : {std::pair{"cloud", true}, {"local", true}, {"Cloud", false}, {"", false}}) {
        const QByteArray bytes = QString::fromLatin1(base).arg(text).toUtf8();
        if (ok)
            EXPECT_NO_THROW(json::decode<ModelInfo>(bytes)) << text;
        else
            EXPECT_THROW(json::decode<ModelInfo>(bytes), json::DecodeError) << text;
    }
}

TEST(Capabilities, StepBoundsAreOptional) {
    // Both trailing members are nullopt, and toJson leaves their keys out entirely rather than
    // writing null.
    Capabilities c{true, false, true, {{"Square", 1024, 1024}}, std::nullopt, std::nullopt};
    const QJsonObject o = c.toJson();
    EXPECT_FALSE(o.contains("minSteps"));
    EXPECT_FALSE(o.contains("maxSteps"));
    const char* base = R"({"supportsNegativePrompt":true,"supportsGuidance":false,"supportsSeed":true,"sizes":[]%1})";
    // Absent keys, null values and numbers all decode.
    for (const char* extra : {"", R"(,"minSteps":null,"maxSteps":null)", R"(,"minSteps":1,"maxSteps":50)"})
        EXPECT_NO_THROW(json::decode<Capabilities>(QString::fromLatin1(base).arg(extra).toUtf8()));
    EXPECT_EQ(json::decode<Capabilities>(c.toJson()), c);
}

TEST(GenerationRequest, RequiredAndOptionalKeys) {
    const QByteArray full = R"({"modelID":"m","prompt":"p","width":512,"height":512,
        "project":"x","autoDetail":false,"loras":[]})";
    GenerationRequest r = json::decode<GenerationRequest>(full);
    EXPECT_FALSE(r.seed.has_value());
    ASSERT_TRUE(r.loras.has_value());
    EXPECT_TRUE(r.loras->isEmpty());
    GenerationRequest noLoras = r;
    noLoras.loras.reset();
    // Absent loras and an empty list compare unequal, so a round trip must keep the empty list.
    EXPECT_NE(r, noLoras);
    // Without autoDetail and loras, decoding throws.
    EXPECT_THROW(json::decode<GenerationRequest>(QByteArray(R"({"modelID":"m","prompt":"p",
        "width":512,"height":512,"project":"x"})")), json::DecodeError);
    EXPECT_EQ(json::decode<GenerationRequest>(r.toJson()), r);
}

TEST(LoRARef, IdentityIsTheFileButEqualityNeedsTheWeight) {
    LoRARef a{"style.safetensors", 0.8}, b{"style.safetensors", 1.0};
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    // Equal values hash equal, including the weight.
    EXPECT_EQ(qHash(a), qHash(LoRARef{"style.safetensors", 0.8}));
}

TEST(GeneratedImage, BytesTravelAsBase64AndAbsentCostIsLeftOut) {
    GeneratedImage img;
    img.data = QByteArray("\x89PNG\r\n", 6);
    img.modelID = "m";
    img.providerID = "p";
    img.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    img.request.modelID = "m";
    const QJsonObject o = img.toJson();
    EXPECT_EQ(o.value("data").toString(), QString::fromLatin1(img.data.toBase64()));
    EXPECT_FALSE(o.contains("costUSD"));
    // Decoding turns the base64 text back into the exact bytes, and the absent cost stays absent.
    EXPECT_EQ(json::decode<GeneratedImage>(o), img);
}

TEST(ProviderError, EqualityCoversCaseAndPayload) {
    EXPECT_EQ(ProviderError::rateLimited(), ProviderError::rateLimited());
    // A payload makes two errors of the same case differ.
    EXPECT_NE(ProviderError::rateLimited(), ProviderError::rateLimited(3.0));
    EXPECT_NE(ProviderError::server(500, "a"), ProviderError::server(500, "b"));
    EXPECT_NE(ProviderError::missingAPIKey("bfl"), ProviderError::invalidAPIKey("bfl"));
}

TEST(ModelCatalog, LookupAndGrouping) {
    auto m = [](QString id, QString provider, QString name) {
        return ModelInfo{id, provider, name, ModelKind::cloud, {}, std::nullopt};
    };
    ModelCatalog cat({m("z1", "openai", "Zed"), m("a1", "bfl", "beta"), m("a2", "bfl", "Alpha"),
                      m("a3", "bfl", "Alpha"), m("l1", "Local", "L")});
    EXPECT_EQ(cat.model("a2")->displayName, "Alpha");
    // Lookup by id is case-sensitive.
    EXPECT_FALSE(cat.model("A2").has_value());
    const auto groups = cat.grouped();
    ASSERT_EQ(groups.size(), 3);
    // Providers sort by exact text, so "Local" comes before "bfl" and "openai", giving three
    // groups.
    EXPECT_EQ(groups[0].provider, "Local");  // upper case sorts first
    EXPECT_EQ(groups[1].provider, "bfl");
    QStringList ids;
    for (const auto& model : groups[1].models) ids << model.id;
    // Within a group, models sort by display name with exact-text comparison, and a3 stays after
    // a2 because ties keep their input order.
    EXPECT_EQ(ids, (QStringList{"a2", "a3", "a1"}));  // stable, "Alpha" < "beta"
    EXPECT_TRUE(ModelCatalog().grouped().isEmpty());
}
