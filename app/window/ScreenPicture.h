#pragma once
// A picture of a widget as the window shows it, for a fade that starts from what is on screen:
// a copy out of the window's backing store (a few milliseconds), where QWidget::grab paints the
// widget and everything in it anew (tens of milliseconds for a studio page, all on the window's
// thread): the picture the user last saw, which is where the fade starts. Where the window keeps
// no picture of its own (not shown yet, not exposed, not a raster store) the widget is grabbed.

#include <QBackingStore>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

namespace kelmora::screenpicture {

inline QPixmap of(QWidget* widget) {
    QWidget* top = widget->window();
    const QWindow* handle = top->windowHandle();
    QBackingStore* store = top->backingStore();
    if (widget->isVisible() && handle && handle->isExposed() && store) {
        QPaintDevice* device = store->paintDevice();
        if (device && device->devType() == QInternal::Image) {
            const auto* image = static_cast<const QImage*>(device);
            const qreal ratio = top->devicePixelRatioF();
            const QRect logical(widget->mapTo(top, QPoint(0, 0)), widget->size());
            const QRect pixels(
                QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
            if (!pixels.isEmpty() && image->rect().contains(pixels)) {
                QPixmap picture = QPixmap::fromImage(image->copy(pixels));
                picture.setDevicePixelRatio(ratio);
                return picture;
            }
        }
    }
    return widget->grab();
}

}  // namespace kelmora::screenpicture
