#pragma once
// Moving a whole set of generation settings at once: the current settings as clipboard text
// (JSON), that text applied back, and the settings stored with a history image loaded into the
// studio model. The clipboard itself is the caller's; these work on text.

#include <QString>

#include "kit/GenerationStore.h"

namespace kelmora {

class CanvasState;
class StudioModel;

namespace SettingsTransfer {

// Pasted sizes are held to what the size controls write. Steps, guidance and strength are taken
// as they stand (a steps value no int can hold is skipped).
inline constexpr int minSide = 256, maxSide = 2048, sideStep = 16;

// The current settings as one JSON object, pretty-printed with sorted keys: "prompt",
// "negative", "model", "width", "height", "steps", "guidance", "seed" (the seed as typed),
// "scheduler" and "strength".
QString copyText(const StudioModel& model);

enum class PasteResult { pasted, invalid };
// Applies every key of the object that has the expected type, in table order; keys missing, of
// another type or unknown are skipped, and a model the catalogue does not offer is ignored.
// Text that is not a JSON object changes nothing and gives `invalid`.
PasteResult paste(StudioModel& model, const QString& text);
// The toast for a paste: "Settings pasted" or "No valid settings on the clipboard".
QString pasteToast(PasteResult result);

// A pasted width or height: held to 256…2048, then down to a multiple of 16.
int pastedSide(double value);

// Copies the image's prompt, negative prompt, size, steps, guidance, seed and model (taken as
// stored, known to the catalogue or not) into the model and puts the image on the canvas.
void load(StudioModel& model, CanvasState& canvas, const StoredGeneration& entry);

}  // namespace SettingsTransfer
}  // namespace kelmora
