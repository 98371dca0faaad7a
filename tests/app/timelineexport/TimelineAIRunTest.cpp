// The AI clip request from the timeline: opening the sheet for a new clip or an AI edit, what is
// sent, the error texts, and which file is placed where, against a scripted engine and against
// the stand-in engine.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "Coro.h"
#include "LoopbackServer.h"
#include "StandinEngine.h"
#include "app/timeline/export/TimelineAIRun.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"

namespace kelmora {
namespace {

using test::LoopbackServer;
using test::ScriptedReply;

// Drives TimelineAIRun end to end against a LoopbackServer that scripts the engine's replies, and
// once against test::StandinEngine. The AIRunTest fixture points the output root at a temporary
// folder and creates the project folder that the run's project callback names. It also records
// each onPlace call in placed. A test sets the sheet fields, calls generate, waits for
// generating() to turn false, then checks the recorded request body, genError and what was placed.
// AIEditTest adds a real three-second clip made by ffmpeg so beginAIEdit can pull a start frame,
// and its tests follow that frame file from creation to removal.
ScriptedReply json(int status, const QJsonObject& o) {
    return {.status = status, .body = QJsonDocument(o).toJson()};
}

// One onPlace call: the clip's path, and the edit index it replaces, which is empty for a new
// clip.
struct Placed {
    QString file;
    std::optional<int> edit;
};

class AIRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are cleared first so that values left by an earlier test cannot leak in;
        // TearDown clears them again.
        QSettings().clear();
        root = QDir(projects.path()).filePath("projects");
        QSettings().setValue(AppPaths::outputRootKey, root);
        // The folder name must match the project the run's callback returns, because the tests
        // expect placed clips under this folder.
        folder = QDir(root).filePath("Genel");
        QDir().mkpath(folder);
        // Start frames taken for AI edits go into the temporary dir, where the frame-cleanup test
        // lists them.
        run.frameFolder = projects.path();
        run.onPlace = [this](const QString& file, std::optional<int> edit) {
            placed.append({file, edit});
        };
    }
    void TearDown() override { QSettings().clear(); }

    // Writes three bytes, not a playable video. That is enough for the run to find a new .mp4, but
    // in AIEditTest it cannot be read as a clip.
    void writeClip(const QString& name) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mp4");
    }
    // Blocks the test for up to 20 s while the event loop runs, so the reply and any files the
    // handler writes arrive before the checks.
    void runToEnd() {
        run.generate();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !run.generating(); }, 20000));
    }
    // Parses the body of the most recent request the server recorded, which in these tests is the
    // generate call.
    QJsonObject lastBody() {
        const auto requests = server.requests();
        return QJsonDocument::fromJson(requests.last().body).object();
    }

    QTemporaryDir projects;
    QString root, folder;
    // Declaration order is construction order. The server must exist before engine reads its base
    // URL, and engine before run, which is built on it. Destruction runs the other way, so run
    // goes first.
    LoopbackServer server;
    EngineClient engine{QUrl(server.baseUrl())};
    TimelineAIRun run{engine, [] { return QStringLiteral("Genel"); }};
    QList<Placed> placed;
};

TEST_F(AIRunTest, NewClipTakesTheFirstVideoModelAndKeepsThePrompt) {
    auto row = [](const char* ckpt, const char* label, bool downloaded) {
        return QJsonObject{{"ckpt", ckpt}, {"label", label}, {"family", "x"},
                           {"downloaded", downloaded}};
    };
    // Not downloaded, not a video model, then the first downloaded video model.
    QJsonArray models{row("ltx_2_19b.ckpt", "LTX-2", false), row("sdxl_base.ckpt", "SDXL", true),
                      row("wan_v2.1_1.3b.ckpt", "Wan", true), row("ltx_2.ckpt", "LTX", true)};
    server.reply("GET", "/api/dt/models", {.body = QJsonDocument(models).toJson()});
    // Loads the model list into the engine client before the sheet opens, since openForNewClip
    // picks its default model from that list.
    test::run(engine.refreshDTModels());
    run.setGenPrompt("a fox");
    run.openForNewClip();
    EXPECT_TRUE(run.showGen());
    // Trace: ltx_2_19b is skipped as not downloaded and sdxl_base as no video model. So
    // wan_v2.1_1.3b is the first match and ltx_2 is never reached.
    EXPECT_EQ(run.genModel(), "wan_v2.1_1.3b.ckpt");
    EXPECT_EQ(run.genPrompt(), "a fox");
    // 49 frames and 16:9 are what a fresh run opens with.
    EXPECT_EQ(run.genFrames(), 49);
    EXPECT_EQ(run.genAspect(), "16:9");
    EXPECT_FALSE(run.editIndex());

    // A chosen model stays.
    run.setGenModel("ltx_2.ckpt");
    // Cancelling and reopening keeps a model the user set, even though the first-video-model rule
    // would pick wan again.
    run.cancel();
    run.openForNewClip();
    EXPECT_EQ(run.genModel(), "ltx_2.ckpt");
}

TEST_F(AIRunTest, WithoutVideoModelsGenerateStaysOff) {
    run.setGenPrompt("a fox");
    run.openForNewClip();
    // There is no refreshDTModels call here, so the engine lists no models and the model stays
    // empty.
    EXPECT_EQ(run.genModel(), "");
    EXPECT_FALSE(run.canGenerate());
}

TEST_F(AIRunTest, SuccessPlacesTheNamedClipAndResets) {
    // This file exists before the request, so it never counts as a new clip.
    writeClip("before.mp4");
    server.handle("POST", "/api/generate/video", [this](const test::RecordedRequest&) {
        writeClip("named.mp4");
        // A second new clip written after the named one. Placing named.mp4 shows that the reply's
        // file name wins over the newest new file.
        writeClip("other_newer.mp4");
        return json(200, {{"file", "named.mp4"}});
    });
    run.openForNewClip();
    run.setGenModel("wan.ckpt");
    // The leading and trailing spaces reach the request unchanged, as the prompt check below
    // shows.
    run.setGenPrompt("  waves ");
    run.setGenAspect("1:1");
    // 33.7 goes out as the integer 33, truncated, while the run itself keeps 33.7.
    run.setGenFrames(33.7);
    runToEnd();
    const QJsonObject body = lastBody();
    EXPECT_EQ(body.value("prompt").toString(), "  waves ");
    EXPECT_EQ(body.value("project").toString(), "Genel");
    EXPECT_EQ(body.value("frames").toInt(), 33);
    // 1:1 maps to 640×640 in TimelineAIClip::outputSize.
    EXPECT_EQ(body.value("width").toInt(), 640);
    EXPECT_FALSE(body.contains("image_path"));
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed[0].file, QDir(folder).filePath("named.mp4"));
    EXPECT_FALSE(placed[0].edit);
    // On success the sheet closes and only the prompt is cleared. Model, aspect and frame count
    // carry over to the next clip.
    EXPECT_FALSE(run.showGen());
    EXPECT_EQ(run.genPrompt(), "");
    EXPECT_EQ(run.genModel(), "wan.ckpt");
    EXPECT_EQ(run.genAspect(), "1:1");
    EXPECT_EQ(run.genFrames(), 33.7);
}

TEST_F(AIRunTest, AReplyWithoutAFileFallsBackToTheNewestNewClip) {
    writeClip("before.mp4");
    server.handle("POST", "/api/generate/video", [this](const test::RecordedRequest&) {
        writeClip("made.mp4");
        // The reply names no file, so the run falls back to the newest .mp4 that was not in the
        // folder before the request.
        return json(200, {{"ok", true}});
    });
    run.openForNewClip();
    run.setGenModel("wan.ckpt");
    run.setGenPrompt("x");
    runToEnd();
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed[0].file, QDir(folder).filePath("made.mp4"));
}

TEST_F(AIRunTest, FailuresKeepTheSheetAsItWas) {
    struct Case {
        ScriptedReply reply;
        QString error;
    };
    // A detail field is shown as is, and without one the HTTP status is named. A 200 with no new
    // file to find, or naming a file that does not exist, gets the couldn't-find text.
    const QList<Case> cases{
        {json(500, {{"detail", "Out of memory."}}), "Out of memory."},
        {json(502, {}), "Engine error (HTTP 502)."},
        // Success, but the engine wrote nothing the editor can find.
        {json(200, {}), "Generated, but couldn't find the new clip in the project."},
        {json(200, {{"file", "missing.mp4"}}),
         "Generated, but couldn't find the new clip in the project."},
    };
    for (const Case& c : cases) {
        // Each pass scripts its own reply and reopens the same run; the cancel at the end resets
        // it for the next case.
        server.reply("POST", "/api/generate/video", c.reply);
        run.openForNewClip();
        run.setGenModel("wan.ckpt");
        run.setGenPrompt("keep me");
        // A picked path, not a frame taken from a clip, so a failure leaves it on the sheet.
        run.setGenStart(QString("/tmp/start.png"));
        runToEnd();
        EXPECT_EQ(run.genError(), c.error);
        EXPECT_TRUE(run.showGen());
        EXPECT_EQ(run.genPrompt(), "keep me");
        EXPECT_EQ(run.genStart(), QString("/tmp/start.png"));
        EXPECT_TRUE(placed.isEmpty());
        // Generate is back on after a failure, so the user can retry without editing anything.
        EXPECT_TRUE(run.canGenerate());
        run.cancel();
    }
}

TEST_F(AIRunTest, AnUnreachableEngineSaysWhy) {
    // closedPortBase gives an address nothing listens on, so the request fails at connection
    // rather than with an HTTP status. Only a non-empty message is required.
    EngineClient away{test::closedPortBase()};
    // A separate run, because the fixture's run is tied to the working server.
    TimelineAIRun offline{away, [] { return QStringLiteral("Genel"); }};
    offline.openForNewClip();
    offline.setGenModel("wan.ckpt");
    offline.setGenPrompt("x");
    offline.generate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offline.generating(); }, 20000));
    ASSERT_TRUE(offline.genError());
    EXPECT_FALSE(offline.genError()->isEmpty());
    EXPECT_TRUE(offline.showGen());
}

TEST_F(AIRunTest, GeneratingBlocksASecondRequest) {
    // The 300 ms delay keeps the first request in flight while the second generate and the cancel
    // are tried.
    server.reply("POST", "/api/generate/video",
                 {.body = R"({"file":"x.mp4"})", .delay = std::chrono::milliseconds(300)});
    run.openForNewClip();
    run.setGenModel("wan.ckpt");
    run.setGenPrompt("x");
    run.generate();
    EXPECT_TRUE(run.generating());
    EXPECT_FALSE(run.canGenerate());
    // Has no effect, since canGenerate is false while generating.
    run.generate();
    run.cancel();  // Cancel is off while the request runs.
    EXPECT_TRUE(run.showGen());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !run.generating(); }, 20000));
    // Only the first generate reached the server.
    EXPECT_EQ(server.requestCount(), 1);
}

// Two clips made by ffmpeg: 3 s and 1 s.
class AIEditTest : public AIRunTest {
protected:
    void SetUp() override {
        AIRunTest::SetUp();
        clipA = QDir(folder).filePath("a.mp4");
        // Makes a real 3 s, 160×120, 25 fps clip with ffmpeg, which must be on the PATH. A failure
        // to finish or a non-zero exit fails SetUp.
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=160x120:rate=25:duration=3", "-pix_fmt", "yuv420p", clipA});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0);
    }
    QString clipA;
};

TEST_F(AIEditTest, StartsFromTheFrameUnderThePlayheadWithItsFrameCount) {
    run.setGenPrompt("make it night");
    // Opens the sheet as an edit of clip index 1, trimmed from 0.5 s to 2.75 s.
    run.beginAIEdit(1, {clipA, 0.5, 2.75}, 3.0, 4.0, 2.0);
    EXPECT_TRUE(run.showGen());
    EXPECT_EQ(run.editIndex(), 1);
    // 2.25 s long: 36 frames at 16 a second → 40.
    EXPECT_EQ(run.genFrames(), 40);
    ASSERT_TRUE(run.genStart());
    // The frame is pulled from the clip into frameFolder under a tl_edit_ name.
    EXPECT_TRUE(QFileInfo(*run.genStart()).fileName().startsWith("tl_edit_"));
    // Starting an AI edit keeps the prompt already typed.
    EXPECT_EQ(run.genPrompt(), "make it night");

    // The count stays when the sheet is opened for a new clip afterwards.
    run.cancel();
    // Cancel ends the edit and lets go of its frame.
    EXPECT_FALSE(run.editIndex());
    EXPECT_FALSE(run.genStart());
    run.openForNewClip();
    // Reopening for a new clip does not restore the default of 49.
    EXPECT_EQ(run.genFrames(), 40);
}

TEST_F(AIEditTest, AnUnreadableClipOpensWithoutAStartFrame) {
    writeClip("broken.mp4");
    // The file holds three bytes, so no frame can be read from it. 25 is the frame-count table's
    // floor, reached by any length up to 1.5 s.
    run.beginAIEdit(0, {QDir(folder).filePath("broken.mp4"), 0, 0}, 1.0, 0, 0);
    EXPECT_TRUE(run.showGen());
    EXPECT_FALSE(run.genStart());
    EXPECT_EQ(run.genFrames(), 25);
    // A failing reply is enough here, because only the request body is checked.
    server.reply("POST", "/api/generate/video", json(500, {{"detail", "no"}}));
    run.setGenModel("wan.ckpt");
    run.setGenPrompt("x");
    runToEnd();
    // Without a start frame, neither image field is sent.
    EXPECT_FALSE(lastBody().contains("image_path"));
    EXPECT_FALSE(lastBody().contains("image_strength"));
}

// Every way the sheet lets go of the frame an AI edit took from its clip removes that file, so
// AI edits opened again and again leave nothing in the private folder; a picked file stays.
TEST_F(AIEditTest, TheStartFrameGoesOnceTheSheetLetsGoOfIt) {
    // A user-picked image in the project folder, which no case may delete.
    const QString picked = QDir(folder).filePath("picked.png");
    QFile pickedFile(picked);
    ASSERT_TRUE(pickedFile.open(QIODevice::WriteOnly));
    pickedFile.write("png");
    pickedFile.close();
    struct Case {
        const char* name;
        std::function<void(TimelineAIRun&)> letGo;
    };
    // Each case is one way of letting go of the start frame the AI edit took.
    const QList<Case> cases{
        {"cancel", [](TimelineAIRun& r) { r.cancel(); }},
        {"the frame cleared", [](TimelineAIRun& r) { r.setGenStart(std::nullopt); }},
        {"a file picked instead", [&](TimelineAIRun& r) { r.setGenStart(picked); }},
        {"the sheet opened for a new clip", [](TimelineAIRun& r) { r.openForNewClip(); }},
        {"another AI edit",
         [this](TimelineAIRun& r) {
             r.beginAIEdit(0, {clipA, 0, 3}, 3.0, 2.0, 0);
         }},
    };
    const QDir frames(projects.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh run per case, held by unique_ptr so that reset() can destroy it mid-test and
        // show what destruction removes.
        auto edit = std::make_unique<TimelineAIRun>(engine, [] { return QStringLiteral("Genel"); });
        // This is the same folder the fixture uses, so the final tl_edit_* listing sees every
        // frame any run took.
        edit->frameFolder = frames.path();
        edit->beginAIEdit(0, {clipA, 0, 3}, 3.0, 1.0, 0);
        ASSERT_TRUE(edit->genStart());
        const QString frame = *edit->genStart();
        ASSERT_TRUE(QFileInfo::exists(frame));
        c.letGo(*edit);
        EXPECT_FALSE(QFileInfo::exists(frame));
        EXPECT_TRUE(QFileInfo::exists(picked));
        // What the sheet shows now is still there until the run goes, and then it goes too,
        // unless the user picked it.
        const std::optional<QString> shown = edit->genStart();
        if (shown) {
            EXPECT_TRUE(QFileInfo::exists(*shown));
        }
        // Destroying the run removes the frame it still holds.
        edit.reset();
        if (shown && *shown != picked) {
            EXPECT_FALSE(QFileInfo::exists(*shown));
        }
        EXPECT_TRUE(QFileInfo::exists(picked));
        // No case leaves anything with a tl_edit_ name behind.
        EXPECT_TRUE(frames.entryList({"tl_edit_*"}, QDir::Files).isEmpty());
    }
}

// A failed regenerate keeps the frame for the next try; the clip made removes it.
TEST_F(AIEditTest, TheStartFrameStaysForARetryAndGoesWithTheClipMade) {
    run.beginAIEdit(0, {clipA, 0, 3}, 3.0, 1.0, 0);
    ASSERT_TRUE(run.genStart());
    const QString frame = *run.genStart();
    run.setGenModel("wan.ckpt");
    run.setGenPrompt("make it night");
    // The first attempt fails and the sheet stays open with its frame, so the second runToEnd
    // retries without reopening.
    server.reply("POST", "/api/generate/video", json(500, {{"detail", "Out of memory."}}));
    runToEnd();
    EXPECT_EQ(run.genStart(), frame);
    EXPECT_TRUE(QFileInfo::exists(frame));
    // The retry succeeds and writes the clip the reply names.
    server.handle("POST", "/api/generate/video", [this](const test::RecordedRequest&) {
        writeClip("night.mp4");
        return json(200, {{"file", "night.mp4"}});
    });
    runToEnd();
    ASSERT_EQ(placed.size(), 1);
    // Placing the clip releases the frame and deletes its file.
    EXPECT_FALSE(run.genStart());
    EXPECT_FALSE(QFileInfo::exists(frame));
}

TEST(AIRunStandin, TheStandinWritesTheClipItNames) {
    test::StandinEngine standin;
    // This test has no fixture, so it points the output root at the StandinEngine's own folder.
    // The 120 s wait leaves time for a clip actually being written.
    QSettings().setValue(AppPaths::outputRootKey, standin.outputRoot());
    QDir().mkpath(QDir(standin.outputRoot()).filePath("Genel"));
    EngineClient engine{QUrl(standin.baseUrl())};
    TimelineAIRun run{engine, [] { return QStringLiteral("Genel"); }};
    std::optional<QString> placedFile;
    std::optional<int> placedEdit;
    run.onPlace = [&](const QString& file, std::optional<int> edit) {
        placedFile = file;
        placedEdit = edit;
    };
    run.openForNewClip();
    run.setGenModel("wan_v2.1_1.3b_480p_q8p.ckpt");
    run.setGenPrompt("a lighthouse at dusk");
    run.setGenFrames(32);
    run.setGenAspect("9:16");
    run.generate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.generating(); }, 120000));
    // On failure, the engine's message is printed with the assertion.
    ASSERT_FALSE(run.genError()) << run.genError()->toStdString();
    ASSERT_TRUE(placedFile);
    EXPECT_TRUE(QFileInfo(*placedFile).isFile());
    // The clip must land in the Genel folder under the StandinEngine's output root.
    EXPECT_EQ(QFileInfo(*placedFile).absolutePath(),
              QFileInfo(QDir(standin.outputRoot()).filePath("Genel")).absoluteFilePath());
    EXPECT_FALSE(placedEdit);
    QSettings().clear();
}

}  // namespace
}  // namespace kelmora
