#pragma once
// The character studio's rules that need no widgets: which checkpoint a persona uses and what
// its name says about it, the output size, the scene lists, the seed field, the caption kit
// written beside every image, the persona's project folder and the texts the controls show.
// Every function here is a pure function of its arguments.

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "InfluencerScenePreset.h"
#include "engine/core/DTModel.h"
#include "kit/Persona.h"

namespace kelmora::InfluencerRules {

// ---- models ------------------------------------------------------------------------------------

// The checkpoint the next run uses: the screen's override, else the persona's own, else none.
QString effectiveModelCkpt(const QString& modelOverride, const std::optional<Persona>& persona);
// Checkpoints that suit photographic realism ("flux", "z_image", "juggernaut", …).
bool isRecommendedModel(const QString& ckpt);
// Distilled models that ignore the guidance scale.
bool ignoresCFG(const QString& ckpt);
// Models that take no negative prompt.
bool ignoresNegative(const QString& ckpt);
// Image-edit models, which keep the strength the user set for a reference image.
bool isEditModel(const QString& ckpt);
// The installed checkpoint to suggest for realism; none when nothing fits.
std::optional<DTModel> bestRealismModel(const QList<DTModel>& models);
// The installed checkpoints, in the engine's order.
QList<DTModel> installedModels(const QList<DTModel>& models);
// Installed here means: no checkpoint asked for, or a downloaded one of exactly that name.
bool isInstalled(const QString& ckpt, const QList<DTModel>& models);
// Base size of a shot: by aspect, ×1.5 for "hd" and "4k", each side on the 64-pixel grid.
QSize baseDims(const QString& aspect, const QString& quality);
// Integer part, then at least 64, else down to a multiple of 64.
int gridSide(double value);

// ---- scenes ------------------------------------------------------------------------------------

inline const QString allCategory = QStringLiteral("All");
inline const QString favoritesCategory = QStringLiteral("★ Favorites");
inline const QString customCategory = QStringLiteral("Custom Scene");
inline const QString defaultScene = QStringLiteral("cafe_outdoor");

// The category menu's entries: "All", "★ Favorites" while there are favourites, the 13
// categories, "Custom Scene".
QStringList categoryEntries(bool haveFavorites);
// The presets a category shows, in table order.
QList<InfluencerScenePreset> scenesIn(const QString& category, const QSet<QString>& favorites);
// The scene after the user picks another category: the category's first preset, or unchanged
// for "Custom Scene" and for an empty category.
QString sceneAfterCategoryChange(const QString& category, const QString& scene,
                                 const QSet<QString>& favorites);
// The preset's prompt; empty for an unknown id.
QString sceneDescription(const QString& id);
// "custom" for the custom scene, else the preset's label, else empty.
QString sceneLabel(const QString& category, const QString& scene);
// The category whose hashtags a caption uses: the preset's own, else the screen's.
QString captionCategory(const QString& sceneID, const QString& screenCategory);

// ---- seeds -------------------------------------------------------------------------------------

// The editor's seed field: blanks and tabs trimmed, then an optional sign and digits within
// 64 bits; anything else is no seed.
std::optional<qint64> parseSeed(const QString& text);
// A new locked seed, 1 … 2,000,000,000.
qint64 randomSeed();

// ---- captions and post kits
// ----------------------------------------------------------------------

// The handle as a post shows it: trimmed of blanks and tabs, with one leading "@"; empty stays
// empty.
QString postHandle(const QString& watermark);
// The ready-to-post text for a caption (sentence, blank line, hashtags) and a handle.
QString postKit(const QString& caption, const QString& watermark);
// The kit file's bare name for an image file: its last extension replaced by ".txt"; none
// when the image's name is not a bare file name.
std::optional<QString> captionFileName(const QString& imageFile);

// ---- persona folder
// ------------------------------------------------------------------------------

// The longest folder name a file system takes, in bytes of its UTF-8 form.
inline constexpr int folderNameBytes = 255;
// "Influencer - " and the name with "/", "\" and ":" turned into spaces, as the generation
// store files it (so the studio opens and exports the folder the images land in), cut to
// what a folder name may hold.
QString personaProject(const Persona& persona);
// The folder a persona of `personas` works in, unique among them. Names that come out alike
// ("Ana/Bel", "Ana Bel", "Ana:Bel") give the first such persona in list order the plain name
// and each later one the plain name followed by a space and the first eight hex digits of its
// id. A persona whose own suffixed folder already exists under `projectsRoot` keeps it, so a
// persona never moves to another folder once it has one of its own; nor does it claim the
// plain folder from a later one.
QString personaProject(const Persona& persona, const QList<Persona>& personas,
                       const QString& projectsRoot);
// The suffixed folder name of a persona, its own whatever the others are called.
QString ownPersonaProject(const Persona& persona);
// `name` cut at a character boundary to at most `maxBytes` bytes of UTF-8, outer spaces dropped.
QString fitBytes(const QString& name, int maxBytes);
// The LoRA name a training run gives a persona: "persona_" and the lower-cased letters and
// digits of its name, or "persona_lora".
QString loraSlug(const QString& name);
QString trainingName(const QString& name);

// ---- texts -------------------------------------------------------------------------------------

QString qualityDescription(const QString& quality);
// "Auto" below 1, else the integer part.
QString stepsText(double steps);
// "Auto" when ignored or below 0.25, else one decimal.
QString cfgText(double cfg, bool ignored);
// "Output: 1344×1664 → 4K upscale"
QString outputNote(const QString& aspect, const QString& quality);
QString generateButtonText(int variations);
QString packButtonText(int packCount);
// "Influencer", or "Influencer 2/3" for the second of three variations.
QString shotJobLabel(int index, int variations);
// "Pack 3/6: Outdoor Cafe"
QString packJobLabel(int index, int packCount, const QString& sceneLabel);
// "LoRA: x (weight 0.85)" or "No character LoRA".
QString loraRowText(const Persona& persona);
// "Seed: 7788" or the "Off — …" sentence.
QString seedRowText(const std::optional<Persona>& persona);
// The consistency card's reference row: "Reference image attached" while the persona's reference
// file is there, "No reference image" without one, and for a file deleted or moved since it was
// chosen a line naming it as missing (the shots then go without it).
QString referenceRowText(const std::optional<Persona>& persona, bool fileThere);
// The delete confirmation's message.
QString deleteMessage(const QString& name);
// The stored-seed text a shot sends: empty without a locked seed.
QString seedTextFor(std::optional<qint64> lockedSeed, qint64 index);

// A new persona: "New Character", 🧑, the default negative, the given model.
Persona blankPersona(const QString& modelCkpt);
// Index 0…5 of the avatar palette for an id.
int paletteIndex(const QUuid& id);

}  // namespace kelmora::InfluencerRules
