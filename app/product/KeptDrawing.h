#pragma once
// What the product studio's widgets that keep their look as drawn (ResultPicture,
// KeptLookButton, KeptLookFrame) share: when a kept drawing can stand in for drawing afresh.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QTransform>
#include <QWidget>
#include <cmath>
#include <functional>
#include <optional>

namespace kelmora {

// The pixel ratio a paint of `widget` on `painter` draws at, when the widget's area falls on
// whole device pixels (the same scale across and down, a whole-pixel offset, a whole number of
// pixels) at the widget's own ratio: a drawing kept at that ratio is copied pixel for pixel.
// Else none (a picture of the widget taken at another scale, say), and it is drawn afresh.
inline std::optional<qreal> keptDrawingRatio(const QPainter& painter, const QWidget& widget) {
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.m11();
    const QSize size = widget.size();
    const auto whole = [](qreal v) { return v == std::floor(v); };
    if (device.type() > QTransform::TxScale || ratio != widget.devicePixelRatioF() ||
        device.m22() != ratio || !whole(device.dx()) || !whole(device.dy()) ||
        !whole(size.width() * ratio) || !whole(size.height() * ratio))
        return std::nullopt;
    return ratio;
}

// A clear picture of `widget`'s size at `ratio` with `draw` painted into it, its painter set up
// as one on the widget itself starts out (the widget's font, foreground pen, background brush).
inline QImage keptDrawing(const QWidget& widget, qreal ratio,
                          const std::function<void(QPainter&)>& draw) {
    QImage drawn((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setFont(widget.font());
    painter.setPen(widget.palette().color(widget.foregroundRole()));
    painter.setBrush(widget.palette().brush(widget.backgroundRole()));
    draw(painter);
    return drawn;
}

}  // namespace kelmora
