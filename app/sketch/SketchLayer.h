#pragma once
// The sketch editor's place in the window: a full-window layer that shows a fresh SketchCanvas
// while OverlayState::showSketch is true, fading in and out (ease-in-out, 0.22 s). It hands the
// window's sketchBusy and sketchResultURL to the editor and answers its callbacks: Refine runs
// the window's SketchRefinement, "Open in studio" features the render shown (selecting the
// project it was stored in, should another have been chosen meanwhile) and leaves the home page
// for the canvas, Exit closes. The editor is made the first time the layer shows and kept
// while the window lives, so reopening finds the drawing, the prompt and the settings as they
// were left.
//
// registerSketch adds the layer to the window (OverlayLevel::sketch); the rail then offers its
// Draw chip.

#include <qcoro/qcorotask.h>

#include "app/canvas/EditorLayer.h"

namespace kelmora {

class SketchCanvas;
class SketchRefinement;
class ViewRegistry;
struct WindowContext;

class SketchLayer : public EditorLayer {
    Q_OBJECT
public:
    static constexpr int fadeMs = 220;

    SketchLayer(WindowContext& context, QWidget* parent = nullptr);

    // The editor, once the layer has shown the first time; none before.
    SketchCanvas* editor() const;
    SketchRefinement* refinement() const { return m_refinement; }

protected:
    QWidget* makeEditor() override;
    QWidget* focusTarget() const override;

private:
    // "Open in studio": the render shown on the canvas, in its own project.
    QCoro::Task<> openInStudio();

    WindowContext& m_context;
    SketchRefinement* m_refinement;
};

// The sketch editor's area: its full-window layer.
void registerSketch(ViewRegistry& registry);

}  // namespace kelmora
