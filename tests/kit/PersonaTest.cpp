/*
 * Tests Persona's JSON form and its equality. toJson writes nine keys, and adds lockedSeed and
 * referenceImagePath only when they are set. json::decode reads the result back as an equal value,
 * reads a null optional as absent, and throws json::DecodeError naming the path of any missing or
 * mistyped required key. The tests also check ids in either letter case, that every field counts
 * for == and that builtins() gives the same three fixed records on each call.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "kit/Persona.h"

using namespace kelmora;

namespace {

// Neither optional is set, so toJson of this record carries exactly the nine required keys;
// builtin is false, unlike every built-in persona.
Persona sample() {
    return {QUuid::fromString(QLatin1String("9b2f6a3e-1c4d-4e5f-8a7b-0c1d2e3f4a5b")),
            "Mira",
            QString::fromUtf8("🦊"),
            "a freckled redhead",
            Persona::defaultNegative,
            "juggernaut_xl.safetensors",
            "",
            0.7,
            std::nullopt,
            std::nullopt,
            false};
}

// Takes the object by value, so the caller's object keeps the key and each loop pass starts from
// the full record.
QJsonObject withoutKey(QJsonObject o, const char* key) {
    o.remove(QLatin1String(key));
    return o;
}

}  // namespace

TEST(Persona, BareRecordRoundTripsWithNineKeys) {
    const Persona p = sample();
    const QJsonObject o = p.toJson();
    EXPECT_EQ(o.size(), 9);
    EXPECT_FALSE(o.contains("lockedSeed"));
    EXPECT_FALSE(o.contains("referenceImagePath"));
    // The id is written in upper case without braces, although sample() parsed it from lower-case
    // text.
    EXPECT_EQ(o.value("id").toString(), "9B2F6A3E-1C4D-4E5F-8A7B-0C1D2E3F4A5B");
    EXPECT_EQ(json::decode<Persona>(QJsonValue(o)), p);
    // The bytes of a stored list read back as the same list.
    const QList<Persona> list{p, Persona::builtins().at(2)};
    // Goes through encode and prettyBytes to bytes and back, with one custom record and the third
    // built-in in a single list.
    EXPECT_EQ(json::decode<QList<Persona>>(json::prettyBytes(json::encode(list))), list);
}

TEST(Persona, OptionalKeysRoundTripIncludingSeedsBeyond32Bits) {
    Persona p = sample();
    // 9007199254740993 is 2^53 + 1, which a double rounds to 2^53, so an equal decode shows the
    // seed was read as an integer.
    p.lockedSeed = Q_INT64_C(9007199254740993);  // not representable as a double
    p.referenceImagePath = "/home/u/ref.png";
    const QJsonObject o = p.toJson();
    EXPECT_EQ(o.size(), 11);
    EXPECT_EQ(json::decode<Persona>(json::prettyBytes(o)), p);
    // null is read like a missing optional
    QJsonObject nulls = o;
    // insert replaces the keys already present, so the object keeps its eleven keys, two of them
    // now null.
    nulls.insert("lockedSeed", QJsonValue::Null);
    nulls.insert("referenceImagePath", QJsonValue::Null);
    Persona cleared = p;
    cleared.lockedSeed.reset();
    cleared.referenceImagePath.reset();
    EXPECT_EQ(json::decode<Persona>(QJsonValue(nulls)), cleared);
}

TEST(Persona, MissingOrMistypedRequiredKeyFailsWholeDecode) {
    const QJsonObject good = sample().toJson();
    // Each of the nine required keys is removed in turn; any one missing must fail the decode.
    for (const char* key : {"id", "name", "emoji", "facePrompt", "negativePrompt", "modelCkpt",
                            "loraFile", "loraWeight", "builtin"})
        EXPECT_THROW(json::decode<Persona>(QJsonValue(withoutKey(good, key))), json::DecodeError)
            << key;

    // Each pair overwrites one key of an otherwise good object: a number given as a string, a bool
    // given as a number, a seed that is not a whole number or is text, and ids that are not bare
    // UUID text, the braced form and the empty string included.
    const std::vector<std::pair<const char*, QJsonValue>> wrong = {
        {"loraWeight", "0.85"},
        {"builtin", 1},
        {"lockedSeed", 1.5},
        {"lockedSeed", "7788"},
        {"name", 3},
        {"id", "not-a-uuid"},
        {"id", "{9b2f6a3e-1c4d-4e5f-8a7b-0c1d2e3f4a5b}"},
        {"id", ""},
    };
    for (const auto& [key, value] : wrong) {
        QJsonObject o = good;
        o.insert(QLatin1String(key), value);
        EXPECT_THROW(json::decode<Persona>(QJsonValue(o)), json::DecodeError)
            << key << " " << QJsonDocument(o).toJson().toStdString();
    }
    // One bad row fails the whole list.
    QJsonArray rows{good, withoutKey(good, "builtin")};
    try {
        json::decode<QList<Persona>>(QJsonValue(rows));
        FAIL() << "decoded a list with a broken row";
    } catch (const json::DecodeError& e) {
        // The path names the row index and the key, so the first row's success does not hide where
        // the second failed.
        EXPECT_EQ(e.path(), "$[1].builtin");
    }
}

TEST(Persona, IdsReadInEitherLetterCase) {
    QJsonObject o = sample().toJson();
    o.insert("id", "9b2f6a3e-1c4d-4e5f-8a7b-0c1d2e3f4a5b");
    EXPECT_EQ(json::decode<Persona>(QJsonValue(o)).id, sample().id);
    // The all-zero UUID is accepted and decodes to a null QUuid rather than failing.
    o.insert("id", "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(json::decode<Persona>(QJsonValue(o)).id.isNull());
}

TEST(Persona, EveryFieldCountsForEquality) {
    const Persona base = sample();
    // Eleven copies, one field changed in each; variants 8 and 9 set an optional to 0 or "" where
    // the base has none, so set-but-empty must differ from absent.
    std::vector<Persona> variants(11, base);
    variants[0].id = QUuid::fromString(QLatin1String("11111111-1111-1111-1111-111111111111"));
    variants[1].name = "Mina";
    variants[2].emoji = QString::fromUtf8("🐺");
    variants[3].facePrompt += ".";
    variants[4].negativePrompt.clear();
    variants[5].modelCkpt = "other.ckpt";
    variants[6].loraFile = "mira.safetensors";
    variants[7].loraWeight = 0.75;
    variants[8].lockedSeed = 0;
    variants[9].referenceImagePath = "";
    variants[10].builtin = true;
    for (size_t i = 0; i < variants.size(); ++i) EXPECT_NE(variants[i], base) << "field " << i;
    // Two equal values built separately must hash alike.
    EXPECT_EQ(qHash(sample()), qHash(base));
}

TEST(Persona, BuiltinsAreFixed) {
    const QList<Persona> a = Persona::builtins();
    EXPECT_EQ(a, Persona::builtins());
    ASSERT_EQ(a.size(), 3);
    const struct {
        const char* id;
        const char* name;
        std::u32string emoji;
        std::optional<qint64> seed;
        const char* faceStart;
    } rows[] = {
        {"11111111-1111-1111-1111-111111111111", "Astrid", U"\U0001F471\u200D\u2640\uFE0F",
         std::nullopt, "a beautiful 22-year-old blonde Swedish woman, "},
        {"22222222-2222-2222-2222-222222222222", "Elena", U"\U0001F469\U0001F3FB", std::nullopt,
         "a beautiful 23-year-old Spanish woman, "},
        {"33333333-3333-3333-3333-333333333333", "Saga", U"\U0001F337", 7788,
         "a beautiful 22-year-old blonde Scandinavian woman, "},
    };
    for (int i = 0; i < 3; ++i) {
        const Persona& p = a[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(p.toJson().value("id").toString(), rows[i].id);
        EXPECT_EQ(p.name, rows[i].name);
        // Compared as UTF-32 code points, so sequences with a joiner or a skin-tone modifier must
        // match in every code point.
        EXPECT_EQ(p.emoji.toStdU32String(), rows[i].emoji);
        EXPECT_EQ(p.lockedSeed, rows[i].seed);
        EXPECT_TRUE(p.facePrompt.startsWith(QLatin1String(rows[i].faceStart)));
        EXPECT_EQ(p.negativePrompt, Persona::defaultNegative);
        EXPECT_EQ(p.modelCkpt, "flux_2_klein_4b_q6p.ckpt");
        EXPECT_TRUE(p.loraFile.isEmpty());
        EXPECT_EQ(p.loraWeight, 0.85);
        EXPECT_FALSE(p.referenceImagePath.has_value());
        EXPECT_TRUE(p.builtin);
    }
    EXPECT_EQ(a[0].facePrompt,
              "a beautiful 22-year-old blonde Swedish woman, captivating blue eyes, long straight "
              "blonde hair, natural healthy skin with light freckles, slim fit figure, relaxed "
              "genuine expression");
    // QString size counts UTF-16 units, so this is the length in QChars.
    EXPECT_EQ(Persona::defaultNegative.size(), 120);
}
