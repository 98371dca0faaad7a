#include "Glass.h"

#include <QCache>
#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QtMath>
#include <array>
#include <cmath>

#include "DT.h"
#include "Icons.h"

namespace kelmora {
namespace {

// A cheap blur of an image's alpha: three box passes, of these radii, approximate a Gaussian.
void boxBlurAlpha(QImage& img, const std::array<int, 3>& radii) {
    const int w = img.width(), h = img.height();
    std::vector<int> line(size_t(qMax(w, h)));
    // One detach, then plain pointers: scanLine() checks for sharing on every call.
    uchar* const bits = img.bits();
    if (!bits) return;
    const qsizetype stride = img.bytesPerLine();
    int radius = 0;
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        const qsizetype step = horizontal ? 4 : stride;
        if (radius < 1) return;
        for (int o = 0; o < outer; ++o) {
            uchar* const first = bits + (horizontal ? o * stride : qsizetype(o) * 4) + 3;
            auto px = [&](int i) -> uchar* { return first + i * step; };
            for (int i = 0; i < inner; ++i) line[size_t(i)] = *px(i);
            int sum = 0;
            const int span = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i) sum += line[size_t(qBound(0, i, inner - 1))];
            for (int i = 0; i < inner; ++i) {
                *px(i) = uchar(sum / span);
                sum += line[size_t(qMin(i + radius + 1, inner - 1))];
                sum -= line[size_t(qMax(i - radius, 0))];
            }
        }
    };
    for (const int r : radii) {
        radius = r;
        pass(true);
        pass(false);
    }
}

}  // namespace

QColor Glass::materialTint() {
    // A smoky violet-grey a step above the window background; translucent so that what lies
    // behind still tints the surface.
    return QColor::fromRgbF(0.16f, 0.155f, 0.19f, 0.58f);
}

void Glass::paintMaterial(QPainter& painter, const QPainterPath& path) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(materialTint());
    painter.drawPath(path);
    painter.restore();
}

void Glass::paintBG(QPainter& painter, const QRectF& rect, const Shape& shape) {
    const QPainterPath path = shape.path(rect);
    if (path.isEmpty()) return;
    paintMaterial(painter, path);
    // The faint sheen: light from above, gone by the middle.
    const QRectF box = path.boundingRect();
    QLinearGradient sheen(box.topLeft(), QPointF(box.left(), box.top() + qMin(box.height(), 220.)));
    sheen.setColorAt(0, DT::white(0.055));
    sheen.setColorAt(0.5, DT::white(0.018));
    sheen.setColorAt(1, DT::white(0.0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sheen);
    painter.drawPath(path);
    painter.restore();
}

void Glass::paintFill(QPainter& painter, const QRectF& rect) {
    paintBG(painter, rect, Shape::rect());
}

void Glass::paintInnerBorder(QPainter& painter, const QRectF& rect, const Shape& shape,
                             const QColor& color, qreal width) {
    if (width <= 0 || color.alpha() == 0) return;
    const QPainterPath path = shape.insetPath(rect, width / 2);
    if (path.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    painter.drawPath(path);
    painter.restore();
}

namespace {

// Blurred shadows are cached: the same card, button or panel repaints its shadow on every frame
// (hover, scrolling, resizing the window), and the blur is far dearer than drawing the result.
// The key is the shape moved to the origin, so a card that only moves reuses its shadow.
QByteArray shadowKey(const QPainterPath& local, const QColor& color, qreal radius, qreal dpr) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << color << radius << dpr << qint32(local.fillRule()) << qint32(local.elementCount());
    for (int i = 0; i < local.elementCount(); ++i) {
        const QPainterPath::Element e = local.elementAt(i);
        out << qint32(e.type) << e.x << e.y;
    }
    return key;
}

// A soft shadow's blur erases all detail finer than its radius, so a wide one is blurred at a
// fraction of the size and enlarged: at half size the blur costs a quarter, at a quarter a
// sixteenth.
int shadowReduction(int boxRadius) {
    int reduction = 1;
    while (reduction < 4 && boxRadius / (reduction * 2) >= 3) reduction *= 2;
    return reduction;
}

// The radii of three box passes at 1/`reduction` of the size that spread as far as three passes
// of `boxRadius` at full size (a box of width w spreads by a variance of (w² − 1) / 12), so a
// reduced shadow keeps its softness within a level or two of alpha.
std::array<int, 3> reducedRadii(int boxRadius, int reduction) {
    if (reduction == 1) return {boxRadius, boxRadius, boxRadius};
    const auto spread = [](int r) { return ((2.0 * r + 1) * (2.0 * r + 1) - 1) / 12; };
    const double target = 3 * spread(boxRadius) / (reduction * reduction);
    const int low = qMax(1, int((std::sqrt(12 * target / 3 + 1) - 1) / 2));
    std::array<int, 3> best{low, low, low};
    double bestMiss = std::abs(3 * spread(low) - target);
    for (int wider = 1; wider <= 3; ++wider) {
        const double miss = std::abs((3 - wider) * spread(low) + wider * spread(low + 1) - target);
        if (miss < bestMiss) {
            bestMiss = miss;
            best = {low, wider >= 2 ? low + 1 : low, low + 1};
            if (wider == 3) best[0] = low + 1;
        }
    }
    return best;
}

QImage renderShadow(const QPainterPath& local, const QSizeF& size, const QColor& color,
                    qreal radius, qreal dpr) {
    const QSize full = (size * dpr).toSize();
    if (full.isEmpty()) return {};
    // The shadow's radius is its softness; a third of it per box pass.
    const int boxRadius = qMax(1, qRound(radius * dpr / 2));
    const int reduction = shadowReduction(boxRadius);
    const QSize small((full.width() + reduction - 1) / reduction,
                      (full.height() + reduction - 1) / reduction);
    QImage img(small, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return img;
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr / reduction, dpr / reduction);
        p.fillPath(local, Qt::black);
    }
    boxBlurAlpha(img, reducedRadii(boxRadius, reduction));
    // Tint: keep the blurred alpha, take the colour.
    {
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
    }
    if (reduction > 1) {
        QImage enlarged(full, QImage::Format_ARGB32_Premultiplied);
        if (enlarged.isNull()) return enlarged;
        QPainter p(&enlarged);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(reduction, reduction);
        p.drawImage(QPointF(0, 0), img);
        p.end();
        img = std::move(enlarged);
    }
    img.setDevicePixelRatio(dpr);
    return img;
}

// Up to 48 MB of shadows; widgets may paint into images on other threads (the gallery, tests).
constexpr qsizetype kShadowCacheBytes = 48 * 1024 * 1024;
QMutex& shadowCacheMutex() {
    static QMutex mutex;
    return mutex;
}
QCache<QByteArray, QImage>& shadowCache() {
    static QCache<QByteArray, QImage> cache(kShadowCacheBytes);
    return cache;
}

}  // namespace

void Glass::paintShadow(QPainter& painter, const QPainterPath& path, const QColor& color,
                        qreal radius, QPointF offset) {
    if (path.isEmpty() || color.alpha() == 0) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pad = qCeil(radius * 2) + 2;
    const QRectF box = path.boundingRect().adjusted(-pad, -pad, pad, pad);
    const QPainterPath local = path.translated(-box.topLeft());
    const QByteArray key = shadowKey(local, color, radius, dpr);
    QImage img;
    {
        QMutexLocker lock(&shadowCacheMutex());
        if (const QImage* hit = shadowCache().object(key)) img = *hit;
    }
    if (img.isNull()) {
        img = renderShadow(local, box.size(), color, radius, dpr);
        if (img.isNull()) return;
        const qsizetype cost = qMax<qsizetype>(1, img.sizeInBytes());
        if (cost <= kShadowCacheBytes / 4) {
            QMutexLocker lock(&shadowCacheMutex());
            shadowCache().insert(key, new QImage(img), cost);
        }
    }
    painter.drawImage(box.topLeft() + offset, img);
}

void Glass::paintToolChip(QPainter& painter, const QRectF& chip, const QString& symbol,
                          const QColor& iconColor) {
    const Shape shape = Shape::rounded(9);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DT::white(0.06));
    painter.drawPath(shape.path(chip));
    painter.restore();
    paintInnerBorder(painter, chip, shape, DT::white(0.08), 1);
    Icons::paint(painter, chip, symbol, iconColor, 13);
}

}  // namespace kelmora
