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
    return QWidget::eventFilter(watched, event);
}

void DropShadow::follow() {
    if (!m_target) return;
    const QRect geometry = m_target->geometry().adjusted(-m_margin, -m_margin, m_margin, m_margin);
    setGeometry(geometry);
    setVisible(!m_target->isHidden());
    stackUnder(m_target);
}

void DropShadow::paintEvent(QPaintEvent* event) {
    m_layer.paintOn(*this, event->rect(), {}, [&](QPainter& p) {
        const QRectF bar = QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin);
        Glass::paintShadow(p, bar, m_shape, m_color, m_radius, m_offset);
    });
}

}  // namespace kelmora
