/*
 * Places a shadow widget in the target's parent, sized to the target plus a margin on every side.
 * The constructor installs an event filter on the target and calls follow() once, so the shadow
 * starts in place. Each later move, resize, show, hide or z-order change of the target calls
 * follow() again. Resizing or showing asks the painted layer to paint ahead at the new size, and
 * paintEvent hands the layer the same painter closure.
 */
#include "DropShadow.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>

#include "app/design/Glass.h"

namespace kelmora {

DropShadow::DropShadow(QWidget* target, Shape shape, QColor color, qreal radius, QPointF offset)
    : QWidget(target->parentWidget()),
      m_target(target),
      m_shape(shape),
      m_color(color),
      m_radius(radius),
      m_offset(offset),
      m_margin(qCeil(radius * 2 + std::max(qAbs(offset.x()), qAbs(offset.y()))) + 2) {
    // Clicks pass through the wide margin to whatever lies below, so the shadow never takes input
    // meant for the bar or its neighbours.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    target->installEventFilter(this);
    follow();
}

bool DropShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                follow();
                break;
            default:
                break;
        }
    }
    // The event is passed on, so the target still handles every event it is sent.
    return QWidget::eventFilter(watched, event);
}

void DropShadow::follow() {
    // m_target is a QPointer, so once the bar is destroyed it reads null and the shadow stops
    // following.
    if (!m_target) return;
    const QRect geometry = m_target->geometry().adjusted(-m_margin, -m_margin, m_margin, m_margin);
    setGeometry(geometry);
    // isHidden mirrors the bar's own hidden flag, whatever its ancestors show.
    setVisible(!m_target->isHidden());
    // Restacked on every change, including ZOrderChange, so the shadow stays directly beneath the
    // bar after the bar is raised.
    stackUnder(m_target);
}

std::function<void(QPainter&)> DropShadow::painter() const {
    // The bar's rectangle is this widget inset by the margin that follow() added; the closure
    // captures copies of the values rather than this.
    const QRectF bar = QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin);
    return [bar, shape = m_shape, color = m_color, radius = m_radius, offset = m_offset](
               QPainter& p) { Glass::paintShadow(p, bar, shape, color, radius, offset); };
}

void DropShadow::paintLayerAhead() {
    // The bar's new size shows in its next frame: the shadow at that size is painted meanwhile.
    m_layer.paintAheadFor(*this, {}, painter());
}

void DropShadow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    paintLayerAhead();
}

void DropShadow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    paintLayerAhead();
}

void DropShadow::paintEvent(QPaintEvent* event) {
    m_layer.paintOn(*this, event->rect(), {}, painter());
}

}  // namespace kelmora
