#pragma once
// A picture of a widget as the window shows it, for a fade that starts from what is on screen:
// a copy out of the window's backing store (a few milliseconds), where QWidget::grab paints the
// widget and everything in it anew (tens of milliseconds for a studio page, all on the window's
// thread): the picture the user last saw, which is where the fade starts. Where the window keeps
// no picture of its own (not shown yet, not exposed, not a raster store) the widget is grabbed.
//
// `PictureMemory` keeps the memory such pictures are copied into from one to the next. A copy
// into fresh memory pays for each of its pages the first time one is touched, which for a
// studio page is most of the copy's cost (tens of milliseconds on a busy machine, in the event
// that switches the page); into memory touched before it takes about a millisecond. Its
// `prepareSoon` has a worker make and touch that memory once the window is on screen and its
// size has settled, so even the first fade finds it ready.

#include <QBackingStore>
#include <QFutureWatcher>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtConcurrent>
#include <cstring>
#include <memory>

#include "kit/WorkPool.h"

namespace kelmora::screenpicture {

// Where the window's own picture holds `widget`, at device pixels.
struct Shown {
    const QImage* image = nullptr;  // null where the window keeps no picture of the widget
    QRect pixels;
    qreal ratio = 1;
};

// The window's backing store image, where it is a raster one.
inline const QImage* windowImage(const QWidget* widget) {
    const QWidget* top = widget->window();
    const QWindow* handle = top->windowHandle();
    QBackingStore* store = top->backingStore();
    if (!handle || !store) return nullptr;
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    return static_cast<const QImage*>(device);
}

inline Shown shown(QWidget* widget) {
    QWidget* top = widget->window();
    const QWindow* handle = top->windowHandle();
    if (!widget->isVisible() || !handle || !handle->isExposed()) return {};
    const QImage* image = windowImage(widget);
    if (!image) return {};
    const qreal ratio = top->devicePixelRatioF();
    const QRect logical(widget->mapTo(top, QPoint(0, 0)), widget->size());
    const QRect pixels(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                       QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    if (pixels.isEmpty() || !image->rect().contains(pixels)) return {};
    return {image, pixels, ratio};
}

inline QPixmap of(QWidget* widget) {
    const Shown s = shown(widget);
    if (!s.image) return widget->grab();
    QPixmap picture = QPixmap::fromImage(s.image->copy(s.pixels));
    picture.setDevicePixelRatio(s.ratio);
    return picture;
}

// Whether the window's own picture of `widget` is there and opaque in every pixel: a window that
// is not translucent paints each pixel of its picture opaque, whatever format it keeps it in.
inline bool isShownOpaque(QWidget* widget) {
    return shown(widget).image && !widget->window()->testAttribute(Qt::WA_TranslucentBackground);
}

// Whether `picture`, drawn at full `opacity` from the top left of a widget of `size`, covers all
// of it. A picture opaque in every pixel (isShownOpaque) that covers its widget hides what lies
// under it (a fade's first frame): the widget can take Qt::WA_OpaquePaintEvent, and the window
// then paints nothing under it.
inline bool coversWhole(const QPixmap& picture, QSize size, qreal opacity) {
    if (opacity < 1 || picture.isNull()) return false;
    const QSizeF covered = picture.deviceIndependentSize();
    return covered.width() >= size.width() && covered.height() >= size.height();
}

// Paints `widget` and what it holds once into a scratch picture a few pixels wide, off screen.
// A widget's first paint makes things it keeps for every later one: the font engines and glyphs
// of its texts, their shaping, its style rules, the cached pieces of its shapes. Made here, in a
// stretch of the window's thread of their own, they are no longer made in the frame that first
// shows the widget, which then costs what every later frame does. Everything drawn falls outside
// the scratch picture, so the fills themselves cost next to nothing. A hidden widget (a studio
// about to show) is laid out for it at the size it is given first.
inline void prepareFirstPaint(QWidget* widget) {
    if (!widget) return;
    const QImage* store = windowImage(widget);
    // The window's own format, so the glyphs are made in the form its paints use.
    QImage scratch(8, 8, store ? store->format() : QImage::Format_ARGB32_Premultiplied);
    widget->render(&scratch, QPoint(), QRegion(), QWidget::DrawChildren);
}

// The memory one widget's pictures are copied into (see the top of this file). Lives on the
// window's thread, as a member of the widget that shows the pictures. A picture handed out keeps
// its memory alive however long it is shown; the memory is used again once no picture from it
// is left.
class PictureMemory {
public:
    // How large a picture the memory is made for: the widget's size, or the whole window's (for
    // a widget whose size changes with the columns beside it).
    enum class Reach { widget, window };
    explicit PictureMemory(Reach reach = Reach::widget) : m_reach(reach) {}

    // The picture `of` would give, copied into the kept memory where that is free and large
    // enough; otherwise into memory of its own, which is kept for the next picture.
    QPixmap pictureOf(QWidget* widget) {
        const Shown s = shown(widget);
        if (!s.image) return widget->grab();
        const QSize size = s.pixels.size();
        if (!isFree() || !fits(size, s.image->format()))
            m_memory = std::make_shared<QImage>(size, s.image->format());
        uchar* bits = m_memory->bits();
        const qsizetype stride = m_memory->bytesPerLine();
        const int depth = s.image->depth() / 8;
        const qsizetype row = qsizetype(size.width()) * depth;
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(bits + y * stride,
                        s.image->constScanLine(s.pixels.y() + y) + s.pixels.x() * depth, row);
        // The picture holds the memory until the last copy of it goes.
        auto* hold = new std::shared_ptr<QImage>(m_memory);
        QImage picture(
            bits, size.width(), size.height(), stride, m_memory->format(),
            [](void* held) { delete static_cast<std::shared_ptr<QImage>*>(held); }, hold);
        picture.setDevicePixelRatio(s.ratio);
        return QPixmap::fromImage(std::move(picture), Qt::NoFormatConversion);
    }

    // Memory for a picture of `widget` (at its size or the window's, by the reach), made and
    // touched on a worker a moment after the last call, so a window being resized asks once it
    // rests. A shown window without a picture of its own yet (not painted) is asked again.
    void prepareSoon(QWidget* widget) {
        if (!m_timer) {
            m_timer = new QTimer(widget);
            m_timer->setSingleShot(true);
            m_timer->setInterval(settleMs);
            QObject::connect(m_timer, &QTimer::timeout, widget,
                             [this, widget] { prepare(widget); });
        }
        m_timer->start();
    }

    // Whether the kept memory is free and takes a picture of `widget` at its size now.
    bool isReadyFor(const QWidget* widget) const {
        const QImage* image = windowImage(widget);
        return image && !image->isNull() && isFree() &&
               fits(pixelSize(widget, Reach::widget), image->format());
    }

    static constexpr int settleMs = 150;

private:
    bool isFree() const { return m_memory && m_memory.use_count() == 1; }
    bool fits(QSize size, QImage::Format format) const {
        return m_memory && m_memory->format() == format && m_memory->width() >= size.width() &&
               m_memory->height() >= size.height();
    }
    static QSize pixelSize(const QWidget* widget, Reach reach) {
        const QWidget* sized = reach == Reach::window ? widget->window() : widget;
        const qreal ratio = widget->window()->devicePixelRatioF();
        return {qRound(sized->width() * ratio), qRound(sized->height() * ratio)};
    }

    void prepare(QWidget* widget) {
        const QImage* image = windowImage(widget);
        if (!image || image->isNull()) {
            // Shown but not painted yet; a hidden window asks again when it is laid out.
            if (widget->window()->isVisible()) m_timer->start();
            return;
        }
        const QSize size = pixelSize(widget, m_reach);
        const QImage::Format format = image->format();
        if (size.isEmpty() || fits(size, format) || m_preparing) return;
        m_preparing = true;
        auto* watcher = new QFutureWatcher<std::shared_ptr<QImage>>(widget);
        QObject::connect(watcher, &QFutureWatcherBase::finished, widget, [this, watcher, widget] {
            watcher->deleteLater();
            m_preparing = false;
            const QImage* store = windowImage(widget);
            if (!store) return;
            const QSize want = pixelSize(widget, m_reach);
            std::shared_ptr<QImage> made = watcher->result();
            if (fits(want, store->format())) return;
            if (made->format() == store->format() && made->width() >= want.width() &&
                made->height() >= want.height())
                m_memory = std::move(made);
            else
                prepareSoon(widget);  // the window changed meanwhile
        });
        watcher->setFuture(QtConcurrent::run(&workPool(), [size, format] {
            auto memory = std::make_shared<QImage>(size, format);
            memory->fill(0);  // every page touched here, not on the window's thread
            return memory;
        }));
    }

    Reach m_reach;
    std::shared_ptr<QImage> m_memory;
    QTimer* m_timer = nullptr;
    bool m_preparing = false;
};

}  // namespace kelmora::screenpicture
