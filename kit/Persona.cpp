/*
 * Builds the shipped personas and converts persona records to and from JSON. builtins() makes each
 * one through shipped(), which fills in the shared checkpoint, LoRA weight and default negative
 * prompt, and leaves the LoRA file empty and the reference image absent. fromJson reads every key
 * through the json::Object accessors and parseId, so any failure comes out as a json::DecodeError.
 * toJson writes the same keys back, and qHash covers every field the defaulted operator==
 * compares.
 */
#include "Persona.h"

namespace kelmora {

namespace {

// Every shipped persona gets this checkpoint and this LoRA weight.
const QString kCheckpoint = QStringLiteral("flux_2_klein_4b_q6p.ckpt");
constexpr double kLoraWeight = 0.85;

// Aggregate initialisation follows Persona's declaration order, so these values must stay in the
// order of the struct's fields. The last value sets builtin to true.
Persona shipped(const char* id, const char* name, const QString& emoji,
                std::optional<qint64> lockedSeed, const char* face) {
    return {QUuid::fromString(QLatin1String(id)),
            QString::fromUtf8(name),
            emoji,
            QString::fromUtf8(face),
            Persona::defaultNegative,
            kCheckpoint,
            QString(),
            kLoraWeight,
            lockedSeed,
            std::nullopt,
            true};
}

// fromUcs4 with length one turns a code point above the Basic Multilingual Plane into a surrogate
// pair, so the string can be longer than the number of points given.
QString codePoints(std::initializer_list<char32_t> points) {
    QString out;
    for (char32_t p : points) out += QString::fromUcs4(&p, 1);
    return out;
}

// The stored form is exactly 36 characters; braces or other spellings are not ids.
QUuid parseId(const json::Object& o) {
    const QString text = o.req<QString>(QStringLiteral("id"));
    // QUuid::fromString gives a null id for text it cannot read, and that looks the same as the
    // nil UUID. The length check turns away braced forms, which are 38 characters long.
    const QUuid id = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    // Only the literal nil text may give a null id. Any other text that parsed to null is reported
    // at the path of the "id" key.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        throw json::DecodeError(o.childPath(QStringLiteral("id")),
                                QStringLiteral("not a UUID: \"%1\"").arg(text));
    return id;
}

}  // namespace

QList<Persona> Persona::builtins() {
    return {
        shipped("11111111-1111-1111-1111-111111111111", "Astrid",
                codePoints({0x1F471, 0x200D, 0x2640, 0xFE0F}), std::nullopt,
                "a beautiful 22-year-old blonde Swedish woman, captivating blue eyes, long "
                "straight blonde hair, natural healthy skin with light freckles, slim fit figure, "
                "relaxed genuine expression"),
        shipped("22222222-2222-2222-2222-222222222222", "Elena", codePoints({0x1F469, 0x1F3FB}),
                std::nullopt,
                "a beautiful 23-year-old Spanish woman, warm brown eyes, long wavy thick dark "
                "hair, elegant Mediterranean features, natural healthy skin, soft genuine smile, "
                "slim figure"),
        shipped("33333333-3333-3333-3333-333333333333", "Saga", codePoints({0x1F337}), 7788,
                "a beautiful 22-year-old blonde Scandinavian woman, shoulder-length straight "
                "blonde hair, blue eyes, a few light freckles, clear healthy fair skin, soft "
                "genuine smile, slim figure"),
    };
}

Persona Persona::fromJson(const json::Object& o) {
    Persona p;
    // Keys are read in declaration order, and the first one that fails stops the decode with its
    // own error.
    p.id = parseId(o);
    p.name = o.req<QString>(QStringLiteral("name"));
    p.emoji = o.req<QString>(QStringLiteral("emoji"));
    p.facePrompt = o.req<QString>(QStringLiteral("facePrompt"));
    p.negativePrompt = o.req<QString>(QStringLiteral("negativePrompt"));
    p.modelCkpt = o.req<QString>(QStringLiteral("modelCkpt"));
    p.loraFile = o.req<QString>(QStringLiteral("loraFile"));
    p.loraWeight = o.req<double>(QStringLiteral("loraWeight"));
    p.lockedSeed = o.opt<qint64>(QStringLiteral("lockedSeed"));
    p.referenceImagePath = o.opt<QString>(QStringLiteral("referenceImagePath"));
    p.builtin = o.req<bool>(QStringLiteral("builtin"));
    return p;
}

QJsonObject Persona::toJson() const {
    // Writing the id without braces and in upper case gives exactly the 36-character form that
    // parseId accepts back.
    return json::ObjectWriter()
        .put("id", id.toString(QUuid::WithoutBraces).toUpper())
        .put("name", name)
        .put("emoji", emoji)
        .put("facePrompt", facePrompt)
        .put("negativePrompt", negativePrompt)
        .put("modelCkpt", modelCkpt)
        .put("loraFile", loraFile)
        .put("loraWeight", loraWeight)
        .put("lockedSeed", lockedSeed)
        .put("referenceImagePath", referenceImagePath)
        .put("builtin", builtin);
}

// Hashes the same fields in the same order as the defaulted operator== compares them, so equal
// personas hash equally.
size_t qHash(const Persona& v, size_t seed) {
    return hashAll(seed, v.id, v.name, v.emoji, v.facePrompt, v.negativePrompt, v.modelCkpt,
                   v.loraFile, v.loraWeight, v.lockedSeed, v.referenceImagePath, v.builtin);
}

}  // namespace kelmora
