// Finding a clip's subject: the time the still is taken at, the still itself (upright, from
// the right moment) and the temporary picture that must not stay behind. The clips are made
// with ffmpeg: black, with a white square only around the moment the finder should look at.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MediaFixtures.h"
#include "app/video/VideoFrames.h"
#include "app/video/tools/ClipSubject.h"

namespace kelmora {
namespace {

// A black clip of `seconds` at `rate` frames a second with a white square at (x, y, side) that
// shows only while `from` <= t <= `to`. `extra` goes before the output (metadata).
QString squareClip(const QTemporaryDir& dir, const QString& name, double seconds, int rate,
                   QRect square, double from, double to, QStringList extra = {}) {
    const QString path = dir.filePath(name);
    QStringList args{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("color=c=black:s=320x180:r=%1:d=%2").arg(rate).arg(seconds),
                     "-vf",
                     QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:color=white:t=fill:"
                                    "enable='between(t,%5,%6)'")
                         .arg(square.x())
                         .arg(square.y())
                         .arg(square.width())
                         .arg(square.height())
                         .arg(from)
                         .arg(to),
                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    args += extra;
    args << path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
}

TEST(ClipSubject, FrameTimeIsHalfTheLengthButNotBeforeATenth) {
    struct Case {
        std::optional<double> duration;
        double expected;
    };
    const Case cases[] = {
        {10.0, 5.0},  {0.15, 0.1},         {0.0, 0.1},
        {3.0, 1.5},   {std::nullopt, 1.0}, {std::numeric_limits<double>::infinity(), 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration ? *c.duration : -1);
        EXPECT_NEAR(ClipSubject::frameTime(c.duration), c.expected, 1e-9);
    }
}

TEST(ClipSubject, StillComesFromTheMiddleOfTheClip) {
    QTemporaryDir dir;
    QTemporaryDir temp;
    // Ten seconds: the square is there only at 5 s.
    const QString ten = squareClip(dir, "ten.mp4", 10, 25, {20, 20, 60, 60}, 4.98, 5.02);
    ASSERT_TRUE(VideoFrames::duration(ten));
    EXPECT_NEAR(*VideoFrames::duration(ten), 10.0, 0.05);
    const QPointF found = ClipSubject::saliencyCenterIn(ten, temp.path());
    EXPECT_NEAR(found.x(), 50.0 / 320.0, 0.08);
    EXPECT_NEAR(found.y(), 50.0 / 180.0, 0.08);
    // The still of 5 s holds the square; any other moment is black.
    const std::optional<QImage> middle = VideoFrames::read(ten, 5.0);
    const std::optional<QImage> early = VideoFrames::read(ten, 1.0);
    ASSERT_TRUE(middle && early);
    EXPECT_GT(qGray(middle->pixel(50, 50)), 200);
    EXPECT_LT(qGray(early->pixel(50, 50)), 50);

    // 0.15 s at 50 frames a second: the square shows only on the frame at 0.1 s.
    const QString brief = squareClip(dir, "brief.mp4", 0.15, 50, {220, 100, 60, 60}, 0.09, 0.11);
    const QPointF soon = ClipSubject::saliencyCenterIn(brief, temp.path());
    EXPECT_NEAR(soon.x(), 250.0 / 320.0, 0.08);
    EXPECT_NEAR(soon.y(), 130.0 / 180.0, 0.08);

    // The pictures analysed were removed again.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ClipSubject, UnreadableClipsAndNowhereToWriteGiveTheCentre) {
    QTemporaryDir dir;
    QTemporaryDir temp;
    QFile junk(dir.filePath("junk.mp4"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a clip at all");
    junk.close();
    EXPECT_FALSE(VideoFrames::duration(junk.fileName()));
    EXPECT_FALSE(VideoFrames::read(junk.fileName(), 1.0));
    EXPECT_EQ(ClipSubject::saliencyCenterIn(junk.fileName(), temp.path()), QPointF(0.5, 0.5));
    EXPECT_EQ(ClipSubject::saliencyCenterIn(dir.filePath("missing.mp4"), temp.path()),
              QPointF(0.5, 0.5));

    // A clip with a subject but no private folder to write the still to.
    const QString clip = squareClip(dir, "clip.mp4", 2, 25, {20, 20, 60, 60}, 0, 2);
    EXPECT_EQ(ClipSubject::saliencyCenterIn(clip, std::nullopt), QPointF(0.5, 0.5));
    // A black clip: nothing stands out.
    const QString black = squareClip(dir, "black.mp4", 2, 25, {20, 20, 60, 60}, 5, 6);
    EXPECT_EQ(ClipSubject::saliencyCenterIn(black, temp.path()), QPointF(0.5, 0.5));
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The centre of the white pixels of a picture.
QPointF whiteCentre(const QImage& image) {
    double x = 0, y = 0, n = 0;
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i)
            if (qGray(image.pixel(i, j)) > 200) x += i, y += j, ++n;
    return n > 0 ? QPointF(x / n, y / n) : QPointF(-1, -1);
}

void runFfmpeg(const QStringList& args) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

TEST(ClipSubject, RotatedRecordingsComeOutAsPlayersShowThem) {
    QTemporaryDir dir;
    // Stored landscape with the square on the left; the file says to turn it a quarter.
    const QString stored = squareClip(dir, "stored.mp4", 1, 25, {10, 60, 60, 60}, 0, 1);
    const QString phone = dir.filePath("phone.mp4");
    runFfmpeg({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90", phone});
    // ffmpeg's own still of the clip is turned the way a player turns it.
    const QString reference = dir.filePath("reference.png");
    runFfmpeg({"-ss", "0.5", "-i", phone, "-frames:v", "1", reference});
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(expected.size(), QSize(180, 320));

    const std::optional<QImage> still = VideoFrames::read(phone, 0.5);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), expected.size());
    const QPointF got = whiteCentre(*still), want = whiteCentre(expected);
    EXPECT_NEAR(got.x(), want.x(), 3);
    EXPECT_NEAR(got.y(), want.y(), 3);
}

}  // namespace
}  // namespace kelmora
