// A tall shape's fill or inner border is put together from a small copy of it. Whatever the
// shape, size, width, colour or place, it must look as the whole shape drawn at once would, over
// any background, and one it cannot build that way must still be drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <string>

#include "PoolHeld.h"
#include "app/design/DT.h"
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

namespace {

// The glass as it was always drawn: the material and the sheen filled as whole paths.
QImage glassWhole(const BorderAsk& ask) {
    QImage img = canvas(ask);
    QPainter p(&img);
    p.translate(ask.translate);
    const QPainterPath path = ask.shape.path(ask.rect);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, Glass::materialTint());
    const QRectF box = path.boundingRect();
    QLinearGradient sheen(box.topLeft(), QPointF(box.left(), box.top() + qMin(box.height(), 220.)));
    sheen.setColorAt(0, QColor(255, 255, 255, qRound(0.055 * 255)));
    sheen.setColorAt(0.5, QColor(255, 255, 255, qRound(0.018 * 255)));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(path, sheen);
    return img;
}

QImage glass(const BorderAsk& ask) {
    QImage img = canvas(ask);
    QPainter p(&img);
    p.translate(ask.translate);
    Glass::paintBG(p, ask.rect, ask.shape);
    return img;
}

}  // namespace

// The glass surface, however it is put together, looks as the whole shape filled (within the
// rounding of one blend), tall or short, moved or not, at any pixel ratio.
TEST(GlassSlices, TheGlassSurfaceLooksAsItsWholeShapeFilled) {
    const BorderAsk asks[] = {
        {"tall card", Shape::rounded(22), QRectF(10, 8, 300, 320)},
        {"short bar", Shape::rounded(16), QRectF(12, 30, 380, 44)},
        {"capsule", Shape::capsule(), QRectF(20, 40, 200, 60)},
        {"moved", Shape::rounded(12), QRectF(4, 4, 200, 250), 1, {}, QPointF(31, 17)},
        {"half pixel", Shape::rounded(12), QRectF(4.5, 4, 200, 250)},
        {"pixel ratio 2", Shape::rounded(12), QRectF(6, 6, 180, 240), 1, {}, {}, 2},
        {"low", Shape::rounded(6), QRectF(6, 6, 180, 12)},
    };
    for (const BorderAsk& ask : asks) {
        SCOPED_TRACE(ask.name);
        EXPECT_LE(largestDifference(glass(ask), glassWhole(ask)), 2);
        // Drawn again from what was kept, the same.
        EXPECT_EQ(glass(ask), glass(ask));
    }
}

// Qt's raster engine hands the pieces of a big fill to its shared thread pool and waits for
// them, behind whatever the pool is busy with. The studio's tall surfaces are painted without
// it: with every thread of the pool held, they still paint at once, under a clip of several
// rectangles too.
TEST(GlassSlices, TallSurfacesPaintWithoutQtsSharedPool) {
    QImage img(QSize(420, 1000), QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(20, 30, 90));
    EXPECT_TRUE(test::paintsWithThePoolHeld([&] {
        QPainter p(&img);
        // As a widget paints under the window's clip: a few rectangles across each row.
        p.setClipRegion(QRegion(0, 0, 100, 1000) + QRegion(110, 0, 100, 1000) +
                        QRegion(220, 0, 200, 1000));
        Glass::paintBG(p, QRectF(10, 10, 380, 960), Shape::rounded(22));
        Glass::fillShape(p, QRectF(20, 20, 360, 940), Shape::rounded(16),
                         QColor(255, 255, 255, 10));
        Glass::paintInnerBorder(p, QRectF(10, 10, 380, 960), Shape::rounded(22),
                                QColor(255, 255, 255, 36), 1);
        Glass::paintShadow(p, QRectF(60, 60, 300, 880), Shape::rounded(22), QColor(0, 0, 0, 115),
                           22, {0, 10});
        // A shape of no kind a copy stands for: its whole shadow.
        QPainterPath leaf;
        leaf.addEllipse(QRectF(80, 40, 260, 900));
        Glass::paintShadow(p, leaf, QColor(0, 0, 0, 90), 14, {0, 6});
    }));
}

namespace {

struct BandsAsk {
    const char* name;
    QTransform transform;
    qreal dpr = 1;
    int rows = 16;
};

// A card as the home page draws its posters: a soft shadow, a picture scaled smoothly into a
// rounded clip, an antialiased outline and a thick stroke, over a gradient.
void paintCard(QPainter& p, const QImage& picture) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(40.5, 30, 172, 215);
    Glass::paintShadow(p, Shape::rounded(14).path(frame), QColor(0, 0, 0, 140), 16, {0, 9});
    p.save();
    p.setClipPath(Shape::rounded(14).path(frame), Qt::IntersectClip);
    p.drawImage(frame, picture, QRectF(12, 3, 380, 470));
    p.restore();
    p.fillPath(Shape::capsule().path(QRectF(60, 200, 130, 30)), QColor(120, 90, 250, 160));
    p.setPen(QPen(QColor(255, 255, 255, 120), 2.5));
    p.drawRoundedRect(QRectF(36, 26, 181, 224), 17, 17);
}

QImage cardPainted(const BandsAsk& ask, const QImage& picture, bool inBands) {
    QImage img(QSize(260, 290) * ask.dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ask.dpr);
    {
        QPainter p(&img);
        QLinearGradient ramp(0, 0, 260, 290);
        ramp.setColorAt(0, QColor(20, 30, 90));
        ramp.setColorAt(1, QColor(200, 120, 40, 180));
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRectF(0, 0, 260, 290), ramp);
    }
    QPainter p(&img);
    p.setTransform(ask.transform);
    if (inBands)
        Glass::paintInBands(p, QRect(0, 0, 260, 290), ask.rows, [&] { paintCard(p, picture); });
    else
        paintCard(p, picture);
    return img;
}

QImage texturedPicture() {
    QImage picture(410, 512, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 410, 512);
    sky.setColorAt(0, QColor(40, 52, 96));
    sky.setColorAt(1, QColor(230, 140, 100));
    p.fillRect(picture.rect(), sky);
    for (int i = 0; i < 300; ++i)
        p.fillRect(QRect((i * 73) % 410, (i * 151) % 512, 5, 5),
                   QColor::fromHsv((i * 37) % 360, 120, 200));
    return picture;
}

}  // namespace

// Painted a band of rows at a time, a picture has exactly the pixels of one paint of the whole:
// at rest, moved by a fraction of a pixel, grown as a hovered card grows, at pixel ratio 2 and
// at a ratio whose band edges would fall inside pixels (painted whole there).
TEST(GlassSlices, PaintedInBandsLooksExactlyAsPaintedWhole) {
    const QImage picture = texturedPicture();
    QTransform hovered;
    hovered.translate(126, 129.5 - 8);
    hovered.scale(1.05, 1.05);
    hovered.translate(-126, -129.5);
    const BandsAsk asks[] = {
        {"at rest", {}},          {"moved", QTransform::fromTranslate(3.25, 7.5)},
        {"hovered", hovered},     {"one-row bands", {}, 1, 1},
        {"pixel ratio 2", {}, 2}, {"pixel ratio 1.5", hovered, 1.5},
    };
    for (const BandsAsk& ask : asks) {
        SCOPED_TRACE(ask.name);
        EXPECT_EQ(cardPainted(ask, picture, true), cardPainted(ask, picture, false));
    }
}

// The sheen of a wide surface is put together from a band just wide enough for its two ends, so
// a surface whose width is animated doesn't make a band for every frame. It must be exactly the
// sheen filled across the whole width, at any width, for rounded surfaces and capsules.
TEST(GlassSlices, AWideSurfacesSheenIsExactlyItsWholeBand) {
    const Shape shapes[] = {Shape::rounded(22), Shape::rounded(16), Shape::capsule()};
    for (const Shape& shape : shapes) {
        for (const QSizeF size :
             {QSizeF(300, 115), QSizeF(301, 36), QSizeF(380, 300), QSizeF(250, 60)}) {
            const BorderAsk ask{"sheen", shape, QRectF(QPointF(11, 13), size)};
            SCOPED_TRACE(std::to_string(int(shape.kind)) + ": " + std::to_string(size.width()) +
                         " x " + std::to_string(size.height()));
            QImage whole = canvas(ask);
            {
                QPainter p(&whole);
                Glass::fillShape(p, ask.rect, shape, Glass::materialTint());
                const int w = int(size.width()), h = int(size.height());
                QImage band(w, qMin(h, 220), QImage::Format_ARGB32_Premultiplied);
                band.fill(Qt::transparent);
                QPainter b(&band);
                b.setRenderHint(QPainter::Antialiasing);
                QLinearGradient sheen(0, 0, 0, qMin(h, 220));
                sheen.setColorAt(0, DT::white(0.055));
                sheen.setColorAt(0.5, DT::white(0.018));
                sheen.setColorAt(1, DT::white(0.0));
                b.fillPath(shape.path(QRectF(0, 0, w, h)), sheen);
                b.end();
                p.drawImage(ask.rect.topLeft(), band);
            }
            EXPECT_EQ(glass(ask), whole);
        }
    }
}
