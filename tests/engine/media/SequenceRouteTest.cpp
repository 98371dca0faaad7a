// POST /api/video/sequence on the stand-in engine: the clips in order with their trims, joined
// with or without cross-fades, fitted into the chosen aspect on the brand colour, titles and
// the logo burnt in, a music bed under silent clips; and what it refuses.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "TestEnv.h"
#include "Coro.h"
#include "ToolsFixtures.h"
#include "engine/media/EngineVideoTools.h"

using namespace kelmora;

namespace {

// The outcome of one sequence request: the output file name when the engine accepts it, or the
// engine's detail text when it refuses. send fills exactly one of the two.
struct Sent {
    std::optional<QString> file;
    std::optional<QString> detail;
};

// A picture of the clip at `seconds`; a null image when ffmpeg cannot take one.
QImage frameAt(const QString& clip, double seconds) {
    // The temporary folder is deleted when the function returns, which is after QImage has loaded
    // the PNG. If ffmpeg produced nothing, the image is null.
    QTemporaryDir dir;
    const QString png = dir.filePath("frame.png");
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(seconds), "-i", clip,
                       "-frames:v", "1", png});
    // The wait's result is not checked, because a failed or timed-out run simply leaves no PNG
    // behind.
    p.waitForFinished(30000);
    return QImage(png);
}

// Compares red, green and blue separately and ignores alpha, so H.264 colour loss is tolerated.
// For example, (230, 30, 20) is near pure red with the default tolerance of 40.
bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Start and end are seconds of the source clip. An end of 0 uses the clip to its end, as the first
// test's 1.6 s total shows.
QJsonObject clip(const QString& file, double start, double end) {
    return {{"file", file}, {"start", start}, {"end", end}};
}

// Each test gets a fresh engine and the project folder Reels. Three 160x90 one-second clips are
// made in that folder, and only a.mp4 has sound.
struct Sequence : test::ToolsOnStandin<EngineVideoTools> {
    Sequence() : ToolsOnStandin("Reels") {}
    void SetUp() override {
        test::makeClip(path("a.mp4"), {160, 90}, 1.0, true);
        test::makeClip(path("b.mp4"), {160, 90}, 1.0, false);
        test::makeClip(path("c.mp4"), {160, 90}, 1.0, false);
    }
    // The default body holds all of a.mp4, then b.mp4 trimmed to 0.2–0.8 s, at 16:9 with no
    // transition. Each key in changes replaces its default, so a test names only what it varies.
    Sent send(QJsonObject changes) {
        QJsonObject body{{"project", "Reels"},
                         {"clips", QJsonArray{clip("a.mp4", 0, 0), clip("b.mp4", 0.2, 0.8)}},
                         {"aspect", "16:9"},
                         {"transition", "none"}};
        for (auto it = changes.begin(); it != changes.end(); ++it)
            body.insert(it.key(), it.value());
        try {
            // A refusal arrives as an EngineError, and its detail text becomes the outcome instead
            // of failing the test.
            const QByteArray reply = test::run(client.postLong("/api/video/sequence", body));
            return {QJsonDocument::fromJson(reply).object().value("file").toString(), std::nullopt};
        } catch (const EngineError& e) {
            return {std::nullopt, e.detail()};
        }
    }
};

}  // namespace

TEST_F(Sequence, ClipsPlayInOrderWithTheirTrimsWithOrWithoutCrossfades) {
    const Sent plain = send({});
    ASSERT_TRUE(plain.file) << plain.detail.value_or("").toStdString();
    // The output name starts with the aspect, written with x in place of the colon.
    EXPECT_TRUE(plain.file->startsWith("sequence_16x9_"));
    const auto probed = test::probeClip(path(*plain.file));
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->size, QSize(160, 90));
    EXPECT_NEAR(probed->duration, 1.6, 0.1);  // all of a, then 0.6 s of b
    EXPECT_TRUE(probed->hasSound);

    // A cross-fade overlaps the clips: 0.4 of the shorter one's length at most.
    const Sent faded = send({{"transition", "crossfade"}});
    ASSERT_TRUE(faded.file) << faded.detail.value_or("").toStdString();
    // The cross-fade is 0.4 × 0.6 s = 0.24 s, where 0.6 s is the trimmed length of b, the shorter
    // clip. It is taken off once, for the single join.
    EXPECT_NEAR(test::probeClip(path(*faded.file))->duration, 1.6 - 0.24, 0.1);

    // Silent clips give a silent sequence.
    const Sent silent = send({{"clips", QJsonArray{clip("b.mp4", 0, 0), clip("c.mp4", 0, 0.5)}},
                              {"transition", "crossfade"}});
    ASSERT_TRUE(silent.file) << silent.detail.value_or("").toStdString();
    EXPECT_FALSE(test::probeClip(path(*silent.file))->hasSound);
}

TEST_F(Sequence, TheBrandColourFillsTheBarsAndTitlePlatesAndTheLogoSitsInItsCorner) {
    // The logo is pure blue so that its pixels can be told apart from the red brand colour.
    QImage logo(64, 64, QImage::Format_RGB32);
    logo.fill(QColor(0, 0, 255));
    const QString logoPath = QDir(test::privateFolder()).filePath("logo-test.png");
    ASSERT_TRUE(logo.save(logoPath));

    // The colour has a leading space, and the test still expects red bars from it.
    const QJsonObject brand{{"logo_corner", "tr"}, {"color", " #FF0000"}, {"logo", logoPath}};
    const QJsonArray title{
        QJsonObject{{"text", "HELLO"}, {"start", 0}, {"end", 0}, {"position", "center"}}};
    // The same request is sent with and without the title, so the plate's tint can be measured
    // against a plain frame.
    const Sent titled = send({{"aspect", "9:16"}, {"titles", title}, {"brand", brand}});
    const Sent untitled = send({{"aspect", "9:16"}, {"brand", brand}});
    ASSERT_TRUE(titled.file) << titled.detail.value_or("").toStdString();
    ASSERT_TRUE(untitled.file) << untitled.detail.value_or("").toStdString();
    const auto probed = test::probeClip(path(*titled.file));
    ASSERT_TRUE(probed);
    // At 9:16 the output is 90 wide. The 160x90 clip scaled to that width is about 90 × 90 / 160 ≈
    // 51 tall, which leaves bars above and below it.
    EXPECT_EQ(probed->size, QSize(90, 160));

    const QImage frame = frameAt(path(*titled.file), 0.5);
    const QImage plain = frameAt(path(*untitled.file), 0.5);
    ASSERT_FALSE(frame.isNull());
    ASSERT_FALSE(plain.isNull());
    // A wide clip in a tall frame: bars above and below in the brand colour.
    EXPECT_TRUE(near(frame.pixelColor(10, 40), QColor(255, 0, 0)))
        << frame.pixelColor(10, 40).name().toStdString();
    // The logo in the top-right corner.
    EXPECT_TRUE(near(frame.pixelColor(frame.width() - 8, 8), QColor(0, 0, 255)))
        << frame.pixelColor(frame.width() - 8, 8).name().toStdString();
    // The title's plate over the middle of the picture is tinted red too.
    const auto reddish = [](const QImage& image) {
        // Counts near-red pixels in a 70x32 band across the middle of the 160-pixel-tall frame.
        // The wider tolerance of 70 accepts a tint blended with the picture.
        int n = 0;
        for (int y = 64; y < 96; ++y)
            for (int x = 10; x < 80; ++x)
                n += near(image.pixelColor(x, y), QColor(235, 20, 20), 70);
        return n;
    };
    // Subtracting the untitled frame's count cancels any red already in the picture, so what
    // remains is the plate's share. The threshold is 100 of the band's 2240 pixels.
    EXPECT_GT(reddish(frame) - reddish(plain), 100);
}

TEST_F(Sequence, MusicIsMixedUnderSilentClipsForTheWholeSequence) {
    // Makes a 5 s, 220 Hz tone in the project folder under a tlmusic_ name, and the request passes
    // only that bare name.
    QProcess tone;
    tone.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=220:duration=5",
                          path("tlmusic_ABC123.m4a")});
    ASSERT_TRUE(tone.waitForFinished(30000));
    // Both clips are silent and used whole, so the sequence lasts 2 s and any sound must come from
    // the music.
    const Sent sent = send({{"clips", QJsonArray{clip("b.mp4", 0, 0), clip("c.mp4", 0, 0)}},
                            {"music", "tlmusic_ABC123.m4a"}});
    ASSERT_TRUE(sent.file) << sent.detail.value_or("").toStdString();
    const auto probed = test::probeClip(path(*sent.file));
    ASSERT_TRUE(probed);
    EXPECT_TRUE(probed->hasSound);
    EXPECT_NEAR(probed->duration, 2.0, 0.1);  // the music is cut to the sequence
}

TEST_F(Sequence, RefusesWhatItCannotRenderAndReadsOnlyFilesItMayRead) {
    // A PNG is put in a temporary folder outside the project, and a symbolic link to it is made
    // inside test::privateFolder(). Both the direct path and the link must be refused.
    QTemporaryDir elsewhere;
    const QString outsideLogo = elsewhere.filePath("logo.png");
    QImage(8, 8, QImage::Format_RGB32).save(outsideLogo);
    const QString link = QDir(test::privateFolder()).filePath("link.png");
    // Removes a link left by an earlier run, because QFile::link does not overwrite an existing
    // name.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(outsideLogo, link));

    struct Case {
        QJsonObject changes;
        QString detail;
    };
    // Each case changes one key of the default body and expects its exact refusal text. For
    // example, trimming a.mp4 from 3 s starts past the end of its 1 s length.
    const QList<Case> cases = {
        {{{"clips", QJsonArray{}}}, "The timeline is empty."},
        {{{"aspect", "wide"}}, "Unknown aspect ratio."},
        {{{"transition", "wipe"}}, "Unknown transition: wipe"},
        {{{"clips", QJsonArray{clip("gone.mp4", 0, 0)}}}, "File not found: gone.mp4"},
        {{{"clips", QJsonArray{clip("../a.mp4", 0, 0)}}}, "Invalid file name: ../a.mp4"},
        {{{"clips", QJsonArray{clip("a.mp4", 3, 0)}}},
         "Clip 1 (a.mp4) has nothing left after trimming."},
        {{{"titles",
           QJsonArray{QJsonObject{{"text", "x"}, {"start", 0}, {"end", 0}, {"position", "left"}}}}},
         "Unknown title position: left"},
        {{{"brand", QJsonObject{{"logo_corner", "mid"}}}}, "Unknown logo corner: mid"},
        {{{"brand", QJsonObject{{"logo_corner", "tr"}, {"logo", outsideLogo}}}},
         "The logo is not in a folder the engine reads."},
        {{{"brand", QJsonObject{{"logo_corner", "tr"}, {"logo", link}}}},
         "The logo is not in a folder the engine reads."},
        {{{"music", "/etc/hostname"}}, "The music is not in a folder the engine reads."},
        {{{"music", "none.mp3"}}, "File not found: none.mp3"},
    };
    // Every refusal must come back without a file name and with exactly the expected detail.
    for (const Case& c : cases) {
        const Sent sent = send(c.changes);
        EXPECT_FALSE(sent.file) << c.detail.toStdString();
        EXPECT_EQ(sent.detail, c.detail);
    }
    // After all the refused requests, no sequence_ file, hidden or not, may exist in the project
    // folder, so a refusal writes nothing, not even a partial file.
    EXPECT_TRUE(QDir(dir).entryList({"sequence_*"}, QDir::Files | QDir::Hidden).isEmpty());
}
