// The before/after slider, checked on its rendered pixels: a click jumps the divider, a drag
// past either edge stops at that edge.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "TestEnv.h"
#include "app/canvas/CompareSlider.h"

using namespace kelmora;

namespace {

struct SliderFixture {
    QTemporaryDir dir;
    CompareSlider slider;

    SliderFixture() {
        // Both images fill the slider exactly: red before, blue after.
        const auto save = [&](const char* name, Qt::GlobalColor colour) {
            QImage img(400, 200, QImage::Format_RGB32);
            img.fill(colour);
            img.save(dir.filePath(name));
            return dir.filePath(name);
        };
        slider.resize(400, 200);
        slider.show();
        slider.setImages(save("before.png", Qt::red), save("after.png", Qt::blue));
        EXPECT_TRUE(test::waitUntil([&] { return slider.isLoaded(); }));
    }

    // The colour at x, high above the knob and the tags.
    QColor at(int x) {
        QImage shot(slider.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        slider.render(&shot);
        return QColor(shot.pixel(x, 30));
    }
};

}  // namespace

TEST(CompareSlider, StartsInTheMiddleAndAClickJumpsTheDivider) {
    SliderFixture f;
    EXPECT_EQ(f.slider.fraction(), 0.5);
    EXPECT_EQ(f.at(190), QColor(Qt::red));
    EXPECT_EQ(f.at(210), QColor(Qt::blue));
    QTest::mouseClick(&f.slider, Qt::LeftButton, {}, QPoint(100, 150));
    EXPECT_DOUBLE_EQ(f.slider.fraction(), 0.25);
    EXPECT_EQ(f.at(90), QColor(Qt::red));
    EXPECT_EQ(f.at(110), QColor(Qt::blue));
    // The divider itself is a white line on the boundary.
    EXPECT_EQ(f.at(100), QColor(Qt::white));
}

TEST(CompareSlider, ADragPastAnEdgeStopsAtThatEdge) {
    SliderFixture f;
    QTest::mousePress(&f.slider, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(&f.slider, QPoint(900, 150));
    EXPECT_EQ(f.slider.fraction(), 1);
    // Only the before image shows.
    EXPECT_EQ(f.at(5), QColor(Qt::red));
    EXPECT_EQ(f.at(390), QColor(Qt::red));
    QTest::mouseMove(&f.slider, QPoint(-300, 150));
    QTest::mouseRelease(&f.slider, Qt::LeftButton, {}, QPoint(-300, 150));
    EXPECT_EQ(f.slider.fraction(), 0);
    // Only the after image shows.
    EXPECT_EQ(f.at(5), QColor(Qt::blue));
    EXPECT_EQ(f.at(390), QColor(Qt::blue));
}

TEST(CompareSlider, ANewPairPutsTheDividerBackInTheMiddle) {
    SliderFixture f;
    f.slider.setFraction(0.9);
    f.slider.setImages(f.slider.afterPath(), f.slider.beforePath());
    EXPECT_EQ(f.slider.fraction(), 0.5);
}
