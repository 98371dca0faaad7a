#pragma once
// The LoRAs the next generation applies (StudioModel::selectedLoras) as the settings panel's
// LoRA list shows and changes them: a switch per file, a weight per switched-on file, the note
// on whether the selected model applies LoRAs at all, and the rows the list shows.
//
// File names are compared exactly (case-sensitive, whole text). Every lookup uses the first
// entry with the file, so a list that another writer gave a duplicate still behaves: the switch
// reads on, the weight is the first entry's, one toggle removes only the first.
//
//     LoraSelection::toggleLora(model, u"film.safetensors"_qs);   // on, at weight 1.0
//     LoraSelection::setLoraWeight(model, u"film.safetensors"_qs, 0.75);

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/core/LoRAFile.h"
#include "kit/Models.h"

namespace kelmora {

class EngineClient;
class StudioModel;
class ToastState;

namespace LoraSelection {

// A LoRA switched on starts at this weight, and a file that is off reads it.
inline constexpr double defaultWeight = 1.0;
// The weight slider's range and step.
inline constexpr double minWeight = 0.0, maxWeight = 1.5, weightStep = 0.05;

bool isLoraOn(const QList<LoRARef>& list, const QString& file);
// The list with the file's first entry removed, or {file, 1.0} appended when absent.
QList<LoRARef> toggleLora(const QList<LoRARef>& list, const QString& file);
// The first entry's weight; defaultWeight when the file is off.
double loraWeight(const QList<LoRARef>& list, const QString& file);
// The list with the first entry's weight set in place; none when the file is off (no entry is
// made).
std::optional<QList<LoRARef>> setLoraWeight(const QList<LoRARef>& list, const QString& file,
                                            double weight);
// The list without any entry of the file.
QList<LoRARef> withoutFile(const QList<LoRARef>& list, const QString& file);

// The note above the list: none for an engine checkpoint; for "schnell" and "dev" that the
// model is rebuilt; otherwise (warning) that the model applies no LoRAs.
struct ModelNote {
    QString text;
    bool warning = false;
    bool operator==(const ModelNote&) const = default;
};
std::optional<ModelNote> modelNote(const QString& selectedID);

// The rows: the engine's list, without the NSFW-marked files while the private lock is closed.
QList<LoRAFile> shownLoras(const QList<LoRAFile>& loras, bool hidePrivate,
                           const QSet<QString>& nsfw);

inline constexpr QLatin1String emptyText =
    QLatin1String("No LoRAs yet. Import your own .safetensors / .ckpt file.");
QString nsfwIcon(bool marked);
QString nsfwTooltip(bool marked);

// ---- over the studio model ---------------------------------------------------------------------
bool isLoraOn(const StudioModel& model, const QString& file);
void toggleLora(StudioModel& model, const QString& file);
double loraWeight(const StudioModel& model, const QString& file);
void setLoraWeight(StudioModel& model, const QString& file, double weight);

// Delete: switches the file off at once (every entry of it), asks the engine to delete it,
// reloads the engine's list whatever the answer, and shows "Delete failed: <reason>" when the
// engine refused. The engine client and the toast may go away meanwhile; the task then stops.
QCoro::Task<> deleteLora(StudioModel& model, EngineClient& engine, ToastState& toast, QString file);

}  // namespace LoraSelection
}  // namespace kelmora
