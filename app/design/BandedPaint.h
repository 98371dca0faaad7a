#pragma once
// A Qt widget painted a band of rows at a time.
//
// Some of Qt's own widgets paint tall antialiased shapes through the style sheet, such as a
// scroll bar's rounded handle. Past about a hundred spans the raster engine hands
// such a fill to Qt's shared thread pool and the window's thread waits for it, behind whatever
// the pool's threads wait for (the tools column's scroll bar, appearing as a big project's
// history showed, waited 5 ms for a processor). The widget is painted as it always is, once per
// band, with the clip the window gives every painter on it narrowed to the band's device rows:
// every pixel is the one the whole paint gives it.
//
//     scroll->setVerticalScrollBar(
//         new BandedPaint<QScrollBar, pictureBandHeight>(Qt::Vertical, scroll));

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include "RowBands.h"

namespace kelmora {

// `Rows` rows a band: a shape a few spans wide in each row (a scroll bar's handle) may take
// bands of pictureBandHeight rows, which cost fewer passes of the widget's paint.
template <class Widget, int Rows = rowBandHeight>
class BandedPaint : public Widget {
public:
    using Widget::Widget;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The widget paints with a painter of its own; what every painter on it may touch during
        // this paint is the engine's system clip (device pixels), set for the region being
        // painted. Each band narrows it for one pass of the widget's ordinary paint.
        QPaintEngine* engine = nullptr;
        {
            QPainter probe(this);
            engine = probe.paintEngine();
        }
        const QRegion whole = engine ? engine->systemClip() : QRegion();
        if (!engine || engine->type() != QPaintEngine::Raster || whole.isEmpty() ||
            whole.boundingRect().height() <= Rows)
            return Widget::paintEvent(event);
        const QRect box = whole.boundingRect();
        for (int top = box.top(); top <= box.bottom(); top += Rows) {
            engine->setSystemClip(whole & QRect(box.left(), top, box.width(), Rows));
            Widget::paintEvent(event);
        }
        engine->setSystemClip(whole);
    }
};

}  // namespace kelmora
