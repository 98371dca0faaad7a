#pragma once
// A scroll bar painted a band of rows at a time.
//
// The style sheet's handle is a rounded translucent fill as tall as the handle: past about a
// hundred rows Qt's raster engine hands such a fill to its shared thread pool and the window's
// thread waits for it, behind whatever the pool's threads wait for (the tools column's bar,
// appearing as a big project's history showed, waited 5 ms for a processor). The bar is painted
// as it always is, once per band, with the window's clip for this paint narrowed to the band's
// rows: every pixel is the one the whole paint gives it.
//
//     scroll->setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, scroll));

#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>

namespace kelmora {

class BandedScrollBar : public QScrollBar {
public:
    // Rows painted at a time: a few spans a row stay well under the raster engine's hand-off.
    static constexpr int bandRows = 32;

    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The style paints with a painter of its own; what every painter on this widget may
        // touch during this paint is the engine's system clip (device pixels), set by the
        // window for the region being painted. Each band narrows it for one pass of the
        // ordinary paint.
        QPaintEngine* engine = nullptr;
        {
            QPainter probe(this);
            engine = probe.paintEngine();
        }
        const QRegion whole = engine ? engine->systemClip() : QRegion();
        if (!engine || engine->type() != QPaintEngine::Raster || whole.isEmpty() ||
            whole.boundingRect().height() <= bandRows)
            return QScrollBar::paintEvent(event);
        const QRect box = whole.boundingRect();
        for (int top = box.top(); top <= box.bottom(); top += bandRows) {
            engine->setSystemClip(whole & QRect(box.left(), top, box.width(), bandRows));
            QScrollBar::paintEvent(event);
        }
        engine->setSystemClip(whole);
    }
};

}  // namespace kelmora
