/*
 * Implements the generation rules twice, first over plain values and then over the window's
 * context. Each context form reads the selected model id, the engine's checkpoints, the settings
 * or the canvas state and hands them to its value form. The context forms of region editing add
 * the workspace checks and require the region model to equal the selected id. saveRecentPrompt
 * updates the generation state first and then writes the same list to the settings store.
 */
#include "GenerationRules.h"

#include <algorithm>

#include "app/library/ModelRules.h"
#include "app/window/Featured.h"
#include "app/window/WindowContext.h"
#include "engine/installer/EngineProcess.h"
#include "kit/SettingsWriter.h"
#include "kit/StudioModel.h"

namespace kelmora::GenerationRules {

namespace {

// True when any word occurs in the text; an empty word list gives false.
bool containsAny(const QString& text, std::initializer_list<QLatin1String> words,
                 Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    return std::any_of(words.begin(), words.end(),
                       [&](QLatin1String w) { return text.contains(w, cs); });
}

// Control models (structure from an image) never repaint a region.
bool isControlCheckpoint(const QString& ckpt) {
    // Lower-cased first, so "SD_Canny.ckpt" counts as a control checkpoint here, while
    // isControlModel, which keeps the case, says false for the same id.
    const QString lower = ckpt.toLower();
    return containsAny(lower,
                       {QLatin1String("canny"), QLatin1String("control"), QLatin1String("depth")});
}

}  // namespace

bool isControlModel(const QString& modelID) {
    return containsAny(modelID,
                       {QLatin1String("canny"), QLatin1String("depth"), QLatin1String("control")});
}

bool isEditModel(const QString& modelID) {
    // Case as written: "Kontext-dev" does not match, but "flux-kontext" does.
    return containsAny(modelID,
                       {QLatin1String("kontext"), QLatin1String("edit"), QLatin1String("pix2pix")});
}

bool supportsLora(const QString& modelID) {
    // For example, "flux_schnell.ckpt" qualifies through its suffix, while "Schnell" fails the
    // exact match.
    return modelID.endsWith(QLatin1String(".ckpt")) || modelID == QLatin1String("schnell") ||
           modelID == QLatin1String("dev");
}

bool selectedIsSDXL(const QList<DTModel>& dtModels, const QString& selectedID) {
    const auto row = std::find_if(dtModels.begin(), dtModels.end(),
                                  [&](const DTModel& m) { return m.ckpt == selectedID; });
    // An id with no engine row, such as a cloud model, is never SDXL.
    if (row == dtModels.end()) return false;
    // Joining ckpt and label lets a marker in either count; e.g. ckpt "juggernautXL_v9.ckpt"
    // becomes "juggernautxl_v9.ckpt …", which contains "juggernaut".
    const QString text = (row->ckpt + QLatin1Char(' ') + row->label).toLower();
    return std::any_of(sdxlMarkers.begin(), sdxlMarkers.end(),
                       [&](QLatin1String marker) { return text.contains(marker); });
}

std::optional<FastTier> activeFastTier(const QString& fastMode, const FastTiers& tiers,
                                       bool isSDXL) {
    // "off" returns before the lookup, whatever the tiers hold.
    if (fastMode == QLatin1String("off")) return std::nullopt;
    const auto it = tiers.constFind(fastMode);
    // An unknown mode, a tier not yet installed, or a non-SDXL model all give no tier.
    if (it == tiers.constEnd() || !it->installed || !isSDXL) return std::nullopt;
    return *it;
}

QString fastIconName(const std::optional<QString>& fastDownloading, const QString& fastMode) {
    // A download in progress shows its own symbol whatever the mode.
    if (fastDownloading) return QStringLiteral("arrow.down.circle.dotted");
    return fastMode == QLatin1String("off") ? QStringLiteral("bolt") : QStringLiteral("bolt.fill");
}

bool isInpaintMode(const std::optional<QRectF>& region, bool hasFeatured,
                   const std::optional<ModelInfo>& selectedModel) {
    // A cloud model, or no selected model at all, never edits a region.
    return region && hasFeatured && selectedModel && selectedModel->kind == ModelKind::local;
}

std::optional<QString> inpaintModel(const QList<DTModel>& dtModels, const QString& selectedID) {
    QList<DTModel> candidates;
    for (const DTModel& m : dtModels)
        if (m.downloaded && !isControlCheckpoint(m.ckpt)) candidates.append(m);
    if (candidates.isEmpty()) return std::nullopt;
    for (const DTModel& m : candidates)
        if (m.ckpt == selectedID) return m.ckpt;
    // With selected "cloud-x" and candidates [a.ckpt, FameGrid_v2.ckpt], this returns
    // FameGrid_v2.ckpt, because the name is lower-cased first.
    for (const DTModel& m : candidates)
        if (m.ckpt.toLower().contains(QLatin1String("famegrid"))) return m.ckpt;
    return candidates.first().ckpt;
}

std::optional<QStringList> recordRecentPrompt(const QStringList& recent, const QString& prompt) {
    const QString trimmed = prompt.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QStringList out = recent;
    // Exact match on the trimmed text: recent ["cat","dog"] with " dog " becomes ["dog","cat"].
    out.removeAll(trimmed);
    out.prepend(trimmed);
    while (out.size() > recentPromptsCap) out.removeLast();
    return out;
}

std::optional<QString> loraMismatch(const std::optional<QString>& base, const QString& selectedID) {
    if (!base) return std::nullopt;
    std::optional<QString> family = ModelRules::baseFamily(selectedID);
    // "schnell" and "dev" support LoRAs without ".ckpt", so they count as FLUX.1 when baseFamily
    // knows no family.
    if (!family && supportsLora(selectedID) && !selectedID.endsWith(QLatin1String(".ckpt")))
        family = QStringLiteral("FLUX.1");
    // The comparison is case-sensitive: "sdxl" against "SDXL" still warns.
    if (!family || *base == *family) return std::nullopt;
    return QStringLiteral("This LoRA is for ") + *base +
           QStringLiteral("; the selected model is ") + *family;
}

// ---- over the window ---------------------------------------------------------------------------

bool isControlModel(const WindowContext& context) {
    return isControlModel(context.model().selectedModelID());
}

bool isEditModel(const WindowContext& context) {
    return isEditModel(context.model().selectedModelID());
}

bool supportsLora(const WindowContext& context) {
    return supportsLora(context.model().selectedModelID());
}

bool selectedIsSDXL(const WindowContext& context) {
    return selectedIsSDXL(context.engine().dtModels(), context.model().selectedModelID());
}

std::optional<FastTier> activeFastTier(const WindowContext& context) {
    return activeFastTier(context.state.settings().fastMode(), context.engineProcess.fastTiers(),
                          selectedIsSDXL(context));
}

QString fastIconName(const WindowContext& context) {
    return fastIconName(context.state.generation().fastDownloading(),
                        context.state.settings().fastMode());
}

std::optional<StoredGeneration> featured(const WindowContext& context) {
    return featured::pick(context.model().history(), context.state.canvas().featuredID());
}

bool isInpaintMode(const WindowContext& context) {
    // A region is edited only where the canvas shows its frame (never from the home page or a
    // studio), and only with the model the screen names: when the selected model cannot edit
    // regions, Generate makes a whole image with it rather than an edit with another model.
    WorkspaceState& workspace = context.state.workspace();
    // Returns before any region check, so a region left on the canvas does nothing on the home
    // page.
    if (workspace.appMode() != AppMode::photo || workspace.showHome()) return false;
    if (!isInpaintMode(context.state.generation().inpaintRegion(), featured(context).has_value(),
                       context.model().selectedModel()))
        return false;
    // With no region model the optional is empty and never equals the id, so the result is false.
    return inpaintModel(context) == context.model().selectedModelID();
}

std::optional<QString> inpaintModel(const WindowContext& context) {
    return inpaintModel(context.engine().dtModels(), context.model().selectedModelID());
}

std::optional<QString> loraMismatch(const WindowContext& context,
                                    const std::optional<QString>& base) {
    return loraMismatch(base, context.model().selectedModelID());
}

void saveRecentPrompt(const WindowContext& context) {
    const StudioModel& model = context.model();
    // Prompts typed in a private project never show up anywhere else.
    if (context.state.privacy().privateProjects().contains(model.selectedProject())) return;
    GenerationState& generation = context.state.generation();
    const auto recent = recordRecentPrompt(generation.recentPrompts(), model.prompt());
    if (!recent) return;
    generation.setRecentPrompts(*recent);
    // Stored only after the state accepted the list, so both hold the same entries.
    SettingsWriter::setValue(recentPromptsKey, *recent);
}

void useAsInitImage(StudioModel& model, const StoredGeneration& entry) {
    // When imageURL gives no path, the init image stays as it was.
    if (const auto path = model.imageURL(entry)) model.setInitImagePath(*path);
}

}  // namespace kelmora::GenerationRules
