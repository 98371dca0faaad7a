/*
 * Implements the character studio's widget-free rules as free functions over strings, persona
 * records and the engine's model list. Model traits come from case-insensitive substring tests on
 * the checkpoint name, and the realism suggestion ranks installed models by a fixed list of name
 * fragments. Scene functions filter the preset table by category or by favourite ids, always in
 * table order. Seed, caption and folder functions turn user text into seeds, post text and folder
 * names of at most 255 UTF-8 bytes, and only the three-argument personaProject also looks at the
 * disk. The rest build the fixed texts the controls show.
 */
#include "InfluencerRules.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringBuilder>
#include <initializer_list>

#include "InfluencerPresets.h"
#include "kit/FileNaming.h"
#include "kit/InfluencerLogic.h"
#include "kit/ProjectName.h"

namespace kelmora::InfluencerRules {

namespace {

// Only the name is lower-cased, so every fragment has to be written in lower case to match;
// "Flux_1_Schnell" becomes "flux_1_schnell" and so matches "schnell".
bool holdsAny(const QString& name, std::initializer_list<const char*> fragments) {
    const QString lower = name.toLower();
    for (const char* f : fragments)
        if (lower.contains(QLatin1String(f))) return true;
    return false;
}

// Drops only spaces and tabs, unlike QString::trimmed, which also drops newlines and other
// whitespace; an all-blank input gives an empty string.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin))) ++begin;
    while (end > begin && blank(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

// An empty override counts as no override; with neither an override nor a persona the result is
// empty.
QString effectiveModelCkpt(const QString& modelOverride, const std::optional<Persona>& persona) {
    if (!modelOverride.isEmpty()) return modelOverride;
    return persona ? persona->modelCkpt : QString();
}

bool isRecommendedModel(const QString& ckpt) {
    return holdsAny(ckpt, {"flux", "z_image", "z-image", "zib", "juggernaut", "realvis", "epicreal",
                           "realistic"});
}

// A name can have one trait without the other: "flux_1_dev" ignores the negative prompt but keeps
// the guidance scale, while "z_image" is both recommended and free of the guidance scale.
bool ignoresCFG(const QString& ckpt) {
    return holdsAny(ckpt, {"schnell", "turbo", "klein", "z_image"});
}

bool ignoresNegative(const QString& ckpt) {
    return holdsAny(ckpt, {"flux", "schnell", "klein"});
}

// "_edit_" needs an underscore on both sides, so "image_edit_v1" counts as an edit model but
// "image_edit.ckpt" does not.
bool isEditModel(const QString& ckpt) {
    return holdsAny(ckpt, {"kontext", "_edit_", "pix2pix"});
}

// Keeps the input order, which bestRealismModel relies on when two models match the same fragment.
QList<DTModel> installedModels(const QList<DTModel>& models) {
    QList<DTModel> out;
    for (const DTModel& m : models)
        if (m.downloaded) out.append(m);
    return out;
}

// Unlike the trait tests, this match is exact and case-sensitive; an empty checkpoint passes
// because it asks for none.
bool isInstalled(const QString& ckpt, const QList<DTModel>& models) {
    if (ckpt.isEmpty()) return true;
    for (const DTModel& m : models)
        if (m.downloaded && m.ckpt == ckpt) return true;
    return false;
}

// The fragment loop is the outer one, so fragment priority beats list order: with "juggernaut_x"
// listed before "z_image_turbo", "z_image_turbo" is returned.
std::optional<DTModel> bestRealismModel(const QList<DTModel>& models) {
    const QList<DTModel> candidates = installedModels(models);
    for (const char* fragment :
         {"flux_2_klein_4b", "z_image", "zib", "juggernaut", "realvis", "epicreal"})
        for (const DTModel& m : candidates)
            if (m.ckpt.toLower().contains(QLatin1String(fragment))) return m;
    // Fallback pass: any recommended checkpoint whose name holds none of the four dev or 9b
    // fragments, such as "realistic_v2"; the first pass applies no such exclusion.
    for (const DTModel& m : candidates)
        if (isRecommendedModel(m.ckpt) &&
            !holdsAny(m.ckpt, {"flux_2_klein_9b", "flux_2_dev", "flux_1_dev", "_dev_"}))
            return m;
    return std::nullopt;
}

// The cast truncates toward zero, and anything under 64, negatives included, becomes 64; 1680
// gives 1680 - 16 = 1664.
int gridSide(double value) {
    const auto whole = qint64(value);
    if (whole < 64) return 64;
    return int(whole - whole % 64);
}

QSize baseDims(const QString& aspect, const QString& quality) {
    // Any aspect other than the three named keeps this size; 1120 is not on the grid, so it comes
    // out as 1088 at factor 1.
    QSize base(896, 1120);
    if (aspect == QLatin1String("1:1"))
        base = {1024, 1024};
    else if (aspect == QLatin1String("9:16"))
        base = {768, 1344};
    else if (aspect == QLatin1String("16:9"))
        base = {1344, 768};
    // Any other quality, "standard" or empty included, keeps factor 1, and "4k" uses the same base
    // as "hd"; 896×1120 × 1.5 gives 1344×1664.
    const double factor =
        quality == QLatin1String("hd") || quality == QLatin1String("4k") ? 1.5 : 1.0;
    return {gridSide(base.width() * factor), gridSide(base.height() * factor)};
}

// ---- scenes ------------------------------------------------------------------------------------

QStringList categoryEntries(bool haveFavorites) {
    // Fixed order: "All" first, "★ Favorites" only when asked for, the table's categories, "Custom
    // Scene" last.
    QStringList out{allCategory};
    if (haveFavorites) out.append(favoritesCategory);
    out.append(INFLUENCER_CATEGORIES());
    out.append(customCategory);
    return out;
}

QList<InfluencerScenePreset> scenesIn(const QString& category, const QSet<QString>& favorites) {
    if (category == allCategory) return INFLUENCER_PRESETS();
    QList<InfluencerScenePreset> out;
    // In favourites mode only the id counts, so presets of all categories mix, in table order;
    // favourite ids that no preset has are ignored.
    const bool favs = category == favoritesCategory;
    for (const InfluencerScenePreset& p : INFLUENCER_PRESETS())
        if (favs ? favorites.contains(p.id) : p.category == category) out.append(p);
    return out;
}

QString sceneAfterCategoryChange(const QString& category, const QString& scene,
                                 const QSet<QString>& favorites) {
    // The custom scene keeps the current id, even one naming a preset, so returning to a category
    // without changes restores nothing.
    if (category == customCategory) return scene;
    const QList<InfluencerScenePreset> list = scenesIn(category, favorites);
    // An empty list, such as favourites whose ids are all unknown, leaves the scene unchanged.
    return list.isEmpty() ? scene : list.first().id;
}

QString sceneDescription(const QString& id) {
    const std::optional<InfluencerScenePreset> p = influencerPreset(id);
    return p ? p->prompt : QString();
}

QString sceneLabel(const QString& category, const QString& scene) {
    // "custom" wins even when the scene id names a preset.
    if (category == customCategory) return QStringLiteral("custom");
    const std::optional<InfluencerScenePreset> p = influencerPreset(scene);
    return p ? p->label : QString();
}

QString captionCategory(const QString& sceneID, const QString& screenCategory) {
    const std::optional<InfluencerScenePreset> p = influencerPreset(sceneID);
    // Unknown ids, as with a custom scene, fall back to the screen's category, which can then be
    // "All" or "Custom Scene".
    return p ? p->category : screenCategory;
}

// ---- seeds -------------------------------------------------------------------------------------

std::optional<qint64> parseSeed(const QString& text) {
    // "  -7\t" gives -7; an empty field or a lone sign fails the length test.
    const QString t = trimBlanks(text);
    qsizetype digits = 0;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) digits = 1;
    if (digits >= t.size()) return std::nullopt;
    // Rejects inner blanks, "1e5" and "0x10" before toLongLong sees them.
    for (qsizetype i = digits; i < t.size(); ++i)
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    // Still needed for values past 64 bits, such as "9223372036854775808", which pass the digit
    // check.
    if (!ok) return std::nullopt;
    return value;
}

qint64 randomSeed() {
    // The upper bound is exclusive, so the seed lies in 1 … 2,000,000,000 and is never 0 or
    // negative.
    return QRandomGenerator::system()->bounded(Q_INT64_C(1), Q_INT64_C(2000000001));
}

// ---- captions and post kits
// ----------------------------------------------------------------------

QString postHandle(const QString& watermark) {
    // " kel " gives "@kel"; a name already starting with "@" is kept as it is, so "@@kel" stays
    // "@@kel".
    const QString h = trimBlanks(watermark);
    if (h.isEmpty() || h.startsWith(QLatin1Char('@'))) return h;
    return QLatin1Char('@') + h;
}

QString postKit(const QString& caption, const QString& watermark) {
    // Split returns at least one piece even for an empty caption, so first() is always valid; a
    // third paragraph after another blank line is dropped.
    const QStringList pieces = caption.split(QStringLiteral("\n\n"));
    const QString body = pieces.first();
    const QStringList tags = pieces.size() > 1
                                 ? pieces.at(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                 : QStringList();
    // The first six hashtags go with the caption and the rest into the first comment; ten tags
    // split 6 and 4, and mid past the end gives an empty list.
    const QString first = tags.mid(0, 6).join(QLatin1Char(' '));
    const QString rest = tags.mid(6).join(QLatin1Char(' '));
    const QString handle = postHandle(watermark);

    QString out;
    // The handle line appears only for a non-blank watermark.
    if (!handle.isEmpty()) out += QStringLiteral("Instagram: ") % handle % QLatin1Char('\n');
    // A divider of 26 U+2500 characters, followed by a blank line.
    out += QString(26, QChar(0x2500)) + QStringLiteral("\n\n");
    out += QStringLiteral("CAPTION (copy & paste):\n") % body % QLatin1Char('\n');
    if (!first.isEmpty()) out += first + QLatin1Char('\n');
    // The first-comment heading and the closing line are written even when there are no further
    // tags.
    out += QStringLiteral("\nFIRST COMMENT (post right after):\n");
    if (!rest.isEmpty()) out += rest + QLatin1Char('\n');
    out += QStringLiteral("Follow for more ✨");
    return out;
}

// The input is checked with FileNaming::isBareName before any splitting, and the built name is
// checked again.
std::optional<QString> captionFileName(const QString& imageFile) {
    if (!FileNaming::isBareName(imageFile)) return std::nullopt;
    const qsizetype dot = imageFile.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a leading-dot name whole: "a.b.png" gives "a.b.txt", ".png" gives ".png.txt",
    // "photo" gives "photo.txt".
    const QString stem = dot > 0 ? imageFile.left(dot) : imageFile;
    const QString name = stem + QStringLiteral(".txt");
    if (!FileNaming::isBareName(name)) return std::nullopt;
    return name;
}

// ---- persona folder
// ------------------------------------------------------------------------------

namespace {

// Splitting on the separators and joining with spaces gives "Ana/Bel" and "Ana:Bel" the same "Ana
// Bel"; "a//b" keeps both spaces from the empty piece between them.
QString plainProject(const Persona& persona, int maxBytes) {
    QStringList pieces;
    QString piece;
    for (QChar c : persona.name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) {
            pieces.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    pieces.append(piece);
    QString cleaned = trimBlanks(pieces.join(QLatin1Char(' ')));
    if (cleaned.isEmpty()) cleaned = QStringLiteral("General");
    // The "Influencer - " prefix counts toward maxBytes because fitBytes runs on the whole
    // sanitised name.
    return fitBytes(ProjectName::sanitize(QStringLiteral("Influencer - ") + cleaned), maxBytes);
}

QString suffixedProject(const Persona& persona) {
    // The first eight hex digits of the id, upper-cased; being ASCII they take 8 bytes, so the
    // name is cut to 255 - 8 - 1 = 246 bytes to leave room for the space and tag.
    const QString tag = persona.id.toString(QUuid::Id128).left(8).toUpper();
    return plainProject(persona, folderNameBytes - int(tag.size()) - 1) + QLatin1Char(' ') + tag;
}

}  // namespace

// Each code point's UTF-8 length is counted, and the loop stops at the first one that would
// overflow, so no character is split; with maxBytes 3, "aéé" gives "aé".
QString fitBytes(const QString& name, int maxBytes) {
    QString out;
    int bytes = 0;
    for (char32_t c : name.toUcs4()) {
        const int size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + size > maxBytes) break;
        bytes += size;
        out.append(QString::fromUcs4(&c, 1));
    }
    // Trimming runs after the cut, so the result can be shorter than maxBytes but never longer.
    return out.trimmed();
}

QString personaProject(const Persona& persona) {
    return plainProject(persona, folderNameBytes);
}

QString personaProject(const Persona& persona, const QList<Persona>& personas,
                       const QString& projectsRoot) {
    const QString plain = personaProject(persona);
    const QString own = suffixedProject(persona);
    const QDir root(projectsRoot);
    // A suffixed folder on disk wins before any list checks, so a persona that has one keeps it.
    if (QFileInfo(root.filePath(own)).isDir()) return own;
    // Only personas listed before this one are checked; a persona missing from the list is
    // compared against all of them.
    for (const Persona& other : personas) {
        if (other.id == persona.id) break;
        // One before it that already works in a folder of its own leaves the plain one free.
        if (personaProject(other).compare(plain, Qt::CaseInsensitive) == 0 &&
            !QFileInfo(root.filePath(suffixedProject(other))).isDir())
            return own;
    }
    return plain;
}

QString ownPersonaProject(const Persona& persona) {
    return suffixedProject(persona);
}

// QChar::isLetterOrNumber keeps non-Latin letters and digits too; "Ana-Bel 2" gives "anabel2".
QString loraSlug(const QString& name) {
    QString slug;
    for (char32_t c : name.toLower().toUcs4())
        if (QChar::isLetterOrNumber(c)) slug.append(QString::fromUcs4(&c, 1));
    return slug;
}

QString trainingName(const QString& name) {
    const QString slug = loraSlug(name);
    // A name with no letters or digits, such as "!!!", gives "persona_lora".
    return QStringLiteral("persona_") + (slug.isEmpty() ? QStringLiteral("lora") : slug);
}

// ---- texts -------------------------------------------------------------------------------------

QString qualityDescription(const QString& quality) {
    // These sizes are fixed texts, not computed by baseDims, so changing baseDims leaves them as
    // they are; an unknown quality gives an empty string.
    if (quality == QLatin1String("standard"))
        return QStringLiteral("Fast generation, standard detail (1024x1024).");
    if (quality == QLatin1String("hd"))
        return QStringLiteral("More detail, high resolution (1536x1536).");
    if (quality == QLatin1String("4k"))
        return QStringLiteral(
            "Renders at HD, then re-renders 2x with hi-res-fix for true ~4K "
            "detail (up to 3840). Slower.");
    return {};
}

QString stepsText(double steps) {
    // The integer part is shown, so 30.7 gives "30" and 0.9 gives "Auto".
    return steps < 1 ? QStringLiteral("Auto") : QString::number(qint64(steps));
}

QString cfgText(double cfg, bool ignored) {
    // One decimal as printf rounds it: 4.56 gives "4.6".
    if (ignored || cfg < 0.25) return QStringLiteral("Auto");
    return QString::asprintf("%.1f", cfg);
}

QString outputNote(const QString& aspect, const QString& quality) {
    const QSize s = baseDims(aspect, quality);
    // For "4k" at the default aspect this reads "Output: 1344×1664 → 4K upscale", the base size
    // before the upscale.
    QString out = QStringLiteral("Output: %1×%2").arg(s.width()).arg(s.height());
    if (quality == QLatin1String("4k")) out += QStringLiteral(" → 4K upscale");
    return out;
}

QString generateButtonText(int variations) {
    // Zero or negative counts also get the single-image text.
    if (variations < 2) return QStringLiteral("Generate Influencer Image");
    return QStringLiteral("Generate %1 Influencer Images").arg(variations);
}

QString packButtonText(int packCount) {
    return QStringLiteral("Generate %1-item Pack").arg(packCount);
}

QString shotJobLabel(int index, int variations) {
    if (variations < 2) return QStringLiteral("Influencer");
    // index is zero-based and shown one-based: index 1 of 3 gives "Influencer 2/3".
    return QStringLiteral("Influencer %1/%2").arg(index + 1).arg(variations);
}

QString packJobLabel(int index, int packCount, const QString& sceneLabel) {
    return QStringLiteral("Pack %1/%2: %3").arg(index + 1).arg(packCount).arg(sceneLabel);
}

QString loraRowText(const Persona& persona) {
    if (persona.loraFile.isEmpty()) return QStringLiteral("No character LoRA");
    // The weight always shows two decimals, so 0.85 reads "(weight 0.85)".
    return QStringLiteral("LoRA: ") + persona.loraFile +
           QString::asprintf(" (weight %.2f)", persona.loraWeight);
}

QString seedRowText(const std::optional<Persona>& persona) {
    // Both a missing persona and one without a locked seed give the "Off" sentence.
    if (!persona || !persona->lockedSeed)
        return QStringLiteral("Off — each generation may be a different face");
    return QStringLiteral("Seed: ") + QString::asprintf("%lld", (long long)*persona->lockedSeed);
}

QString referenceRowText(const std::optional<Persona>& persona, bool fileThere) {
    // fileThere comes from the caller, which does any check on the disk; only the file name, not
    // the path, is shown.
    if (!persona || !persona->referenceImagePath) return QStringLiteral("No reference image");
    if (fileThere) return QStringLiteral("Reference image attached");
    return QStringLiteral("Reference image missing (") +
           QFileInfo(*persona->referenceImagePath).fileName() +
           QStringLiteral(") — shots go without it");
}

QString deleteMessage(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"') +
           QStringLiteral(" will be removed from your persona library. This can't be undone.");
}

QString seedTextFor(std::optional<qint64> lockedSeed, qint64 index) {
    // Empty whenever InfluencerLogic::variationSeed yields no seed.
    const std::optional<qint64> seed = InfluencerLogic::variationSeed(lockedSeed, index);
    return seed ? QString::number(*seed) : QString();
}

Persona blankPersona(const QString& modelCkpt) {
    Persona p;
    // Each call creates a new random id, which paletteIndex and the folder suffix then depend on.
    p.id = QUuid::createUuid();
    p.name = QStringLiteral("New Character");
    p.emoji = QString::fromUcs4(U"\U0001F9D1");
    p.negativePrompt = QString(Persona::defaultNegative);
    p.modelCkpt = modelCkpt;
    p.loraWeight = 0.85;
    return p;
}

int paletteIndex(const QUuid& id) {
    // qHash returns an unsigned value, so the remainder always falls in 0…5.
    return int(qHash(id) % 6);
}

}  // namespace kelmora::InfluencerRules
