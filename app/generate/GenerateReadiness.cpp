/*
 * Rules for whether Generate may run and for what the button, tooltips and hover tags say. Most
 * functions take plain values, so each rule can be checked without a window. of() gathers those
 * values from the studio model, the generation state, the busy gate and the engine's online state
 * into one Readiness. The control uses that Readiness for the button and the Ctrl+Return refusal.
 */
#include "GenerateReadiness.h"

#include <algorithm>

#include "BusyGate.h"
#include "GenerationState.h"
#include "engine/core/EngineClient.h"
#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora::GenerateReadiness {

bool cloudKeyMissing(const std::optional<ModelInfo>& selected, bool keyStored) {
    // No selected model, or a local one, never counts as a missing key.
    return selected && selected->kind == ModelKind::cloud && !keyStored;
}

bool generateDisabled(bool isGenerating, bool inpainting, const QString& prompt,
                      bool cloudKeyMissing) {
    // A prompt of only spaces or line ends counts as empty.
    return isGenerating || inpainting || prompt.trimmed().isEmpty() || cloudKeyMissing;
}

std::optional<QString> disabledReason(bool isGenerating, const QString& prompt,
                                      bool cloudKeyMissing, const QString& providerID) {
    // A run in progress gives no reason. The order decides which reason shows: an empty prompt and
    // a missing key together read Write a prompt.
    if (isGenerating) return std::nullopt;
    if (prompt.trimmed().isEmpty()) return QStringLiteral("Write a prompt");
    if (cloudKeyMissing) return providerID + QStringLiteral(" key required (🔑)");
    return std::nullopt;
}

QString generateTooltip(const std::optional<QString>& reason) {
    return reason.value_or(QStringLiteral("Generate (Ctrl+Return)"));
}

GenerateLabel generateLabel(bool busy, bool inpaintMode, bool editModel) {
    // Busy wins over region and edit, and only the busy label pulses.
    if (busy) return {QStringLiteral("hourglass"), QStringLiteral("Generating"), true};
    if (inpaintMode)
        return {QStringLiteral("lasso.and.sparkles"), QStringLiteral("Generate Region")};
    if (editModel) return {QStringLiteral("sparkles"), QStringLiteral("Edit")};
    return {QStringLiteral("sparkles"), QStringLiteral("Generate")};
}

QString photorealTooltip(bool on) {
    return on ? QStringLiteral(
                    "Photoreal boost ON — RAW-photo prompt + anti-CGI negative applied to every "
                    "run")
              : QStringLiteral(
                    "Photoreal boost: apply the RAW-photo realism recipe to generations");
}

QString photorealTag(bool on) {
    return on ? QStringLiteral("Photoreal ON") : QStringLiteral("Photoreal");
}

QString fastTooltip(bool selectedIsSDXL, const QString& fastMode) {
    if (!selectedIsSDXL)
        return QStringLiteral(
            "Fast mode only accelerates SDXL-family models — the current model isn't one.");
    if (fastMode == QLatin1String("off"))
        return QStringLiteral("Fast mode: distilled 8/4-step generation for SDXL models");
    // Any mode other than off is shown by its name in parentheses.
    return QStringLiteral("Fast mode ON (") + fastMode + QLatin1Char(')');
}

QString fastTag(const QString& fastMode) {
    if (fastMode == QLatin1String("off")) return QStringLiteral("Fast mode");
    return QStringLiteral("Fast: ") + fastMode;
}

bool fastTagAccent(const QString& fastMode) {
    return fastMode != QLatin1String("off");
}

int batchUp(int batch) {
    // Clamped at both ends, so the arrows stop at the bounds instead of wrapping.
    return std::min(batch + 1, maxBatch);
}

int batchDown(int batch) {
    return std::max(batch - 1, minBatch);
}

bool cloudKeyMissing(const WindowContext& context, bool keyStored) {
    return cloudKeyMissing(context.model().selectedModel(), keyStored);
}

Readiness of(const WindowContext& context, bool keyStored) {
    const StudioModel& model = context.model();
    const std::optional<ModelInfo> selected = model.selectedModel();
    const bool keyMissing = cloudKeyMissing(selected, keyStored);
    Readiness r;
    r.disabled = generateDisabled(model.isGenerating(), context.state.generation().inpainting(),
                                  model.prompt(), keyMissing);
    r.reason = disabledReason(model.isGenerating(), model.prompt(), keyMissing,
                              selected ? selected->providerID : QString());
    // While a run or inpainting is going the busy gate is not asked, so what the checks above
    // found stands.
    if (busy(context)) return r;
    // A tool holding the gate disables Generate even when a prompt and key are present, and its
    // reason replaces any other; toolBusy tells press to show that reason as a toast.
    if (const std::optional<QString> gate = BusyGate::forWindow(context).reason()) {
        r.disabled = true;
        r.reason = gate;
        r.toolBusy = true;
        return r;
    }
    // A local model with the engine offline only gains a reason; Generate stays enabled, so the
    // tooltip warns but a press still runs.
    if (!r.disabled && selected && selected->kind == ModelKind::local &&
        !context.engine().online())
        r.reason = context.offlineText();
    return r;
}

std::optional<QString> keyRefusal(const Readiness& readiness) {
    if (!readiness.disabled) return std::nullopt;
    // Disabled with no reason gives an empty text, which still refuses, because the optional holds
    // a value.
    return readiness.reason.value_or(QString());
}

bool busy(const WindowContext& context) {
    return context.model().isGenerating() || context.state.generation().inpainting();
}

}  // namespace kelmora::GenerateReadiness
