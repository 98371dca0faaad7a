// The timeline export: the request it sends, its toasts, one export at a time, the editor
// closing only on success, and the brand logo handed over from outside the projects root.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>

#include "TestFiles.h"
#include "ToolsFixture.h"
#include "app/canvas/PrivateTempDir.h"
#include "app/tools/EngineEditCall.h"
#include "kit/AppPaths.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Used both as input and as the expected clips value, so equality shows that the body passes the
// clips through unchanged.
QJsonArray twoClips() {
    return {QJsonObject{{"file", "a.mp4"}, {"start", 0}, {"end", 0}},
            QJsonObject{{"file", "b.mp4"}, {"start", 0.5}, {"end", 1.5}}};
}

QJsonArray oneTitle() {
    return {QJsonObject{{"text", "Hello"}, {"start", 0}, {"end", 0}, {"position", "bottom"}}};
}

// Sorting makes the key comparison independent of the order the keys come back in.
QStringList sortedKeysOf(const QJsonObject& o) {
    QStringList k = o.keys();
    k.sort();
    return k;
}

}  // namespace

TEST(SequenceBody, OptionalPartsAreLeftOutRatherThanSentEmpty) {
    struct Case {
        bool crossfade;
        std::optional<QString> music;
        QJsonArray titles;
        std::optional<QJsonObject> brand;
        QStringList keys;
    };
    const QJsonObject brand{{"logo_corner", "tr"}, {"color", "#845CF6"}};
    // These four keys appear in every body. The cases then check that music, titles and brand are
    // added only when given.
    const QStringList always{"aspect", "clips", "project", "transition"};
    // The cases are: nothing optional, everything optional, and titles only with crossfade off,
    // which must give transition "none".
    const QList<Case> cases = {
        {false, std::nullopt, {}, std::nullopt, always},
        {true, QString("tlmusic_ABC123.mp3"), oneTitle(), brand,
         always + QStringList{"brand", "music", "titles"}},
        {false, std::nullopt, oneTitle(), std::nullopt, always + QStringList{"titles"}},
    };
    for (const Case& c : cases) {
        const QJsonObject body = SequenceRender::body("Reels", twoClips(), "9:16", c.crossfade,
                                                      c.music, c.titles, c.brand);
        QStringList expected = c.keys;
        expected.sort();
        EXPECT_EQ(sortedKeysOf(body), expected);
        EXPECT_EQ(body["transition"].toString(), c.crossfade ? "crossfade" : "none");
        EXPECT_EQ(body["project"].toString(), "Reels");
        EXPECT_EQ(body["clips"].toArray(), twoClips());  // unchanged
        // A missing key reads back as an empty string or an empty object, so these two lines hold
        // both when the part was sent and when it was left out.
        EXPECT_EQ(body["music"].toString(), c.music.value_or(QString()));
        EXPECT_EQ(body["brand"].toObject(), c.brand.value_or(QJsonObject()));
    }
    EXPECT_EQ(SequenceRender::renderingText("9:16"), "Rendering timeline → 9:16…");
}

// Each test answers the sequence endpoint from a scripted server and starts with the timeline
// editor shown, so closing on success can be seen.
struct ScriptedSequence : ::testing::Test {
    ScriptedEngine engine;
    ToolsFixture t{QUrl(engine.server.baseUrl())};
    std::atomic<bool> logoPresentAtRequest{false};

    ScriptedSequence() {
        t.f->connect();
        t.overlays().setShowTimeline(true);
    }
    // The handler reads brand.logo from each request body and records whether that file existed at
    // the moment the request arrived. An empty or missing logo records false, and each request
    // overwrites the flag.
    void answerWith(ScriptedReply reply) {
        engine.server.handle("POST", "/api/video/sequence",
                             [this, reply](const RecordedRequest& r) {
                                 const QString logo = QJsonDocument::fromJson(r.body)
                                                          .object()
                                                          .value("brand")
                                                          .toObject()
                                                          .value("logo")
                                                          .toString();
                                 logoPresentAtRequest = !logo.isEmpty() && QFile::exists(logo);
                                 return reply;
                             });
    }
};

TEST_F(ScriptedSequence, AnExportIsSentForTheSelectedProjectAndClosesTheEditor) {
    answerWith({.body = R"({"file":"sequence.mp4"})"});
    const QJsonObject brand{{"logo_corner", "bl"}, {"color", "#112233"}};

    // An empty titles array is passed, and the body must leave titles out rather than send an
    // empty list.
    run(t.sequence->renderSequenceTask(twoClips(), "16:9", true, QString("tlmusic_X.mp3"), {},
                                       brand));

    const QList<QJsonObject> sent = engine.bodies("/api/video/sequence");
    ASSERT_EQ(sent.size(), 1);
    // The expected body is built with the same body function for the selected project, so the
    // renderer adds nothing of its own.
    EXPECT_EQ(sent[0], SequenceRender::body(t.model().selectedProject(), twoClips(), "16:9", true,
                                            QString("tlmusic_X.mp3"), {}, brand));
    EXPECT_FALSE(sent[0].contains("titles"));
    EXPECT_EQ(t.toasts(),
              (QStringList{"Rendering timeline → 16:9…", "✓ Timeline exported to the project"}));
    EXPECT_FALSE(t.overlays().showTimeline());
    EXPECT_FALSE(t.overlays().timelineBusy());
    // An export only toasts; it puts no card in the jobs list.
    EXPECT_TRUE(t.jobs().isEmpty());  // no job card for an export
}

TEST_F(ScriptedSequence, ASecondExportWhileOneRendersIsIgnoredWithoutAWord) {
    answerWith({.body = R"({"file":"s.mp4"})", .delay = std::chrono::milliseconds(300)});
    // The first task is created and not awaited, yet timelineBusy is already true, so the task
    // sets the busy flag before its first suspension.
    QCoro::Task<> first = t.sequence->renderSequenceTask(twoClips(), "1:1", false, {}, {}, {});
    EXPECT_TRUE(t.overlays().timelineBusy());
    // This second export finishes while the first is still in flight. It sends nothing and shows
    // no toast, which is why only one body and one pair of toasts appear.
    run(t.sequence->renderSequenceTask(twoClips(), "9:16", false, {}, {}, {}));
    run(std::move(first));
    EXPECT_EQ(engine.bodies("/api/video/sequence").size(), 1);
    EXPECT_EQ(t.toasts(),
              (QStringList{"Rendering timeline → 1:1…", "✓ Timeline exported to the project"}));
}

TEST_F(ScriptedSequence, ARenderSlowerThanAQuickCallsLimitStillSucceeds) {
    // A render answers only when its video is written: however long that takes, the export
    // waits for the engine rather than giving up on it while it still works.
    t.f->client().session().setLimits(
        {std::chrono::milliseconds(100), std::chrono::milliseconds(100), std::nullopt});
    answerWith({.body = R"({"file":"s.mp4"})", .delay = std::chrono::milliseconds(500)});
    run(t.sequence->renderSequenceTask(twoClips(), "16:9", true, {}, {}, {}));
    EXPECT_EQ(t.toasts(),
              (QStringList{"Rendering timeline → 16:9…", "✓ Timeline exported to the project"}));
    EXPECT_FALSE(t.overlays().showTimeline());

    // Only the long session's own limit ends the wait.
    t.toasts().clear();
    t.overlays().setShowTimeline(true);
    // Only after the long session's own limits are lowered does the same 500 ms render fail: the
    // two toasts are the rendering text and a failure, and the editor stays open.
    t.f->client().longSession().setLimits(
        {std::chrono::milliseconds(100), std::chrono::milliseconds(100), std::nullopt});
    run(t.sequence->renderSequenceTask(twoClips(), "16:9", true, {}, {}, {}));
    ASSERT_EQ(t.toasts().size(), 2);
    EXPECT_TRUE(t.toasts().last().startsWith("Timeline export failed: "));
    EXPECT_TRUE(t.overlays().showTimeline());
}

TEST_F(ScriptedSequence, AFailureIsToldAndTheEditorStaysOpen) {
    struct Case {
        ScriptedReply reply;
        QString text;
    };
    // A 404 with a detail field shows that detail as its text, while a 500 with an empty body
    // falls back to a generic message naming the status.
    const QList<Case> cases = {
        {{.status = 404, .body = R"({"detail":"File not found: a.mp4"})"}, "File not found: a.mp4"},
        {{.status = 500, .body = ""}, "Engine error (HTTP 500)."},
    };
    for (const Case& c : cases) {
        t.toasts().clear();
        answerWith(c.reply);
        run(t.sequence->renderSequenceTask(twoClips(), "4:5", false, {}, oneTitle(), {}));
        EXPECT_EQ(t.toasts(),
                  (QStringList{"Rendering timeline → 4:5…", "Timeline export failed: " + c.text}));
        EXPECT_TRUE(t.overlays().showTimeline());
        EXPECT_FALSE(t.overlays().timelineBusy());
    }
}

TEST(SequenceDown, ItIsSentEvenWhileTheEngineCountsAsOfflineAndFailsWithTheConnection) {
    ToolsFixture t(closedPortBase());
    // Marking the client offline does not stop the export from sending; the failure text comes
    // from the refused connection to the closed port.
    t.f->client().setOnline(false);
    t.overlays().setShowTimeline(true);
    run(t.sequence->renderSequenceTask(twoClips(), "16:9", false, {}, {}, {}));
    EXPECT_EQ(t.toasts(),
              (QStringList{"Rendering timeline → 16:9…",
                           "Timeline export failed: Could not connect to the server."}));
    EXPECT_TRUE(t.overlays().showTimeline());
}

TEST_F(ScriptedSequence, ALogoFromElsewhereIsHandedOverAsAPrivateCopy) {
    answerWith({.body = R"({"file":"s.mp4"})"});
    QTemporaryDir pictures;
    const QString logo = pictures.filePath("logo.png");
    // The logo outside the projects root must reach the engine as a copy in the private folder,
    // while the logo inside the root is sent by its own path.
    QImage(32, 32, QImage::Format_ARGB32).save(logo);
    const QString inRoot = QDir(t.projectDir()).filePath("brand.png");
    QImage(32, 32, QImage::Format_ARGB32).save(inRoot);

    run(t.sequence->renderSequenceTask(twoClips(), "16:9", false, {}, {},
                                       QJsonObject{{"logo_corner", "tr"}, {"logo", logo}}));
    run(t.sequence->renderSequenceTask(twoClips(), "16:9", false, {}, {},
                                       QJsonObject{{"logo_corner", "tr"}, {"logo", inRoot}}));

    const QList<QJsonObject> sent = engine.bodies("/api/video/sequence");
    ASSERT_EQ(sent.size(), 2);
    const QString copy = sent[0]["brand"].toObject()["logo"].toString();
    EXPECT_TRUE(EngineEditCall::inPrivateFolder(copy)) << copy.toStdString();
    EXPECT_TRUE(copy.endsWith(".png"));
    // The copy keeps the .png suffix, exists while the request is handled, and is removed once the
    // export ends; the user's logo stays.
    EXPECT_FALSE(QFile::exists(copy));  // removed once the export ended
    EXPECT_TRUE(QFile::exists(logo));
    EXPECT_EQ(sent[1]["brand"].toObject()["logo"].toString(), inRoot);  // already readable
    // The flag holds the check from the last request, which here is the one with the in-root logo.
    EXPECT_TRUE(logoPresentAtRequest);
}

// The brand logo, kept from one session to the next, deleted since it was chosen: the export
// renders nothing and says which file went, and the editor stays open, free for another try.
TEST_F(ScriptedSequence, ABrandLogoDeletedSinceItWasChosenIsNamedAndNothingIsRendered) {
    answerWith({.body = R"({"file":"s.mp4"})"});
    const QString logo = QDir(t.projectDir()).filePath("brand.png");
    // The logo is saved and then deleted, so the path is well formed but gone when the export
    // starts.
    QImage(32, 32, QImage::Format_ARGB32).save(logo);
    ASSERT_TRUE(QFile::remove(logo));

    run(t.sequence->renderSequenceTask(twoClips(), "16:9", false, {}, {},
                                       QJsonObject{{"logo_corner", "tr"}, {"logo", logo}}));
    // The missing logo is detected before any request, so the engine receives nothing. The message
    // names only the file name, not the full path.
    EXPECT_TRUE(engine.bodies("/api/video/sequence").isEmpty());
    EXPECT_EQ(t.toasts(), QStringList{"Timeline export failed: the brand logo \"brand.png\" is "
                                      "no longer there (moved or deleted?) — choose it again "
                                      "under Brand, or remove it."});
    EXPECT_TRUE(t.overlays().showTimeline());
    EXPECT_FALSE(t.overlays().timelineBusy());
}

TEST_F(ScriptedSequence, ALogoTheUserKeepsInThePrivateFolderIsCopiedAndNeverRemoved) {
    answerWith({.body = R"({"file":"s.mp4"})"});
    const std::optional<QString> folder = PrivateTempDir::path();
    ASSERT_TRUE(folder);
    // Even a logo already in the private folder is copied under a new name, and only that copy is
    // removed afterwards.
    const QString logo = QDir(*folder).filePath("my-brand.png");
    QImage(32, 32, QImage::Format_ARGB32).save(logo);
    const QByteArray bytes = readAll(logo);

    run(t.sequence->renderSequenceTask(twoClips(), "16:9", false, {}, {},
                                       QJsonObject{{"logo_corner", "tr"}, {"logo", logo}}));

    const QList<QJsonObject> sent = engine.bodies("/api/video/sequence");
    ASSERT_EQ(sent.size(), 1);
    const QString copy = sent[0]["brand"].toObject()["logo"].toString();
    EXPECT_NE(copy, logo);
    EXPECT_TRUE(EngineEditCall::inPrivateFolder(copy)) << copy.toStdString();
    EXPECT_TRUE(logoPresentAtRequest);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(readAll(logo), bytes);  // the user's file stays, unchanged
    // The test removes its own file because the private folder outlives the test.
    QFile::remove(logo);
}

TEST(PrivateCopies, CopiesLeftByAKilledStudioAreRemovedAndNothingElse) {
    QTemporaryDir folder;
    // Three hours in the past, old enough that the two prefixed copies count as stale.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    const struct {
        const char* name;
        bool old;
        bool stays;
    } files[] = {
        {"kelmora-logo-a1B2c3.png", true, false},
        {"kelmora-pick-d4E5f6.jpg", true, false},
        {"kelmora-logo-g7H8i9.png", false, true},  // another studio's export may still run
        {"kelmora-mask-j1K2l3.png", true, true},   // not a handed copy
        {"my-brand.png", true, true},              // the user's own file
    };
    for (const auto& f : files) {
        const QString path = folder.filePath(f.name);
        writeAll(path, "png");
        if (f.old) {
            QFile file(path);
            // The file is opened first because setFileTime works on an open file.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    // Two files go: the old logo copy and the old pick copy. The recent logo copy is too new, the
    // mask file does not count as a handed copy, and the user's file has no copy prefix.
    EXPECT_EQ(EngineEditCall::removeStaleCopies(folder.path()), 2);
    for (const auto& f : files)
        EXPECT_EQ(QFile::exists(folder.filePath(f.name)), f.stays) << f.name;
}

// ---- end to end --------------------------------------------------------------------------------

TEST(SequenceOnStandin, TheRenderedVideoLandsInTheProject) {
    // This test uses a real engine rather than a scripted reply, and the clips must exist in the
    // project folder before the export is asked for them.
    ToolsFixture t;
    t.f->connect();
    const QString dir = t.projectDir();
    for (const char* name : {"a.mp4", "b.mp4"}) {
        // Needs ffmpeg on the PATH to write a one-second 160×90 test pattern at 30 fps for each
        // clip; a non-zero exit prints ffmpeg's error output.
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=160x90:rate=30:duration=1", "-pix_fmt", "yuv420p",
                                QDir(dir).filePath(name)});
        ASSERT_TRUE(ffmpeg.waitForFinished(30000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
    }
    t.overlays().setShowTimeline(true);
    const QJsonArray clips{QJsonObject{{"file", "a.mp4"}, {"start", 0}, {"end", 0}},
                           QJsonObject{{"file", "b.mp4"}, {"start", 0.2}, {"end", 0.8}}};

    run(t.sequence->renderSequenceTask(clips, "9:16", true, {}, oneTitle(),
                                       QJsonObject{{"logo_corner", "tr"}, {"color", "#845CF6"}}));

    EXPECT_EQ(t.toasts().last(), "✓ Timeline exported to the project")
        << t.toasts().join(" | ").toStdString();
    // The 9:16 aspect appears in the file name as 9x16, and exactly one rendered file must match.
    const QStringList made = QDir(dir).entryList({"sequence_9x16_*.mp4"}, QDir::Files);
    EXPECT_EQ(made.size(), 1);
}
