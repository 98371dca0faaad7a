#include "InpaintLayer.h"

#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "InpaintCanvas.h"
#include "InpaintRules.h"
#include "app/generate/GenerationRules.h"
#include "app/window/Featured.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

namespace kelmora {

InpaintLayer::InpaintLayer(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_fade(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("inpaintLayer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { frame(v.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, this, &InpaintLayer::finish);

    OverlayState& overlays = context.state.overlays();
    connect(&overlays, &OverlayState::showInpaintChanged, this, &InpaintLayer::sync);
    connect(&overlays, &OverlayState::inpaintBaseChanged, this, [this] {
        sync();
        feedImage();
    });
    connect(&overlays, &OverlayState::inpaintBusyChanged, this, &InpaintLayer::busyChanged);
    connect(&overlays, &OverlayState::inpaintResultURLChanged, this, [this, &overlays] {
        if (m_editor) m_editor->setResultURL(overlays.inpaintResultURL());
    });
    connect(&context.app, &AppContext::modelChanged, this, &InpaintLayer::feedImage);
    hide();
    if (overlays.inpaintVisible()) {
        present(true);
        settle();
    }
}

InpaintLayer::~InpaintLayer() {
    // The window is going: no edit of ours will read its mask any more.
    for (const Pending& p : m_pending) QFile::remove(p.path);
}

InpaintCanvas* InpaintLayer::editor() const {
    return m_editor;
}

QStringList InpaintLayer::pendingMasks() const {
    QStringList out;
    for (const Pending& p : m_pending) out.append(p.path);
    return out;
}

void InpaintLayer::sync() {
    present(m_context.state.overlays().inpaintVisible());
}

void InpaintLayer::makeEditor() {
    WindowContext& ctx = m_context;
    InpaintCanvas::Callbacks callbacks;
    callbacks.onApply = [this](const QString& mask, const QString& prompt, double strength) {
        applyInpaint(mask, prompt, strength);
    };
    callbacks.onOutpaint = [&ctx](const QString& side, const QString& prompt) {
        const auto& base = ctx.state.overlays().inpaintBase();
        if (base) WindowActions::call(ctx.actions.applyOutpaint, *base, side, prompt);
    };
    callbacks.onSendToCanvas = [&ctx] {
        const QList<StoredGeneration> history = ctx.model().history();
        if (!history.isEmpty()) ctx.state.canvas().setFeaturedID(history.first().id);
        ctx.state.overlays().setShowInpaint(false);
        ctx.state.workspace().setShowHome(false);
    };
    callbacks.onExit = [&ctx] { ctx.state.overlays().setShowInpaint(false); };
    callbacks.onNotice = [&ctx](const QString& text) { ctx.showToast(text); };

    m_editor = new InpaintCanvas(std::move(callbacks), this);
    feedImage();
    m_editor->setBusy(ctx.state.overlays().inpaintBusy());
    m_editor->setResultURL(ctx.state.overlays().inpaintResultURL());
    layout()->addWidget(m_editor);
}

void InpaintLayer::feedImage() {
    if (!m_editor) return;
    const auto& base = m_context.state.overlays().inpaintBase();
    if (!base) return;
    const QString path = m_context.model().imageURL(*base).value_or(QString());
    m_editor->setImage(path, QSizeF(featured::pixelSize(path)));
}

void InpaintLayer::applyInpaint(const QString& maskFile, const QString& prompt, double strength) {
    WindowContext& ctx = m_context;
    OverlayState& overlays = ctx.state.overlays();
    const auto& base = overlays.inpaintBase();
    auto decline = [&maskFile] { QFile::remove(maskFile); };
    if (overlays.inpaintBusy() || !base || !ctx.actions.applyInpaint) return decline();
    if (!ctx.engine().online()) {
        ctx.showToast(ctx.offlineText());
        return decline();
    }
    if (!GenerationRules::inpaintModel(ctx)) {
        ctx.showToast(InpaintRules::inpaintNeedsModelText);
        return decline();
    }
    // Kept until the edit it was handed to is over.
    m_pending.append({maskFile, false});
    const StoredGeneration image = *base;
    ctx.actions.applyInpaint(image, maskFile, prompt, strength);
    if (overlays.inpaintBusy()) m_pending.last().sawBusy = true;
}

void InpaintLayer::busyChanged() {
    const bool busy = m_context.state.overlays().inpaintBusy();
    if (m_editor) m_editor->setBusy(busy);
    if (busy) {
        for (Pending& p : m_pending) p.sawBusy = true;
        return;
    }
    dropPending(m_shown);
}

void InpaintLayer::dropPending(bool onlyFinished) {
    if (m_context.state.overlays().inpaintBusy()) return;
    QList<Pending> kept;
    for (const Pending& p : m_pending) {
        if (onlyFinished && !p.sawBusy)
            kept.append(p);
        else
            QFile::remove(p.path);
    }
    m_pending = kept;
}

void InpaintLayer::present(bool show) {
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
    m_fade->setDuration(show ? fadeInMs : fadeOutMs);
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(show ? 1.0 : 0.0);
    m_fade->start();
}

void InpaintLayer::frame(qreal opacity) {
    m_opacity = opacity;
    if (m_effect) m_effect->setOpacity(opacity);
}

void InpaintLayer::finish() {
    // Settled: no effect stays behind to draw the whole editor through an offscreen picture.
    setGraphicsEffect(nullptr);
    if (m_shown) return;
    QWidget::hide();
    if (m_editor) m_editor->deleteLater();
    m_editor = nullptr;
    dropPending(false);
}

void InpaintLayer::settle() {
    m_fade->stop();
    frame(m_shown ? 1.0 : 0.0);
    finish();
}

void registerInpaint(ViewRegistry& registry) {
    registry.addOverlay(OverlayLevel::inpaint, [](WindowContext& context, QWidget* parent) {
        return new InpaintLayer(context, parent);
    });
}

}  // namespace kelmora
