// The inpaint mask as a picture and a file: what paint and the eraser leave, that the picture
// follows the image's size, that strokes are cut at the edges, and the files it is written to.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "app/canvas/SketchState.h"
#include "app/inpaint/MaskRaster.h"

using namespace kelmora;

namespace {

const QColor kPaint = Qt::white;
const QColor kErase = Qt::black;

// A stroke through points given as fractions of the image.
void stroke(SketchState& s, std::initializer_list<QPointF> points, double width,
            const QColor& color) {
    s.setBrush(width);
    for (const QPointF& p : points) s.dragChanged(p, QSizeF(1, 1), color);
    s.dragEnded();
}

int level(const QImage& mask, int x, int y) {
    return qGray(mask.pixel(x, y));
}

int countMarked(const QImage& mask) {
    int n = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) n += level(mask, x, y) >= MaskRaster::markedLevel;
    return n;
}

}  // namespace

TEST(MaskRaster, AClickIsARoundDotOfTheBrushWidthOnBlack) {
    SketchState s;
    stroke(s, {{0.5, 0.5}}, 0.1, kPaint);
    const QImage mask = renderMask(s, {400, 200});
    ASSERT_EQ(mask.size(), QSize(400, 200));
    EXPECT_EQ(mask.format(), QImage::Format_Grayscale8);
    // Width is a fraction of the shorter side: a dot 20 pixels across at the centre.
    EXPECT_EQ(level(mask, 200, 100), 255);
    EXPECT_EQ(level(mask, 200 + 8, 100), 255);
    EXPECT_EQ(level(mask, 200 + 12, 100), 0);
    EXPECT_EQ(level(mask, 200, 100 - 12), 0);
    EXPECT_NEAR(countMarked(mask), 3.14159 * 10 * 10, 20);
    EXPECT_EQ(level(mask, 0, 0), 0);
    EXPECT_TRUE(MaskRaster::marksAnything(mask));

    // The eraser's click is a black dot: on black, nothing.
    SketchState erased;
    stroke(erased, {{0.5, 0.5}}, 0.1, kErase);
    EXPECT_FALSE(MaskRaster::marksAnything(renderMask(erased, {400, 200})));
}

TEST(MaskRaster, TheEraserOverPaintGivesBlackAndLaterPaintWinsAgain) {
    SketchState s;
    stroke(s, {{0.1, 0.5}, {0.9, 0.5}}, 0.1, kPaint);
    stroke(s, {{0.5, 0.2}, {0.5, 0.8}}, 0.06, kErase);
    QImage mask = renderMask(s, {500, 500});
    EXPECT_EQ(level(mask, 150, 250), 255);
    EXPECT_EQ(level(mask, 350, 250), 255);
    EXPECT_EQ(level(mask, 250, 250), 0);  // under the eraser

    stroke(s, {{0.5, 0.5}}, 0.02, kPaint);
    mask = renderMask(s, {500, 500});
    EXPECT_EQ(level(mask, 250, 250), 255);
    EXPECT_EQ(level(mask, 250, 240), 0);

    // The eraser alone marks nothing, and nothing marked leaves no mask.
    SketchState onlyErased;
    stroke(onlyErased, {{0.2, 0.2}, {0.8, 0.8}}, 0.1, kErase);
    EXPECT_FALSE(MaskRaster::strokesMarkAnything(onlyErased, {500, 500}));
    // Paint wholly erased again marks nothing either.
    SketchState undone;
    stroke(undone, {{0.5, 0.5}}, 0.05, kPaint);
    stroke(undone, {{0.5, 0.5}}, 0.2, kErase);
    EXPECT_FALSE(MaskRaster::strokesMarkAnything(undone, {500, 500}));
    EXPECT_TRUE(MaskRaster::strokesMarkAnything(s, {500, 500}));
    EXPECT_FALSE(MaskRaster::strokesMarkAnything(SketchState(), {500, 500}));
}

TEST(MaskRaster, TheSameStrokesAtHalfTheSizeGiveTheSamePictureAtHalfTheScale) {
    SketchState s;
    stroke(s, {{0.1, 0.2}, {0.4, 0.7}, {0.9, 0.3}}, 0.05, kPaint);
    stroke(s, {{0.6, 0.1}, {0.6, 0.9}}, 0.03, kErase);
    stroke(s, {{0.25, 0.8}}, 0.08, kPaint);
    const QImage big = renderMask(s, {1024, 768});
    const QImage small = renderMask(s, {512, 384});
    ASSERT_EQ(small.size(), QSize(512, 384));
    const QImage shrunk = big.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            differing += std::abs(level(small, x, y) - level(shrunk, x, y)) > 96;
    // Only edge pixels may round the other way.
    EXPECT_LT(differing, 60);
    EXPECT_NEAR(countMarked(big) / 4.0, countMarked(small), countMarked(small) * 0.03);
    // Line widths follow the shorter side: the eraser's line is 0.03 × 768 wide at full size
    // where it crosses the painted line (at y = 0.54).
    int erasedRun = 0;
    for (int x = 588; x < 642; ++x) erasedRun += level(big, x, 415) < MaskRaster::markedLevel;
    EXPECT_NEAR(erasedRun, 0.03 * 768, 2);
}

TEST(MaskRaster, StrokesLeavingTheFrameAreCutAtItsEdges) {
    SketchState s;
    stroke(s, {{-0.5, 0.5}, {0.25, 0.5}}, 0.1, kPaint);
    stroke(s, {{0.9, 0.9}, {1.6, 1.6}}, 0.1, kPaint);
    const QImage mask = renderMask(s, {200, 100});
    ASSERT_EQ(mask.size(), QSize(200, 100));
    EXPECT_EQ(level(mask, 0, 50), 255);
    EXPECT_EQ(level(mask, 199, 99), 255);
    EXPECT_EQ(level(mask, 100, 20), 0);

    // A size without pixels gives no picture and no file.
    EXPECT_TRUE(renderMask(s, {0, 100}).isNull());
    EXPECT_FALSE(MaskRaster::writePNG(QImage()));
}

TEST(MaskRaster, EveryRasterizingWritesANewPrivateFileOfTheImagesSize) {
    QTemporaryDir dir;
    SketchState s;
    stroke(s, {{0.3, 0.3}, {0.6, 0.6}}, 0.1, kPaint);
    const QImage mask = renderMask(s, {320, 240});
    const auto first = MaskRaster::writePNG(mask, dir.path());
    const auto second = MaskRaster::writePNG(mask, dir.path());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const QString& file : {*first, *second}) {
        const QFileInfo info(file);
        EXPECT_EQ(info.absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_TRUE(info.fileName().startsWith("kelmora-mask-")) << file.toStdString();
        EXPECT_TRUE(info.fileName().endsWith(".png"));
        EXPECT_EQ(info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
        QImage read(file);
        ASSERT_EQ(read.size(), QSize(320, 240));
        EXPECT_EQ(read.convertToFormat(QImage::Format_Grayscale8), mask);
    }
    // A copy of a written mask is a new file with the same picture.
    const auto copy = MaskRaster::copyFile(*first, dir.path());
    ASSERT_TRUE(copy);
    EXPECT_NE(*copy, *first);
    EXPECT_EQ(QImage(*copy), QImage(*first));
    EXPECT_FALSE(MaskRaster::copyFile(dir.filePath("missing.png"), dir.path()));
    // A folder that cannot be written gives no file.
    EXPECT_FALSE(MaskRaster::writePNG(mask, dir.filePath("no/such/folder")));
    // Without a folder: the private temporary folder.
    const auto privateFile = rasterizeMask(s, {64, 48});
    ASSERT_TRUE(privateFile);
    EXPECT_TRUE(QFile::remove(*privateFile));
}
