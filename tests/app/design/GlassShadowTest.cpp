// Shadows are blurred once and then reused: a shadow drawn again, or drawn somewhere else, must
// look exactly as when it was first made, and a shadow that differs in any way (colour,
// softness, shape, size, pixel ratio) must never be given another one's picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>
#include <string>
#include <vector>

#include "ImageDifference.h"
#include "app/design/Glass.h"
#include "app/design/Shape.h"

using namespace kelmora;

namespace {

struct ShadowAsk {
    QPainterPath path = {};
    QColor color = {};
    qreal radius = 8;
    QPointF offset = {};
    qreal dpr = 1;
};

QImage draw(const ShadowAsk& ask, QPointF moved = {}) {
    QImage img(QSize(160, 120) * ask.dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ask.dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Glass::paintShadow(p, ask.path.translated(moved), ask.color, ask.radius, ask.offset);
    return img;
}

QPainterPath rounded(QRectF r, qreal corner = 12) {
    return Shape::rounded(corner).path(r);
}

}  // namespace

TEST(GlassShadow, AReusedShadowIsTheOneFirstMadeAndNeverAnothers) {
    // Each case has colours of its own, so nothing drawn by another case is in the cache.
    const QRectF card(30, 25, 80, 50);
    struct Case {
        const char* name;
        ShadowAsk first;
        ShadowAsk other;
    };
    const Case cases[] = {
        {"another colour",
         {rounded(card), QColor(0, 0, 0, 101)},
         {rounded(card), QColor(200, 0, 0, 101)}},
        {"another softness",
         {rounded(card), QColor(0, 0, 0, 102), 4},
         {rounded(card), QColor(0, 0, 0, 102), 14}},
        {"another shape in the same box",
         {rounded(card, 4), QColor(0, 0, 0, 103)},
         {rounded(card, 25), QColor(0, 0, 0, 103)}},
        {"another size",
         {rounded(card), QColor(0, 0, 0, 104)},
         {rounded(card.adjusted(0, 0, 20, 0)), QColor(0, 0, 0, 104)}},
        {"another pixel ratio",
         {rounded(card), QColor(0, 0, 0, 105), 8, {}, 1},
         {rounded(card), QColor(0, 0, 0, 105), 8, {}, 2}},
    };
    for (const Case& c : cases) {
        const QImage fresh = draw(c.other);
        ASSERT_NE(fresh, QImage(fresh.size(), fresh.format())) << c.name;
        const QImage first = draw(c.first);
        // Had the first shadow been given the other's picture (or the reverse), these match.
        EXPECT_NE(first.scaled(fresh.size()), fresh) << c.name;
        EXPECT_EQ(draw(c.other), fresh) << c.name;
        EXPECT_EQ(draw(c.first), first) << c.name;
    }
}

TEST(GlassShadow, AMovedShadowIsTheSameShadowMoved) {
    const ShadowAsk ask{rounded(QRectF(20, 20, 70, 40)), QColor(0, 0, 0, 110), 10, {0, 6}};
    const QImage here = draw(ask);
    for (const QPoint moved : {QPoint(30, 0), QPoint(0, 25), QPoint(17, 9)}) {
        const QImage there = draw(ask, moved);
        EXPECT_EQ(there.copy(QRect(moved, here.size() - QSize(moved.x(), moved.y()))),
                  here.copy(QRect(QPoint(), here.size() - QSize(moved.x(), moved.y()))))
            << moved.x() << "," << moved.y();
    }
}

// Wide shadows are blurred at a reduced size and enlarged; whatever the softness and pixel
// ratio, a shadow keeps its place and shape: across a straight edge its alpha falls steadily
// from the colour's own inside to half of it on the edge and to nothing past its reach, the
// same on the left and the right.
TEST(GlassShadow, AnySoftnessFallsOffEvenlyAcrossTheEdge) {
    for (const qreal dpr : {1.0, 2.0}) {
        for (const qreal radius : {4.0, 10.0, 16.0, 22.0}) {
            const QRectF card(100, 60, 200, 120);
            QImage img(QSize(400, 300) * dpr, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::transparent);
            {
                QPainter p(&img);
                QPainterPath path;
                path.addRect(card);
                Glass::paintShadow(p, path, QColor(0, 0, 0, 200), radius, {});
            }
            const int row = int(card.center().y() * dpr);
            const auto alphaAt = [&](qreal x) { return qAlpha(img.pixel(int(x * dpr), row)); };
            const std::string name = std::to_string(radius) + " at " + std::to_string(dpr);
            EXPECT_NEAR(alphaAt(card.center().x()), 200, 2) << name;
            EXPECT_EQ(alphaAt(card.left() - 2 * radius - 2), 0) << name;
            // The edge lies between two pixels: their mean.
            const auto edge = [&](qreal x) { return (alphaAt(x - 1.0 / dpr) + alphaAt(x)) / 2.0; };
            EXPECT_NEAR(edge(card.left()), 100, 8) << name;
            EXPECT_NEAR(edge(card.left()), edge(card.right()), 4) << name;
            int previous = 255;
            for (qreal x = card.left() + radius; x >= card.left() - 2 * radius; x -= 1.0 / dpr) {
                EXPECT_LE(alphaAt(x), previous) << name << " at x " << x;
                previous = alphaAt(x);
            }
        }
    }
}

namespace {

struct ShapeShadowAsk {
    const char* name;
    Shape shape;
    QRectF rect;
    qreal radius;
    QPointF offset = {};
    qreal dpr = 1;
    QPointF translate = {};
};

// The shadow over a gradient, so a piece drawn in the wrong place or blended twice shows.
QImage shadowed(const ShapeShadowAsk& ask, bool whole) {
    const QSize size(qCeil(ask.rect.right() + ask.translate.x()) + 80,
                     qCeil(ask.rect.bottom() + ask.translate.y()) + 90);
    QImage img(size * ask.dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ask.dpr);
    QPainter p(&img);
    QLinearGradient ramp(0, 0, size.width(), size.height());
    ramp.setColorAt(0, QColor(20, 30, 90));
    ramp.setColorAt(1, QColor(200, 120, 40, 180));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRectF(QPointF(), size), ramp);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.translate(ask.translate);
    // As the studio's widgets paint.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor color(0, 0, 0, 115);
    if (whole)
        Glass::paintShadow(p, ask.shape.path(ask.rect), color, ask.radius, ask.offset);
    else
        Glass::paintShadow(p, ask.rect, ask.shape, color, ask.radius, ask.offset);
    return img;
}

}  // namespace

// A shape's shadow is put together from a small copy shared by every length of its sides, so a
// panel whose width is animated blurs once. It must be exactly the shape's whole shadow: at every
// length modulo the blur's reduction, for short, long and tall shapes, capsules, every softness,
// moved by the painter and at pixel ratio 2; and where it can't be put together (a half-pixel
// place, a circle, a shape too small to gain) the whole shadow is drawn.
TEST(GlassShadow, AShapesShadowIsExactlyItsWholeShadowAtAnyLength) {
    std::vector<ShapeShadowAsk> asks;
    for (int width = 600; width < 605; ++width)
        asks.push_back(
            {"prompt panel", Shape::rounded(22), QRectF(40, 30, width, 115), 22, {0, 10}});
    for (int width = 300; width < 303; ++width)
        asks.push_back({"bar", Shape::rounded(16), QRectF(30, 30, width, 48), 16, {0, 6}});
    for (int height = 400; height < 403; ++height)
        asks.push_back({"tall card", Shape::rounded(16), QRectF(30, 40, 180, height), 16, {0, 6}});
    const ShapeShadowAsk others[] = {
        {"capsule", Shape::capsule(), QRectF(30, 30, 420, 36), 10, {0, 4}},
        {"upright capsule", Shape::capsule(), QRectF(30, 30, 40, 380), 10, {}},
        {"sharp", Shape::rounded(9), QRectF(30, 30, 360, 60), 3, {0, 1}},
        {"soft", Shape::rounded(12), QRectF(40, 40, 500, 300), 30, {0, 12}},
        {"rectangle", Shape::rect(), QRectF(30, 30, 300, 60), 10, {}},
        {"moved by the painter",
         Shape::rounded(22),
         QRectF(0, 0, 500, 115),
         22,
         {0, 10},
         1,
         {37, 51}},
        {"pixel ratio 2", Shape::rounded(22), QRectF(40, 30, 401, 115), 22, {0, 10}, 2},
        {"pixel ratio 2, capsule", Shape::capsule(), QRectF(30, 30, 303, 36), 10, {0, 4}, 2},
        {"half-pixel place", Shape::rounded(22), QRectF(40.5, 30, 500, 115), 22, {0, 10}},
        {"moved half a pixel",
         Shape::rounded(22),
         QRectF(40, 30, 500, 115),
         22,
         {0, 10},
         1,
         {0.5, 0}},
        {"circle", Shape::circle(), QRectF(40, 40, 200, 200), 14, {}},
        {"small", Shape::rounded(10), QRectF(40, 40, 60, 40), 10, {0, 4}},
    };
    asks.insert(asks.end(), std::begin(others), std::end(others));
    for (const ShapeShadowAsk& ask : asks) {
        SCOPED_TRACE(std::string(ask.name) + ", " + std::to_string(ask.rect.width()) + " x " +
                     std::to_string(ask.rect.height()));
        const QImage whole = shadowed(ask, true);
        EXPECT_EQ(test::largestChannelDifference(shadowed(ask, false), whole), 0);
        // Drawn again from what was kept, the same.
        EXPECT_EQ(test::largestChannelDifference(shadowed(ask, false), whole), 0);
    }
}
