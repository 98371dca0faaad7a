// Shadows are blurred once and then reused: a shadow drawn again, or drawn somewhere else, must
// look exactly as when it was first made, and a shadow that differs in any way (colour,
// softness, shape, size, pixel ratio) must never be given another one's picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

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
