/*
 * Shows the dot pattern for a stored progress, centred in a square of the figure size with the
 * overhang as margin on each side; the widget's fixed size follows sizeHint, and it repaints only
 * when the visible dot count changes.
 */
#include "PhyllotaxisView.h"

#include <QPainter>
#include <QtMath>

#include "Phyllotaxis.h"

namespace kelmora {

PhyllotaxisView::PhyllotaxisView(double progress, qreal size, QWidget* parent)
    : QWidget(parent), m_progress(progress), m_size(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void PhyllotaxisView::setProgress(double progress) {
    // Repaint only when a dot appears or disappears.
    const int before = dotCount();
    // For example, 0.5 to 0.502 gives floor(116.5) and floor(116.97), 116 both times, so no
    // repaint.
    m_progress = progress;
    if (dotCount() != before) update();
}

void PhyllotaxisView::setFigureSize(qreal size) {
    m_size = size;
    // The margin depends on the size, so the fixed size is recomputed here.
    setFixedSize(sizeHint());
    update();
}

int PhyllotaxisView::dotCount() const {
    return Phyllotaxis::dotCount(m_progress);
}

QSize PhyllotaxisView::sizeHint() const {
    const int side = qCeil(m_size) + 2 * Phyllotaxis::overhang(m_size);
    return {side, side};
}

void PhyllotaxisView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF square(QPointF((width() - m_size) / 2, (height() - m_size) / 2),
                        QSizeF(m_size, m_size));
    Phyllotaxis::paint(p, square, m_progress);
}

}  // namespace kelmora
