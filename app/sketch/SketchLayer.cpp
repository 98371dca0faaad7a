#include "SketchLayer.h"

#include <QLineEdit>

#include "SketchCanvas.h"
#include "SketchRefinement.h"
#include "SketchRules.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora {

SketchLayer::SketchLayer(WindowContext& context, QWidget* parent)
    : EditorLayer(QStringLiteral("sketchLayer"), fadeMs, fadeMs, Keep::forWindowLife, parent),
      m_context(context),
      m_refinement(new SketchRefinement(context, this)) {
    OverlayState& overlays = context.state.overlays();
    connect(&overlays, &OverlayState::showSketchChanged, this,
            [this, &overlays] { present(overlays.showSketch()); });
    connect(&overlays, &OverlayState::sketchBusyChanged, this, [this, &overlays] {
        if (SketchCanvas* e = editor()) e->setBusy(overlays.sketchBusy());
    });
    connect(&overlays, &OverlayState::sketchResultURLChanged, this, [this, &overlays] {
        if (SketchCanvas* e = editor()) e->setResultURL(overlays.sketchResultURL());
    });
    if (overlays.showSketch()) {
        present(true);
        settle();
    }
}

SketchCanvas* SketchLayer::editor() const {
    return qobject_cast<SketchCanvas*>(editorWidget());
}

QWidget* SketchLayer::focusTarget() const {
    SketchCanvas* e = editor();
    return e ? e->promptField() : nullptr;
}

QWidget* SketchLayer::makeEditor() {
    WindowContext& ctx = m_context;
    SketchCanvas::Callbacks callbacks;
    callbacks.onRefine = [this](const QString& file, const QString& prompt, double creativity,
                                bool fast) {
        m_refinement->refineSketch(file, prompt, creativity, fast);
    };
    callbacks.onSendToCanvas = [&ctx] {
        const QList<StoredGeneration> history = ctx.model().history();
        if (!history.isEmpty()) ctx.state.canvas().setFeaturedID(history.first().id);
        ctx.state.overlays().setShowSketch(false);
        ctx.state.workspace().setShowHome(false);
    };
    callbacks.onExit = [&ctx] { ctx.state.overlays().setShowSketch(false); };

    auto* editor =
        new SketchCanvas(std::move(callbacks), this, SketchRules::padBG(), SketchRules::renderSide);
    editor->setBusy(ctx.state.overlays().sketchBusy());
    editor->setResultURL(ctx.state.overlays().sketchResultURL());
    return editor;
}

void registerSketch(ViewRegistry& registry) {
    registry.addOverlay(OverlayLevel::sketch, [](WindowContext& context, QWidget* parent) {
        return new SketchLayer(context, parent);
    });
}

}  // namespace kelmora
