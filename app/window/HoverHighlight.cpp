/*
 * Paints a hover fill behind a button from an event filter and dims the button while it is
 * pressed. A 120 ms animation moves m_amount between 0 and 1 and repaints the button on each step;
 * the filter's Paint branch scales the fill's alpha by that amount. The pressed and released
 * signals add and remove an opacity effect, and a Hide event resets both the hover and the press.
 */
#include "HoverHighlight.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

#include "app/design/DT.h"
#include "app/design/Shape.h"

namespace kelmora {

HoverHighlight::HoverHighlight(QAbstractButton* button, bool active)
    : QObject(button), m_button(button), m_active(active), m_fade(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("hoverHighlight"));
    button->setAttribute(Qt::WA_Hover);
    button->installEventFilter(this);
    m_fade->setDuration(120);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_amount = v.toReal();
        m_button->update();
    });
    connect(button, &QAbstractButton::pressed, this, [this] { setPressed(true); });
    connect(button, &QAbstractButton::released, this, [this] { setPressed(false); });
}

HoverHighlight* HoverHighlight::apply(QAbstractButton* button, bool active) {
    // Reusing the existing instance keeps one filter and one animation per button, however often
    // apply is called.
    if (HoverHighlight* existing = of(button)) {
        existing->setActive(active);
        return existing;
    }
    return new HoverHighlight(button, active);
}

HoverHighlight* HoverHighlight::of(QAbstractButton* button) {
    return button->findChild<HoverHighlight*>(QString(), Qt::FindDirectChildrenOnly);
}

void HoverHighlight::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    m_button->update();
}

qreal HoverHighlight::labelOpacity() const {
    return m_pressed ? pressedOpacity : 1.0;
}

void HoverHighlight::setHover(bool hover) {
    if (hover == m_hover) return;
    m_hover = hover;
    m_fade->stop();
    // Starting from the current amount lets a fade reverse midway without a jump; for example,
    // leaving at 0.4 fades from 0.4 to 0.
    m_fade->setStartValue(m_amount);
    m_fade->setEndValue(hover ? 1.0 : 0.0);
    m_fade->start();
}

void HoverHighlight::setPressed(bool pressed) {
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    // A button that already has an effect of its own keeps it; the row then simply does not
    // dim.
    if (pressed && !m_button->graphicsEffect()) {
        m_dim = new QGraphicsOpacityEffect(m_button);
        m_dim->setOpacity(pressedOpacity);
        m_button->setGraphicsEffect(m_dim);
    } else if (!pressed && m_dim) {
        // QWidget deletes the effect it replaces, which clears m_dim through its QPointer.
        m_button->setGraphicsEffect(nullptr);
    }
}

void HoverHighlight::settle() {
    m_fade->stop();
    // Jumps straight to the fade's end value, for a state that must show without animating.
    m_amount = m_hover ? 1 : 0;
    m_button->update();
}

bool HoverHighlight::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_button) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            setHover(true);
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            setHover(false);
            break;
        case QEvent::Hide:
            // Without this reset, a row hidden mid-press or mid-hover would come back dimmed or
            // lit.
            setHover(false);
            setPressed(false);
            break;
        case QEvent::Paint:
            // Drawn before the button paints its label, so the fill sits behind it.
            if (!m_active && m_amount > 0) {
                QPainter p(m_button);
                p.setRenderHint(QPainter::Antialiasing);
                // Halfway through the fade (amount 0.5), the fill is white at 3.5 % alpha.
                p.fillPath(Shape::rounded(cornerRadius).path(m_button->rect()),
                           DT::white(0.07 * m_amount));
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelmora
