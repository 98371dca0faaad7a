/*
 * Paints a grey checker pattern of cell-sized squares on a widget that ignores the mouse, so
 * clicks reach whatever lies beneath.
 */
#include "Checkerboard.h"

#include <QPainter>
#include <algorithm>

namespace kelmora {

Checkerboard::Checkerboard(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor Checkerboard::shade(int column, int row) {
    // The system grey (142, 142, 147).
    QColor grey(142, 142, 147);
    grey.setAlphaF((column + row) % 2 == 0 ? 0.35f : 0.15f);
    return grey;
}

void Checkerboard::paint(QPainter& painter, const QSize& size) {
    if (size.width() <= 0 || size.height() <= 0) return;
    for (int r = 0; r * cell < size.height(); ++r)
        for (int c = 0; c * cell < size.width(); ++c) {
            // Edge squares are trimmed to the size: 25 pixels wide gives squares of 10, 10 and 5.
            const QRect square(c * cell, r * cell, std::min(cell, size.width() - c * cell),
                               std::min(cell, size.height() - r * cell));
            painter.fillRect(square, shade(c, r));
        }
}

void Checkerboard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The static paint draws the same pattern into any painter; here it is the widget's own.
    paint(p, size());
}

}  // namespace kelmora
