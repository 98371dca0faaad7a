// A tall shape's fill or inner border is put together from a small copy of it. Whatever the
// shape, size, width, colour or place, it must look as the whole shape drawn at once would, over
// any background, and one it cannot build that way must still be drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "app/design/Glass.h"
#include "app/design/Shape.h"

using namespace kelmora;

namespace {

struct BorderAsk {
    const char* name;
    Shape shape;
    QRectF rect;
    qreal width = 1;
    QColor color = QColor(255, 255, 255, 36);
    QPointF translate = {};
    qreal dpr = 1;
};

// The background is a gradient, so a piece drawn over the wrong place shows.
QImage canvas(const BorderAsk& ask) {
    QImage img(QSize(420, 340) * ask.dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ask.dpr);
    QPainter p(&img);
    QLinearGradient ramp(0, 0, 420, 340);
    ramp.setColorAt(0, QColor(20, 30, 90));
    ramp.setColorAt(1, QColor(200, 120, 40, 180));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRectF(0, 0, 420, 340), ramp);
    return img;
}

QImage drawn(const BorderAsk& ask) {
    QImage img = canvas(ask);
    QPainter p(&img);
    p.translate(ask.translate);
    Glass::paintInnerBorder(p, ask.rect, ask.shape, ask.color, ask.width);
    return img;
}

QImage filled(const BorderAsk& ask, bool whole) {
    QImage img = canvas(ask);
    QPainter p(&img);
    p.translate(ask.translate);
    if (whole) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(ask.shape.path(ask.rect), ask.color);
    } else {
        Glass::fillShape(p, ask.rect, ask.shape, ask.color);
    }
    return img;
}

// The outline stroked whole: what the border has always been.
QImage stroked(const BorderAsk& ask) {
    QImage img = canvas(ask);
    QPainter p(&img);
    p.translate(ask.translate);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ask.color, ask.width));
    p.drawPath(ask.shape.insetPath(ask.rect, ask.width / 2));
    return img;
}

int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = qMax(worst, qAbs(qRed(ra[x]) - qRed(rb[x])));
            worst = qMax(worst, qAbs(qGreen(ra[x]) - qGreen(rb[x])));
            worst = qMax(worst, qAbs(qBlue(ra[x]) - qBlue(rb[x])));
            worst = qMax(worst, qAbs(qAlpha(ra[x]) - qAlpha(rb[x])));
        }
    }
    return worst;
}

}  // namespace

TEST(GlassSlices, EveryFillAndBorderLooksAsTheWholeShapeDrawn) {
    const BorderAsk asks[] = {
        {"card", Shape::rounded(24), QRectF(10, 10, 380, 300)},
        {"small radius", Shape::rounded(6), QRectF(20, 15, 200, 120)},
        {"wide and short", Shape::rounded(12), QRectF(5, 40, 400, 48)},
        {"narrow and tall", Shape::rounded(14), QRectF(30, 5, 40, 320)},
        {"accent 2 wide", Shape::rounded(18), QRectF(12, 8, 300, 260), 2, QColor(140, 110, 255)},
        {"fractional width", Shape::rounded(16), QRectF(12, 8, 300, 260), 1.5,
         QColor(255, 255, 255, 90)},
        {"thin", Shape::rounded(9), QRectF(12, 8, 160, 200), 0.8},
        {"radius too large for the card", Shape::rounded(80), QRectF(20, 20, 200, 90)},
        {"capsule", Shape::capsule(), QRectF(10, 100, 380, 64)},
        {"upright capsule", Shape::capsule(), QRectF(100, 10, 60, 300)},
        {"rectangle", Shape::rect(), QRectF(30, 30, 200, 200), 1, QColor(255, 0, 0, 128)},
        {"moved by the painter", Shape::rounded(24), QRectF(0, 0, 300, 200), 1,
         QColor(255, 255, 255, 36), QPointF(37, 51)},
        {"half-pixel place", Shape::rounded(24), QRectF(10.5, 10.5, 300, 200)},
        {"moved half a pixel", Shape::rounded(24), QRectF(0, 0, 300, 200), 1,
         QColor(255, 255, 255, 36), QPointF(10.5, 3)},
        {"circle", Shape::circle(), QRectF(40, 40, 240, 240)},
        {"small", Shape::rounded(10), QRectF(40, 40, 36, 36), 1, QColor(140, 110, 255, 36)},
        {"small capsule", Shape::capsule(), QRectF(40, 40, 90, 30)},
        {"too short to copy", Shape::rounded(4), QRectF(40, 40, 90, 12)},
        {"high pixel ratio", Shape::rounded(24), QRectF(10, 10, 300, 200), 1,
         QColor(255, 255, 255, 36), QPointF(), 2},
    };
    for (const BorderAsk& ask : asks) {
        SCOPED_TRACE(ask.name);
        // Blending a premultiplied copy rounds once more than blending the pen's colour.
        EXPECT_LE(largestDifference(drawn(ask), stroked(ask)), 2);
        EXPECT_LE(largestDifference(filled(ask, false), filled(ask, true)), 2) << "filled";
    }
}

TEST(GlassSlices, TheSameBorderDrawnAgainOrElsewhereIsUnchanged) {
    const BorderAsk first{"first", Shape::rounded(20), QRectF(10, 10, 300, 250)};
    const QImage once = drawn(first);
    EXPECT_EQ(drawn(first), once);

    // The same shape one pixel taller and in another colour shares no piece with the first.
    const BorderAsk taller{"taller", Shape::rounded(20), QRectF(10, 10, 300, 251), 1,
                           QColor(0, 255, 0, 200)};
    EXPECT_LE(largestDifference(drawn(taller), stroked(taller)), 2);
    const BorderAsk moved{"moved", Shape::rounded(20), QRectF(60, 40, 300, 250)};
    EXPECT_LE(largestDifference(drawn(moved), stroked(moved)), 2);
    EXPECT_EQ(drawn(first), once);
}

TEST(GlassSlices, AClipAndThePaintersOpacityApplyAsToTheWholeShape) {
    BorderAsk ask{"clipped", Shape::rounded(24), QRectF(10, 10, 380, 300)};
    auto paint = [&](bool whole) {
        QImage img = canvas(ask);
        QPainter p(&img);
        p.setClipRegion(QRegion(0, 0, 200, 340) + QRegion(250, 100, 100, 100));
        p.setOpacity(0.5);
        if (whole) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(ask.color, ask.width));
            p.drawPath(ask.shape.insetPath(ask.rect, ask.width / 2));
        } else {
            Glass::paintInnerBorder(p, ask.rect, ask.shape, ask.color, ask.width);
        }
        return img;
    };
    EXPECT_LE(largestDifference(paint(false), paint(true)), 2);
}
