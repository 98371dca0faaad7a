#pragma once
// The rules behind the character studio: which model family a checkpoint or LoRA belongs to,
// which LoRAs fit a checkpoint, which one adds photographic realism, restoring the shipped
// personas, the prompt of a shot, the caption of a post and the seed of the n-th shot.
// Pure functions: no files, no network, no shared state.

#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "Persona.h"

namespace kelmora::InfluencerLogic {

enum class ModelFamily { sdxl, zImage, flux, sd15, unknown };
// "sdxl", "zImage", "flux", "sd15", "unknown".
QString toText(ModelFamily family);
// The family with exactly this text, or none.
std::optional<ModelFamily> modelFamilyFromText(const QString& text);
inline size_t qHash(ModelFamily f, size_t seed = 0) {
    return ::qHash(int(f), seed);
}

// Compile-time constants, so tables built before main() can use them.

// Added to prompts by the character studio and by the photorealism option of the generator.
inline constexpr QLatin1String realismSuffix = QLatin1String(
    "candid natural photograph, realistic detailed skin texture with subtle pores, soft natural "
    "lighting, relaxed candid expression, lifelike, true to life, high resolution, shot on a "
    "modern smartphone");
// Added to negative prompts by the same two.
inline constexpr QLatin1String realismNegative = QLatin1String(
    "cartoon, anime, 3d, cgi, render, illustration, painting, drawing, sketch, plastic skin, "
    "airbrushed, waxy skin, over-smooth skin, doll, mannequin, oversaturated, deformed, "
    "disfigured, mutated, bad anatomy, malformed limbs, extra limbs, missing limbs, extra arms, "
    "extra legs, missing head, headless, floating limbs, extra fingers, fused fingers, bad "
    "hands, poorly drawn face, lowres, blurry, jpeg artifacts");
// Words in a LoRA's file name that mark it as a realism LoRA, most telling first.
inline constexpr std::array<QLatin1String, 5> realismKeywords = {
    QLatin1String("famegrid"), QLatin1String("realis"), QLatin1String("skin"),
    QLatin1String("detail"), QLatin1String("photoreal")};

// Family of a checkpoint file name, from well-known words in it (case-insensitive).
ModelFamily modelFamily(const QString& name);
// Family of a LoRA file name; the same rule as for checkpoints.
ModelFamily loraFamily(const QString& name);

// A blank LoRA (no LoRA) fits everything, and so does one of unknown family or any LoRA on a
// checkpoint of unknown family; otherwise the families must agree.
bool loraMatchesModel(const QString& lora, const QString& model);
// The LoRAs that fit the checkpoint, in their order (blank names stay).
QStringList compatibleLoras(const QStringList& loras, const QString& model);
// Among the downloaded LoRAs of exactly the checkpoint's family, the first whose name holds a
// realism keyword, else the first of them; none for a checkpoint of unknown family or when
// none is of its family.
std::optional<QString> bestRealismLora(const QString& model, const QStringList& downloaded);

// The stored personas as they are, followed by each shipped persona whose id is not among
// them. An edited shipped persona keeps the user's version.
QList<Persona> mergeMissingBuiltins(const QList<Persona>& personas);

// Face, scene, outfit and pose, trimmed, blanks dropped, joined by ", ", then ", " and the
// realism suffix.
QString assemblePrompt(const QString& face, const QString& scene, const QString& outfit,
                       const QString& pose);

// The caption of the index-th post of a pack: a template chosen by index (or "{scene} ✨"),
// with "{scene}" filled in, then a blank line and the category's tags and the generic ones,
// rotated by index, as hashtags. Negative indexes count like their absolute value.
QString caption(const QString& sceneLabel, const QString& category, qint64 index,
                const QStringList& templates, const QStringList& generic,
                const QHash<QString, QStringList>& byCategory);

// Seed of the index-th shot of a series built on a locked seed: |(base + index) rem
// 2147483647|, the sum wrapping at 64 bits. None without a base.
std::optional<qint64> variationSeed(std::optional<qint64> base, qint64 index);

}  // namespace kelmora::InfluencerLogic
