/*
 * Paints the button from a kept image when the paint falls on whole device pixels and
 * PaintedLayer::wordsKeepTheirLook accepts the font; otherwise QPushButton paints it as usual. The
 * image is redrawn whenever the size, the ratio or any recorded part of the style option differs,
 * and changeEvent drops it on a style change.
 */
#include "KeptLookButton.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "KeptDrawing.h"
#include "app/design/PaintedLayer.h"

namespace kelmora {

void KeptLookButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // A new style sheet or style draws it anew.
    if (event->type() == QEvent::StyleChange) m_drawn = QImage();
}

void KeptLookButton::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const std::optional<qreal> kept = keptDrawingRatio(p, *this);
    if (!kept || !PaintedLayer::wordsKeepTheirLook(font())) {
        // The painter is ended first so the base class can open its own painter on the widget.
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
    // The icon and palette are compared by cache key, not by value. Any difference redraws the
    // image and counts one more drawing.
    if (m_drawn.isNull() || m_drawn.size() != pixels || m_drawn.devicePixelRatio() != ratio ||
        m_state != option.state || m_text != option.text || m_icon != option.icon.cacheKey() ||
        m_palette != option.palette.cacheKey() || m_font != fontKey) {
        m_drawn = keptDrawing(*this, ratio, [&](QPainter& painter) {
            style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        });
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
