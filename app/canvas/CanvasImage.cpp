#include "CanvasImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <mutex>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "app/design/HalvedPicture.h"
#include "app/design/ImageCache.h"
#include "app/design/PlainPng.h"

namespace kelmora {

namespace {

// The smallest level kept: below this a thumbnail-sized view is cheap to scale anyway.
constexpr int kSmallestLevel = 256;

bool sameScale(qreal a, qreal b) {
    return qAbs(a - b) <= 1e-9 * std::max<qreal>(1, qAbs(a));
}

// Pixel memory kept for the next decode once the image that held it is let go: at most two
// buffers and kDecodeMemoryKept bytes in all. Memory the process has written before is written
// again at full speed, where fresh pages cost a fault each on their first touch, and under a
// virtual machine's shadow paging far more: a 1024² decode into fresh pages took 2.5× as long
// as into pages used before, populated ahead or not. Decodes of one picture after another, as
// a studio's runs are, then take turns between two buffers. The store outlives every image.
constexpr qint64 kDecodeMemoryKept = 32ll * 1024 * 1024;
constexpr int kDecodeBuffersKept = 2;

class DecodeMemory {
public:
    static DecodeMemory& shared() {
        static auto* memory = new DecodeMemory;
        return *memory;
    }

    // An image of that size and 32-bit format in kept or fresh memory; null when none can be had
    // (the reader then makes its own).
    QImage image(QSize size, QImage::Format format) {
        if (size.isEmpty() || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
                               format != QImage::Format_ARGB32_Premultiplied))
            return {};
        const qint64 bytes = qint64(size.width()) * size.height() * 4;
        if (bytes > kDecodeMemoryKept) return {};
        Buffer* buffer = take(size_t(bytes));
        if (!buffer) {
            void* memory = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (memory == MAP_FAILED) return {};
            buffer = new Buffer{memory, size_t(bytes)};
        }
        return QImage(static_cast<uchar*>(buffer->memory), size.width(), size.height(),
                      qsizetype(size.width()) * 4, format, &DecodeMemory::giveBack, buffer);
    }

    // Keeps a buffer of that many bytes written page by page, unless one is kept already.
    void prepare(qint64 bytes) {
        if (bytes <= 0 || bytes > kDecodeMemoryKept) return;
        {
            const std::lock_guard lock(m_mutex);
            for (const Buffer* kept : m_kept)
                if (qint64(kept->bytes) == bytes) return;
        }
        void* memory = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return;
        const long page = std::max(4096L, ::sysconf(_SC_PAGESIZE));
        auto* bytesOf = static_cast<volatile char*>(memory);
        for (qint64 at = 0; at < bytes; at += page) bytesOf[at] = 0;
        giveBack(new Buffer{memory, size_t(bytes)});
    }

private:
    struct Buffer {
        void* memory;
        size_t bytes;
    };

    Buffer* take(size_t bytes) {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if ((*it)->bytes != bytes) continue;
            Buffer* buffer = *it;
            m_kept.erase(it);
            m_keptBytes -= qint64(bytes);
            return buffer;
        }
        return nullptr;
    }

    // The cleanup of an image made by image(): its memory is kept, or the oldest kept buffer
    // makes room for it, or it is unmapped.
    static void giveBack(void* info) {
        auto* buffer = static_cast<Buffer*>(info);
        DecodeMemory& store = shared();
        std::vector<Buffer*> released;
        {
            const std::lock_guard lock(store.m_mutex);
            store.m_kept.push_back(buffer);
            store.m_keptBytes += qint64(buffer->bytes);
            while (int(store.m_kept.size()) > kDecodeBuffersKept ||
                   store.m_keptBytes > kDecodeMemoryKept) {
                released.push_back(store.m_kept.front());
                store.m_keptBytes -= qint64(store.m_kept.front()->bytes);
                store.m_kept.erase(store.m_kept.begin());
            }
        }
        for (Buffer* b : released) {
            ::munmap(b->memory, b->bytes);
            delete b;
        }
    }

    std::mutex m_mutex;
    std::vector<Buffer*> m_kept;
    qint64 m_keptBytes = 0;
};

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
        // Even sides halve exactly, on this thread: Qt's smooth scaling would hand the picture
        // to the shared pool in pieces and wait for them (the same pixels, to within rounding).
        const bool even = prev.width() % 2 == 0 && prev.height() % 2 == 0;
        m_levels.append(even ? halvedPicture(prev)
                             : prev.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

CanvasImage CanvasImage::load(const QString& path) {
    return CanvasImage(ImageCache::decode(path, 0));
}

CanvasImage CanvasImage::fromBytes(const QByteArray& bytes) {
    // A generation's PNG (8-bit RGB) takes the quicker decode, into memory written before where
    // there is some; any other file, or one it declines, Qt's reader.
    if (const std::optional<QSize> size = PlainPng::size(bytes)) {
        QImage image = DecodeMemory::shared().image(*size, QImage::Format_RGB32);
        if (image.isNull()) image = QImage(*size, QImage::Format_RGB32);
        if (!image.isNull() && PlainPng::decode(bytes, image)) return CanvasImage(image);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Refuse absurd sizes before allocating anything.
    reader.setAllocationLimit(1024);
    // The reader decodes into an image of the size and format it is about to make, in memory
    // written before where there is some.
    QImage image = DecodeMemory::shared().image(reader.size(), reader.imageFormat());
    if (!reader.read(&image)) return {};
    return CanvasImage(image);
}

void CanvasImage::prepareDecode(QSize size) {
    PlainPng::prepare();
    if (size.isEmpty()) return;
    DecodeMemory::shared().prepare(qint64(size.width()) * size.height() * 4);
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
