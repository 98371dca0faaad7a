#pragma once
// Drawing a tall outline or card shape without the raster engine's helper threads.
//
// Qt's raster engine hands any fill of more than about a hundred spans to helper threads and
// waits for them. A card's one-pixel border is mostly two thin columns, and a rounded card's
// fill one span a row: cheap to draw, but in many spans, so the hand-over (waking the helpers,
// and on a busy machine waiting for them to get a processor) costs the window's thread many
// times the drawing itself. Drawn a band of rows at a time, each piece stays under that size and
// is drawn where it is asked for. The pixels are the same: a clip at whole device rows changes
// no pixel's coverage, only which rows one call draws.

#include <QPainter>
#include <QTransform>
#include <cmath>

namespace kelmora {

inline constexpr int rowBandHeight = 16;
// The band for pictures copied as they are (see inRowBands).
inline constexpr int pictureBandHeight = 64;

// Calls `draw()` once per band of `bandHeight` rows across `area` (the painter's coordinates;
// everything `draw` paints must lie in it), clipped to that band. A picture copied without
// scaling is one span a row (in each piece of the clip), so it may take bands of up to 64 rows.
template <class Draw>
void inRowBands(QPainter& painter, const QRectF& area, Draw draw, int bandHeight = rowBandHeight) {
    // Bands fall on whole device rows only where the painter maps whole units to whole pixels
    // (a translation by whole pixels); elsewhere it is drawn in one piece.
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx()) ||
        device.dy() != std::floor(device.dy())) {
        draw();
        return;
    }
    const QRect rows = area.toAlignedRect().adjusted(-1, -1, 1, 1);
    for (int top = rows.top(); top <= rows.bottom(); top += bandHeight) {
        painter.save();
        painter.setClipRect(QRect(rows.left(), top, rows.width(), bandHeight),
                            Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

}  // namespace kelmora
