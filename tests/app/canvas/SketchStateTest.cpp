// The stroke model: the drawing protocol (what a drag turns into), undo, and the stroke geometry
// the rasterizers share.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/canvas/SketchState.h"

using namespace kelmora;

namespace {

const QSizeF kSurface(400, 200);

// A drag through the given surface points, with the pad's colour rule.
void drag(SketchState& s, std::initializer_list<QPointF> points,
          const QColor& background = Qt::white) {
    for (const QPointF& p : points) s.dragChanged(p, kSurface, s.padStrokeColor(background));
    s.dragEnded();
}

}  // namespace

TEST(SketchState, StartsEmptyWithTheDefaultBrush) {
    SketchState s;
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.brush(), 0.045);
    EXPECT_EQ(s.color(), QColor::fromRgbF(0.12f, 0.13f, 0.17f, 1.0f));
    EXPECT_FALSE(s.erasing());
    EXPECT_FALSE(s.current());
}

TEST(SketchState, DragBecomesAStrokeInSurfaceFractions) {
    SketchState s;
    s.dragChanged({100, 50}, kSurface, Qt::red);
    ASSERT_TRUE(s.current());
    EXPECT_FALSE(s.isEmpty());  // drawing, nothing committed yet
    EXPECT_TRUE(s.strokes().isEmpty());
    EXPECT_EQ(s.current()->points, (QList<QPointF>{{0.25, 0.25}}));

    // Leaving the surface keeps recording, unclamped.
    s.dragChanged({500, -20}, kSurface, Qt::red);
    s.dragEnded();
    ASSERT_EQ(s.strokes().size(), 1);
    EXPECT_FALSE(s.current());
    EXPECT_EQ(s.strokes()[0].points, (QList<QPointF>{{0.25, 0.25}, {1.25, -0.1}}));
    EXPECT_FALSE(s.strokes()[0].id.isNull());

    // An end without a stroke does nothing; an empty surface is ignored.
    s.dragEnded();
    s.dragChanged({10, 10}, QSizeF(0, 100), Qt::red);
    EXPECT_EQ(s.strokes().size(), 1);
    EXPECT_FALSE(s.current());
}

TEST(SketchState, WidthAndColourAreFixedWhenTheStrokeStarts) {
    SketchState s;
    s.setBrush(0.02);
    s.setColor(Qt::blue);
    s.dragChanged({0, 0}, kSurface, s.padStrokeColor(Qt::white));
    // Changing the brush mid-drag affects only later strokes.
    s.setBrush(0.2);
    s.setColor(Qt::green);
    s.setErasing(true);
    s.dragChanged({10, 10}, kSurface, s.padStrokeColor(Qt::white));
    s.dragEnded();
    ASSERT_EQ(s.strokes().size(), 1);
    EXPECT_EQ(s.strokes()[0].width, 0.02);
    EXPECT_EQ(s.strokes()[0].color, QColor(Qt::blue));
    EXPECT_EQ(s.strokes()[0].points.size(), 2);

    // The next stroke erases: on the pad it takes the background colour and the new width.
    drag(s, {{5, 5}}, QColor(250, 249, 245));
    EXPECT_EQ(s.strokes()[1].color, QColor(250, 249, 245));
    EXPECT_EQ(s.strokes()[1].width, 0.2);
}

TEST(SketchState, StrokesCommitInOrderAndUndoRemovesTheLast) {
    SketchState s;
    drag(s, {{0, 0}, {10, 0}});
    drag(s, {{20, 20}});
    drag(s, {{40, 40}, {50, 50}, {60, 60}});
    ASSERT_EQ(s.strokes().size(), 3);
    EXPECT_EQ(s.strokes()[0].points.size(), 2);
    EXPECT_EQ(s.strokes()[1].points.size(), 1);
    EXPECT_EQ(s.strokes()[2].points.size(), 3);
    const QUuid second = s.strokes()[1].id;

    s.undo();
    ASSERT_EQ(s.strokes().size(), 2);
    EXPECT_EQ(s.strokes()[1].id, second);

    // Undo during a drag leaves the drag alone.
    s.dragChanged({1, 1}, kSurface, Qt::black);
    s.undo();
    s.undo();
    s.undo();
    EXPECT_TRUE(s.strokes().isEmpty());
    ASSERT_TRUE(s.current());
    EXPECT_FALSE(s.isEmpty());
    s.dragEnded();
    EXPECT_EQ(s.strokes().size(), 1);

    // Clearing the way the editor does.
    s.setStrokes({});
    s.setCurrent(std::nullopt);
    EXPECT_TRUE(s.isEmpty());
    s.undo();
    EXPECT_TRUE(s.isEmpty());
}

TEST(SketchState, EveryChangeIsAnnounced) {
    SketchState s;
    int strokes = 0, current = 0, brush = 0;
    QObject::connect(&s, &SketchState::strokesChanged, [&] { ++strokes; });
    QObject::connect(&s, &SketchState::currentChanged, [&] { ++current; });
    QObject::connect(&s, &SketchState::brushChanged, [&] { ++brush; });
    s.dragChanged({0, 0}, kSurface, Qt::black);
    s.dragChanged({1, 0}, kSurface, Qt::black);
    s.dragChanged({2, 0}, kSurface, Qt::black);
    EXPECT_EQ(current, 3);  // one per appended point, so an open editor redraws
    s.dragEnded();
    EXPECT_EQ(strokes, 1);
    EXPECT_EQ(current, 4);
    s.setBrush(0.045);
    EXPECT_EQ(brush, 0);  // unchanged value
    s.setBrush(0.05);
    EXPECT_EQ(brush, 1);
}

TEST(SketchStroke, AClickRendersARoundDotOfTheBrushDiameter) {
    SketchState s;
    s.setBrush(0.2);
    s.setColor(Qt::black);
    s.dragChanged({200, 100}, kSurface, s.padStrokeColor(Qt::white));  // (0.5, 0.5)
    s.dragEnded();
    ASSERT_EQ(s.strokes()[0].points.size(), 1);

    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        s.paint(p, 100, 100, 100, true);  // square surface: all scales are the side
    }
    // A dot of diameter 20 around (50, 50).
    EXPECT_EQ(qGray(image.pixel(50, 50)), 0);
    EXPECT_EQ(qGray(image.pixel(50, 42)), 0);
    EXPECT_EQ(qGray(image.pixel(42, 50)), 0);
    EXPECT_EQ(qGray(image.pixel(50, 62)), 255);
    EXPECT_EQ(qGray(image.pixel(62, 50)), 255);
    EXPECT_EQ(qGray(image.pixel(58, 58)), 255);  // round, not square

    // A drag that reports several changes without moving is a dot too.
    const SketchStroke still{
        QUuid::createUuid(), {{0.2, 0.2}, {0.2, 0.2}, {0.2, 0.2}}, 0.1, Qt::black};
    image.fill(Qt::white);
    {
        QPainter p(&image);
        still.paint(p, 100, 100, 100);
    }
    EXPECT_EQ(qGray(image.pixel(20, 20)), 0);
    EXPECT_EQ(qGray(image.pixel(20, 16)), 0);
    EXPECT_EQ(qGray(image.pixel(20, 27)), 255);
}

TEST(SketchStroke, GeometryScalesPointsAndWidthSeparately) {
    const SketchStroke stroke{QUuid::createUuid(), {{0.1, 0.5}, {0.9, 0.5}}, 0.1, Qt::black};
    // A 200 x 100 mask image: x by the width, y by the height, width by the shorter side.
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        stroke.paint(p, 200, 100, 100);
        // The stroke in progress is drawn last, on top; strokes without points draw nothing.
        SketchStroke({QUuid::createUuid(), {}, 0.5, Qt::red}).paint(p, 200, 100, 100);
    }
    EXPECT_EQ(qAlpha(image.pixel(100, 50)), 255);
    EXPECT_EQ(qAlpha(image.pixel(100, 46)), 255);  // half of 10 pixels
    EXPECT_EQ(qAlpha(image.pixel(100, 40)), 0);
    EXPECT_EQ(qAlpha(image.pixel(16, 50)), 255);  // round cap past the first point (x = 20)
    EXPECT_EQ(qAlpha(image.pixel(10, 50)), 0);
    EXPECT_EQ(stroke.path(200, 100).pointAtPercent(1), QPointF(180, 50));
}

TEST(SketchState, CurrentIsDrawnOverTheCommittedStrokes) {
    SketchState s;
    s.setBrush(0.5);
    drag(s, {{50, 50}});
    s.setColor(Qt::red);
    s.dragChanged({50, 50}, QSizeF(100, 100), s.padStrokeColor(Qt::white));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        s.paint(p, 100, 100, 100, true);
    }
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 0, 0));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        s.paint(p, 100, 100, 100, false);
    }
    EXPECT_NE(image.pixel(50, 50), qRgb(255, 0, 0));
}
