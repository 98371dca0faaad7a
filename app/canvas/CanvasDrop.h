#pragma once
// Image files dropped on the canvas become the init image. Two targets take them: the stage
// (the file is used where it lies) and the rest of the canvas area (for a local model only;
// the file is first copied into the selected project's folder, so the engine can read it
// beside the project's own images).

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "kit/Models.h"

namespace kelmora {

class GenerationStore;
struct WindowContext;

namespace CanvasDrop {

enum class Target { stage, area };

// Whether a target takes a file with this name, by its extension in any case.
bool accepts(Target target, const QString& path);
// The area takes drops only while a local model is selected.
bool areaTakesDrops(const std::optional<ModelInfo>& model);

// "drop_", six characters of a new UUID, a full stop and the extension in lower case.
QString copyName(const QString& extension);
// The selected project's own folder (its sanitised name under the projects root); none when
// that would lie outside the root.
std::optional<QString> projectFolder(const GenerationStore& store, const QString& project);
// Copies the file into the folder (made when missing) under a new copyName; the copy's path,
// or the file's own path when the folder or the copy cannot be made. Blocking.
QString copyInto(const std::optional<QString>& folder, const QString& source);

// A drop on the stage: the file becomes the init image as it is.
void dropOnStage(WindowContext& context, const QString& path);
// A drop on the rest of the area: the file is copied into the project (off the window's
// thread) and the copy becomes the init image.
QCoro::Task<> dropOnArea(WindowContext& context, QString path);

}  // namespace CanvasDrop
}  // namespace kelmora
