// The audio studio's runs against a scripted engine: what each mode and engine sends, the
// status texts of the sentence-by-sentence run with its failures and cancel, the optional
// engines' set-up, and the reference copies.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "LoopbackServer.h"
#include "Mp4Boxes.h"
#include "app/audio/AudioStudio.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"

namespace kelmora {
namespace {

using test::LoopbackServer;
using test::ScriptedReply;

// Builds a success reply whose JSON body names the clip the engine produced. Every other
// ScriptedReply field keeps its default.
ScriptedReply fileReply(const QString& name) {
    return {.body = QJsonDocument(QJsonObject{{"file", name}}).toJson()};
}
// Builds a failing reply with the given status and a "detail" message. The tests below expect that
// message to come back in the studio's status after a prefix such as "Failed: ", "Clone failed: "
// or "Setup failed: ".
ScriptedReply detailReply(int status, const QString& detail) {
    return {.status = status, .body = QJsonDocument(QJsonObject{{"detail", detail}}).toJson()};
}

// Parses a recorded request body as JSON. A body that is not a JSON object gives an empty
// QJsonObject, so a key lookup on it simply finds nothing.
QJsonObject bodyOf(const test::RecordedRequest& r) {
    return QJsonDocument::fromJson(r.body).object();
}

// Fixture for the studio tests. Each test gets a fresh temporary projects root, a loopback server,
// an engine client aimed at that server, and a studio. The studio reads the project name through a
// lambda, so a test can reassign `project` partway through and the next call sees the new name.
class AudioStudioTest : public ::testing::Test {
protected:
    // Settings are cleared first so no output root from an earlier run leaks in. The Genel folder
    // is created up front because the studio lists clips from it. The engine is marked online so
    // that generate() gets past its offline check.
    void SetUp() override {
        QSettings().clear();
        root = QDir(projects.path()).filePath("projects");
        QSettings().setValue(AppPaths::outputRootKey, root);
        QDir().mkpath(QDir(root).filePath("Genel"));
        engine.setOnline(true);
        // Records every distinct status in order. It skips a missing status and a repeat of the
        // last one, because changed also fires for unrelated updates. Tests then compare the whole
        // sequence at once.
        QObject::connect(&studio, &AudioStudio::changed, &studio, [this] {
            if (studio.status() && (statuses.isEmpty() || statuses.last() != *studio.status()))
                statuses.append(*studio.status());
        });
    }
    // Clearing again keeps the temporary output root from outliving the temporary folder it points
    // into.
    void TearDown() override { QSettings().clear(); }

    // Gives a running job up to 10 seconds to leave the busy state before the assertion fails.
    void waitIdle() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !studio.busy(); }, 10000));
    }
    // Keeps the server's recorded order and matches both the method and the exact path, so the GET
    // status checks on the same routes are not counted.
    QList<test::RecordedRequest> posts(const QString& path) {
        QList<test::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path == path) out.append(r);
        return out;
    }
    // Only the four bytes "RIFF" are written. These tests use the file just so it exists in the
    // project folder and shows up in the studio's listing.
    void writeClip(const QString& name) {
        QFile f(QDir(root).filePath("Genel/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }

    QTemporaryDir projects;
    QString root;
    // Members are constructed in declaration order. The server must exist before the engine, which
    // reads server.baseUrl(), and the engine must exist before the studio that holds it.
    LoopbackServer server;
    EngineClient engine{QUrl(server.baseUrl())};
    QString project = "Genel";
    AudioStudio studio{engine, [this] { return project; }};
    // The distinct status history filled by the connection made in SetUp.
    QStringList statuses;
};

// A single studio is walked through mode and engine changes, so each check sees the inputs left by
// the step before. For example, "Anna: Hi" is still the text when the mode switches to speech with
// the local engine, and that is why that check passes.
TEST_F(AudioStudioTest, CanGenerateFollowsModeEngineAndInputs) {
    EXPECT_FALSE(studio.canGenerate());  // empty script
    studio.setText(" \n ");
    studio.setAudioMode("sfx");
    EXPECT_FALSE(studio.canGenerate());  // blank in every mode
    studio.setText("rain");
    EXPECT_TRUE(studio.canGenerate());
    studio.setAudioMode("music");
    EXPECT_FALSE(studio.canGenerate());  // the music model is not installed
    studio.setAudioMode("dialogue");
    EXPECT_FALSE(studio.canGenerate());  // no turn
    studio.setText("Anna: Hi");
    EXPECT_TRUE(studio.canGenerate());
    studio.setAudioMode("speech");
    studio.setVoiceEngine("local");
    EXPECT_TRUE(studio.canGenerate());
    studio.setVoiceEngine("elevenlabs");
    EXPECT_FALSE(studio.canGenerate());  // no key, no voice
    studio.setVoiceEngine("clone");
    EXPECT_FALSE(studio.canGenerate());  // no reference
    studio.setVoiceEngine("chatterbox");
    EXPECT_FALSE(studio.canGenerate());  // not set up
}

// When offline, generate() answers at once with the hint, never becomes busy and posts nothing.
TEST_F(AudioStudioTest, OfflineEngineIsToldAndNothingIsSent) {
    engine.setOnline(false);
    studio.setAudioMode("sfx");
    studio.setText("rain");
    studio.generate();
    EXPECT_EQ(studio.status(), "Engine is offline — start it from Preferences.");
    EXPECT_FALSE(studio.busy());
    EXPECT_TRUE(posts("/api/audio/sfx").isEmpty());
}

// The handler writes a new file named from the request count on each call but always replies
// "clip.wav". Each sentence therefore leaves its own file, and the listing ends with two entries.
TEST_F(AudioStudioTest, SentenceBySentenceRunReportsEachClip) {
    server.handle("POST", "/api/audio/tts", [this](const test::RecordedRequest&) {
        writeClip("clip" + QString::number(server.requestCount()) + ".wav");
        return fileReply("clip.wav");
    });
    // Splitting at the sentence end gives two requests: "Hello there." and "How are you?". Their
    // order follows the text.
    studio.setText("Hello there. How are you?");
    studio.setPerSentence(true);
    studio.generate();
    waitIdle();
    EXPECT_EQ(statuses, (QStringList{"Generating 2 clips…", "Generating clip 1/2…",
                                     "Generating clip 2/2…", "✓ Audio ready"}));
    const auto sent = posts("/api/audio/tts");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(bodyOf(sent[0])["text"], "Hello there.");
    EXPECT_EQ(bodyOf(sent[1])["text"], "How are you?");
    EXPECT_EQ(studio.audios().size(), 2);  // listed once the run ended

    // With per-sentence off, the whole text goes out in one request and only the two single-clip
    // statuses appear.
    studio.setPerSentence(false);
    statuses.clear();
    studio.generate();
    waitIdle();
    EXPECT_EQ(statuses, (QStringList{"Generating audio…", "✓ Audio ready"}));
    EXPECT_EQ(bodyOf(posts("/api/audio/tts").last())["text"], "Hello there. How are you?");
}

// The three replies are used in order, so only the second sentence fails. The summary counts 2
// made and 1 failed and quotes that failure's detail.
TEST_F(AudioStudioTest, PartialAndTotalFailuresNameTheLastError) {
    server.replies("POST", "/api/audio/tts",
                   {fileReply("a.wav"), detailReply(500, "Kokoro crashed"), fileReply("c.wav")});
    studio.setText("One. Two. Three.");
    studio.setPerSentence(true);
    studio.generate();
    waitIdle();
    EXPECT_EQ(studio.status(), "⚠︎ 2/3 clips made, 1 failed: Kokoro crashed");

    // Per-sentence mode is still on. Every sentence now fails, and the summary switches from the
    // count form to a plain "Failed: " with the last detail.
    server.reply("POST", "/api/audio/tts", detailReply(500, "Out of memory"));
    studio.generate();
    waitIdle();
    EXPECT_EQ(studio.status(), "Failed: Out of memory");
}

// The second reply is held back 3 seconds so that cancel lands while sentence two is in flight.
// Only the already-finished first clip is counted.
TEST_F(AudioStudioTest, CancelStopsBeforeTheNextSentence) {
    server.replies("POST", "/api/audio/tts",
                   {fileReply("a.wav"), {.body = R"({"file":"b.wav"})", .delay = std::chrono::seconds(3)},
                    fileReply("c.wav")});
    studio.setText("One. Two. Three. Four.");
    studio.setPerSentence(true);
    studio.generate();
    // Waiting for the second request guarantees that the first clip has finished and the second is
    // pending when cancel() is called.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requestCount() >= 2; }, 5000));
    EXPECT_TRUE(studio.cancellable());
    studio.cancel();
    waitIdle();
    EXPECT_EQ(studio.status(), "Stopped — 1 clip made.");
    // This short wait gives a wrongly queued third request time to show up before the count is
    // checked.
    QTest::qWait(100);
    EXPECT_EQ(posts("/api/audio/tts").size(), 2);  // no third request

    // A single-request run whose reply is also delayed 3 seconds, so cancel() hits it mid-request
    // and reports "Cancelled." rather than a clip count.
    server.reply("POST", "/api/audio/tts",
                 {.body = R"({"file":"x.wav"})", .delay = std::chrono::seconds(3)});
    studio.setPerSentence(false);
    studio.generate();
    ASSERT_TRUE(QTest::qWaitFor([this] { return posts("/api/audio/tts").size() == 3; }, 5000));
    studio.cancel();
    waitIdle();
    EXPECT_EQ(studio.status(), "Cancelled.");
    // The abandoned replies come back as clips: the first run's line has gone, so its clip is
    // only listed; this run's line counts its own.
    writeClip("x.wav");
    // Waits out the delayed reply naming x.wav. Because x.wav now exists, this run's status turns
    // into the one-clip stop message.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return studio.status() == QStringLiteral("Stopped — 1 clip made."); }, 5000));
    EXPECT_EQ(statuses.mid(statuses.indexOf("Cancelled.")),
              (QStringList{"Cancelled.", "Stopped — 1 clip made."}));
    // The listing holds only files that exist. a.wav and b.wav were named in replies but never
    // written, so x.wav is the only entry.
    ASSERT_EQ(studio.audios().size(), 1);
    EXPECT_TRUE(studio.audios().first().endsWith("/x.wav"));
}

// Routes are scripted before the run. The GET on /api/audio/music answers the installed check that
// switching to music mode sends.
TEST_F(AudioStudioTest, RequestBodiesPerModeAndEngine) {
    server.reply("POST", "/api/audio/sfx", fileReply("sfx_rain.wav"));
    server.reply("POST", "/api/audio/music/generate", fileReply("music.wav"));
    server.reply("POST", "/api/audio/tts", fileReply("t.wav"));
    server.reply("POST", "/api/audio/dialogue", fileReply("d.wav"));
    server.reply("GET", "/api/audio/music", {.body = R"({"installed":true})"});

    studio.setText("rain on a window");
    studio.setAudioMode("sfx");
    // The fractional seconds reach the body unchanged: 7.6 goes in and 7.6 is read back.
    studio.setSfxDuration(7.6);
    studio.generate();
    waitIdle();
    EXPECT_EQ(studio.status(), "✓ Sound ready");
    EXPECT_EQ(QJsonDocument::fromJson(posts("/api/audio/sfx").last().body)["duration"].toDouble(),
              7.6);

    studio.setAudioMode("music");  // asks whether the music model is there
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio.musicInstalled(); }, 5000));
    studio.setMusicDuration(30);
    studio.generate();
    waitIdle();
    EXPECT_EQ(studio.status(), "✓ Music ready");
    // A whole music duration goes out as the integer 30. The second check rules out any "30." in
    // the body.
    EXPECT_TRUE(posts("/api/audio/music/generate").last().body.contains("\"duration\":30"));
    EXPECT_FALSE(posts("/api/audio/music/generate").last().body.contains("30."));

    studio.setAudioMode("speech");
    studio.setVoiceEngine("local");
    studio.setVoice("af_heart");
    studio.generate();
    waitIdle();
    // The local engine is sent as "kokoro" with a "voice" key. There is no ElevenLabs-style
    // "voice_id".
    const QJsonObject local = bodyOf(posts("/api/audio/tts").last());
    EXPECT_EQ(local["engine"], "kokoro");
    EXPECT_EQ(local["voice"], "af_heart");
    EXPECT_FALSE(local.contains("voice_id"));

    studio.setAudioMode("dialogue");
    studio.setText("Anna: Hi\nBen: Hello");
    studio.setSpeakerVoice("Ben", "bm_george");
    studio.generate();
    waitIdle();
    // The last status is the success text, so the one before it is the dialogue progress line.
    // That line counts the two parsed lines.
    EXPECT_EQ(statuses.at(statuses.size() - 2), "Rendering dialogue (2 lines)…");
    const QJsonArray lines = bodyOf(posts("/api/audio/dialogue").last())["lines"].toArray();
    ASSERT_EQ(lines.size(), 2);
    // Only Ben has a voice set. Ben speaks the second line, so index 1 carries "bm_george".
    EXPECT_EQ(lines[1].toObject()["voice"], "bm_george");
}

// The GET answer lets the installed check triggered by choosing chatterbox succeed. The clone
// route is scripted to refuse with 422.
TEST_F(AudioStudioTest, ChatterboxAndClonesSendTheirReferences) {
    server.reply("GET", "/api/audio/chatterbox", {.body = R"({"installed":true})"});
    server.reply("POST", "/api/audio/chatterbox/tts", fileReply("cb.wav"));
    server.reply("POST", "/api/audio/clone", detailReply(422, "Reference too short"));
    studio.setText("Merhaba dünya");
    studio.setVoiceEngine("chatterbox");
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio.cbInstalled(); }, 5000));
    studio.setCbLang("de");
    studio.generate();
    waitIdle();
    // The language code "de" is shown by name in the success text.
    EXPECT_EQ(studio.status(), "✓ Deutsch voice ready");
    QJsonObject body = bodyOf(posts("/api/audio/chatterbox/tts").last());
    EXPECT_EQ(body["lang"], "de");
    // No reference has been picked yet, so the body has no ref_file key at all.
    EXPECT_FALSE(body.contains("ref_file"));

    QTemporaryDir picks;
    QFile sample(picks.filePath("voice.m4a"));
    ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
    // The sample gets an m4a header so the import has real container bytes to read.
    sample.write(test::m4aHeader());
    sample.close();
    // The import is a coroutine. waitFor drives the event loop until it finishes, so the reference
    // state can be checked right after.
    QCoro::waitFor(studio.useChatterboxReference(sample.fileName()));
    ASSERT_TRUE(studio.cbRef());
    EXPECT_EQ(studio.cbRefName(), "voice.m4a");
    studio.generate();
    waitIdle();
    body = bodyOf(posts("/api/audio/chatterbox/tts").last());
    // The reference is copied into the project folder under a "cbref_" name, and the body points
    // at that copy, not at the picked file.
    EXPECT_TRUE(body["ref_file"].toString().startsWith("cbref_"));
    EXPECT_TRUE(QFile::exists(QDir(root).filePath("Genel/" + body["ref_file"].toString())));

    studio.setVoiceEngine("clone");
    QCoro::waitFor(studio.useCloneReference(sample.fileName()));
    ASSERT_TRUE(studio.cloneRef());
    // Clone references are copied under their own "ref_" prefix, separate from chatterbox
    // references.
    EXPECT_TRUE(studio.cloneRef()->startsWith("ref_"));
    studio.generate();
    waitIdle();
    EXPECT_EQ(studio.status(), "Clone failed: Reference too short");
    // With no clone engine chosen, the request names "f5".
    EXPECT_EQ(bodyOf(posts("/api/audio/clone").last())["engine"], "f5");

    studio.setCloneEngine("elevenlabs");
    EXPECT_FALSE(studio.canGenerate());  // no ElevenLabs key on the engine

    project = "..";  // a name that is no folder: nothing is copied
    QCoro::waitFor(studio.useCloneReference(sample.fileName()));
    EXPECT_EQ(studio.status(), "Couldn't import the reference audio.");
}

TEST_F(AudioStudioTest, SetUpsReportAndHoldTheStudio) {
    // The 300 ms delay keeps the install running long enough for the busy checks that follow.
    server.reply("POST", "/api/audio/music/install",
                 {.body = "{}", .delay = std::chrono::milliseconds(300)});
    server.reply("POST", "/api/audio/chatterbox/install", detailReply(507, "Not enough disk"));
    studio.setUpMusic();
    EXPECT_TRUE(studio.busy());
    EXPECT_EQ(studio.status(),
              "Setting up ACE-Step (~15 GB, one time)… this takes several minutes.");
    studio.setUpChatterbox();  // busy: does nothing
    studio.setAudioMode("sfx");
    studio.setText("rain");
    // Sound mode with text would pass on its own, as the first test shows. It is refused here only
    // because a setup is running.
    EXPECT_FALSE(studio.canGenerate());
    waitIdle();
    EXPECT_EQ(studio.status(), "✓ Music ready — describe a track and Generate.");
    EXPECT_TRUE(studio.musicInstalled());
    // The chatterbox setup called while busy never reached the engine.
    EXPECT_TRUE(posts("/api/audio/chatterbox/install").isEmpty());

    // Once idle, the chatterbox setup does run. Its 507 detail is reported and the installed flag
    // stays false.
    studio.setUpChatterbox();
    waitIdle();
    EXPECT_EQ(studio.status(), "Setup failed: Not enough disk");
    EXPECT_FALSE(studio.cbInstalled());
}

TEST_F(AudioStudioTest, VoicesLoadAndTheLibraryFollowsTheFolder) {
    // Only the ElevenLabs key is reported present, which is what lets its voice list be used.
    server.reply("GET", "/api/config/keys",
                 {.body = R"({"fal":false,"elevenlabs":true,"hf":false})"});
    server.reply("GET", "/api/audio/voices",
                 {.body = R"({"kokoro":["af_heart","bf_emma"],
                              "piper":[{"id":"tr_TR-dfki-medium","lang":"Turkish"}],
                              "elevenlabs":[{"id":"v1","name":"Rachel"}]})"});
    writeClip("one.wav");
    // appear() triggers the key and voice loads and the folder listing. The wait is on the
    // ElevenLabs voices because they arrive asynchronously.
    studio.appear();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !studio.elVoices().isEmpty(); }, 5000));
    EXPECT_TRUE(engine.cloudElevenLabs());
    // The first ElevenLabs voice in the reply becomes the selection.
    EXPECT_EQ(studio.elVoiceId(), "v1");
    EXPECT_EQ(studio.piperIds(), QSet<QString>{"tr_TR-dfki-medium"});
    ASSERT_EQ(studio.audios().size(), 1);

    // Deleting removes both the listing entry and the file on disk.
    studio.deleteClip(studio.audios().first());
    EXPECT_TRUE(studio.audios().isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(root).filePath("Genel/one.wav")));

    studio.setText("kept only for this visit");
    // reset() drops the text and the loaded voices, so nothing from this visit carries into the
    // next.
    studio.reset();
    EXPECT_TRUE(studio.text().isEmpty());
    EXPECT_TRUE(studio.elVoices().isEmpty());
}

}  // namespace
}  // namespace kelmora
