/*
 * Lays out and paints a label's text so that every digit sits in a cell as wide as the font's
 * widest digit, centred in that cell, while other characters keep their own advance. sizeHint and
 * paintEvent both measure through advance, so the size the label asks for matches what it draws.
 */
#include "DigitLabel.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kelmora {

namespace {

// Takes the largest advance of '0' to '9' in this font.
qreal digitWidth(const QFontMetricsF& fm) {
    qreal w = 0;
    for (char d = '0'; d <= '9'; ++d) w = std::max(w, fm.horizontalAdvance(QLatin1Char(d)));
    return w;
}

qreal cellWidth(QChar c, const QFontMetricsF& fm, qreal digit) {
    return c.isDigit() ? digit : fm.horizontalAdvance(c);
}

}  // namespace

DigitLabel::DigitLabel(QWidget* parent) : QLabel(parent) {}

qreal DigitLabel::advance(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    const qreal digit = digitWidth(fm);
    qreal x = 0;
    for (const QChar c : text) x += cellWidth(c, fm, digit);
    return x;
}

QSize DigitLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {int(std::ceil(advance(text(), font()))) + m.left() + m.right(),
            QFontMetrics(font()).height() + m.top() + m.bottom()};
}

void DigitLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect box = contentsRect();
    const QFontMetricsF fm(font());
    const qreal digit = digitWidth(fm);
    const qreal width = advance(text(), font());
    qreal x = box.left();
    // QRect::right() is the last pixel column, so adding 1 gives the edge the text ends against.
    if (alignment() & Qt::AlignRight)
        x = box.right() + 1 - width;
    else if (alignment() & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    // Centres the font's line height in the box, then moves down by the ascent to reach the
    // baseline.
    const qreal baseline = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
    for (const QChar c : text()) {
        const qreal w = cellWidth(c, fm, digit);
        // Shifts a narrower glyph by half its spare width. For example, a 6px '1' in an 8px cell
        // is drawn 1px in.
        p.drawText(QPointF(x + (w - fm.horizontalAdvance(c)) / 2, baseline), QString(c));
        x += w;
    }
}

}  // namespace kelmora
