// What the timeline render and the clip tools read as a clip: only a real clip file of the
// project, never a playlist or a list of files, whatever its name, that would pull files from
// elsewhere (outside the projects root, or a FIFO that never ends) into the result; a read
// that runs past the engine's time limit is refused; and a clip that the reader takes but
// ffmpeg cannot play is named as the reason the render failed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "StandinApi.h"
#include "StandinEngine.h"
#include "TestFiles.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Runs ffmpeg quietly with the arguments; fails the test when it does not end well.
void ffmpeg(const QStringList& args) {
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    const bool done =
        p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    EXPECT_TRUE(done) << "ffmpeg failed: " << p.readAllStandardError().constData();
}

// A small H.264 clip, in the container the file name asks for.
void writeClip(const QString& path, const QString& format = "mp4") {
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=30:duration=1", "-c:v", "libx264",
            "-pix_fmt", "yuv420p", "-f", format, path});
}

QByteArray playlist(const QString& segment) {
    return "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + QFile::encodeName(segment) +
           "\n#EXT-X-ENDLIST\n";
}

QJsonObject clip(const QString& file) {
    return QJsonObject{{"file", file}, {"start", 0}, {"end", 0}};
}

QJsonObject sequence(const QJsonArray& clips, const QString& transition = "none") {
    return QJsonObject{
        {"project", "P"}, {"clips", clips}, {"aspect", "16:9"}, {"transition", transition}};
}

struct ClipInputs : ::testing::Test {
    StandinEngine engine;
    StandinApi api{engine};
    QTemporaryDir elsewhere;
    QString project = QDir(engine.outputRoot()).filePath("P");

    ClipInputs() { QDir().mkpath(project); }
    QString inProject(const QString& name) const { return QDir(project).filePath(name); }
    // The files of the project other than those given: what a request left there.
    QStringList madeBesides(const QStringList& given) const {
        QStringList made;
        for (const QString& name :
             QDir(project).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (!given.contains(name)) made << name;
        return made;
    }
};

}  // namespace

TEST_F(ClipInputs, PlaylistsAndFileListsAreNoClipsWhateverTheirName) {
    const QString secret = elsewhere.filePath("secret.ts");
    writeClip(secret, "mpegts");
    const QString secretClip = elsewhere.filePath("secret.mp4");
    writeClip(secretClip);
    const QString secretSound = elsewhere.filePath("secret.wav");
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", secretSound});
    // The real clip itself is a clip the render takes: what is refused below is the way to it.
    ASSERT_TRUE(QFile::copy(secretClip, inProject("own.mp4")));

    struct Case {
        const char* name;
        QString file;
        QByteArray text;
    };
    const Case cases[] = {
        {"a playlist naming a file elsewhere", "x.mp4", playlist(secret)},
        {"a playlist naming a file URL", "url.mp4", playlist("file://" + secret)},
        {"a playlist climbing out of the project", "up.mp4",
         playlist(QDir(project).relativeFilePath(secret))},
        {"a list of files", "list.mp4",
         "ffconcat version 1.0\nfile '" + QFile::encodeName(secretClip) + "'\n"},
    };
    QStringList given{"own.mp4"};
    for (const Case& c : cases) {
        writeAll(inProject(c.file), c.text);
        given << c.file;
    }
    ASSERT_TRUE(QFileInfo(inProject("up.mp4")).isFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rendered = api.post("/api/video/sequence", sequence({clip(c.file)}));
        EXPECT_EQ(rendered.status, 422) << rendered.body.constData();
        EXPECT_EQ(rendered.detail(), "Not a video: " + c.file);
        const auto behind =
            api.post("/api/video/sequence", sequence({clip("own.mp4"), clip(c.file)}, "crossfade"));
        EXPECT_EQ(behind.status, 422) << behind.body.constData();
        EXPECT_EQ(behind.detail(), "Not a video: " + c.file);
        const auto reframed = api.post(
            "/api/video/reframe",
            QJsonObject{
                {"project", "P"}, {"file", c.file}, {"aspect", "9:16"}, {"cx", 0.5}, {"cy", 0.5}});
        EXPECT_EQ(reframed.status, 422) << reframed.body.constData();
        EXPECT_EQ(reframed.detail(), "Not a video: " + c.file);
        EXPECT_EQ(madeBesides(given), QStringList());
    }

    // Music under the timeline is read the same way.
    writeAll(inProject("song.mp3"), playlist(secretSound));
    given << "song.mp3";
    QJsonObject scored = sequence({clip("own.mp4")});
    scored.insert("music", "song.mp3");
    const auto withMusic = api.post("/api/video/sequence", scored);
    EXPECT_EQ(withMusic.status, 422) << withMusic.body.constData();
    EXPECT_EQ(withMusic.detail(), "Cannot read the music: song.mp3");
    EXPECT_EQ(madeBesides(given), QStringList());

    const auto own = api.post("/api/video/sequence", sequence({clip("own.mp4")}));
    ASSERT_EQ(own.status, 200) << own.body.constData();
    EXPECT_EQ(madeBesides(given), QStringList{own.object().value("file").toString()});
}

// A FIFO opened for reading waits for a writer that never comes: named as the clip, behind a
// link, or as a playlist's segment, every request is answered at once.
TEST_F(ClipInputs, FifosAreRefusedWithoutWaiting) {
    const QString held = inProject("held.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(held).constData(), 0600), 0);
    const QString heldElsewhere = elsewhere.filePath("held.ts");
    ASSERT_EQ(::mkfifo(QFile::encodeName(heldElsewhere).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(held, inProject("link.mp4")));
    writeAll(inProject("wait.mp4"), playlist(held));
    writeAll(inProject("wait-elsewhere.mp4"), playlist(heldElsewhere));

    struct Case {
        QString file;
        int status;
        QString detail;
    };
    const Case cases[] = {
        {"held.mp4", 404, "File not found: held.mp4"},
        {"link.mp4", 404, "File not found: link.mp4"},
        {"wait.mp4", 422, "Not a video: wait.mp4"},
        {"wait-elsewhere.mp4", 422, "Not a video: wait-elsewhere.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The client waits a minute for an answer (StandinApi): far past anything the engine
        // may take here.
        const auto reply = api.post("/api/video/sequence", sequence({clip(c.file)}));
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        EXPECT_EQ(reply.detail(), c.detail);
    }
}

TEST(ClipReadLimit, AReadPastTheLimitIsRefused) {
    // No time at all: every read runs past it.
    StandinEngine engine({.extraArgs = {"--clip-read-ms", "0"}});
    StandinApi api(engine);
    const QString project = QDir(engine.outputRoot()).filePath("P");
    QDir().mkpath(project);
    writeClip(QDir(project).filePath("a.mp4"));
    const auto reply = api.post("/api/video/sequence", sequence({clip("a.mp4")}));
    EXPECT_EQ(reply.status, 422) << reply.body.constData();
    EXPECT_EQ(reply.detail(), "Clip 1 (a.mp4) took too long to read.");
    EXPECT_EQ(QDir(project).entryList(QDir::Files | QDir::Hidden), QStringList{"a.mp4"});
}

// A clip whose video codec no decoder knows: its file holds streams, a size and packets, so the
// reader takes it, but ffmpeg cannot play it.
TEST_F(ClipInputs, AClipFfmpegCannotPlayIsNamedAsTheReason) {
    writeClip(inProject("good.mp4"));
    QByteArray bytes = readAll(inProject("good.mp4"));
    ASSERT_TRUE(bytes.contains("avc1"));
    writeAll(inProject("broken.mp4"), bytes.replace("avc1", "qqq1"));
    const QStringList given{"good.mp4", "broken.mp4"};

    struct Case {
        QJsonArray clips;
        QString transition;
        QString blamed;
    };
    const Case cases[] = {
        {{clip("broken.mp4")}, "none", "Clip 1 (broken.mp4) cannot be played"},
        {{clip("good.mp4"), clip("broken.mp4")}, "none", "Clip 2 (broken.mp4) cannot be played"},
        {{clip("good.mp4"), clip("broken.mp4"), clip("good.mp4")},
         "crossfade",
         "Clip 2 (broken.mp4) cannot be played"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blamed.toStdString() + " " + c.transition.toStdString());
        const auto reply = api.post("/api/video/sequence", sequence(c.clips, c.transition));
        EXPECT_EQ(reply.status, 422) << reply.body.constData();
        // ffmpeg's own words follow.
        EXPECT_TRUE(reply.detail().startsWith(c.blamed + ": ")) << reply.detail().toStdString();
        EXPECT_EQ(madeBesides(given), QStringList());
    }
}
