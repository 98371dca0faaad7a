#pragma once
// The image menu's tools in the window: one ImageMenuTools per window (found with
// findChild<ImageMenuTools*>()), filling the hooks generateVariations, kenBurns, editImage and
// exportImage. Export asks for the destination in the window's save dialog (not modal; PNG
// only; the image's file name proposed).

#include <functional>

class QString;
class QWidget;

namespace kelmora {

class ViewRegistry;

void registerImageMenuTools(ViewRegistry& registry);

// Opens the export's save dialog over `window` and calls `chosen` with the path the user
// confirms (nothing when cancelled). One at a time: a dialog still open is closed first.
void askExportPath(QWidget* window, const QString& name,
                   std::function<void(const QString& path)> chosen);

}  // namespace kelmora
