#pragma once
// The sketch editor's place in the window: a full-window layer that shows a fresh SketchCanvas
// while OverlayState::showSketch is true, fading in and out (ease-in-out, 0.22 s). It hands the
// window's sketchBusy and sketchResultURL to the editor and answers its callbacks: Refine runs
// the window's SketchRefinement, "Open in studio" features the newest image and leaves the home
// page for the canvas, Exit closes. The editor is discarded when the layer has faded out, so
// reopening starts with an empty drawing.
//
// registerSketch adds the layer to the window (OverlayLevel::sketch); the rail then offers its
// Draw chip.

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kelmora {

class SketchCanvas;
class SketchRefinement;
class ViewRegistry;
struct WindowContext;

class SketchLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 220;

    SketchLayer(WindowContext& context, QWidget* parent = nullptr);

    // The editor while the layer shows (or fades out); none otherwise.
    SketchCanvas* editor() const;
    SketchRefinement* refinement() const { return m_refinement; }
    // The fade's progress: 0 away, 1 fully shown.
    qreal opacity() const { return m_opacity; }
    // Ends the fade at once.
    void settle();

private:
    void present(bool show);
    void makeEditor();
    void frame(qreal opacity);
    void finish();

    WindowContext& m_context;
    SketchRefinement* m_refinement;
    QPointer<SketchCanvas> m_editor;
    QVariantAnimation* m_fade;
    QPointer<QGraphicsOpacityEffect> m_effect;
    qreal m_opacity = 0;
    bool m_shown = false;
};

// The sketch editor's area: its full-window layer.
void registerSketch(ViewRegistry& registry);

}  // namespace kelmora
