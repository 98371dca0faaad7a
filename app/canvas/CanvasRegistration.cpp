#include "CanvasRegistration.h"

#include "CanvasArea.h"
#include "QuickActions.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void registerCanvas(ViewRegistry& registry) {
    registry.setCanvasArea(
        [](WindowContext& context, QWidget* parent) { return new CanvasArea(context, parent); });
    registry.addSetup([](WindowContext& context, QObject*) {
        context.actions.openInpaint = [&context](const StoredGeneration& image) {
            QuickActions::openInpaint(context, image);
        };
    });
}

}  // namespace kelmora
