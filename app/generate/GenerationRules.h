#pragma once
// The small rules about the selected model and the window's settings that the prompt bar, the
// settings panel, the canvas, the tools and the generation run share: which kind of model is
// selected, which speed tier a run applies, whether Generate edits a region and with which
// engine model, the recent-prompts list and the LoRA family warning.
//
// Each rule comes twice: over plain values (what the tests drive) and over the window's context
// (what views call).
//
//     if (GenerationRules::isInpaintMode(context)) label = u"Generate Region"_s;
//     const auto tier = GenerationRules::activeFastTier(context);

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "engine/core/DTModel.h"
#include "engine/core/FastTier.h"
#include "kit/GenerationStore.h"
#include "kit/Models.h"

namespace kelmora {

class StudioModel;
struct WindowContext;

namespace GenerationRules {

// Markers of an SDXL checkpoint in "<ckpt> <label>", lower case, tried in this order.
inline constexpr std::array<QLatin1String, 11> sdxlMarkers = {
    QLatin1String("sdxl"),           QLatin1String("sd_xl"),       QLatin1String("juggernaut"),
    QLatin1String("animagine"),      QLatin1String("pony"),        QLatin1String("illustrious"),
    QLatin1String("noobai"),         QLatin1String("realvis"),     QLatin1String("dreamshaper_xl"),
    QLatin1String("counterfeit_xl"), QLatin1String("famegridsdxl")};

// At most this many recent prompts are kept, newest first.
inline constexpr int recentPromptsCap = 12;
inline constexpr QLatin1String recentPromptsKey = QLatin1String("recentPrompts");

// ---- the selected model --------------------------------------------------------------------

// A structural-control model ("canny", "depth" or "control" in the id, case as written).
bool isControlModel(const QString& modelID);
// An editing model ("kontext", "edit" or "pix2pix" in the id, case as written).
bool isEditModel(const QString& modelID);
// LoRAs apply: an engine checkpoint (".ckpt") or exactly "schnell" or "dev".
bool supportsLora(const QString& modelID);
// The selected id names an engine checkpoint whose name and label mark it as SDXL.
bool selectedIsSDXL(const QList<DTModel>& dtModels, const QString& selectedID);

// ---- speed tier ------------------------------------------------------------------------------

// The tier a run applies: the one named by `fastMode` when it exists, is installed and the
// selected model is SDXL; none for "off" and in every other case.
std::optional<FastTier> activeFastTier(const QString& fastMode, const FastTiers& tiers,
                                       bool selectedIsSDXL);
// The speed-tier control's symbol.
QString fastIconName(const std::optional<QString>& fastDownloading, const QString& fastMode);

// ---- region edits ------------------------------------------------------------------------------

// Generate edits the selected region: a region is selected, an image is featured, and the
// selected model exists and runs locally.
bool isInpaintMode(const std::optional<QRectF>& region, bool hasFeatured,
                   const std::optional<ModelInfo>& selectedModel);
// The engine model every region edit uses: among the downloaded checkpoints that are not
// control models, the selected one, else the first with "famegrid" in its name, else the
// first; none when there is no such checkpoint.
std::optional<QString> inpaintModel(const QList<DTModel>& dtModels, const QString& selectedID);

// ---- prompts and LoRAs ---------------------------------------------------------------------

// The recent prompts after recording `prompt`: trimmed of white space and line ends, moved to
// the front (an equal entry is removed), at most recentPromptsCap. None when the trimmed
// prompt is empty (nothing changes).
std::optional<QStringList> recordRecentPrompt(const QStringList& recent, const QString& prompt);

// "This LoRA is for SDXL; the selected model is FLUX.1" when a LoRA's base family (as written,
// case-sensitive) differs from the selected model's family; none without a base or when
// the selected model's family is unknown. The engine's own FLUX models "schnell" and "dev",
// which apply LoRAs too, are of the FLUX.1 family.
std::optional<QString> loraMismatch(const std::optional<QString>& base, const QString& selectedID);

// ---- over the window ---------------------------------------------------------------------------

bool isControlModel(const WindowContext& context);
bool isEditModel(const WindowContext& context);
bool supportsLora(const WindowContext& context);
bool selectedIsSDXL(const WindowContext& context);
std::optional<FastTier> activeFastTier(const WindowContext& context);
QString fastIconName(const WindowContext& context);
// The image on the canvas (the one named by featuredID, else the newest).
std::optional<StoredGeneration> featured(const WindowContext& context);
// The rule above, on the photo workspace's canvas only (not the home page, not a studio), and
// only while the region model is the selected model itself.
bool isInpaintMode(const WindowContext& context);
std::optional<QString> inpaintModel(const WindowContext& context);
std::optional<QString> loraMismatch(const WindowContext& context,
                                    const std::optional<QString>& base);

// Records the studio model's prompt among the recent prompts and stores the list under
// "recentPrompts"; nothing for an empty prompt, and nothing in a private project.
void saveRecentPrompt(const WindowContext& context);

// The image menu's "Use as init image": the entry's file becomes the init image. Nothing when
// the entry's file name would leave its project folder.
void useAsInitImage(StudioModel& model, const StoredGeneration& entry);

}  // namespace GenerationRules
}  // namespace kelmora
