/*
 * Draws a widget's press shrink and hover lift through one graphics effect. A spring animation
 * drives the press scale, and a 140 ms ease-out animation drives the hover amount from 0 to 1.
 * Each frame of either one re-checks whether the effect must be on and then repaints. The event
 * filter turns the target's enter, leave and hide events into hover and press changes, and
 * trackButton wires a button's pressed and released signals to the same setters. draw scales a
 * picture of the widget about its centre by both factors combined, and brightens and outlines it
 * while it is lifted.
 */
#include "LiftEffect.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include "DT.h"
#include "Glass.h"
#include "Spring.h"

namespace kelmora {
namespace {

// At full lift the picture is drawn 1.5 % larger, washed with white at alpha 0.05 and outlined at
// alpha 0.55; each value is scaled by the hover amount on the way there.
constexpr qreal kHoverScale = 1.015;
constexpr qreal kHoverBrightness = 0.05;
constexpr qreal kHoverOutline = 0.55;

}  // namespace

LiftEffect::LiftEffect(QWidget* target)
    : QGraphicsEffect(target),
      m_target(target),
      m_press(new SpringAnimation(0.3, 0.6, this)),
      m_hover(new QVariantAnimation(this)) {
    // Starting the spring at 1 makes currentScale read exactly 1 at rest, so syncEnabled leaves
    // the effect off until something moves.
    m_press->jumpTo({1.0});
    // At rest the widget paints itself straight into the window; the effect takes over (a
    // picture of the widget, scaled and brightened) only while a press or a lift shows.
    setEnabled(false);
    // syncEnabled runs before update so that the effect is switched on before the repaint it asks
    // for, and off once the spring has come back to 1.
    connect(m_press, &SpringAnimation::frame, this, [this] {
        syncEnabled();
        update();
    });
    m_hover->setDuration(140);
    m_hover->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hoverAmount = v.toReal();
        syncEnabled();
        update();
    });
    // The filter supplies the target's enter, leave and hide events; setGraphicsEffect makes the
    // widget own the effect and hand its painting to it whenever it is enabled.
    if (target) {
        target->installEventFilter(this);
        target->setGraphicsEffect(this);
    }
}

LiftEffect* LiftEffect::of(QWidget* widget) {
    // Reusing the existing effect lets PressableStyle and hoverLift on one widget share a single
    // effect, so their scales multiply.
    if (auto* existing = qobject_cast<LiftEffect*>(widget->graphicsEffect())) return existing;
    return new LiftEffect(widget);
}

void LiftEffect::setPressScale(qreal scale) {
    m_pressScale = scale;
}

void LiftEffect::trackButton(QAbstractButton* button) {
    // Tracking the same button again does nothing, so applying the style twice adds no second pair
    // of connections.
    if (m_tracked == button) return;
    m_tracked = button;
    connect(button, &QAbstractButton::pressed, this, [this] { setPressed(true); });
    connect(button, &QAbstractButton::released, this, [this] { setPressed(false); });
}

void LiftEffect::setHoverRadius(qreal radius) {
    m_hoverRadius = radius;
    // WA_Hover makes the widget send HoverEnter and HoverLeave events, which the filter handles
    // alongside Enter and Leave.
    if (m_target) m_target->setAttribute(Qt::WA_Hover);
}

void LiftEffect::setPressed(bool pressed) {
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    m_press->animateTo({pressed ? m_pressScale : 1.0});
}

void LiftEffect::setHovered(bool hovered) {
    // Hover is ignored until a radius is set. Starting from the current amount lets a reversal
    // continue smoothly: leaving at 0.4 eases from 0.4 to 0 over the full 140 ms.
    if (!m_hoverRadius || hovered == m_hovered) return;
    m_hovered = hovered;
    m_hover->stop();
    m_hover->setStartValue(m_hoverAmount);
    m_hover->setEndValue(hovered ? 1.0 : 0.0);
    m_hover->start();
}

qreal LiftEffect::currentScale() const {
    // Pressed at 0.94 while fully lifted, this gives 0.94 × 1.015 ≈ 0.954.
    return m_press->value(0) * (1 + (kHoverScale - 1) * m_hoverAmount);
}

void LiftEffect::settle() {
    m_press->jumpTo({m_pressed ? m_pressScale : 1.0});
    m_hover->stop();
    m_hoverAmount = m_hovered ? 1.0 : 0.0;
    syncEnabled();
    update();
}

void LiftEffect::syncEnabled() {
    const bool atRest = m_hoverAmount <= 0 && qFuzzyCompare(currentScale(), 1.0);
    if (isEnabled() == atRest) setEnabled(!atRest);
}

bool LiftEffect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
            case QEvent::Enter:
            case QEvent::HoverEnter:
                setHovered(true);
                break;
            case QEvent::Leave:
            case QEvent::HoverLeave:
                setHovered(false);
                break;
            case QEvent::Hide:
                // A widget hidden mid-press or while hovered is reset, so it shows at rest when
                // shown again.
                setPressed(false), setHovered(false);
                break;
            default:
                break;
        }
    }
    // The base class does not consume the event, so the widget still receives it.
    return QGraphicsEffect::eventFilter(watched, event);
}

QRectF LiftEffect::boundingRectFor(const QRectF& rect) const {
    // Room for the lifted card, which grows a little past its own edges.
    const qreal grow = qMax(rect.width(), rect.height()) * (kHoverScale - 1) / 2 + 2;
    return m_hoverRadius ? rect.adjusted(-grow, -grow, grow, grow) : rect;
}

void LiftEffect::draw(QPainter* painter) {
    const qreal scale = currentScale();
    const qreal lift = m_hoverAmount;
    QPoint offset;
    QPixmap pm = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    // With no picture of the widget, nothing is drawn.
    if (pm.isNull()) return;
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = source.center();

    if (lift > 0) {
        // Brighten by lifting every channel a little towards white, inside the content only.
        QPainter p(&pm);
        // SourceAtop keeps the picture's own alpha, so transparent corners stay transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pm.rect(), DT::white(kHoverBrightness * lift));
    }

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    // Translating to the centre, scaling and translating back scales the picture about the centre
    // of the widget's bounds.
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pm);
    // The outline is drawn inside the same transform, so it grows with the card.
    if (m_hoverRadius && lift > 0)
        Glass::paintInnerBorder(*painter, source, Shape::rounded(*m_hoverRadius),
                                DT::alpha(DT::accent, kHoverOutline * lift), 1);
    painter->restore();
}

void PressableStyle::apply(QAbstractButton* button) const {
    LiftEffect* effect = LiftEffect::of(button);
    effect->setPressScale(m_scale);
    effect->trackButton(button);
}

void hoverLift(QWidget* widget, qreal radius) {
    LiftEffect::of(widget)->setHoverRadius(radius);
}

}  // namespace kelmora
