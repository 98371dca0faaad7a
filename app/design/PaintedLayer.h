#pragma once
// A widget's look painted once into a translucent picture of its own and laid over whatever
// changed beneath it on every repaint (a panel over the canvas, the corners over a column), until
// its size, pixel ratio or what it was painted for (`key`) changes.
//
//     const QImage& layer = m_layer.get(size(), devicePixelRatioF(), {glowRect},
//                                       [&](QPainter& p) { paintPanel(p); });
//     QPainter p(this);
//     m_layer.lay(p, event->rect(), 48);
//
// or, for a widget that is its layer and nothing more, in its paintEvent:
//
//     m_layer.paintOn(*this, event->rect(), {}, [&](QPainter& p) { paintPanel(p); });

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QVariantList>
#include <QWidget>
#include <functional>

#include "Glass.h"
#include "RowBands.h"

namespace kelmora {

class PaintedLayer {
public:
    // The layer, painted by `paint` unless the one kept was painted for the same size, ratio and
    // key.
    const QImage& get(QSize size, qreal dpr, const QVariantList& key,
                      const std::function<void(QPainter&)>& paint) {
        if (m_image.isNull() || m_size != size || m_dpr != dpr || m_key != key) {
            m_image = QImage((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            m_image.setDevicePixelRatio(dpr);
            m_image.fill(Qt::transparent);
            QPainter p(&m_image);
            paint(p);
            m_size = size;
            m_dpr = dpr;
            m_key = key;
        }
        return m_image;
    }

    // Lays the layer over `painter` within `dirty`, `rows` rows at a time: a translucent picture
    // this tall drawn at once is a blend Qt hands to its shared pool (see Glass::paintInBands).
    void lay(QPainter& painter, const QRect& dirty, int rows) const {
        Glass::paintInBands(painter, dirty, rows,
                            [&] { painter.drawImage(QPointF(0, 0), m_image); });
    }

    // Paints `widget` from the layer within `dirty`: the layer is painted by `paint` first when
    // the one kept was painted for another size, ratio or key.
    void paintOn(QWidget& widget, const QRect& dirty, const QVariantList& key,
                 const std::function<void(QPainter&)>& paint, int rows = pictureBandHeight) {
        get(widget.size(), widget.devicePixelRatioF(), key, paint);
        QPainter painter(&widget);
        lay(painter, dirty, rows);
    }

    // Whether words painted into a layer look as they do painted straight on the window. Where
    // the desktop smooths text with coloured edges (subpixel), it does so only over opaque
    // pixels: a layer's words would show grey-edged, so a widget with words then paints afresh.
    static bool wordsKeepTheirLook(const QFont& font) {
        static const bool same = [&font] {
            QImage opaque(64, 32, QImage::Format_RGB32);
            opaque.fill(Qt::black);
            QPainter p(&opaque);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(opaque.rect(), Qt::AlignCenter, QStringLiteral("Model"));
            p.end();
            for (int y = 0; y < opaque.height(); ++y)
                for (int x = 0; x < opaque.width(); ++x) {
                    const QRgb c = opaque.pixel(x, y);
                    if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
                }
            return true;
        }();
        return same;
    }

private:
    QImage m_image;
    QSize m_size;
    qreal m_dpr = 0;
    QVariantList m_key;
};

}  // namespace kelmora
