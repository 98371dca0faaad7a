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
//
// A widget whose size has just changed can have its layer painted ahead on the work pool, so its
// next frame finds it made (`paintAhead`, from its resizeEvent).

#include <QFont>
#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QVariantList>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Glass.h"
#include "RowBands.h"
#include "kit/WorkPool.h"

namespace kelmora {

class PaintedLayer {
public:
    // The layer, painted by `paint` unless the one kept was painted for the same size, ratio and
    // key.
    const QImage& get(QSize size, qreal dpr, const QVariantList& key,
                      const std::function<void(QPainter&)>& paint) {
        if (m_image.isNull() || m_size != size || m_dpr != dpr || m_key != key) {
            m_image = takeAhead(size, dpr, key).value_or(QImage());
            if (m_image.isNull()) m_image = painted(size, dpr, paint);
            m_size = size;
            m_dpr = dpr;
            m_key = key;
        }
        return m_image;
    }

    // Paints the layer for `size`, `dpr` and `key` on the work pool now, so the paint that next
    // asks for it finds it made. `paint` runs on a worker: it may use only what it holds (never
    // the widget). A paint that asks before a worker has begun on it paints it itself, as it
    // does while a worker, below the window's priority, is still on it; one that asks for
    // another size drops it. Nothing when the layer kept is that one already.
    void paintAhead(QSize size, qreal dpr, const QVariantList& key,
                    std::function<void(QPainter&)> paint) {
        if (size.isEmpty()) return;
        if (!m_image.isNull() && m_size == size && m_dpr == dpr && m_key == key) return;
        if (m_ahead.future.isValid() && m_ahead.size == size && m_ahead.dpr == dpr &&
            m_ahead.key == key)
            return;
        auto begun = std::make_shared<std::atomic_bool>(false);
        m_ahead = {QtConcurrent::run(&workPool(),
                                     [size, dpr, begun, paint = std::move(paint)] {
                                         begun->store(true);
                                         return painted(size, dpr, paint);
                                     }),
                   begun, size, dpr, key};
    }
    // The same for `widget` at its size and pixel ratio, while it is visible (from its
    // resizeEvent and showEvent: its next frame shows the new size).
    void paintAheadFor(const QWidget& widget, const QVariantList& key,
                       std::function<void(QPainter&)> paint) {
        if (widget.isVisible())
            paintAhead(widget.size(), widget.devicePixelRatioF(), key, std::move(paint));
    }
    // Whether a layer painted ahead is waiting to be taken (tests).
    bool hasAhead() const { return m_ahead.future.isValid(); }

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
    static QImage painted(QSize size, qreal dpr, const std::function<void(QPainter&)>& paint) {
        QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paint(p);
        return image;
    }

    // The layer painted ahead for that size, ratio and key, when it is done; nothing while a
    // worker is still on it, or when the one painted ahead is for another.
    std::optional<QImage> takeAhead(QSize size, qreal dpr, const QVariantList& key) {
        Ahead ahead = std::exchange(m_ahead, Ahead());
        if (!ahead.future.isValid() || ahead.size != size || ahead.dpr != dpr || ahead.key != key)
            return std::nullopt;
        if (!ahead.future.isFinished() && ahead.begun->load()) return std::nullopt;
        // Not begun: waiting for it runs it here.
        return ahead.future.result();
    }

    struct Ahead {
        QFuture<QImage> future;
        std::shared_ptr<std::atomic_bool> begun;
        QSize size;
        qreal dpr = 0;
        QVariantList key;
    };
    Ahead m_ahead;
    QImage m_image;
    QSize m_size;
    qreal m_dpr = 0;
    QVariantList m_key;
};

}  // namespace kelmora
