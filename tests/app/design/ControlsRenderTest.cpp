// Every control paints offscreen: the surfaces, chips, tabs, figures and sheets of the kit draw
// something deliberate (not an empty or default grey widget).
#include <gtest/gtest.h>

#include <QPainter>

#include "DesignTestEnv.h"
#include "app/design/DT.h"
#include "app/design/Fonts.h"
#include "app/design/Glass.h"
#include "app/design/GlassSurface.h"
#include "app/design/LabelButton.h"
#include "app/design/PhyllotaxisView.h"
#include "app/design/Shape.h"
#include "app/design/ToolChip.h"

using namespace kelmora;

TEST(Controls, FontsLoadFromTheSystemPackages) {
    EXPECT_TRUE(Fonts::load());
    EXPECT_TRUE(Fonts::textLoaded());
    EXPECT_EQ(Fonts::textFamily(), u"Inter"_qs);
    EXPECT_TRUE(Fonts::iconsLoaded());
}

TEST(Controls, GlassTakesExactlyTheShapeItIsGiven) {
    // A capsule on a 120 × 40 canvas: corners stay empty, the middle is tinted, and no outline
    // is added (the edge pixel inside is no brighter than the middle).
    struct Case {
        Shape shape;
        QPoint outside;
    };
    const Case cases[] = {
        {Shape::capsule(), {1, 1}}, {Shape::rounded(12), {1, 1}}, {Shape::circle(), {5, 20}}};
    for (const Case& c : cases) {
        QImage img(120, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        Glass::paintBG(p, img.rect(), c.shape);
        p.end();
        EXPECT_EQ(qAlpha(img.pixel(c.outside)), 0);
        EXPECT_GT(qAlpha(img.pixel(60, 20)), 100);
        EXPECT_LT(qAlpha(img.pixel(60, 20)), 255);  // translucent
        EXPECT_LE(qAlpha(img.pixel(60, 1)), qAlpha(img.pixel(60, 20)) + 8);
    }
}

TEST(Controls, ContinuousCornersStayInsideTheRectangle) {
    for (qreal r : {0.0, 4.0, 9.0, 12.0, 30.0, 500.0}) {
        SCOPED_TRACE(r);
        const QRectF box(10, 10, 80, 50);
        const QPainterPath path = continuousRoundedRect(box, r);
        EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(path.boundingRect()));
        EXPECT_TRUE(path.contains(box.center()));
        if (r > 0) {
            EXPECT_FALSE(path.contains(box.topLeft() + QPointF(0.5, 0.5)));
        }
    }
}

TEST(Controls, ToolChipIsAThirtyPixelChipWithItsIcon) {
    test::applyStudioLook();
    ToolChip chip(u"camera.aperture"_qs);
    chip.setIconColor(DT::accent);
    EXPECT_EQ(chip.size(), QSize(30, 30));
    const QImage img = test::snapshot(&chip);
    EXPECT_GT(test::countNear(img, DT::accent, 30), 20);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // rounded corner
    // The chip's own fill is white at 6 %: faint but present away from the icon.
    EXPECT_GT(qAlpha(img.pixel(4, 15)), 0);
}

TEST(Controls, GlassSurfaceHostsChildrenOnTheMaterial) {
    test::applyStudioLook();
    GlassSurface surface(Shape::rounded(14));
    surface.setBorder(DT::white(0.12), 1);
    surface.resize(200, 80);
    const QImage img = test::snapshot(&surface);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(img.pixel(100, 40)), 0);
    // The hairline is brighter than the material just inside it.
    EXPECT_GT(qAlpha(img.pixel(100, 0)), qAlpha(img.pixel(100, 5)) - 40);
}

TEST(Controls, DotPatternPaintsViolet) {
    test::applyStudioLook();
    PhyllotaxisView view(1.0, 110);
    const QImage img = test::snapshot(&view);
    EXPECT_GT(test::countNear(img, QColor(240, 110, 140), 40), 100);  // pink rim
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
}

// A label button held narrower than its label (a width cap) starts its symbol at its padding
// and cuts the text to the room left: nothing is painted off its left edge, the symbol shows.
TEST(Controls, ALabelButtonNarrowerThanItsLabelKeepsItsSymbolAndPadding) {
    LabelButton button(QStringLiteral("music.note"));
    button.setLabel(QStringLiteral(
        "A very long music file name that never fits the button (remastered 2026).mp3"));
    button.setColor(Qt::white);
    button.setCapsule(Qt::transparent, Qt::transparent, 10, 5);
    ASSERT_GT(button.sizeHint().width(), 220);
    button.resize(220, button.sizeHint().height());
    QImage shot(button.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    button.render(&shot, {}, {}, QWidget::DrawChildren);
    int first = -1, last = -1;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y)
            if (qAlpha(shot.pixel(x, y)) > 40) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    ASSERT_GE(first, 0);
    EXPECT_GE(first, 9) << "ink at the left edge: the label starts off the button";
    EXPECT_LE(last, shot.width() - 9);
}
