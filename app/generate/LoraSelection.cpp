/*
 * Pure functions over a list of LoRARef read and change the LoRA selection, each returning a new
 * list rather than editing the one passed in. The StudioModel overloads read
 * model.selectedLoras(), run the matching list function and write the result back with
 * setSelectedLoras. Every lookup goes through firstIndex, so only the first entry with a file
 * counts, while withoutFile removes all of them. deleteLora is a coroutine that changes the
 * selection before it awaits the engine.
 */
#include "LoraSelection.h"

#include <QPointer>
#include <algorithm>

#include "GenerationRules.h"
#include "app/window/ToastState.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

namespace kelmora::LoraSelection {

namespace {

// Index of the first entry whose file equals `file` exactly, or -1 when none does (also for an
// empty list).
qsizetype firstIndex(const QList<LoRARef>& list, const QString& file) {
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const LoRARef& r) { return r.file == file; });
    return it == list.end() ? -1 : qsizetype(it - list.begin());
}

}  // namespace

bool isLoraOn(const QList<LoRARef>& list, const QString& file) {
    return firstIndex(list, file) >= 0;
}

// Example: toggling "a" in [{a,0.5},{b,1}] gives [{b,1}]; toggling it again appends {a,1.0} at the
// end, so a file switched back on loses its old weight and its old place.
QList<LoRARef> toggleLora(const QList<LoRARef>& list, const QString& file) {
    QList<LoRARef> out = list;
    const qsizetype at = firstIndex(out, file);
    if (at >= 0)
        out.removeAt(at);
    else
        out.append({file, defaultWeight});
    return out;
}

double loraWeight(const QList<LoRARef>& list, const QString& file) {
    const qsizetype at = firstIndex(list, file);
    return at >= 0 ? list[at].weight : defaultWeight;
}

// Returning none instead of an unchanged copy lets the caller skip the write, so setting a weight
// on a file that is off never switches it on.
std::optional<QList<LoRARef>> setLoraWeight(const QList<LoRARef>& list, const QString& file,
                                            double weight) {
    const qsizetype at = firstIndex(list, file);
    if (at < 0) return std::nullopt;
    QList<LoRARef> out = list;
    out[at].weight = weight;
    return out;
}

QList<LoRARef> withoutFile(const QList<LoRARef>& list, const QString& file) {
    QList<LoRARef> out = list;
    out.removeIf([&](const LoRARef& r) { return r.file == file; });
    return out;
}

// The LoRA check comes first, so an ID that GenerationRules::supportsLora rejects gets the warning
// even if it ends in ".ckpt"; any other supported ID not ending in ".ckpt" is named in the
// non-warning FLUX note.
std::optional<ModelNote> modelNote(const QString& selectedID) {
    if (!GenerationRules::supportsLora(selectedID))
        return ModelNote{QStringLiteral("This model doesn't apply LoRAs (Z-Image). For LoRA, pick "
                                        "a DT model or FLUX schnell/dev."),
                         true};
    if (selectedID.endsWith(QLatin1String(".ckpt"))) return std::nullopt;
    return ModelNote{QStringLiteral("FLUX ") + selectedID +
                         QStringLiteral(": LoRA is applied (the model is rebuilt each "
                                        "generation, a bit slow)."),
                     false};
}

// The marked files are left out by exact file name, and the remaining rows keep the engine's
// order.
QList<LoRAFile> shownLoras(const QList<LoRAFile>& loras, bool hidePrivate,
                           const QSet<QString>& nsfw) {
    if (!hidePrivate) return loras;
    QList<LoRAFile> out;
    for (const LoRAFile& l : loras)
        if (!nsfw.contains(l.file)) out.append(l);
    return out;
}

QString nsfwIcon(bool marked) {
    return marked ? QStringLiteral("exclamationmark.shield.fill")
                  : QStringLiteral("exclamationmark.shield");
}

QString nsfwTooltip(bool marked) {
    return marked ? QStringLiteral("Remove NSFW mark") : QStringLiteral("Mark as NSFW");
}

bool isLoraOn(const StudioModel& model, const QString& file) {
    return isLoraOn(model.selectedLoras(), file);
}

void toggleLora(StudioModel& model, const QString& file) {
    model.setSelectedLoras(toggleLora(model.selectedLoras(), file));
}

double loraWeight(const StudioModel& model, const QString& file) {
    return loraWeight(model.selectedLoras(), file);
}

// When the file is off the model is not written at all.
void setLoraWeight(StudioModel& model, const QString& file, double weight) {
    if (auto list = setLoraWeight(model.selectedLoras(), file, weight))
        model.setSelectedLoras(*list);
}

QCoro::Task<> deleteLora(StudioModel& model, EngineClient& engine, ToastState& toast,
                         QString file) {
    // Switched off first, so the next generation never names a file that is going away, even
    // when the engine refuses to delete it.
    model.setSelectedLoras(withoutFile(model.selectedLoras(), file));
    // Guarded pointers are taken before the await because the engine client and the toast state
    // may be destroyed while the deletion runs, and the plain references could then dangle when
    // the task resumes.
    QPointer<EngineClient> client(&engine);
    QPointer<ToastState> toasts(&toast);
    // The client reads its LoRA list again whatever the engine answered, so the row goes away
    // only once the engine no longer lists the file.
    const OptionalText error = co_await engine.deleteLoRA(file);
    // A destroyed client ends the task before the toast is touched; the error is shown only while
    // the toast state still exists.
    if (!client) co_return;
    if (error && toasts) toasts->showToast(QStringLiteral("Delete failed: ") + *error);
}

}  // namespace kelmora::LoraSelection
