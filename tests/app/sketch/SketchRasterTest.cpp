// The rasterized sketch: what the file holds (size, background, erased areas, only committed
// strokes, dots, the edge), where it is written (the user's private folder, a new file every
// time) and the rules that folder must meet.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/canvas/PrivateTempDir.h"
#include "app/canvas/SketchState.h"
#include "app/sketch/SketchRaster.h"
#include "app/sketch/SketchRules.h"

using namespace kelmora;

namespace {

const QColor kBG = SketchRules::padBG();
const QColor kInk = SketchState::defaultColor();

// A drag through points given as fractions of the pad (the surface is 1 × 1).
void drag(SketchState& s, std::initializer_list<QPointF> points, const QColor& bg = kBG) {
    for (const QPointF& p : points) s.dragChanged(p, QSizeF(1, 1), s.padStrokeColor(bg));
    s.dragEnded();
}

QRgb at(const QImage& image, double x, double y) {
    return image.pixel(int(x * image.width()), int(y * image.height())) | 0xff000000;
}

int mode(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

}  // namespace

TEST(SketchRaster, TheFileIsTheCommittedDrawingOnThePadColour) {
    QTemporaryDir dir;
    SketchState s;
    s.setBrush(0.05);
    drag(s, {{0.1, 0.5}, {0.9, 0.5}});  // a line across the middle
    s.setErasing(true);
    drag(s, {{0.5, 0.3}, {0.5, 0.7}});  // erased through it
    s.setErasing(false);
    drag(s, {{0.2, 0.2}});                          // a dot
    drag(s, {{0.8, 0.9}, {1.3, 0.9}});              // runs past the right edge
    s.dragChanged({0.7, 0.2}, QSizeF(1, 1), kInk);  // still being drawn

    const auto file = rasterizeSketch(s, kBG, 1024, dir.path());
    ASSERT_TRUE(file);
    const QImage png(*file);
    ASSERT_EQ(png.size(), QSize(1024, 1024));
    EXPECT_FALSE(png.hasAlphaChannel());

    EXPECT_EQ(at(png, 0.02, 0.02), kBG.rgb());   // background
    EXPECT_EQ(at(png, 0.3, 0.5), kInk.rgb());    // the line
    EXPECT_EQ(at(png, 0.5, 0.5), kBG.rgb());     // erased: the pad colour, like the empty pad
    EXPECT_EQ(at(png, 0.7, 0.2), kBG.rgb());     // the stroke in progress is not in the file
    EXPECT_EQ(at(png, 0.999, 0.9), kInk.rgb());  // cut at the edge, not dropped

    // The click is a round dot of the brush's diameter (0.05 × 1024 ≈ 51 px).
    const QPoint dot(int(0.2 * 1024), int(0.2 * 1024));
    EXPECT_EQ(png.pixel(dot) | 0xff000000, kInk.rgb());
    EXPECT_EQ(png.pixel(dot + QPoint(22, 0)) | 0xff000000, kInk.rgb());
    EXPECT_EQ(png.pixel(dot + QPoint(29, 0)) | 0xff000000, kBG.rgb());
    EXPECT_EQ(png.pixel(dot + QPoint(19, 19)) | 0xff000000, kBG.rgb());  // round, not square
}

TEST(SketchRaster, AnEmptySketchIsAPlainSquare) {
    SketchState s;
    const QImage image = renderSketch(s, kBG, 64);
    ASSERT_EQ(image.size(), QSize(64, 64));
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 7) ASSERT_EQ(image.pixel(x, y) | 0xff000000, kBG.rgb());
    EXPECT_TRUE(renderSketch(s, kBG, 0).isNull());
}

TEST(SketchRaster, EveryRasterizingMakesANewPrivateFile) {
    SketchState s;
    drag(s, {{0.5, 0.5}});
    const auto first = rasterizeSketch(s, kBG, 32);
    const auto second = rasterizeSketch(s, kBG, 32);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    for (const QString& path : {*first, *second}) {
        const QFileInfo info(path);
        EXPECT_EQ(info.absolutePath(), QDir(runtime).filePath("kelmora"));
        EXPECT_TRUE(info.fileName().startsWith("kelmora-sketch-")) << path.toStdString();
        EXPECT_TRUE(info.fileName().endsWith(".png")) << path.toStdString();
        EXPECT_EQ(mode(path), 0600);
        EXPECT_EQ(QImage(path).size(), QSize(32, 32));
    }
    EXPECT_EQ(mode(QFileInfo(*first).absolutePath()), 0700);
    // No folder to write into: no file, and no complaint.
    EXPECT_FALSE(rasterizeSketch(s, kBG, 32, QDir::temp().filePath("kelmora-no-such-folder")));
}

TEST(PrivateTempDir, MadeClosedAndOnlyTrustedWhenItIsOurOwnFolder) {
    QTemporaryDir base;
    const QString made = QDir(base.path()).filePath("fresh");
    EXPECT_EQ(PrivateTempDir::in(base.path(), "fresh"), made);
    EXPECT_EQ(mode(made), 0700);

    // A folder of ours that others could enter is closed first.
    const QString open = QDir(base.path()).filePath("open");
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(QFile::encodeName(open).constData(), 0755);
    EXPECT_EQ(PrivateTempDir::in(base.path(), "open"), open);
    EXPECT_EQ(mode(open), 0700);

    // A link (someone could point it anywhere) and a plain file are refused; the link's target
    // is left as it was.
    const QString target = QDir(base.path()).filePath("target");
    ASSERT_TRUE(QDir().mkdir(target));
    ::chmod(QFile::encodeName(target).constData(), 0755);
    ASSERT_TRUE(QFile::link(target, QDir(base.path()).filePath("link")));
    EXPECT_FALSE(PrivateTempDir::in(base.path(), "link"));
    EXPECT_EQ(mode(target), 0755);
    QFile plain(QDir(base.path()).filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(PrivateTempDir::in(base.path(), "plain"));

    // The window's folder is inside the user's runtime folder.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    EXPECT_EQ(PrivateTempDir::path(), QDir(runtime).filePath("kelmora"));
}

TEST(PrivateTempDir, WriteNewNeverReusesAName) {
    QTemporaryDir dir;
    const auto a = PrivateTempDir::writeNew(dir.path(), "x-XXXXXX.bin", "one");
    const auto b = PrivateTempDir::writeNew(dir.path(), "x-XXXXXX.bin", "two");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    QFile fa(*a);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), "one");
    EXPECT_EQ(mode(*b), 0600);
}
