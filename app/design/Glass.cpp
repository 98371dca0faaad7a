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

#include "DT.h"
#include "Icons.h"

namespace kelmora {
namespace {

// A cheap blur of an image's alpha: three box passes approximate a Gaussian.
void boxBlurAlpha(QImage& img, int radius) {
    if (radius < 1) return;
    const int w = img.width(), h = img.height();
    std::vector<int> line(size_t(qMax(w, h)));
    // One detach, then plain pointers: scanLine() checks for sharing on every call.
    uchar* const bits = img.bits();
    if (!bits) return;
    const qsizetype stride = img.bytesPerLine();
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        const qsizetype step = horizontal ? 4 : stride;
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
    for (int k = 0; k < 3; ++k) {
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

QImage renderShadow(const QPainterPath& local, const QSizeF& size, const QColor& color,
                    qreal radius, qreal dpr) {
    QImage img((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return img;
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.fillPath(local, Qt::black);
    }
    // The shadow's radius is its softness; a third of it per box pass.
    boxBlurAlpha(img, qMax(1, qRound(radius * dpr / 2)));
    // Tint: keep the blurred alpha, take the colour.
    {
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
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
