// The clip tools and the voiceover against a scripted engine: what each sends, the texts of
// the status line, when the list is read again, and what happens to the picks.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "VideoToolsFixture.h"
#include "engine/core/EngineClient.h"

namespace kelmora {
namespace {

using test::LoopbackServer;
using test::ScriptedReply;

// A reply whose JSON body names the produced file under "file", with the status left at
// ScriptedReply's default; the success cases in every table below use it.
ScriptedReply fileReply(const QString& name) {
    return {.body = QJsonDocument(QJsonObject{{"file", name}}).toJson()};
}
// An error reply carrying a "detail" text. Combine, reframe and voiceover are expected to show
// that text after "… failed: ". Upscale is expected to show its own fixed text instead.
ScriptedReply detailReply(int status, const QString& detail) {
    return {.status = status, .body = QJsonDocument(QJsonObject{{"detail", detail}}).toJson()};
}
// A status with an empty object and no detail, so the tools must build a fallback text from the
// code alone, e.g. 500 gives "Engine error (HTTP 500)." for combine but "Reframe failed (500)."
// for reframe.
ScriptedReply bareStatus(int status) {
    return {.status = status, .body = "{}"};
}
// A body that is not a JSON object parses to an empty QJsonObject, so a bad body fails the
// comparisons instead of crashing.
QJsonObject bodyOf(const test::RecordedRequest& r) {
    return QJsonDocument::fromJson(r.body).object();
}

// One engine, server, host and tool set per test; each looping test resets the server's requests,
// the host's statuses and reloads itself, because the fixture lives across its cases.
class VideoClipToolsTest : public ::testing::Test {
protected:
    // The subject finder is stubbed to a fixed point so no ffmpeg runs and reframe bodies carry a
    // known cx 0.25, cy 0.75.
    void SetUp() override {
        engine.setOnline(true);
        tools.setSubjectFinder([](const QString&) { return QPointF(0.25, 0.75); });
    }
    // Keeps the recorded order, so indexing and last() follow the order the tools sent in.
    QList<test::RecordedRequest> posts(const QString& path) const {
        QList<test::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path == path) out.append(r);
        return out;
    }
    // Select mode is turned on first, as a pick is only made while selecting; an empty list leaves
    // select mode on with nothing picked.
    void pick(const QStringList& names) {
        host.setSelecting(true);
        host.setSelected(names);
    }

    LoopbackServer server;
    // Members are built in declaration order: the server must exist before its baseUrl() is read
    // here, and the engine before the tools take it.
    EngineClient engine{QUrl(server.baseUrl())};
    test::RecordingHost host;
    VideoClipTools tools{engine, host};
};

TEST_F(VideoClipToolsTest, CombineSendsThePicksInPickOrderAndAlwaysEndsSelectMode) {
    struct Case {
        ScriptedReply reply;
        QString result;
        int reloads;
    };
    // Only a reply naming a file counts as success and reloads the list once; both failures leave
    // the list alone.
    const Case cases[] = {
        {fileReply("combined.mp4"), "✓ Exported", 1},
        {detailReply(422, "Choose at least two clips to combine."),
         "Combine failed: Choose at least two clips to combine.", 0},
        {bareStatus(500), "Combine failed: Engine error (HTTP 500).", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.toStdString());
        server.clearRequests();
        server.reply("POST", "/api/video/combine", c.reply);
        host.statuses.clear();
        host.reloads = 0;
        // The picks are deliberately out of name order, so the "files" array proves pick order is
        // kept rather than sorted.
        pick({"C.mp4", "A.mp4", "B.mp4"});
        tools.combine("4:5");
        // The combine runs asynchronously; waitIdle blocks until the host is no longer busy.
        ASSERT_TRUE(host.waitIdle());
        const auto sent = posts("/api/video/combine");
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(bodyOf(sent[0]),
                  (QJsonObject{{"project", "Genel"},
                               {"files", QJsonArray{"C.mp4", "A.mp4", "B.mp4"}},
                               {"aspect", "4:5"}}));
        // The opening status counts the picks and names the aspect: three picks and "4:5" give
        // "Combining 3 clips → 4:5…".
        EXPECT_EQ(host.statuses, (QStringList{"Combining 3 clips → 4:5…", c.result}));
        // Select mode ends and the picks are dropped whether the engine succeeded or failed.
        EXPECT_FALSE(host.selecting());
        EXPECT_TRUE(host.selected().isEmpty());
        EXPECT_EQ(host.reloads, c.reloads);
    }
}

TEST_F(VideoClipToolsTest, CombineOfflineOrWithoutPicksKeepsEverything) {
    // With nothing picked, combine does nothing at all: no status, and select mode stays on.
    pick({});
    tools.combine("9:16");
    EXPECT_TRUE(host.statuses.isEmpty());
    EXPECT_TRUE(host.selecting());

    engine.setOnline(false);
    pick({"B.mp4", "A.mp4"});
    tools.combine("9:16");
    // Offline gives one status and leaves busy off, the picks in their order, and no request sent.
    EXPECT_EQ(host.statuses, QStringList{"Engine is offline — start it from Home."});
    EXPECT_FALSE(host.busy());
    EXPECT_TRUE(host.selecting());
    EXPECT_EQ(host.selected(), (QStringList{"B.mp4", "A.mp4"}));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(VideoClipToolsTest, SelectButtonDropsThePicksWhenTurnedOff) {
    tools.toggleSelecting();
    EXPECT_TRUE(host.selecting());
    host.setSelected({"A.mp4"});
    tools.toggleSelecting();
    EXPECT_FALSE(host.selecting());
    EXPECT_TRUE(host.selected().isEmpty());
    // Turning select mode back on does not restore the picks dropped when it was turned off.
    tools.toggleSelecting();
    EXPECT_TRUE(host.selected().isEmpty());
}

TEST_F(VideoClipToolsTest, NoToolStartsWhileTheStudioIsBusy) {
    host.setBusy(true);
    pick({"A.mp4", "B.mp4"});
    tools.combine("1:1");
    tools.reframe("/p/Genel/a.mp4", "9:16");
    tools.reframeAll("/p/Genel/a.mp4");
    tools.autoSubtitle("/p/Genel/a.mp4");
    tools.upscale("/p/Genel/a.mp4", 1080);
    // Opening the voiceover sheet is not refused while busy, which is why voClip() has a value
    // below; only the job starters are refused.
    tools.openVoiceover("/p/Genel/a.mp4");
    tools.setVoScript("Hello");
    tools.addVoiceover("/p/Genel/a.mp4");
    // Gives any queued work a chance to run before checking that nothing was sent.
    QTest::qWait(50);
    EXPECT_TRUE(host.statuses.isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(host.selecting());
    EXPECT_TRUE(tools.voClip().has_value());  // the sheet stays open
}

TEST_F(VideoClipToolsTest, ReframeCentresOnTheSubjectAndNamesFailures) {
    struct Case {
        ScriptedReply reply;
        QString result;
        int reloads;
    };
    const Case cases[] = {
        {fileReply("a_reframe.mp4"), "✓ Reframed to 9:16", 1},
        {detailReply(422, "Not a video: a.mp4"), "Reframe failed: Not a video: a.mp4", 0},
        {bareStatus(500), "Reframe failed: Reframe failed (500).", 0},
        {{.body = "{}"}, "Reframe failed: ", 0},  // a reply without a file: the client's text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.toStdString());
        server.clearRequests();
        server.reply("POST", "/api/video/reframe", c.reply);
        host.statuses.clear();
        host.reloads = 0;
        tools.reframe("/p/Genel/a.mp4", "9:16");
        ASSERT_TRUE(host.waitIdle());
        const auto sent = posts("/api/video/reframe");
        ASSERT_EQ(sent.size(), 1);
        // The clip path is split into its folder name as project and its file name, and the
        // stubbed subject point goes as cx and cy.
        EXPECT_EQ(bodyOf(sent[0]), (QJsonObject{{"project", "Genel"},
                                                {"file", "a.mp4"},
                                                {"aspect", "9:16"},
                                                {"cx", 0.25},
                                                {"cy", 0.75}}));
        ASSERT_EQ(host.statuses.size(), 2);
        EXPECT_EQ(host.statuses[0], "Reframing to 9:16 (keeping the subject)…");
        // A prefix match, since the case without a file ends in a text from the client that is not
        // pinned here.
        EXPECT_TRUE(host.statuses[1].startsWith(c.result)) << host.statuses[1].toStdString();
        EXPECT_EQ(host.reloads, c.reloads);
    }
}

TEST_F(VideoClipToolsTest, ReframeAllCountsTheSizesAndReloadsEitherWay) {
    struct Case {
        QList<ScriptedReply> replies;
        QString result;
    };
    // The second and third cases give one reply for three requests and expect it to answer all of
    // them: one success gives 3/3, one 500 gives 0/3.
    const Case cases[] = {
        {{fileReply("a.mp4"), bareStatus(500), fileReply("c.mp4")},
         "Exported 2/3 sizes (some failed)"},
        {{fileReply("a.mp4")}, "✓ Exported all 3 social sizes"},
        {{detailReply(500, "ffmpeg broke")}, "Exported 0/3 sizes (some failed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.toStdString());
        server.clearRequests();
        server.replies("POST", "/api/video/reframe", c.replies);
        host.statuses.clear();
        host.reloads = 0;
        tools.reframeAll("/p/Genel/clip.mp4");
        ASSERT_TRUE(host.waitIdle());
        // The three sizes always go in the order 9:16, 1:1, 4:5, each with its own status before
        // it.
        EXPECT_EQ(host.statuses, (QStringList{"Exporting size 1/3 (9:16)…",
                                              "Exporting size 2/3 (1:1)…",
                                              "Exporting size 3/3 (4:5)…", c.result}));
        QStringList aspects;
        for (const auto& r : posts("/api/video/reframe")) {
            aspects << bodyOf(r)["aspect"].toString();
            EXPECT_EQ(bodyOf(r)["cx"].toDouble(), 0.25);
        }
        EXPECT_EQ(aspects, (QStringList{"9:16", "1:1", "4:5"}));
        // The list is read again once after all three sizes, even when none succeeded.
        EXPECT_EQ(host.reloads, 1);
    }
}

TEST_F(VideoClipToolsTest, SubtitleAndUpscaleTexts) {
    struct Case {
        std::function<void()> start;
        QString path;
        ScriptedReply reply;
        QStringList statuses;
        int reloads;
    };
    const QString clip = "/p/Genel/talk.mp4";
    // Subtitle falls back to a text with the status code, while upscale shows a fixed text and
    // drops the engine's detail.
    const Case cases[] = {
        {[&] { tools.autoSubtitle(clip); }, "/api/video/subtitle", fileReply("talk_sub.mp4"),
         {"Transcribing & burning subtitles…", "✓ Subtitled clip ready"}, 1},
        {[&] { tools.autoSubtitle(clip); }, "/api/video/subtitle", bareStatus(503),
         {"Transcribing & burning subtitles…", "Subtitles failed: Subtitle failed (503)."}, 0},
        {[&] { tools.upscale(clip, 1080); }, "/api/upscale/video", fileReply("talk_1080p.mp4"),
         {"Upscaling to 1080p… (fast)", "✓ 1080p clip ready"}, 1},
        {[&] { tools.upscale(clip, 2160); }, "/api/upscale/video", fileReply("talk_2160p.mp4"),
         {"Upscaling to 2160p… (fast)", "✓ 2160p clip ready"}, 1},
        {[&] { tools.upscale(clip, 2160); }, "/api/upscale/video",
         detailReply(422, "Height must be between 144 and 4320."),
         {"Upscaling to 2160p… (fast)", "Upscale failed: Could not upscale the clip."}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statuses.last().toStdString());
        server.clearRequests();
        server.reply("POST", c.path, c.reply);
        host.statuses.clear();
        host.reloads = 0;
        c.start();
        ASSERT_TRUE(host.waitIdle());
        EXPECT_EQ(host.statuses, c.statuses);
        EXPECT_EQ(host.reloads, c.reloads);
        ASSERT_EQ(posts(c.path).size(), 1);
        // Only the file name is sent, never the folder.
        EXPECT_EQ(bodyOf(posts(c.path)[0])["file"], "talk.mp4");
    }
    // Each case cleared the requests, so this is the last case's request: the 2160 upscale whose
    // height must go as sent.
    EXPECT_EQ(bodyOf(posts("/api/upscale/video")[0])["height"], 2160);
}

TEST_F(VideoClipToolsTest, ToolsOfflineSayWhereToStartTheEngine) {
    engine.setOnline(false);
    tools.reframe("/p/Genel/a.mp4", "1:1");
    tools.reframeAll("/p/Genel/a.mp4");
    tools.autoSubtitle("/p/Genel/a.mp4");
    tools.upscale("/p/Genel/a.mp4", 1080);
    // One offline status per call, four in all, and none of them leaves the host busy.
    EXPECT_EQ(host.statuses, QStringList(4, "Engine is offline — start it from Home."));
    EXPECT_FALSE(host.busy());
    EXPECT_EQ(server.requestCount(), 0);
}

// ---- voiceover -------------------------------------------------------------------------------

TEST_F(VideoClipToolsTest, VoiceoverBodiesForTheLocalAndTheCloudVoice) {
    server.reply("POST", "/api/video/voiceover", fileReply("narrated.mp4"));
    tools.openVoiceover("/p/Genel/beach.mp4");
    // Spaces and tabs around the script are trimmed before sending.
    tools.setVoScript("  \tWelcome to the coast.\t ");
    tools.setVoVoice("Daniel");
    tools.setVoCaptions(false);
    tools.addVoiceover(*tools.voClip());
    // The sheet closes as soon as the job starts, before the engine answers.
    EXPECT_FALSE(tools.voClip());  // the sheet closes as the job starts
    ASSERT_TRUE(host.waitIdle());
    EXPECT_EQ(host.statuses, (QStringList{"Adding voiceover + captions…", "✓ Narrated clip ready"}));
    EXPECT_EQ(host.reloads, 1);
    ASSERT_EQ(posts("/api/video/voiceover").size(), 1);
    // The local engine's body has no voice_id.
    EXPECT_EQ(bodyOf(posts("/api/video/voiceover")[0]),
              (QJsonObject{{"project", "Genel"},
                           {"file", "beach.mp4"},
                           {"script", "Welcome to the coast."},
                           {"voice", "Daniel"},
                           {"captions", false},
                           {"engine", "local"}}));

    // ElevenLabs with a key and a voice: the id and the local voice both go.
    server.reply("GET", "/api/config/keys",
                 {.body = R"({"fal":false,"elevenlabs":true,"hf":false})"});
    server.reply("GET", "/api/tts/voices",
                 {.body = R"({"local":[],"elevenlabs":[{"id":"v1","name":"Rachel"}]})"});
    // Reopening gives a fresh script but keeps the voice and the captions choice from before.
    tools.openVoiceover("/p/Genel/beach.mp4");
    EXPECT_EQ(tools.voScript(), "");  // a fresh script every time
    EXPECT_EQ(tools.voVoice(), "Daniel");
    EXPECT_FALSE(tools.voCaptions());
    // Switching to the cloud engine loads keys and voices asynchronously; the wait below lasts
    // until the first voice's id has been chosen.
    tools.setVoEngine("elevenlabs");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.voCloudVoiceId() == "v1"; }, 5000));
    // Unlike spaces and tabs, line breaks alone count as a script and are sent untrimmed.
    tools.setVoScript("\n\n");  // line breaks alone are a script, sent as they are
    host.statuses.clear();
    tools.addVoiceover(*tools.voClip());
    ASSERT_TRUE(host.waitIdle());
    EXPECT_EQ(host.statuses, (QStringList{"Narrating with ElevenLabs…", "✓ Narrated clip ready"}));
    // The earlier local post is still recorded, so the cloud body is the last one.
    const QJsonObject cloud = bodyOf(posts("/api/video/voiceover").last());
    EXPECT_EQ(cloud["engine"], "elevenlabs");
    EXPECT_EQ(cloud["voice_id"], "v1");
    EXPECT_EQ(cloud["voice"], "Daniel");
    EXPECT_EQ(cloud["script"], "\n\n");
}

TEST_F(VideoClipToolsTest, VoiceoverRefusalsKeepTheSheetOpen) {
    tools.openVoiceover("/p/Genel/a.mp4");
    tools.setVoScript("   \t ");
    // A script of only whitespace cannot be narrated, and addVoiceover refuses it without any
    // status.
    EXPECT_FALSE(tools.canNarrate());
    tools.addVoiceover("/p/Genel/a.mp4");
    EXPECT_TRUE(host.statuses.isEmpty());

    tools.setVoScript("Hi");
    engine.setOnline(false);
    tools.addVoiceover("/p/Genel/a.mp4");
    EXPECT_EQ(host.lastStatus(), "Engine is offline — start it from Home.");

    // ElevenLabs without a key, then with a key but no voice.
    engine.setOnline(true);
    server.reply("GET", "/api/config/keys",
                 {.body = R"({"fal":false,"elevenlabs":false,"hf":false})"});
    server.reply("GET", "/api/tts/voices", {.body = R"({"local":[],"elevenlabs":[]})"});
    tools.setVoEngine("elevenlabs");
    // There is neither a key nor a voice, so the refusal names both; the sheet stays open and
    // nothing is posted.
    tools.addVoiceover("/p/Genel/a.mp4");
    EXPECT_EQ(host.lastStatus(), "Pick an ElevenLabs voice (and set the key in Preferences).");
    EXPECT_TRUE(tools.voClip().has_value());
    EXPECT_FALSE(host.busy());
    EXPECT_TRUE(posts("/api/video/voiceover").isEmpty());
}

TEST_F(VideoClipToolsTest, VoiceoverFailuresNameTheEngineText) {
    struct Case {
        ScriptedReply reply;
        QString result;
    };
    const Case cases[] = {
        {detailReply(422, "Unknown voice: Zed"), "Voiceover failed: Unknown voice: Zed"},
        {bareStatus(502), "Voiceover failed: Engine error (HTTP 502)."},
    };
    for (const Case& c : cases) {
        server.reply("POST", "/api/video/voiceover", c.reply);
        host.statuses.clear();
        host.reloads = 0;
        tools.openVoiceover("/p/Genel/a.mp4");
        tools.setVoScript("Hello");
        tools.addVoiceover("/p/Genel/a.mp4");
        ASSERT_TRUE(host.waitIdle());
        EXPECT_EQ(host.lastStatus(), c.result);
        // A failed voiceover never reloads the list.
        EXPECT_EQ(host.reloads, 0);
    }
}

TEST_F(VideoClipToolsTest, CloudVoicesPickTheFirstOnlyWhenNoneIsChosen) {
    server.reply("GET", "/api/config/keys",
                 {.body = R"({"fal":false,"elevenlabs":true,"hf":false})"});
    server.reply("GET", "/api/tts/voices",
                 {.body = R"({"local":["x"],"elevenlabs":[{"name":"No id"},{"id":"v2"}]})"});
    QSignalSpy changed(&tools, &VideoClipTools::voiceoverChanged);
    tools.loadCloudVoices();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.voCloudVoices().size() == 2; }, 5000));
    // The first voice is kept in the list but has no id, so the automatic choice stays empty
    // instead of skipping to the next one.
    EXPECT_EQ(tools.voCloudVoiceId(), "");  // the first voice has no id
    EXPECT_TRUE(engine.cloudElevenLabs());

    // A chosen id survives a reload even when the new list does not contain it.
    tools.setVoCloudVoiceId("v2");
    server.reply("GET", "/api/tts/voices",
                 {.body = R"({"local":[],"elevenlabs":[{"id":"v9","name":"New"}]})"});
    tools.loadCloudVoices();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.voCloudVoices().size() == 1; }, 5000));
    EXPECT_EQ(tools.voCloudVoiceId(), "v2");  // the user's choice stays

    // A reply without the local list does not decode: the voices stay.
    server.reply("GET", "/api/tts/voices", {.body = R"({"elevenlabs":[]})"});
    const int before = server.requestCount();
    tools.loadCloudVoices();
    // Each load sends two requests, keys and voices; waiting for both plus a short pause lets the
    // undecodable reply be handled before the list is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() >= before + 2; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(tools.voCloudVoices().size(), 1);
}

// Leaving the workspace closes the voiceover sheet and starts its choices afresh, but a job
// waiting for the engine is still the studio's: its reply ends it there, its clip is listed.
TEST_F(VideoClipToolsTest, LeavingTheWorkspaceDropsTheSheetButTheRunningJobEndsInTheStudio) {
    // The delayed reply keeps the upscale running while the workspace is reset.
    server.reply("POST", "/api/upscale/video",
                 {.body = R"({"file":"a_1080p.mp4"})", .delay = std::chrono::milliseconds(300)});
    tools.upscale("/p/Genel/a.mp4", 1080);
    tools.openVoiceover("/p/Genel/a.mp4");
    tools.setVoScript("Hi");
    tools.setVoVoice("Tessa");
    tools.setVoCaptions(false);
    // reset restores the defaults checked below: no clip, empty script, Samantha, captions on,
    // local engine.
    tools.reset();
    EXPECT_FALSE(tools.voClip());
    EXPECT_EQ(tools.voScript(), "");
    EXPECT_EQ(tools.voVoice(), "Samantha");
    EXPECT_TRUE(tools.voCaptions());
    EXPECT_EQ(tools.voEngine(), "local");
    // The job still runs after reset and still ends in the studio with its statuses and one
    // reload.
    EXPECT_TRUE(host.busy());
    ASSERT_TRUE(host.waitIdle());
    EXPECT_EQ(host.statuses, (QStringList{"Upscaling to 1080p… (fast)", "✓ 1080p clip ready"}));
    EXPECT_EQ(host.reloads, 1);
}

// A reframe looks for the clip's subject before it asks the engine: another project chosen
// meanwhile does not get the clip's name sent to it, for one size or all of them.
TEST_F(VideoClipToolsTest, AReframeAsksForTheClipsProjectWhateverIsChosenMeanwhile) {
    struct Case {
        const char* name;
        std::function<void()> start;
        qsizetype requests;
    };
    const Case cases[] = {
        {"one size", [&] { tools.reframe("/p/Genel/a.mp4", "9:16"); }, 1},
        {"all sizes", [&] { tools.reframeAll("/p/Genel/a.mp4"); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.reply("POST", "/api/video/reframe", fileReply("a_reframe.mp4"));
        host.projectName = "Genel";
        host.statuses.clear();
        // The project changes while the subject is looked for.
        tools.setSubjectFinder([this](const QString&) {
            QMetaObject::invokeMethod(&tools, [this] { host.projectName = "Other"; });
            return QPointF(0.5, 0.5);
        });
        c.start();
        ASSERT_TRUE(host.waitIdle());
        const auto sent = posts("/api/video/reframe");
        ASSERT_EQ(sent.size(), c.requests);
        for (const auto& r : sent)
            EXPECT_EQ(bodyOf(r)["project"].toString().toStdString(), "Genel");
        EXPECT_TRUE(host.lastStatus().startsWith("✓")) << host.lastStatus().toStdString();
    }
}

}  // namespace
}  // namespace kelmora
