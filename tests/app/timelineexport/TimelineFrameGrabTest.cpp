// Exact frames of a clip for an AI edit: the frame showing at the time asked (not the key frame
// before it), upright as the file asks, written as a PNG into the private folder; nothing when
// there is no frame or the file cannot be written.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/timeline/export/TimelineFrameGrab.h"

namespace kelmora {
namespace {

bool runFfmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Mean absolute difference of two images of the same size, per channel, 0 to 255.
double difference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size()) return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (x.width() * x.height() * 3);
}

class FrameGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip = dir.filePath("testsrc.mp4");
        // Two seconds at 25 frames a second with one key frame only, so a frame after the
        // start can be reached only by decoding forward.
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                            "-c:v", "libx264", "-g", "100", "-pix_fmt", "yuv420p", clip}));
    }
    QImage reference(double seconds) {
        const QString png = dir.filePath(QStringLiteral("ref-%1.png").arg(seconds));
        EXPECT_TRUE(runFfmpeg({"-i", clip, "-ss", QString::number(seconds), "-frames:v", "1", png}));
        return QImage(png);
    }
    QTemporaryDir dir;
    QString clip;
};

TEST_F(FrameGrabTest, TakesTheFrameShowingAtTheTime) {
    const QImage first = reference(0);
    for (double t : {0.0, 0.52, 1.3, 1.96}) {
        const QImage mine = TimelineFrameGrab::frameAt(clip, t);
        ASSERT_FALSE(mine.isNull()) << t;
        EXPECT_EQ(mine.size(), QSize(160, 120));
        EXPECT_LT(difference(mine, reference(t)), 4.0) << t;
        if (t > 0) {
            EXPECT_GT(difference(mine, first), 4.0) << t;
        }
    }
    // Past the end: the last frame.
    EXPECT_LT(difference(TimelineFrameGrab::frameAt(clip, 9), reference(1.96)), 4.0);
}

TEST_F(FrameGrabTest, StandsRotatedRecordingsUpright) {
    const QString turned = dir.filePath("turned.mp4");
    ASSERT_TRUE(runFfmpeg({"-i", clip, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned}));
    const QImage image = TimelineFrameGrab::frameAt(turned, 0.5);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(120, 160));
}

TEST_F(FrameGrabTest, WritesAPrivatePngOrNothing) {
    const QString folder = dir.filePath("private");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto png = TimelineFrameGrab::extract(clip, 1.0, folder);
    ASSERT_TRUE(png);
    const QFileInfo info(*png);
    EXPECT_EQ(info.absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(info.fileName().startsWith("tl_edit_"));
    EXPECT_TRUE(info.fileName().endsWith(".png"));
    EXPECT_EQ(info.fileName().size(), QString("tl_edit_").size() + 36 + 4);
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_LT(difference(QImage(*png), reference(1.0)), 4.0);

    // Two edits never share a file.
    const auto again = TimelineFrameGrab::extract(clip, 1.0, folder);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *png);

    // A folder that cannot be written, a file that is no video: nothing, and nothing left.
    EXPECT_FALSE(TimelineFrameGrab::extract(clip, 1.0, dir.filePath("missing/folder")));
    const QString text = dir.filePath("notes.mp4");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a video");
    f.close();
    EXPECT_FALSE(TimelineFrameGrab::extract(text, 0, folder));
    EXPECT_FALSE(TimelineFrameGrab::extract(dir.filePath("gone.mp4"), 0, folder));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST_F(FrameGrabTest, UsesTheUsersPrivateFolderByDefault) {
    const auto png = TimelineFrameGrab::extract(clip, 0.2);
    ASSERT_TRUE(png);
    const QFileInfo folder(QFileInfo(*png).absolutePath());
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                      QFileDevice::ExeOther | QFileDevice::ExeGroup),
              0);
    QFile::remove(*png);
}

}  // namespace
}  // namespace kelmora
