/*
 * Connects the window's overlay state to a sketch editor that is made only when first needed.
 * showSketchChanged shows or hides the layer, and changes to sketchBusy and sketchResultURL are
 * passed to the editor once it exists. makeEditor sends the editor's callbacks to the window's
 * SketchRefinement, to openInStudio and to closing the overlay, and gives the new editor the
 * current busy flag and result. openInStudio may switch to the render's project and await a
 * refresh before it features the shown image, then hides both the sketch overlay and the home
 * page.
 */
#include "SketchLayer.h"

#include <QLineEdit>
#include <QPointer>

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
    // Before the layer has first shown, editor() is null and these changes are dropped; makeEditor
    // reads the current values instead.
    connect(&overlays, &OverlayState::sketchBusyChanged, this, [this, &overlays] {
        if (SketchCanvas* e = editor()) e->setBusy(overlays.sketchBusy());
    });
    connect(&overlays, &OverlayState::sketchResultURLChanged, this, [this, &overlays] {
        if (SketchCanvas* e = editor()) e->setResultURL(overlays.sketchResultURL());
    });
    // When the overlay is already on at construction, no change signal will come for it, so the
    // layer is presented and settled here.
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

QCoro::Task<> SketchLayer::openInStudio() {
    WindowContext& ctx = m_context;
    // The layer may be destroyed during the co_await below; self then turns null and the rest is
    // skipped.
    const QPointer<SketchLayer> self(this);
    const std::shared_ptr<StudioModel> model = ctx.app.model();
    const std::optional<QString> shown = ctx.state.overlays().sketchResultURL();
    const std::optional<SketchRefinement::Render>& render = m_refinement->lastRender();
    // The render went to the project selected when Refine was pressed: the history read is
    // that project's before the canvas is asked to show it.
    if (shown && render && render->path == *shown && render->project != model->selectedProject()) {
        model->setSelectedProject(render->project);
        co_await model->refresh();
        if (!self) co_return;
    }
    // Features the first history entry whose image URL equals the shown URL; when none matches,
    // nothing is featured but the overlay still closes.
    if (shown)
        for (const StoredGeneration& g : model->history())
            if (model->imageURL(g) == *shown) {
                ctx.state.canvas().setFeaturedID(g.id);
                break;
            }
    ctx.state.overlays().setShowSketch(false);
    ctx.state.workspace().setShowHome(false);
}

QWidget* SketchLayer::makeEditor() {
    WindowContext& ctx = m_context;
    SketchCanvas::Callbacks callbacks;
    callbacks.onRefine = [this](const QString& file, const QString& prompt, double creativity,
                                bool fast) {
        m_refinement->refineSketch(file, prompt, creativity, fast);
    };
    callbacks.onSendToCanvas = [this] { openInStudio(); };
    callbacks.onExit = [&ctx] { ctx.state.overlays().setShowSketch(false); };

    auto* editor =
        new SketchCanvas(std::move(callbacks), this, SketchRules::padBG(), SketchRules::renderSide);
    // The change signals reach only an editor that already exists, so the new one starts from the
    // values the window holds now.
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
