// The video studio's state and runs against a scripted engine: the clip library, the default
// model, the pending start, picks, deleting, the start image and last frame, what local and
// cloud generation send, their reply texts, and cancelling.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "LoopbackServer.h"
#include "app/video/VideoClipTile.h"
#include "app/video/VideoStudio.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"

namespace kelmora {
namespace {

using test::LoopbackServer;
using test::ScriptedReply;

ScriptedReply json(int status, const QJsonObject& o) {
    return {.status = status, .body = QJsonDocument(o).toJson()};
}

QJsonObject bodyOf(const test::RecordedRequest& r) {
    return QJsonDocument::fromJson(r.body).object();
}

class VideoStudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().clear();
        root = QDir(projects.path()).filePath("projects");
        QSettings().setValue(AppPaths::outputRootKey, root);
        folder = QDir(root).filePath("Genel");
        QDir().mkpath(folder);
        engine.setOnline(true);
    }
    void TearDown() override { QSettings().clear(); }

    void setModels(const QStringList& ckpts) {
        QJsonArray rows;
        for (const QString& c : ckpts)
            rows.append(QJsonObject{{"ckpt", c}, {"label", c}, {"family", "video"}, {"downloaded", true}});
        server.reply("GET", "/api/dt/models", {.body = QJsonDocument(rows).toJson()});
        [](EngineClient& e) -> QCoro::Task<> { co_await e.refreshDTModels(); }(engine);
        ASSERT_TRUE(QTest::qWaitFor([&] { return studio.videoModels().size() == ckpts.size(); }, 5000));
    }
    QString writeClip(const QString& name, int ageSeconds) {
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("clip");
        f.close();
        // Dated once the bytes are down, so closing does not date it again.
        EXPECT_TRUE(f.open(QIODevice::Append));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                      QFileDevice::FileModificationTime);
        f.close();
        return path;
    }
    QString writeImage(const QString& name) {
        const QString path = QDir(projects.path()).filePath(name);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QList<test::RecordedRequest> posts(const QString& path) {
        QList<test::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path == path) out.append(r);
        return out;
    }
    void waitIdle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !studio.busy(); }, 10000)); }
    QStringList names() const {
        QStringList out;
        for (const QString& p : studio.videos()) out.append(QFileInfo(p).fileName());
        return out;
    }

    QTemporaryDir projects;
    QString root, folder;
    LoopbackServer server;
    EngineClient engine{QUrl(server.baseUrl())};
    QString project = "Genel";
    VideoStudio studio{engine, [this] { return project; }};
};

TEST_F(VideoStudioTest, ListsMp4InAnyCaseNewestFirst) {
    writeClip("old.mp4", 300);
    writeClip("new.MP4", 10);
    writeClip("mid.Mp4", 100);
    writeClip("skip.mov", 0);
    QDir().mkpath(QDir(folder).filePath("dir.mp4"));
    // What is no clip of the user's: hidden files (a render the engine left when it was
    // stopped), and entries that are not regular files (a pipe, a link).
    writeClip(".hidden.mp4", 200);
    writeClip(".rendering-0f3c9a1e2b4d4e6f8a9b0c1d2e3f4a5b.mp4", 5);
    ASSERT_EQ(mkfifo(QFile::encodeName(QDir(folder).filePath("pipe.mp4")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QDir(folder).filePath("old.mp4"), QDir(folder).filePath("link.mp4")));
    studio.reload();
    EXPECT_EQ(names(), (QStringList{"new.MP4", "mid.Mp4", "old.mp4"}));

    // Another project, or one that cannot be a folder, lists nothing.
    project = "../escape";
    studio.reload();
    EXPECT_TRUE(studio.videos().isEmpty());
}

// A visit lists the folder on a worker: the list of the last visit stays until the listing
// answers, then the clips show newest first; a reload meanwhile lists at once and the late
// answer changes nothing.
TEST_F(VideoStudioTest, AVisitListsTheFolderOffTheWindowsThreadKeepingTheLastListUntilThen) {
    writeClip("old.mp4", 300);
    studio.reload();
    ASSERT_EQ(names(), QStringList{"old.mp4"});
    writeClip("new.mp4", 10);
    studio.reset();
    QStringList changes;
    QObject::connect(&studio, &VideoStudio::videosChanged, &studio,
                     [&] { changes.append(names().join(',')); });
    studio.appear();
    EXPECT_TRUE(studio.listing());
    EXPECT_EQ(names(), QStringList{"old.mp4"});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !studio.listing(); }, 5000));
    EXPECT_EQ(changes, QStringList{"new.mp4,old.mp4"});

    writeClip("newest.mp4", 1);
    studio.reset();
    studio.appear();
    ASSERT_TRUE(studio.listing());
    QFile::remove(QDir(folder).filePath("newest.mp4"));
    studio.reload();
    EXPECT_FALSE(studio.listing());
    QTest::qWait(200);
    EXPECT_EQ(names(), (QStringList{"new.mp4", "old.mp4"}));
    EXPECT_EQ(changes, QStringList{"new.mp4,old.mp4"});
}

// A listing started ahead, while the first visit's page is being made, answers for the visit
// when it lists the project the visit shows; a project chosen in between is listed afresh, and
// its clips, not the earlier project's, are the ones shown.
TEST_F(VideoStudioTest, AListingStartedAheadAnswersTheVisitOnlyForTheProjectItListed) {
    const QString otherFolder = QDir(root).filePath("Other");
    QDir().mkpath(otherFolder);
    QFile there(QDir(otherFolder).filePath("there.mp4"));
    ASSERT_TRUE(there.open(QIODevice::WriteOnly));
    there.write("clip");
    there.close();
    writeClip("here.mp4", 10);
    const struct {
        const char* name;
        QString projectAtVisit;
        QStringList shown;
    } cases[] = {
        {"same project", "Genel", {"here.mp4"}},
        {"project chosen in between", "Other", {"there.mp4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        project = "Genel";
        VideoStudio fresh{engine, [this] { return project; }};
        fresh.listAhead();
        EXPECT_TRUE(fresh.listing());
        project = c.projectAtVisit;
        fresh.appear();
        EXPECT_TRUE(fresh.listing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh.listing(); }, 5000));
        QStringList shown;
        for (const QString& path : fresh.videos()) shown.append(QFileInfo(path).fileName());
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(VideoStudioTest, DefaultModelOnlyWhenNoneStored) {
    setModels({"wan_v2.1_1.3b.ckpt", "ltx_video.ckpt"});
    studio.appear();
    EXPECT_EQ(studio.modelCkpt(), "ltx_video.ckpt");
    // A stored model, even one that is gone, is kept.
    studio.setModelCkpt("gone.ckpt");
    studio.reset();
    studio.appear();
    EXPECT_EQ(studio.modelCkpt(), "gone.ckpt");
}

TEST_F(VideoStudioTest, AppearSwitchesToCloudWithKeyAndNoLocalModel) {
    server.reply("GET", "/api/config/keys",
                 json(200, {{"fal", true}, {"elevenlabs", false}, {"hf", false}}));
    server.reply("GET", "/api/video/rife", json(200, {{"installed", true}}));
    EXPECT_FALSE(studio.hasAnyModel());
    studio.appear();
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio.rifeReady(); }, 5000));
    EXPECT_EQ(studio.provider(), "cloud");
    EXPECT_TRUE(studio.hasAnyModel());
}

TEST_F(VideoStudioTest, FailedSmoothingProbeLeavesItOff) {
    server.reply("GET", "/api/video/rife", json(500, {{"detail", "no"}}));
    studio.appear();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requestCount() >= 2; }, 5000));
    QTest::qWait(50);
    EXPECT_FALSE(studio.rifeReady());
    EXPECT_EQ(studio.provider(), "local");
}

TEST_F(VideoStudioTest, PendingStartAppliedOnceOrKeptWhenMissing) {
    setModels({"ltx.ckpt", "wan_ti2v_5b.ckpt"});
    QSettings().setValue("vid_pending_start", QDir(projects.path()).filePath("missing.png"));
    studio.consumePendingStart();
    EXPECT_FALSE(studio.startImagePath());
    EXPECT_TRUE(QSettings().contains("vid_pending_start"));

    const QString still = writeImage("still.png");
    QSettings().setValue("vid_pending_start", still);
    studio.setModelCkpt("ltx.ckpt");
    studio.consumePendingStart();
    EXPECT_EQ(studio.startImagePath(), still);
    EXPECT_EQ(studio.modelCkpt(), "wan_ti2v_5b.ckpt");  // switched to an image-to-video model
    EXPECT_EQ(studio.status(), "Start frame set — describe the motion, then Generate.");
    EXPECT_FALSE(QSettings().contains("vid_pending_start"));
    // Removed, the frame no longer reads as set; any other line stays.
    studio.clearStartImage();
    EXPECT_EQ(studio.status(), std::nullopt);
    studio.applyStartImage(still);
    studio.setStatus("✓ Reframed");
    studio.clearStartImage();
    EXPECT_EQ(studio.status(), "✓ Reframed");
}

// "To Video" pressed before any model here can animate a still: the still is not lost with the
// refusal. It waits while only a text-to-video model is there and becomes the start frame as
// soon as an image-to-video model lands while the studio shows.
TEST_F(VideoStudioTest, AStillHandedOverBeforeAnImageToVideoModelIsTakenOnceOneLands) {
    const QString still = writeImage("still.png");
    QSettings().setValue("vid_pending_start", still);
    studio.appear();
    EXPECT_FALSE(studio.startImagePath());
    EXPECT_EQ(QSettings().value("vid_pending_start").toString(), still);

    setModels({"wan_t2v_1.3b.ckpt"});
    EXPECT_FALSE(studio.startImagePath());
    EXPECT_EQ(QSettings().value("vid_pending_start").toString(), still);

    setModels({"wan_t2v_1.3b.ckpt", "wan_ti2v_5b.ckpt"});
    EXPECT_EQ(studio.startImagePath(), still);
    EXPECT_EQ(studio.modelCkpt(), "wan_ti2v_5b.ckpt");
    EXPECT_EQ(studio.status(), VideoStudio::startFrameSetText);
    EXPECT_FALSE(QSettings().contains("vid_pending_start"));
}

TEST_F(VideoStudioTest, StartImageWithoutImageToVideoModelIsRefused) {
    setModels({"ltx.ckpt"});
    studio.setModelCkpt("ltx.ckpt");
    studio.applyStartImage(writeImage("a.png"));
    EXPECT_FALSE(studio.startImagePath());
    EXPECT_TRUE(studio.status()->startsWith("No image-to-video model installed"));
    // The cloud provider takes any image with any model.
    studio.setProvider("cloud");
    studio.applyStartImage(writeImage("b.png"));
    EXPECT_TRUE(studio.startImagePath());
    EXPECT_EQ(studio.modelCkpt(), "ltx.ckpt");
}

TEST_F(VideoStudioTest, LastFrameSwitchesModelAndIsDroppedByNonKling) {
    studio.setProvider("cloud");
    studio.setCloudModel("fal-ai/veo3.1");
    studio.applyStartImage(writeImage("s.png"));
    studio.applyTailImage(writeImage("t.png"));
    EXPECT_EQ(studio.cloudModel(), "fal-ai/kling-video/o1/image-to-video");
    EXPECT_TRUE(studio.tailImagePath());
    studio.setCloudModel("fal-ai/kling-video/v2.1/standard/text-to-video");
    EXPECT_TRUE(studio.tailImagePath());
    studio.setCloudModel("fal-ai/veo3.1");
    EXPECT_FALSE(studio.tailImagePath());
    EXPECT_EQ(studio.status(), "Last-frame keyframe removed — only Kling supports first→last.");
    // Without a last frame a change says nothing.
    studio.setStatus("x");
    studio.setCloudModel("fal-ai/veo3/fast");
    EXPECT_EQ(studio.status(), "x");
    // Removing the start image removes the last frame too.
    studio.applyTailImage(writeImage("t2.png"));
    studio.clearStartImage();
    EXPECT_FALSE(studio.startImagePath());
    EXPECT_FALSE(studio.tailImagePath());
}

TEST_F(VideoStudioTest, PickNumbersCloseUpAfterUnpicking) {
    const QString a = writeClip("a.mp4", 30), b = writeClip("b.mp4", 20), c = writeClip("c.mp4", 10);
    studio.reload();
    studio.setSelecting(true);
    for (const QString& p : {a, b, c}) studio.togglePick(p);
    EXPECT_EQ(studio.pickNumber(c), 3);
    studio.togglePick(a);
    EXPECT_FALSE(studio.pickNumber(a));
    EXPECT_EQ(studio.pickNumber(b), 1);
    EXPECT_EQ(studio.pickNumber(c), 2);
    EXPECT_EQ(studio.selectedPaths(), (QStringList{b, c}));
    studio.setSelecting(false);
    EXPECT_TRUE(studio.selected().isEmpty());
}

// The list may still show a project chosen before: Delete moves the listed file itself, never the
// current project's file of the same name, and a listed file that is gone deletes nothing.
TEST_F(VideoStudioTest, DeleteMovesTheListedFileWhicheverProjectIsChosenNow) {
    const QString listed = writeClip("clip.mp4", 30);
    studio.reload();
    project = "Other";
    const QString other = QDir(root).filePath("Other/clip.mp4");
    QDir().mkpath(QFileInfo(other).path());
    QFile(other).open(QIODevice::WriteOnly);
    QStringList trashed;
    studio.setTrash([&](const QString& path) {
        trashed.append(path);
        return QFile::remove(path);
    });
    EXPECT_TRUE(studio.deleteVideo(listed));
    EXPECT_EQ(trashed, QStringList{listed});
    EXPECT_TRUE(QFile::exists(other));

    // Gone by the time Delete is confirmed: said so, and nothing else goes.
    EXPECT_FALSE(studio.deleteVideo(listed));
    EXPECT_EQ(trashed.size(), 1);
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(studio.status(),
              "\"clip.mp4\" is no longer in its project folder — nothing was deleted.");

    // Only a clip directly inside a project folder under the projects root is ever moved.
    const QString loose = QDir(root).filePath("loose.mp4");
    QFile(loose).open(QIODevice::WriteOnly);
    const QString nested = QDir(root).filePath("Other/sub/clip.mp4");
    QDir().mkpath(QFileInfo(nested).path());
    QFile(nested).open(QIODevice::WriteOnly);
    const QString notClip = QDir(root).filePath("Other/notes.txt");
    QFile(notClip).open(QIODevice::WriteOnly);
    for (const QString& path : {loose, nested, notClip}) {
        EXPECT_FALSE(studio.deleteVideo(path)) << path.toStdString();
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    EXPECT_EQ(trashed.size(), 1);
}

TEST_F(VideoStudioTest, DeleteMovesToTrashClosesSheetAndLeavesPicks) {
    const QString a = writeClip("a.mp4", 30), b = writeClip("b.mp4", 20);
    studio.reload();
    studio.setSelecting(true);
    studio.togglePick(a);
    studio.togglePick(b);
    studio.setPlaying(a);
    EXPECT_TRUE(studio.deleteVideo(a));
    EXPECT_FALSE(studio.playing());
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(names(), QStringList{"b.mp4"});
    EXPECT_EQ(studio.selected(), QStringList{"b.mp4"});
    EXPECT_EQ(studio.pickNumber(b), 1);
}

TEST_F(VideoStudioTest, FailedTrashKeepsTheClip) {
    const QString a = writeClip("a.mp4", 30);
    studio.reload();
    studio.setSelecting(true);
    studio.togglePick(a);
    // A trash that refuses the file (full disk, no trash on that volume).
    QStringList asked;
    studio.setTrash([&](const QString& path) {
        asked.append(path);
        return false;
    });
    const bool moved = studio.deleteVideo(a);
    EXPECT_EQ(asked, QStringList{a});
    EXPECT_FALSE(moved);
    EXPECT_EQ(studio.status(),
              "Couldn't move \"a.mp4\" to the Trash — it is still in the project.");
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_EQ(names(), QStringList{"a.mp4"});
    EXPECT_EQ(studio.pickNumber(a), 1);
    // A file outside the project folder is never touched.
    const QString outside = QDir(projects.path()).filePath("outside.mp4");
    QFile(outside).open(QIODevice::WriteOnly);
    EXPECT_FALSE(studio.deleteVideo("/elsewhere/../" + outside));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(studio.status(), "Couldn't delete \"outside.mp4\": it is not a clip of a project.");
}

TEST_F(VideoStudioTest, CanGenerateNeedsPromptAndProviderModel) {
    EXPECT_FALSE(studio.canGenerate());
    studio.setPrompt(" \t ");
    studio.setModelCkpt("ltx.ckpt");
    EXPECT_FALSE(studio.canGenerate());
    studio.setPrompt("\n");
    EXPECT_TRUE(studio.canGenerate());  // a line break counts as text
    studio.setModelCkpt("");
    EXPECT_FALSE(studio.canGenerate());
    studio.setProvider("cloud");
    EXPECT_TRUE(studio.canGenerate());
}

TEST_F(VideoStudioTest, OfflineOrKeylessGenerateStartsNothing) {
    studio.setPrompt("waves");
    studio.setModelCkpt("ltx.ckpt");
    engine.setOnline(false);
    studio.generate();
    EXPECT_FALSE(studio.busy());
    EXPECT_EQ(studio.status(), "Engine is offline — start it from Preferences.");
    engine.setOnline(true);
    studio.setProvider("cloud");
    studio.generate();
    EXPECT_FALSE(studio.busy());
    EXPECT_TRUE(studio.status()->contains("Cloud Video & Voice"));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(VideoStudioTest, LocalGenerationSendsTheBodyAndReloads) {
    server.handle("POST", "/api/generate/video", [this](const auto&) {
        QFile f(QDir(folder).filePath("clip_1.mp4"));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return ScriptedReply{.body = "{}"};
    });
    studio.setModelCkpt("ltx.ckpt");
    studio.setAspect("port");
    studio.setPrompt("  waves\n ");
    studio.generate();
    EXPECT_TRUE(studio.busy());
    EXPECT_TRUE(studio.generating());
    EXPECT_TRUE(studio.status()->startsWith("Generating video…"));
    waitIdle();
    EXPECT_EQ(studio.status(), "✓ Clip ready");
    EXPECT_EQ(names(), QStringList{"clip_1.mp4"});
    const QJsonObject body = bodyOf(posts("/api/generate/video").at(0));
    EXPECT_EQ(body["prompt"].toString(), "waves\n");
    EXPECT_EQ(body["width"].toInt(), 448);
    EXPECT_EQ(body["height"].toInt(), 832);
    EXPECT_EQ(body["frames"].toInt(), 49);
    EXPECT_EQ(body["project"].toString(), "Genel");
    EXPECT_FALSE(body.contains("steps"));
}

TEST_F(VideoStudioTest, ReplyTexts) {
    struct Case {
        QString provider;
        ScriptedReply reply;
        QString status;
    };
    const QList<Case> cases = {
        {"local", json(499, {{"detail", "Generation cancelled"}}), "Video failed: Generation cancelled"},
        {"local", {.status = 502, .body = "oops"}, "Video failed: Engine error (HTTP 502)."},
        {"cloud", {.status = 502, .body = "{}"}, "Cloud video failed: Cloud video failed (502)."},
        {"cloud", json(400, {{"detail", "bad key"}}), "Cloud video failed: bad key"},
        {"cloud", json(200, {{"ok", true}}),
         "Cloud video failed: Cloud video generation failed (connection)."},
        {"cloud", json(200, {{"file", "c.mp4"}}), "✓ Cloud clip ready (HD)"},
    };
    server.reply("GET", "/api/config/keys", json(200, {{"fal", true}}));
    [](EngineClient& e) -> QCoro::Task<> { co_await e.refreshCloudKeys(); }(engine);
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine.cloudFal(); }, 5000));
    studio.setModelCkpt("ltx.ckpt");
    studio.setPrompt("waves");
    for (const Case& c : cases) {
        studio.setProvider(c.provider);
        server.reply("POST", c.provider == "cloud" ? "/api/generate/video/cloud" : "/api/generate/video",
                     c.reply);
        studio.generate();
        waitIdle();
        EXPECT_EQ(studio.status(), c.status) << c.status.toStdString();
    }
    const QJsonObject cloud = bodyOf(posts("/api/generate/video/cloud").last());
    EXPECT_EQ(cloud["aspect"].toString(), "16:9");
    EXPECT_EQ(cloud["resolution"].toString(), "720p");
    EXPECT_EQ(cloud["duration"].toInt(), 5);
    EXPECT_FALSE(cloud.contains("tail_image_path"));
}

// The cloud request as it goes out: the start image and the last frame only when set.
TEST_F(VideoStudioTest, CloudBodySendsImagesOnlyWhenSet) {
    server.reply("GET", "/api/config/keys", json(200, {{"fal", true}}));
    [](EngineClient& e) -> QCoro::Task<> { co_await e.refreshCloudKeys(); }(engine);
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine.cloudFal(); }, 5000));
    server.reply("POST", "/api/generate/video/cloud", json(200, {{"file", "c.mp4"}}));
    studio.setProvider("cloud");
    studio.setCloudModel("fal-ai/veo3.1");
    studio.setAspect("port");
    studio.setCloudDur(7);
    studio.setCloudRes("1080p");
    studio.setPrompt("waves");
    const QString start = writeImage("s.png"), tail = writeImage("t.png");
    struct Case {
        bool start, tail;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        studio.clearStartImage();
        if (c.start) studio.applyStartImage(start);
        if (c.tail) studio.applyTailImage(tail);
        studio.generate();
        waitIdle();
        const QJsonObject body = bodyOf(posts("/api/generate/video/cloud").last());
        EXPECT_EQ(body["model"].toString(), studio.cloudModel());
        EXPECT_EQ(body["aspect"].toString(), "9:16");
        EXPECT_EQ(body["duration"].toInt(), 7);
        EXPECT_EQ(body["resolution"].toString(), "1080p");
        EXPECT_EQ(body["prompt"].toString(), "waves");
        EXPECT_FALSE(body.contains("frames"));
        EXPECT_EQ(body.contains("image_path"), c.start);
        EXPECT_EQ(body.contains("tail_image_path"), c.tail);
    }
}

// A start image or last frame moved or deleted after it was chosen: Generate sends nothing and
// names the file, until the slot is cleared or the file is chosen again. A last frame, which only
// the cloud takes, holds up nothing in local mode.
TEST_F(VideoStudioTest, GenerateWithAFrameGoneSinceItWasChosenSendsNothingAndSaysWhich) {
    setModels({"wan_ti2v_5b.ckpt"});
    server.reply("GET", "/api/config/keys", json(200, {{"fal", true}}));
    [](EngineClient& e) -> QCoro::Task<> { co_await e.refreshCloudKeys(); }(engine);
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine.cloudFal(); }, 5000));
    server.reply("POST", "/api/generate/video", {.body = "{}"});
    server.reply("POST", "/api/generate/video/cloud", json(200, {{"file", "c.mp4"}}));
    studio.setModelCkpt("wan_ti2v_5b.ckpt");
    studio.setPrompt("waves");
    struct Case {
        QString provider;
        bool startGone, tailGone;
        QString refusal;  // empty: the request goes
    };
    const QList<Case> cases = {
        {"local", true, false,
         "The start image \"start.png\" is no longer there (moved or deleted?) — choose it "
         "again."},
        {"cloud", true, true,
         "The start image \"start.png\" is no longer there (moved or deleted?) — choose it "
         "again."},
        {"cloud", false, true,
         "The last frame \"tail.png\" is no longer there (moved or deleted?) — choose it again."},
        {"local", false, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.provider + " " + c.refusal).toStdString());
        studio.setProvider(c.provider);
        const QString start = writeImage("start.png"), tail = writeImage("tail.png");
        studio.clearStartImage();
        studio.applyStartImage(start);
        studio.applyTailImage(tail);
        if (c.startGone) {
            ASSERT_TRUE(QFile::remove(start));
        }
        if (c.tailGone) {
            ASSERT_TRUE(QFile::remove(tail));
        }
        const qsizetype sent =
            posts("/api/generate/video").size() + posts("/api/generate/video/cloud").size();
        studio.generate();
        if (c.refusal.isEmpty()) {
            waitIdle();
            EXPECT_EQ(
                posts("/api/generate/video").size() + posts("/api/generate/video/cloud").size(),
                sent + 1);
            continue;
        }
        EXPECT_FALSE(studio.busy());
        EXPECT_EQ(studio.status(), c.refusal);
        QTest::qWait(50);
        EXPECT_EQ(posts("/api/generate/video").size() + posts("/api/generate/video/cloud").size(),
                  sent);
        // Clearing the slot lets the line go.
        studio.clearStartImage();
        EXPECT_EQ(studio.status(), std::nullopt);
    }
}

TEST_F(VideoStudioTest, CancelSaysCancelledPostsCancelAndIgnoresALateReply) {
    server.reply("POST", "/api/generate/video", {.body = "{}", .delay = std::chrono::milliseconds(400)});
    server.reply("POST", "/api/cancel", {.body = "{}"});
    writeClip("late.mp4", 0);
    studio.setModelCkpt("ltx.ckpt");
    studio.setPrompt("waves");
    studio.generate();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requestCount() >= 1; }, 5000));
    studio.cancelGenerate();
    EXPECT_FALSE(studio.busy());
    EXPECT_FALSE(studio.generating());
    EXPECT_EQ(studio.status(), "Cancelled.");
    ASSERT_TRUE(QTest::qWaitFor([this] { return posts("/api/cancel").size() == 1; }, 5000));
    // Named as the video's, so an image generation running beside it is not stopped.
    EXPECT_EQ(QJsonDocument::fromJson(posts("/api/cancel")[0].body).object(),
              QJsonObject({{"job", "video"}}));
    QTest::qWait(600);  // the late completion
    EXPECT_EQ(studio.status(), "Cancelled.");
    EXPECT_TRUE(studio.videos().isEmpty());  // nothing reloaded
}

// Stop closes the request it stops waiting for (local and cloud alike), rather than leaving it
// open until the engine answers.
TEST_F(VideoStudioTest, CancelClosesThePendingRequest) {
    server.reply("GET", "/api/config/keys", json(200, {{"fal", true}}));
    [](EngineClient& e) -> QCoro::Task<> { co_await e.refreshCloudKeys(); }(engine);
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine.cloudFal(); }, 5000));
    const ScriptedReply slow{.body = R"({"file":"late.mp4"})", .delay = std::chrono::seconds(30)};
    server.reply("POST", "/api/generate/video", slow);
    server.reply("POST", "/api/generate/video/cloud", slow);
    server.reply("POST", "/api/cancel", {.body = "{}"});
    studio.setModelCkpt("ltx.ckpt");
    studio.setPrompt("waves");
    const auto openRequests = [this] {
        return engine.longSession().openCalls();
    };
    for (const QString provider : {"local", "cloud"}) {
        studio.setProvider(provider);
        const int before = server.requestCount();
        studio.generate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() > before; }, 5000));
        EXPECT_EQ(openRequests(), 1) << provider.toStdString();
        studio.cancelGenerate();
        EXPECT_EQ(studio.status(), "Cancelled.");
        EXPECT_TRUE(QTest::qWaitFor([&] { return openRequests() == 0; }, 3000))
            << provider.toStdString();
        EXPECT_EQ(studio.status(), "Cancelled.");
        EXPECT_FALSE(studio.busy());
    }
}

// Stop during a clip tool's job frees the studio at once and asks the engine to stop the job.
// The stopped job's late end changes neither the flag nor the line of the job begun since; a
// failure is not said over "Cancelled.", while a clip the engine finished all the same is listed.
TEST_F(VideoStudioTest, StopDuringAToolFreesTheStudioAndTheToolsLateEndChangesNothing) {
    server.reply("POST", "/api/cancel", {.body = "{}"});
    ASSERT_TRUE(studio.beginJob("Reframing…"));
    const quint64 reframe = studio.job();
    EXPECT_FALSE(studio.beginJob("again"));
    studio.cancelGenerate();
    EXPECT_FALSE(studio.busy());
    EXPECT_TRUE(studio.jobStopped(reframe));
    EXPECT_EQ(studio.status(), "Cancelled.");
    ASSERT_TRUE(QTest::qWaitFor([this] { return posts("/api/cancel").size() == 1; }, 5000));
    EXPECT_EQ(QJsonDocument::fromJson(posts("/api/cancel")[0].body).object(),
              QJsonObject({{"job", "video"}}));

    // Its failure (the cancel itself) after the stop, alone or under a newer job.
    studio.endJob(reframe, "Reframe failed: Generation cancelled.", false);
    EXPECT_EQ(studio.status(), "Cancelled.");
    ASSERT_TRUE(studio.beginJob("Upscaling…"));
    const quint64 upscale = studio.job();
    EXPECT_NE(upscale, reframe);
    studio.endJob(reframe, "Reframe failed: Generation cancelled.", false);
    EXPECT_TRUE(studio.busy());
    EXPECT_EQ(studio.status(), "Upscaling…");
    studio.endJob(upscale, "Upscale failed: Could not upscale the clip.", false);
    EXPECT_FALSE(studio.busy());

    // A clip the engine finished before the cancel reached it is listed and said.
    const QString clip = writeClip("made-anyway.mp4", 5);
    studio.endJob(reframe, "✓ Reframed to 9:16", true);
    EXPECT_EQ(studio.status(), "✓ Reframed to 9:16");
    EXPECT_EQ(studio.videos(), QStringList{clip});
}

TEST_F(VideoStudioTest, SmoothingInstallReportsAndCanBeRetried) {
    server.replies("POST", "/api/video/rife/install",
                   {json(500, {{"detail", "disk full"}}), json(200, {{"ok", true}})});
    studio.installRife();
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio.status() == "disk full"; }, 5000));
    EXPECT_FALSE(studio.rifeReady());
    studio.installRife();
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio.rifeReady(); }, 5000));
    EXPECT_EQ(studio.status(), "✓ AI smoothing on — clips now use RIFE interpolation");
}

}  // namespace
}  // namespace kelmora

namespace kelmora {
namespace {

// Tiles of one look share one drawn face, and each tile shows its own look as it changes: the
// newest clip's badge, the pick circles in select mode, a pick's number.
TEST_F(VideoStudioTest, EachTileShowsItsOwnLookAsItChanges) {
    const QString a = writeClip("a.mp4", 30), b = writeClip("b.mp4", 20),
                  c = writeClip("c.mp4", 10);
    studio.reload();
    QWidget gallery;
    gallery.resize(320, 3 * 160);
    auto* newest = new VideoClipTile(studio, c, true, &gallery);
    auto* first = new VideoClipTile(studio, a, false, &gallery);
    auto* second = new VideoClipTile(studio, b, false, &gallery);
    int y = 0;
    for (VideoClipTile* tile : {newest, first, second}) {
        tile->setGeometry(0, y, 300, VideoClipTile::tileHeight);
        y += 160;
    }
    gallery.show();
    const auto look = [](VideoClipTile* tile) { return tile->grab().toImage(); };
    const QImage plain = look(first);
    EXPECT_EQ(look(second), plain);
    EXPECT_NE(look(newest), plain);  // the badge

    studio.setSelecting(true);
    const QImage choosing = look(first);
    EXPECT_NE(choosing, plain);
    EXPECT_EQ(look(second), choosing);
    EXPECT_EQ(look(newest), choosing);  // no badge while picking

    studio.togglePick(b);
    studio.togglePick(a);
    const QImage two = look(first), one = look(second);
    EXPECT_NE(two, choosing);
    EXPECT_NE(one, choosing);
    EXPECT_NE(two, one);
    studio.togglePick(b);  // a is the first pick now
    EXPECT_EQ(look(first), one);
    EXPECT_EQ(look(second), choosing);

    studio.setSelecting(false);
    EXPECT_EQ(look(first), plain);
    EXPECT_NE(look(newest), plain);
}

}  // namespace
}  // namespace kelmora
