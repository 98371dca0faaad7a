#pragma once
// What the window does with a file the user chose in its importer: an input image for the next
// generation, a LoRA or a checkpoint handed to the engine. Each import reports through one
// toast when it ends; several can run at once and the window stays usable meanwhile.

#include <QString>

#include <qcoro/qcorotask.h>

#include "WindowEnums.h"

namespace kelmora {

struct WindowContext;

namespace importflow {

// Only an existing regular file is passed on; anything else (a folder, a device, a missing
// path) is refused with a toast.
bool acceptable(const QString& path);

// The window's file importer finished with `path` for `kind`; returns at once.
void finish(WindowContext& context, ImportKind kind, const QString& path);

// The engine's side of a LoRA import; ends with its toast. A file named like a LoRA the
// library holds is not imported: that LoRA stays, and the toast says why.
QCoro::Task<> importLoRA(WindowContext& context, QString path);
QString loraNameTakenText(const QString& file);
// Why a file chosen as the input image is not taken.
QString notAnImageText(const QString& path);
// The engine's side of a checkpoint import: start, follow the import while it runs, reload the
// model list; ends with its toast. Succeeds only when this import was seen running and then
// ended "done". A file whose name the engine would file like a model the library holds is not
// imported: that model stays, and the toast says why.
QCoro::Task<> importModel(WindowContext& context, QString path);
QString modelNameTakenText(const QString& label);

}  // namespace importflow
}  // namespace kelmora
