#include "CanvasImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtMath>
#include <algorithm>

#include <sys/mman.h>

#include "app/design/ImageCache.h"

namespace kelmora {

namespace {

// The smallest level kept: below this a thumbnail-sized view is cheap to scale anyway.
constexpr int kSmallestLevel = 256;

bool sameScale(qreal a, qreal b) {
    return qAbs(a - b) <= 1e-9 * std::max<qreal>(1, qAbs(a));
}

// The most a decode is given memory mapped ahead for; larger pictures take the reader's own.
constexpr qint64 kMostPopulatedBytes = 256ll * 1024 * 1024;

void unmapPixels(void* info) {
    const auto* mapping = static_cast<const std::pair<void*, size_t>*>(info);
    ::munmap(mapping->first, mapping->second);
    delete mapping;
}

// An image of that size and 32-bit format whose memory the kernel has already handed over in
// one go: a decode then writes into it without faulting in its pages one by one, which costs
// about as much as the decode itself on a busy machine. Null when it cannot be had.
QImage populatedImage(QSize size, QImage::Format format) {
    if (size.isEmpty() || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
                           format != QImage::Format_ARGB32_Premultiplied))
        return {};
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (bytes > kMostPopulatedBytes) return {};
    void* memory = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) return {};
    auto* mapping = new std::pair<void*, size_t>(memory, size_t(bytes));
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(),
                  qsizetype(size.width()) * 4, format, unmapPixels, mapping);
}

}  // namespace

CanvasImage::CanvasImage(const QImage& image) {
    if (image.isNull()) return;
    // Opaque from the start: the image ground is under every transparent pixel, so the views
    // copy to the screen without blending.
    QImage base(image.size(), QImage::Format_RGB32);
    if (image.hasAlphaChannel()) {
        base.fill(ground());
        QPainter p(&base);
        p.drawImage(0, 0, image);
    } else {
        base = image.convertToFormat(QImage::Format_RGB32);
    }
    m_levels.append(base);
    while (std::max(m_levels.last().width(), m_levels.last().height()) > kSmallestLevel) {
        const QImage& prev = m_levels.last();
        const QSize half(std::max(1, prev.width() / 2), std::max(1, prev.height() / 2));
        m_levels.append(prev.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

CanvasImage CanvasImage::load(const QString& path) {
    return CanvasImage(ImageCache::decode(path, 0));
}

CanvasImage CanvasImage::fromBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Refuse absurd sizes before allocating anything.
    reader.setAllocationLimit(1024);
    // The reader decodes into an image of the size and format it is about to make.
    QImage image = populatedImage(reader.size(), reader.imageFormat());
    if (!reader.read(&image)) return {};
    return CanvasImage(image);
}

int CanvasImage::levelFor(qreal scale) const {
    if (isNull()) return 0;
    const qreal full = m_levels.first().width();
    for (int i = levelCount() - 1; i > 0; --i) {
        if (m_levels.at(i).width() / full >= scale - 1e-9) return i;
    }
    return 0;
}

bool CanvasImage::isLevelScale(qreal scale) const {
    if (isNull()) return false;
    const QImage& level = m_levels.at(levelFor(scale));
    return sameScale(qreal(level.width()) / size().width(), scale) &&
           sameScale(qreal(level.height()) / size().height(), scale);
}

bool CanvasView::covers(qreal atScale, const QRect& wanted) const {
    return !isNull() && sameScale(scale, atScale) && region.contains(wanted);
}

CanvasView CanvasView::render(const CanvasImage& image, qreal scale, const QRect& region) {
    CanvasView view;
    view.scale = scale;
    view.region = region.intersected(QRect(QPoint(0, 0), image.size()));
    if (image.isNull() || view.region.isEmpty() || scale <= 0) return view;
    const QSize target(std::max(1, qRound(view.region.width() * scale)),
                       std::max(1, qRound(view.region.height() * scale)));
    const int l = image.levelFor(scale);
    const QImage& level = image.level(l);
    const qreal rx = qreal(level.width()) / image.size().width();
    const qreal ry = qreal(level.height()) / image.size().height();
    const QRect source = QRectF(view.region.x() * rx, view.region.y() * ry,
                                view.region.width() * rx, view.region.height() * ry)
                             .toAlignedRect()
                             .intersected(level.rect());
    if (source == level.rect() && level.size() == target) {
        view.pixels = level;
        return view;
    }
    const QImage part = source == level.rect() ? level : level.copy(source);
    view.pixels = part.size() == target
                      ? part
                      : part.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return view;
}

QRect CanvasView::regionFor(const CanvasImage& image, qreal scale, const QRect& visible,
                            const QSize& viewportPixels) {
    const QRect whole(QPoint(0, 0), image.size());
    if (image.isLevelScale(scale)) {
        // Whole pixels of the level: `step` image pixels a side each.
        const int step = std::max(1, qRound(1 / scale));
        const QRect r = visible
                            .adjusted(-copyMargin * step, -copyMargin * step, copyMargin * step,
                                      copyMargin * step)
                            .intersected(whole);
        if (r.isEmpty()) return r;
        const auto down = [step](int v) { return v / step * step; };
        const auto up = [step](int v) { return (v + step - 1) / step * step; };
        const QPoint from(down(r.left()), down(r.top()));
        const QPoint to(std::min(up(r.right() + 1), whole.width()),
                        std::min(up(r.bottom() + 1), whole.height()));
        return QRect(from, QSize(to.x() - from.x(), to.y() - from.y()));
    }
    const double scaledPixels =
        double(whole.width()) * whole.height() * double(scale) * double(scale);
    if (scaledPixels <= double(maxWholePixels)) return whole;
    const int mx = qCeil(viewportPixels.width() / 2.0 / scale);
    const int my = qCeil(viewportPixels.height() / 2.0 / scale);
    return visible.adjusted(-mx, -my, mx, my).intersected(whole);
}

}  // namespace kelmora
