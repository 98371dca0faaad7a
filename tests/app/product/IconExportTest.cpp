// Icon renders, the .icns container (read back by an independent reader, icns2png from Debian's
// icnsutils) and the icon pack.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include "app/product/IcnsWriter.h"
#include "app/product/IconExport.h"

using namespace kelmora;

namespace {

QImage solid(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// An empty optional gives a null QImage, so the size assertions fail instead of dereferencing
// nothing.
QImage decoded(const std::optional<QByteArray>& png) {
    return png ? QImage::fromData(*png) : QImage();
}

// Every test gets its own temporary folder, so leftover iconset folders can be counted.
class IconFiles : public ::testing::Test {
protected:
    // Points TMPDIR at this test's own folder, so any iconset folder made under the temp path
    // lands there and can be counted. Paths are compared in canonical form because the temporary
    // path may pass through a symlink.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid() && work.isValid());
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        ASSERT_EQ(QDir::tempPath(), QDir(tmp.path()).canonicalPath());
    }
    // Puts back the TMPDIR value read in SetUp, so later tests use the original temp path.
    void TearDown() override { qputenv("TMPDIR", oldTmp); }

    // Iconset folders still in the temp folder once an export has returned.
    QStringList iconsetFolders() const {
        return QDir(tmp.path()).entryList({"logo-*.iconset"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // Saves into the work folder, not the temp one, so the source never counts as a leftover.
    QString writeSource(const QImage& image, const QString& name = "logo.png") const {
        const QString path = work.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTemporaryDir tmp;
    QTemporaryDir work;
    QByteArray oldTmp;
};

// Element types and the pixel size of each PNG inside an .icns file, read by hand.
QList<std::pair<QByteArray, QSize>> readIcns(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    // A valid file starts with "icns" followed by its whole length as a big-endian 32-bit number.
    // Any mismatch returns an empty list, which the size assertions then reject.
    if (!all.startsWith("icns") ||
        qFromBigEndian<quint32>(all.constData() + 4) != quint32(all.size()))
        return {};
    QList<std::pair<QByteArray, QSize>> out;
    // Each element is a 4-byte type and a 4-byte big-endian length, and that length counts its own
    // 8-byte header. An "ic07" holding 3 bytes therefore has length 11.
    for (qsizetype at = 8; at + 8 <= all.size();) {
        const quint32 len = qFromBigEndian<quint32>(all.constData() + at + 4);
        // A length under 8 would never advance the loop, and one past the end would read outside
        // the file; both give up with an empty list.
        if (len < 8 || at + len > quint32(all.size())) return {};
        out.append({all.mid(at, 4), QImage::fromData(all.mid(at + 8, len - 8)).size()});
        at += len;
    }
    return out;
}

// What icns2png lists: the number of elements it found, or -1 when it could not read the file.
int icns2pngCount(const QString& path) {
    const QString tool = QStandardPaths::findExecutable("icns2png");
    // Returns -2 when the tool is not installed, so that case differs from -1 (tool ran but could
    // not read the file) and from any count.
    if (tool.isEmpty()) return -2;
    QProcess p;
    p.start(tool, {"-l", path});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression(R"((\d+) elements total found)").match(text);
    if (p.exitCode() != 0 || !m.hasMatch()) return -1;
    return m.captured(1).toInt();
}

}  // namespace

TEST(IconRender, MaskedHasTransparentCornersAlongTheIconOutline) {
    const QImage logo = solid(1024, 1024, QColor(200, 30, 30));
    const QImage out = decoded(IconExport::masked(logo, 1024));
    ASSERT_EQ(out.size(), QSize(1024, 1024));
    // The radius is 0.2237 of the size at both ends: 229.0688 / 1024 and 3.5792 / 16.
    EXPECT_NEAR(IconExport::cornerRadius(1024), 229.0688, 1e-9);
    EXPECT_NEAR(IconExport::cornerRadius(16), 3.5792, 1e-9);
    // Along the diagonal the outline lies r (1 - 1/sqrt 2) = 67.1 pixels in from each corner.
    const int corners[4][2] = {{0, 0}, {1023, 0}, {0, 1023}, {1023, 1023}};
    // With r = 229.07, the outline crosses the diagonal about 67 pixels in. The points 62 in are
    // outside it and transparent, the points 72 in are inside and opaque. Along the top or bottom
    // row, 230 pixels from a corner is past the arc, on the straight edge.
    for (const auto& c : corners) {
        const int dx = c[0] == 0 ? 1 : -1, dy = c[1] == 0 ? 1 : -1;
        EXPECT_EQ(qAlpha(out.pixel(c[0], c[1])), 0);
        EXPECT_EQ(qAlpha(out.pixel(c[0] + 62 * dx, c[1] + 62 * dy)), 0);
        EXPECT_EQ(qAlpha(out.pixel(c[0] + 72 * dx, c[1] + 72 * dy)), 255);
        // Straight edges between the arcs are opaque; just inside a corner along an edge is not.
        EXPECT_EQ(qAlpha(out.pixel(c[0] + 230 * dx, c[1])), 255);
        EXPECT_EQ(qAlpha(out.pixel(c[0] + 20 * dx, c[1])), 0);
    }
    EXPECT_EQ(out.pixel(512, 512), qRgb(200, 30, 30));
}

TEST(IconRender, ResizedIsAnOpaqueSquare) {
    for (int size : {1024, 48, 16}) {
        // The 300-pixel source is scaled both up and down. No outline is applied, so all four
        // corners stay fully opaque.
        const QImage out = decoded(IconExport::resized(solid(300, 300, Qt::darkGreen), size));
        ASSERT_EQ(out.size(), QSize(size, size));
        for (QPoint p :
             {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
            EXPECT_EQ(qAlpha(out.pixel(p)), 255);
    }
}

TEST(IconRender, NonSquareSourcesAreStretchedToTheSquare) {
    // Left half red, right half blue, with a green band along the top and bottom rows.
    QImage src(1000, 600, QImage::Format_RGB32);
    // The green bands are 60 of 600 rows, a tenth of the height, about 25 rows at 256. So rows 2
    // and 253 fall inside them only if the image is stretched rather than cropped or padded.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1000; ++x)
            src.setPixel(x, y,
                         (y < 60 || y >= 540) ? qRgb(0, 255, 0)
                         : x < 500            ? qRgb(255, 0, 0)
                                              : qRgb(0, 0, 255));
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "resized");
        const QImage out =
            decoded(masked ? IconExport::masked(src, 256) : IconExport::resized(src, 256));
        ASSERT_EQ(out.size(), QSize(256, 256));
        // Not cropped and not letter-boxed: the top and bottom bands reach the edges.
        EXPECT_EQ(out.pixel(128, 2), qRgb(0, 255, 0));
        EXPECT_EQ(out.pixel(128, 253), qRgb(0, 255, 0));
        EXPECT_EQ(out.pixel(60, 128), qRgb(255, 0, 0));
        EXPECT_EQ(out.pixel(196, 128), qRgb(0, 0, 255));
    }
    // A null source, or a target size of 0, gives no image rather than an empty one.
    EXPECT_FALSE(IconExport::masked(QImage(), 64));
    EXPECT_FALSE(IconExport::resized(src, 0));
}

TEST(IcnsContainer, LayoutIsTypedBigEndianElements) {
    // Total length 27 = 8-byte header + (8 + 3) for "ic07" + 8 for the empty "icp4", which is an
    // element header only.
    const QByteArray bytes = IcnsWriter::assemble({{"ic07", "abc"}, {"icp4", ""}});
    EXPECT_EQ(bytes, QByteArray("icns\x00\x00\x00\x1b"
                                "ic07\x00\x00\x00\x0b"
                                "abc"
                                "icp4\x00\x00\x00\x08",
                                27));
    EXPECT_EQ(IcnsWriter::typeFor("icon_512x512@2x.png"), QByteArray("ic10"));
    EXPECT_EQ(IcnsWriter::typeFor("icon_16x16.png"), QByteArray("icp4"));
    // Only the sizes the container knows get a type; a 48-pixel file has none.
    EXPECT_FALSE(IcnsWriter::typeFor("icon_48x48.png"));
}

TEST_F(IconFiles, WriteIcnsLeavesTenRoundedRendersAndNoIconset) {
    const QString src = writeSource(solid(1024, 1024, Qt::red));
    const QString dest = work.filePath("Logo.icns");
    IconExport::writeICNS(src, dest);

    const auto elements = readIcns(dest);
    // The elements must come in icnsMap order, each with its type and a PNG of that entry's size.
    // An independent reader must also count ten.
    ASSERT_EQ(elements.size(), 10);
    const QList<QByteArray> types = {"icp4", "ic11", "icp5", "ic12", "ic07",
                                     "ic13", "ic08", "ic14", "ic09", "ic10"};
    for (int i = 0; i < 10; ++i) {
        const int size = IconExport::icnsMap()[i].size;
        EXPECT_EQ(elements[i].first, types[i]);
        EXPECT_EQ(elements[i].second, QSize(size, size));
    }
    EXPECT_EQ(icns2pngCount(dest), 10);
    EXPECT_TRUE(iconsetFolders().isEmpty());
}

TEST_F(IconFiles, SourceThatIsNotAnImageThrowsLoadAndCreatesNothing) {
    const QString src = work.filePath("notes.png");
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
    f.close();
    QTemporaryDir pack;
    // An unreadable file and a missing file both fail at the load step, for both writeICNS and
    // writePack. Neither call may leave an icon file, a pack file or an iconset behind.
    for (const QString& source : {src, work.filePath("missing.png")}) {
        try {
            IconExport::writeICNS(source, work.filePath("Logo.icns"));
            ADD_FAILURE() << "writeICNS did not throw";
        } catch (const IconExport::Error& e) {
            EXPECT_EQ(e.kind(), IconExport::Err::load);
        }
        try {
            IconExport::writePack(source, pack.path());
            ADD_FAILURE() << "writePack did not throw";
        } catch (const IconExport::Error& e) {
            EXPECT_EQ(e.kind(), IconExport::Err::load);
        }
    }
    EXPECT_FALSE(QFile::exists(work.filePath("Logo.icns")));
    EXPECT_TRUE(QDir(pack.path()).isEmpty());
    EXPECT_TRUE(iconsetFolders().isEmpty());
}

TEST_F(IconFiles, ContainerFailureIsIconutilAndStillRemovesTheIconset) {
    const QString src = writeSource(solid(64, 64, Qt::blue));
    try {
        // The folder does not exist, so only the container step can fail. Its kind is iconutil,
        // and the iconset made before it is removed anyway.
        IconExport::writeICNS(src, work.filePath("no/such/folder/Logo.icns"));
        ADD_FAILURE() << "writeICNS did not throw";
    } catch (const IconExport::Error& e) {
        EXPECT_EQ(e.kind(), IconExport::Err::iconutil);
    }
    EXPECT_TRUE(iconsetFolders().isEmpty());
}

TEST_F(IconFiles, PackHoldsEightPlainPngsAndTheIcns) {
    // A 1000×600 source is used; each pack PNG is still an n×n square. Both lists are sorted
    // because the directory listing order differs from packSizes order.
    const QString src = writeSource(solid(1000, 600, Qt::magenta));
    QTemporaryDir pack;
    IconExport::writePack(src, pack.path());

    QStringList expected;
    for (int n : IconExport::packSizes()) expected << QStringLiteral("logo-%1.png").arg(n);
    expected << "AppIcon.icns";
    QStringList files = QDir(pack.path()).entryList(QDir::Files);
    files.sort();
    expected.sort();
    EXPECT_EQ(files, expected);
    for (int n : IconExport::packSizes()) {
        const QImage image(QDir(pack.path()).filePath(QStringLiteral("logo-%1.png").arg(n)));
        EXPECT_EQ(image.size(), QSize(n, n));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);  // plain squares, no outline
    }
    EXPECT_EQ(icns2pngCount(QDir(pack.path()).filePath("AppIcon.icns")), 10);
    EXPECT_TRUE(iconsetFolders().isEmpty());
}

TEST_F(IconFiles, PackWithoutAnIcnsStillWritesThePngs) {
    const QString src = writeSource(solid(128, 128, Qt::cyan));
    QTemporaryDir pack;
    // A folder where the icon file would go makes that step fail.
    ASSERT_TRUE(QDir(pack.path()).mkdir("AppIcon.icns"));
    IconExport::writePack(src, pack.path());
    EXPECT_EQ(QDir(pack.path()).entryList({"logo-*.png"}, QDir::Files).size(), 8);
    EXPECT_TRUE(QFileInfo(QDir(pack.path()).filePath("AppIcon.icns")).isDir());
}

TEST_F(IconFiles, PackIntoAFolderThatCannotBeWrittenThrowsAndWritesNothing) {
    const QString src = writeSource(solid(128, 128, Qt::cyan));
    const QString missing = work.filePath("gone");
    // The destination folder does not exist and is not created; the call throws FileError and
    // leaves no iconset behind.
    EXPECT_THROW(IconExport::writePack(src, missing), IconExport::FileError);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(iconsetFolders().isEmpty());
}
