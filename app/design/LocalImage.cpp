#include "LocalImage.h"

#include <QPainter>
#include <QPointer>

#include "DT.h"
#include "ImageCache.h"
#include "Shape.h"

namespace kelmora {

LocalImage::LocalImage(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

LocalImage::LocalImage(const QString& path, QWidget* parent) : LocalImage(parent) {
    setPath(path);
}

void LocalImage::setPath(const QString& path) {
    m_path = path;
    reload();
}

void LocalImage::reload() {
    start();
}

void LocalImage::setAspectMode(Qt::AspectRatioMode mode) {
    m_mode = mode;
    update();
}

void LocalImage::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

void LocalImage::setCache(ImageCache* cache) {
    m_cache = cache;
    reload();
}

QSize LocalImage::sizeHint() const {
    return {120, 120};
}

int LocalImage::wantedSide() const {
    const int pixels = int(qMax(width(), height()) * devicePixelRatioF());
    return ImageCache::bucketFor(qMax(1, pixels));
}

void LocalImage::start() {
    const quint64 generation = ++m_generation;
    ImageCache& cache = m_cache ? *m_cache : ImageCache::shared();
    // Hidden in a window on screen: nothing is decoded for a picture nobody sees until it shows.
    m_deferred = m_waitsUntilShown && !isVisible() && window()->isVisible();
    if (m_deferred) {
        m_loading = false;
        return;
    }
    const int side = wantedSide();
    m_decodedSide = side;
    // An image already decoded shows at once, without a placeholder flash.
    if (auto hit = cache.cached(m_path, side)) {
        m_image = *hit;
        m_loading = false;
        update();
        emit loaded();
        return;
    }
    m_loading = true;
    auto task = [](QPointer<LocalImage> self, ImageCache* cache, QString path, int side,
                   quint64 generation) -> QCoro::Task<> {
        const QImage img = co_await cache->load(path, side);
        // The widget may be gone, or showing another file by now.
        if (!self || self->m_generation != generation) co_return;
        self->m_image = img;
        self->m_loading = false;
        self->update();
        emit self->loaded();
    };
    task(this, &cache, m_path, side, generation);
    // Until the decode lands, the placeholder (or the previous version of the same file) shows.
    if (m_image.isNull()) update();
}

void LocalImage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Grown well past the decoded size: decode sharper. Shrinking keeps the larger copy.
    if (!m_path.isEmpty() && !m_deferred && wantedSide() > m_decodedSide) start();
}

void LocalImage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_deferred) start();
}

void LocalImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawPicture(p);
}

void LocalImage::drawPicture(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    const QPainterPath clip = Shape::rounded(m_radius).path(frame);
    if (m_image.isNull()) {
        p.fillPath(clip, DT::white(0.06));
        return;
    }
    // Narrowed, never replaced: a subclass may draw it a band of rows at a time.
    if (m_radius > 0) p.setClipPath(clip, Qt::IntersectClip);
    QRectF target = frame;
    QRectF source = m_image.rect();
    if (m_mode == Qt::KeepAspectRatio) {
        QSizeF s = m_image.size().toSizeF().scaled(frame.size(), Qt::KeepAspectRatio);
        target = QRectF(frame.center() - QPointF(s.width() / 2, s.height() / 2), s);
    } else if (m_mode == Qt::KeepAspectRatioByExpanding) {
        QSizeF s = frame.size().scaled(m_image.size().toSizeF(), Qt::KeepAspectRatio);
        source = QRectF(source.center() - QPointF(s.width() / 2, s.height() / 2), s);
    }
    p.drawImage(target, m_image, source);
}

}  // namespace kelmora
