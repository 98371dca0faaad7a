/*
 * Paints the result picture, reusing a drawing made earlier when keptDrawingRatio gives a ratio.
 * Up to two drawings of the current picture are kept, each matched by image cache key, pixel size
 * and device pixel ratio, and a new one is made only when none matches.
 */
#include "ResultPicture.h"

#include <QPainter>

#include "KeptDrawing.h"
#include "app/design/RowBands.h"

namespace kelmora {

void ResultPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // With no ratio the picture is drawn directly, with nothing kept.
    const std::optional<qreal> kept = keptDrawingRatio(p, *this);
    if (!kept) {
        drawPicture(p);
        return;
    }
    const qreal ratio = *kept;
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty()) return;
    const qint64 shown = hasImage() ? image().cacheKey() : 0;
    qsizetype found = -1;
    // For example, a 200 by 150 widget at ratio 2 matches only a kept 400 by 300 image at ratio 2
    // of the same picture.
    for (qsizetype i = 0; i < m_drawn.size() && found < 0; ++i) {
        const QImage& kept = m_drawn[i].pixels;
        if (m_drawn[i].image == shown && kept.size() == pixels && kept.devicePixelRatio() == ratio)
            found = i;
    }
    if (found < 0) {
        // Drawings of another picture are of no more use.
        m_drawn.removeIf([shown](const Drawn& d) { return d.image != shown; });
        // With the oldest dropped here, the new drawing leaves at most two, enough for a tile
        // whose width alternates by a pixel.
        if (m_drawn.size() >= 2) m_drawn.removeLast();
        QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        inRowBands(painter, rect(), [&] { drawPicture(painter); });
        painter.end();
        m_drawn.prepend({drawn, shown});
        found = 0;
        ++m_drawings;
    }
    const QImage& drawn = m_drawn[found].pixels;
    inRowBands(p, rect(), [&] { p.drawImage(QPointF(0, 0), drawn); });
}

}  // namespace kelmora
