#include "CanvasRegistration.h"

#include "CanvasArea.h"
#include "QuickActions.h"
#include "app/generate/GenInfoOverlay.h"
#include "app/generate/PromptBar.h"
#include "app/generate/QueueOverlay.h"
#include "app/generate/RatioControl.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void registerCanvas(ViewRegistry& registry) {
    registry.setCanvasArea([](WindowContext& context, QWidget* parent) {
        auto* area = new CanvasArea(context, parent);
        // The generation run's job cards and run information float over the stage.
        area->setJobCards(new QueueOverlay(context, area));
        area->setInfoOverlay(new GenInfoOverlay(context, area));
        // The prompt bar along the bottom and the aspect capsule above its left end.
        auto* bar = new PromptBar(context, area);
        area->setPromptBar(bar);
        area->setRatioControl(new RatioControl(context, area));
        QObject::connect(bar, &PromptBar::heightChanged, area, &CanvasArea::refresh);
        return area;
    });
    registry.addSetup([](WindowContext& context, QObject*) {
        context.actions.openInpaint = [&context](const StoredGeneration& image) {
            QuickActions::openInpaint(context, image);
        };
    });
}

}  // namespace kelmora
