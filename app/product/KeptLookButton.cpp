#include "KeptLookButton.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "KeptDrawing.h"

namespace kelmora {

void KeptLookButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // A new style sheet or style draws it anew.
    if (event->type() == QEvent::StyleChange) m_drawn = QImage();
}

void KeptLookButton::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const std::optional<qreal> kept = keptDrawingRatio(p, *this);
    if (!kept || !wordsKeepTheirLook(font())) {
        p.end();
        QPushButton::paintEvent(event);
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    const qreal ratio = *kept;
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty()) return;
    const QString fontKey = font().key();
    if (m_drawn.isNull() || m_drawn.size() != pixels || m_drawn.devicePixelRatio() != ratio ||
        m_state != option.state || m_text != option.text || m_icon != option.icon.cacheKey() ||
        m_palette != option.palette.cacheKey() || m_font != fontKey) {
        m_drawn = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_drawn.setDevicePixelRatio(ratio);
        m_drawn.fill(Qt::transparent);
        // As a painter on the button itself starts out.
        QPainter painter(&m_drawn);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.setBrush(palette().brush(backgroundRole()));
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        painter.end();
        m_state = option.state;
        m_text = option.text;
        m_icon = option.icon.cacheKey();
        m_palette = option.palette.cacheKey();
        m_font = fontKey;
        ++m_drawings;
    }
    p.drawImage(QPointF(0, 0), m_drawn);
}

}  // namespace kelmora
