#include "StatusSlot.h"

#include <QPainter>
#include <QtMath>

#include "app/design/Icons.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

constexpr qreal symbolSize = 10;
constexpr int gap = 4;

QFont captionFont() {
    return Typography::font(TextStyle::caption2);
}

int symbolSide() {
    return qCeil(Icons::glyphPixels(symbolSize));
}

}  // namespace

StatusSlot::StatusSlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusSlot"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusSlot::setStatus(const QString& symbol, const QString& text, const QColor& color) {
    if (symbol == m_symbol && text == m_text && color == m_color) return;
    m_symbol = symbol;
    m_text = text;
    m_color = color;
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize StatusSlot::sizeHint() const {
    const QFontMetrics fm(captionFont());
    const int lead = m_symbol.isEmpty() ? 0 : symbolSide() + gap;
    return {lead + fm.horizontalAdvance(m_text) + 8, std::max(fm.height(), symbolSide())};
}

QSize StatusSlot::minimumSizeHint() const {
    const int lead = m_symbol.isEmpty() ? 0 : symbolSide() + gap;
    return {lead + 24, sizeHint().height()};
}

void StatusSlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    qreal x = 0;
    if (!m_symbol.isEmpty()) {
        const int side = symbolSide();
        Icons::paint(p, QRectF(0, (height() - side) / 2.0, side, side), m_symbol, m_color,
                     symbolSize);
        x = side + gap;
    }
    p.setFont(captionFont());
    p.setPen(m_color);
    const QFontMetrics fm(captionFont());
    const int room = int(width() - x);
    p.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_text, Qt::ElideRight, room));
}

}  // namespace kelmora
