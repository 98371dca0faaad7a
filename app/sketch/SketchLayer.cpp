#include "SketchLayer.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "SketchCanvas.h"
#include "SketchRefinement.h"
#include "SketchRules.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora {

SketchLayer::SketchLayer(WindowContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_refinement(new SketchRefinement(context, this)),
      m_fade(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("sketchLayer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { frame(v.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, this, &SketchLayer::finish);

    OverlayState& overlays = context.state.overlays();
    connect(&overlays, &OverlayState::showSketchChanged, this,
            [this, &overlays] { present(overlays.showSketch()); });
    connect(&overlays, &OverlayState::sketchBusyChanged, this, [this, &overlays] {
        if (m_editor) m_editor->setBusy(overlays.sketchBusy());
    });
    connect(&overlays, &OverlayState::sketchResultURLChanged, this, [this, &overlays] {
        if (m_editor) m_editor->setResultURL(overlays.sketchResultURL());
    });
    hide();
    if (overlays.showSketch()) {
        present(true);
        settle();
    }
}

SketchCanvas* SketchLayer::editor() const {
    return m_editor;
}

void SketchLayer::makeEditor() {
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

    m_editor =
        new SketchCanvas(std::move(callbacks), this, SketchRules::padBG(), SketchRules::renderSide);
    m_editor->setBusy(ctx.state.overlays().sketchBusy());
    m_editor->setResultURL(ctx.state.overlays().sketchResultURL());
    layout()->addWidget(m_editor);
}

void SketchLayer::present(bool show) {
    if (show == m_shown) return;
    m_shown = show;
    if (show) {
        // A fresh editor each time; one still fading out goes first.
        if (m_editor) m_editor->deleteLater();
        makeEditor();
        // The window keeps its layers in order (the toast above all); showing keeps the place.
        QWidget::show();
        m_editor->promptField()->setFocus(Qt::OtherFocusReason);
    }
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect(this);
        m_effect->setOpacity(m_opacity);
        setGraphicsEffect(m_effect);
    }
    m_fade->stop();
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(show ? 1.0 : 0.0);
    m_fade->start();
}

void SketchLayer::frame(qreal opacity) {
    m_opacity = opacity;
    if (m_effect) m_effect->setOpacity(opacity);
}

void SketchLayer::finish() {
    // Settled: no effect stays behind to draw the whole editor through an offscreen picture.
    setGraphicsEffect(nullptr);
    if (m_shown) return;
    QWidget::hide();
    if (m_editor) m_editor->deleteLater();
    m_editor = nullptr;
}

void SketchLayer::settle() {
    m_fade->stop();
    frame(m_shown ? 1.0 : 0.0);
    finish();
}

void registerSketch(ViewRegistry& registry) {
    registry.addOverlay(OverlayLevel::sketch, [](WindowContext& context, QWidget* parent) {
        return new SketchLayer(context, parent);
    });
}

}  // namespace kelmora
