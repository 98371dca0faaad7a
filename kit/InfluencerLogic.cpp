/*
 * Decides model families by a plain substring search of lower-cased file names against fixed word
 * lists, and builds LoRA filtering, the realism choice, prompts, captions and seeds from that and
 * from index arithmetic. Indexes pick list entries through an unsigned magnitude taken modulo the
 * list size, so a negative index never gives a negative position.
 */
#include "InfluencerLogic.h"

#include <QSet>
#include <cstdint>

#include "TextTrim.h"

namespace kelmora::InfluencerLogic {

namespace {

struct FamilyRule {
    ModelFamily family;
    QStringList words;
};

// Checked in this order; the first rule with a hit decides, so a name holding both "flux" and
// "sdxl" is a flux model.
const QList<FamilyRule>& familyRules() {
    // Words match anywhere in the name, not as whole words: "Juggernaut_XL_v9" lowers to
    // "juggernaut_xl_v9", matches neither flux nor zImage, then hits "_xl" and is sdxl.
    static const QList<FamilyRule> rules = {
        {ModelFamily::flux, {"flux"}},
        {ModelFamily::zImage, {"z_image", "z-image", "zimage", "zib"}},
        {ModelFamily::sdxl,
         {"sdxl", "_xl", "-xl", "xl_", "juggernaut", "realvis", "epicreal", "dreamshaper", "bold"}},
        {ModelFamily::sd15, {"sd15", "sd_15", "v1-5", "v1_5"}},
    };
    return rules;
}

ModelFamily family(const QString& name) {
    const QString lower = name.toLower();
    for (const FamilyRule& rule : familyRules())
        for (const QString& word : rule.words)
            if (lower.contains(word)) return rule.family;
    // Names with no word from any rule, empty names included, are unknown, and loraMatchesModel
    // treats unknown as fitting everything.
    return ModelFamily::unknown;
}

// |value| without overflow: the magnitude of the most negative integer fits in 64 unsigned
// bits.
quint64 magnitude(qint64 value) {
    return value < 0 ? quint64(0) - quint64(value) : quint64(value);
}

qsizetype rotation(qint64 index, qsizetype count) {
    // count must be above zero, and both callers return early on empty lists. Index -7 over 3
    // entries gives 7 % 3 = 1.
    return qsizetype(magnitude(index) % quint64(count));
}

}  // namespace

QString toText(ModelFamily f) {
    switch (f) {
        case ModelFamily::sdxl:
            return QStringLiteral("sdxl");
        case ModelFamily::zImage:
            return QStringLiteral("zImage");
        case ModelFamily::flux:
            return QStringLiteral("flux");
        case ModelFamily::sd15:
            return QStringLiteral("sd15");
        case ModelFamily::unknown:
            break;
    }
    // Reached for unknown and for any value outside the enum's named ones.
    return QStringLiteral("unknown");
}

std::optional<ModelFamily> modelFamilyFromText(const QString& text) {
    for (ModelFamily f : {ModelFamily::sdxl, ModelFamily::zImage, ModelFamily::flux,
                          ModelFamily::sd15, ModelFamily::unknown})
        if (toText(f) == text) return f;
    return std::nullopt;
}

ModelFamily modelFamily(const QString& name) {
    return family(name);
}
ModelFamily loraFamily(const QString& name) {
    return family(name);
}

bool loraMatchesModel(const QString& lora, const QString& model) {
    if (text::trimSpaces(lora).isEmpty()) return true;
    const ModelFamily l = loraFamily(lora), m = modelFamily(model);
    return l == ModelFamily::unknown || m == ModelFamily::unknown || l == m;
}

QStringList compatibleLoras(const QStringList& loras, const QString& model) {
    QStringList out;
    for (const QString& lora : loras)
        if (loraMatchesModel(lora, model)) out.append(lora);
    return out;
}

std::optional<QString> bestRealismLora(const QString& model, const QStringList& downloaded) {
    const ModelFamily m = modelFamily(model);
    if (m == ModelFamily::unknown) return std::nullopt;
    QStringList kept;
    for (const QString& lora : downloaded)
        if (loraFamily(lora) == m) kept.append(lora);
    // The order of the LoRAs decides, not the order of the keywords.
    for (const QString& lora : kept) {
        const QString lower = lora.toLower();
        // The keywords are lower case, so comparing them against the lowered name makes the match
        // case-insensitive.
        for (QLatin1String word : realismKeywords)
            if (lower.contains(word)) return lora;
    }
    if (kept.isEmpty()) return std::nullopt;
    return kept.first();
}

QList<Persona> mergeMissingBuiltins(const QList<Persona>& personas) {
    QSet<QUuid> present;
    for (const Persona& p : personas) present.insert(p.id);
    // Stored personas keep their order and any duplicates; shipped ones are appended after them in
    // builtins() order.
    QList<Persona> out = personas;
    for (const Persona& b : Persona::builtins())
        if (!present.contains(b.id)) out.append(b);
    return out;
}

QString assemblePrompt(const QString& face, const QString& scene, const QString& outfit,
                       const QString& pose) {
    QStringList parts;
    for (const QString& part : {face, scene, outfit, pose}) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) parts.append(t);
    }
    // The suffix is appended even when all four parts are blank, so the prompt is then the suffix
    // alone, with no leading separator.
    parts.append(QString(realismSuffix));
    return parts.join(QStringLiteral(", "));
}

QString caption(const QString& sceneLabel, const QString& category, qint64 index,
                const QStringList& templates, const QStringList& generic,
                const QHash<QString, QStringList>& byCategory) {
    QString text = templates.isEmpty() ? QStringLiteral("{scene} \u2728")
                                       : templates.at(rotation(index, templates.size()));
    text.replace(QStringLiteral("{scene}"), sceneLabel);

    // An unknown category gives an empty list from value(), leaving only the generic tags; tags
    // that appear in both lists are kept twice.
    const QStringList tags = byCategory.value(category) + generic;
    if (tags.isEmpty()) return text;
    const qsizetype start = rotation(index, tags.size());
    QStringList hashtags;
    hashtags.reserve(tags.size());
    for (qsizetype i = 0; i < tags.size(); ++i)
        hashtags.append(QLatin1Char('#') + tags.at((start + i) % tags.size()));
    return text + QStringLiteral("\n\n") + hashtags.join(QLatin1Char(' '));
}

std::optional<qint64> variationSeed(std::optional<qint64> base, qint64 index) {
    if (!base) return std::nullopt;
    // The sum wraps like two's-complement hardware would; unsigned arithmetic keeps that
    // defined, and the conversion back is modular.
    const auto sum = qint64(quint64(*base) + quint64(index));
    // C++ remainder takes the sign of the dividend; its magnitude is below 2147483647, so
    // the absolute value cannot overflow.
    const qint64 rem = sum % Q_INT64_C(2147483647);
    // Base 2147483640 and index 10 sum to 2147483650, which gives 3; base -5 and index 0 give a
    // remainder of -5, returned as 5.
    return rem < 0 ? -rem : rem;
}

}  // namespace kelmora::InfluencerLogic
