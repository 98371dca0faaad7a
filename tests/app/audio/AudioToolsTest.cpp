// The clip tools and the word-edit state of the audio studio against a scripted engine: what
// each tool sends and says, what it does afterwards (reload, reveal, nothing), the filler
// outcomes, the tools staying inert while a job runs, the input copies, and word editing with
// its stale and empty transcriptions.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "Coro.h"
#include "LoopbackServer.h"
#include "app/audio/AudioStudio.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"

namespace kelmora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::RecordedRequest;
using test::ScriptedReply;

// Builds a reply with the given JSON object and status, 200 unless stated otherwise.
ScriptedReply json(const QJsonObject& o, int status = 200) {
    return {.status = status, .body = QJsonDocument(o).toJson()};
}

// Parses a tool request body. A body that is not a JSON object gives an empty object.
QJsonObject toolBodyOf(const RecordedRequest& r) {
    return QJsonDocument::fromJson(r.body).object();
}

// Builds a transcription reply where each word spans 0.3 s and starts 0.4 s after the one before:
// 0–0.3, 0.4–0.7, and so on. "text" joins the words with single spaces, so {"Hello", " there"}
// becomes "Hello  there", because the second word keeps its own leading space.
ScriptedReply wordsReply(const QStringList& words, std::chrono::milliseconds delay = 0ms) {
    QJsonArray list;
    double t = 0;
    for (const QString& w : words) {
        list.append(QJsonObject{{"word", w}, {"start", t}, {"end", t + 0.3}});
        t += 0.4;
    }
    ScriptedReply reply = json(QJsonObject{{"text", words.join(' ')}, {"words", list}});
    reply.delay = delay;
    return reply;
}

// Fixture for the tool tests. It adds a second temporary folder for files picked from outside the
// project. Its revealer only records paths. A talk.wav clip is written and listed before every
// test.
class AudioToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().clear();
        root = QDir(projects.path()).filePath("projects");
        QSettings().setValue(AppPaths::outputRootKey, root);
        folder = QDir(root).filePath("Genel");
        QDir().mkpath(folder);
        engine.setOnline(true);
        // Reveals are collected in `revealed` instead of opening anything, so tests can check
        // which path, if any, was revealed.
        studio.setRevealer([this](const QString& path) { revealed.append(path); });
        QObject::connect(&studio, &AudioStudio::changed, &studio, [this] {
            if (studio.status() && (statuses.isEmpty() || statuses.last() != *studio.status()))
                statuses.append(*studio.status());
        });
        // talk.wav is written and then reloaded, so audios() already lists it before any tool runs
        // on clip().
        writeFile("talk.wav");
        studio.reload();
    }
    void TearDown() override { QSettings().clear(); }

    // Returns the absolute path inside the project folder, which is what the tools are handed.
    QString clip(const QString& name = "talk.wav") const { return QDir(folder).filePath(name); }
    void writeFile(const QString& name) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    void waitIdle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !studio.busy(); }, 10000)); }
    QList<RecordedRequest> posts(const QString& path) const {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path == path) out.append(r);
        return out;
    }
    QStringList names() const {
        QStringList out;
        for (const QString& p : studio.audios()) out.append(QFileInfo(p).fileName());
        return out;
    }
    // Scripts the key answer, then runs refreshCloudKeys() to completion. The client's fal flag
    // therefore matches `fal` before the test calls a tool that needs it.
    void giveFalKey(bool fal) {
        server.reply("GET", "/api/config/keys",
                     json(QJsonObject{{"fal", fal}, {"elevenlabs", false}, {"hf", false}}));
        ASSERT_TRUE(test::run(engine.refreshCloudKeys()));
        ASSERT_EQ(engine.cloudFal(), fal);
    }
    // A file the user picks from outside the project.
    QString pickable(const QString& name) {
        // The file sits outside the project, so any tool that uses it has to copy it in first.
        const QString path = QDir(outside.path()).filePath(name);
        QFile f(path);
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only compile in
        // functions returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picked");
        return path;
    }

    QTemporaryDir projects;
    QTemporaryDir outside;
    QString root;
    QString folder;
    LoopbackServer server;
    EngineClient engine{QUrl(server.baseUrl())};
    QString project = "Genel";
    AudioStudio studio{engine, [this] { return project; }};
    QStringList statuses;
    QStringList revealed;
};

// The three plain tools: running text, success text, and what follows (reveal or reload).
TEST_F(AudioToolsTest, PlainToolsSayWhatTheyDidAndFollowUp) {
    // Each case gives the route, the call that starts the tool, the file the engine writes, the
    // expected status sequence, whether the listing is reloaded, and whether the written file is
    // revealed.
    struct Case {
        const char* path;
        std::function<void(AudioStudio&, const QString&)> run;
        const char* written;
        QStringList statuses;
        bool reloads;
        bool reveals;
    };
    // Exporting subtitles reveals talk.srt and does not reload. Enhance and level reload the
    // listing and reveal nothing.
    const QList<Case> cases = {
        {"/api/audio/srt", [](AudioStudio& s, const QString& c) { s.exportSRT(c); }, "talk.srt",
         {"Exporting subtitles…", "✓ talk.srt exported"}, false, true},
        {"/api/audio/enhance", [](AudioStudio& s, const QString& c) { s.enhanceVoice(c); },
         "talk_enhanced.wav", {"Cleaning up audio…", "✓ Cleaned up (denoise + level)"}, true, false},
        {"/api/audio/level", [](AudioStudio& s, const QString& c) { s.autoLevel(c); },
         "talk_leveled.wav", {"Leveling volume…", "✓ Leveled to −16 LUFS"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        statuses.clear();
        revealed.clear();
        const QString written = c.written;
        // The engine writes a clip beside the reply, so a reload would show it.
        server.handle("POST", c.path, [this, written](const RecordedRequest&) {
            QFile f(QDir(folder).filePath(written));
            f.open(QIODevice::WriteOnly);
            f.write("RIFF");
            QFile extra(QDir(folder).filePath("zz_" + written + ".wav"));
            extra.open(QIODevice::WriteOnly);
            return json(QJsonObject{{"file", written}});
        });
        // The snapshot is taken before the run, so a difference afterwards can only come from a
        // reload during it.
        const QStringList before = names();
        c.run(studio, clip());
        // busy is already set when the call returns, before any reply arrives.
        EXPECT_TRUE(studio.busy());
        waitIdle();
        EXPECT_EQ(statuses, c.statuses);
        ASSERT_EQ(posts(c.path).size(), 1);
        // The body carries the project and the bare file name, not the absolute path clip() passed
        // in.
        EXPECT_EQ(toolBodyOf(posts(c.path).first()),
                  (QJsonObject{{"project", "Genel"}, {"file", "talk.wav"}}));
        EXPECT_EQ(names() != before, c.reloads);
        EXPECT_EQ(revealed, c.reveals ? QStringList{QDir(folder).filePath(written)} : QStringList{});
        // Reloading between cases folds this case's files into the next case's `before` snapshot.
        studio.reload();
    }
}

TEST_F(AudioToolsTest, FailuresNameTheToolAndLeaveItUsable) {
    struct Case {
        const char* path;
        std::function<void(AudioStudio&, const QString&)> run;
        ScriptedReply reply;
        QString status;
    };
    // A 422 with a detail quotes that detail. A 500 with a non-JSON body gives "Failed (500).". A
    // 200 reply without a file name gives the connection text. A name escaping the project folder
    // is only checked for its "SRT failed: " prefix.
    const QList<Case> cases = {
        {"/api/audio/srt", [](AudioStudio& s, const QString& c) { s.exportSRT(c); },
         json(QJsonObject{{"detail", "No words were found in this clip."}}, 422),
         "SRT failed: No words were found in this clip."},
        {"/api/audio/enhance", [](AudioStudio& s, const QString& c) { s.enhanceVoice(c); },
         {.status = 500, .body = "oops"}, "Enhance failed: Failed (500)."},
        {"/api/audio/level", [](AudioStudio& s, const QString& c) { s.autoLevel(c); },
         json(QJsonObject{{"nothing", true}}), "Leveling failed: Request failed (connection)."},
        // A name that reaches outside the project folder is not revealed or trusted.
        {"/api/audio/srt", [](AudioStudio& s, const QString& c) { s.exportSRT(c); },
         json(QJsonObject{{"file", "../../etc/passwd"}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        revealed.clear();
        server.reply("POST", c.path, c.reply);
        c.run(studio, clip());
        waitIdle();
        ASSERT_TRUE(studio.status());
        // An empty expected status marks the case whose text is checked only by its prefix.
        if (!c.status.isEmpty())
            EXPECT_EQ(*studio.status(), c.status);
        else
            EXPECT_TRUE(studio.status()->startsWith("SRT failed: ")) << studio.status()->toStdString();
        EXPECT_TRUE(revealed.isEmpty());
        // Not busy after a failure means the next tool call can start.
        EXPECT_FALSE(studio.busy());
    }
}

TEST_F(AudioToolsTest, FillerOutcomes) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        QString status;
        bool reloads;
    };
    // The text that an "unreliable" detection is turned into after the failure prefix.
    const QString unreliable = "Filler detection works best in English/European languages — "
                               "couldn't reliably scan this clip.";
    // A removed count of 1 gives the singular "filler" and 3 the plural. A count of 0 splits on
    // "detection": "ok" means nothing was found, "unreliable" is a failure. Only the two cases
    // that removed something reload.
    const QList<Case> cases = {
        {"one", json(QJsonObject{{"file", "a_clean.wav"}, {"removed", 1}}), "✓ Removed 1 filler",
         true},
        {"three", json(QJsonObject{{"file", "b_clean.wav"}, {"removed", 3}}),
         "✓ Removed 3 fillers", true},
        {"none", json(QJsonObject{{"removed", 0}, {"detection", "ok"}}),
         "No filler words detected in this clip.", false},
        {"unreliable", json(QJsonObject{{"removed", 0}, {"detection", "unreliable"}}),
         "De-filler failed: " + unreliable, false},
        {"refused", json(QJsonObject{{"detail", "Nothing but fillers in this clip."}}, 422),
         "De-filler failed: Nothing but fillers in this clip.", false},
        {"not json", {.status = 502, .body = "<html>"},
         "De-filler failed: De-filler failed — is the engine running?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        const QString name = c.name;
        // A "_clean.wav" file is written even for the failing cases. A changed listing therefore
        // shows that the studio reloaded, not merely that a file appeared.
        server.handle("POST", "/api/audio/defiller", [this, c, name](const RecordedRequest&) {
            QFile f(QDir(folder).filePath(name + "_clean.wav"));
            f.open(QIODevice::WriteOnly);
            return c.reply;
        });
        const QStringList before = names();
        studio.removeFillers(clip());
        waitIdle();
        // Every outcome is exactly one progress line followed by one result line.
        EXPECT_EQ(statuses, (QStringList{"Finding filler words…", c.status}));
        EXPECT_EQ(names() != before, c.reloads);
        studio.reload();
    }
    EXPECT_EQ(toolBodyOf(posts("/api/audio/defiller").first()),
              (QJsonObject{{"project", "Genel"}, {"file", "talk.wav"}}));
}

TEST_F(AudioToolsTest, EveryToolIsInertWhileAJobRuns) {
    // The fal key is given so that only the running job, not a missing key, can keep
    // makeTalkingVideo from acting.
    giveFalKey(true);
    // The 1.5 s delay keeps the sound job busy while every tool is called.
    server.reply("POST", "/api/audio/sfx",
                 {.body = QJsonDocument(QJsonObject{{"file", "sfx_x.wav"}}).toJson(),
                  .delay = 1500ms});
    studio.setAudioMode("sfx");
    studio.setText("rain");
    studio.generate();
    ASSERT_TRUE(studio.busy());
    const QString running = *studio.status();
    // pickable() writes outside the project, so an unchanged project folder shows that no tool
    // copied its input in.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    studio.exportSRT(clip());
    studio.removeFillers(clip());
    studio.enhanceVoice(clip());
    studio.autoLevel(clip());
    studio.makeTalkingVideo(clip(), pickable("face.png"));
    studio.addMusicBed(clip(), pickable("song.mp3"));
    EXPECT_EQ(*studio.status(), running);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);  // nothing copied
    waitIdle();
    // Even after the job ends, none of the tool routes ever received a request.
    for (const char* path : {"/api/audio/srt", "/api/audio/defiller", "/api/audio/enhance",
                             "/api/audio/level", "/api/video/talkinghead", "/api/audio/musicbed"})
        EXPECT_TRUE(posts(path).isEmpty()) << path;
    EXPECT_EQ(studio.status(), "✓ Sound ready");
}

TEST_F(AudioToolsTest, TalkingVideoNeedsTheFalKeyAndCopiesThePortrait) {
    // Without the fal key the tool stops before copying: it sets the key message, never becomes
    // busy and leaves no "thface_" file.
    giveFalKey(false);
    studio.makeTalkingVideo(clip(), pickable("Face.JPG"));
    EXPECT_EQ(studio.status(), AudioStudio::talkingVideoKeyMessage());
    EXPECT_FALSE(studio.busy());
    EXPECT_TRUE(QDir(folder).entryList({"thface_*"}).isEmpty());

    giveFalKey(true);
    server.reply("POST", "/api/video/talkinghead", json(QJsonObject{{"file", "talk_talking.mp4"}}));
    struct Case {
        QString picked;
        QString extension;
    };
    // The copy is named "thface_" plus six uppercase hex digits. It keeps the picked extension as
    // written ("Face.JPG" gives "JPG"), and an extensionless pick gets "png".
    for (const Case& c : QList<Case>{{"Face.JPG", "JPG"}, {"portrait", "png"}}) {
        SCOPED_TRACE(c.picked.toStdString());
        statuses.clear();
        // Clearing the recorded requests makes the count below cover only this case.
        server.clearRequests();
        const QStringList before = names();
        studio.makeTalkingVideo(clip(), pickable(c.picked));
        waitIdle();
        ASSERT_EQ(posts("/api/video/talkinghead").size(), 1);
        const QJsonObject body = toolBodyOf(posts("/api/video/talkinghead").first());
        const QString image = body.value("image_file").toString();
        EXPECT_TRUE(QRegularExpression("^thface_[0-9A-F]{6}\\." + c.extension + "$")
                        .match(image)
                        .hasMatch())
            << image.toStdString();
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(image)));
        EXPECT_EQ(body.value("audio_file").toString(), "talk.wav");
        EXPECT_EQ(body.value("project").toString(), "Genel");
        ASSERT_EQ(statuses.size(), 2);
        EXPECT_TRUE(statuses[0].contains("fal") && statuses[0].endsWith("…"));
        EXPECT_EQ(statuses[1], "✓ Talking video ready — open the Video studio to see it.");
        // The audio listing is left as it was, since the talking video is not an audio clip of
        // this studio.
        EXPECT_EQ(names(), before);
    }

    // A portrait that cannot be copied: said, and the engine is not asked.
    server.clearRequests();
    // The picked file was never written, so the copy fails. The status says so, the studio stays
    // idle and no request is sent.
    studio.makeTalkingVideo(clip(), QDir(outside.path()).filePath("gone.png"));
    waitIdle();
    EXPECT_EQ(studio.status(), "Couldn't import the portrait.");
    EXPECT_FALSE(studio.busy());
    EXPECT_TRUE(posts("/api/video/talkinghead").isEmpty());

    // A 502 with a detail is quoted after "Talking video failed: ".
    server.reply("POST", "/api/video/talkinghead", json(QJsonObject{{"detail", "fal said no"}}, 502));
    studio.makeTalkingVideo(clip(), pickable("face.png"));
    waitIdle();
    EXPECT_EQ(studio.status(), "Talking video failed: fal said no");
}

TEST_F(AudioToolsTest, MusicBedCopiesTheMusicAndReloads) {
    server.handle("POST", "/api/audio/musicbed", [this](const RecordedRequest&) {
        QFile f(QDir(folder).filePath("talk_musicbed.wav"));
        f.open(QIODevice::WriteOnly);
        return json(QJsonObject{{"file", "talk_musicbed.wav"}});
    });
    // The picked "song" has no extension, and its copy is named "music_" plus six uppercase hex
    // digits with ".mp3".
    studio.addMusicBed(clip(), pickable("song"));
    waitIdle();
    EXPECT_EQ(statuses, (QStringList{"Mixing music bed (ducking under speech)…",
                                     "✓ Music-bed mix ready"}));
    const QJsonObject body = toolBodyOf(posts("/api/audio/musicbed").first());
    EXPECT_EQ(body.value("file").toString(), "talk.wav");
    const QString music = body.value("music").toString();
    EXPECT_TRUE(QRegularExpression("^music_[0-9A-F]{6}\\.mp3$").match(music).hasMatch())
        << music.toStdString();
    // The mix is listed; the music copy is not.
    QStringList listed = names();
    // Sorted because the test does not depend on the listing's order.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"talk.wav", "talk_musicbed.wav"}));

    project = "../elsewhere";  // no folder under the projects root
    studio.addMusicBed(clip(), pickable("song.mp3"));
    waitIdle();
    EXPECT_EQ(studio.status(), "Couldn't import the music");
    EXPECT_FALSE(studio.busy());
    // The failed copy stops before the engine, so the count stays at the first run's single
    // request.
    EXPECT_EQ(posts("/api/audio/musicbed").size(), 1);

    project = "Genel";
    // A 500 whose body has no detail falls back to "Failed (500)." after the tool's prefix.
    server.reply("POST", "/api/audio/musicbed", {.status = 500, .body = "{}"});
    studio.addMusicBed(clip(), pickable("song.mp3"));
    waitIdle();
    EXPECT_EQ(studio.status(), "Mix failed: Failed (500).");
}

TEST_F(AudioToolsTest, WordEditSendsTheChosenIndexAndTrimmedReplacement) {
    // Two of the words carry a leading space, as transcription chips do, which the replacement
    // check relies on.
    server.reply("POST", "/api/audio/words", wordsReply({"Hello", " there", "my", " friend"}));
    studio.editWords(clip());
    // The sheet opens at once for the clip, with no words until the transcription reply arrives.
    ASSERT_TRUE(studio.weItem());
    EXPECT_EQ(studio.weItem()->url, clip());
    EXPECT_TRUE(studio.weWords().isEmpty());  // transcribing
    ASSERT_TRUE(QTest::qWaitFor([this] { return !studio.weWords().isEmpty(); }, 5000));
    EXPECT_EQ(studio.weWords().size(), 4);
    // Nothing is selected yet, so there is nothing to apply.
    EXPECT_FALSE(studio.canApplyWordEdit());

    studio.selectWord(3);
    EXPECT_EQ(studio.weReplacement(), "friend");  // the chip keeps its space, the field not
    // A replacement made only of spaces and tabs counts as empty.
    studio.setWeReplacement(" \t ");
    EXPECT_FALSE(studio.canApplyWordEdit());
    studio.setWeReplacement("  pal\t");
    ASSERT_TRUE(studio.canApplyWordEdit());

    // A failure keeps the sheet with its choice.
    server.reply("POST", "/api/audio/word_edit", {.status = 500, .body = "{}"});
    studio.applyWordEdit(clip());
    // Both flags change synchronously as the edit starts. A second apply is refused while the
    // first runs.
    EXPECT_TRUE(studio.weBusy());
    EXPECT_FALSE(studio.canApplyWordEdit());
    studio.closeWordEdit();  // ignored while the edit runs
    EXPECT_TRUE(studio.weItem());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !studio.weBusy(); }, 5000));
    EXPECT_EQ(studio.status(), "Word edit failed: Word edit failed (500).");
    EXPECT_TRUE(studio.weItem());
    EXPECT_EQ(studio.weSelected(), 3);
    // The field keeps what was typed. The trimming to "pal" only happens in the request body.
    EXPECT_EQ(studio.weReplacement(), "  pal\t");
    const QJsonObject body = toolBodyOf(posts("/api/audio/word_edit").first());
    EXPECT_EQ(body, (QJsonObject{{"project", "Genel"}, {"file", "talk.wav"}, {"index", 3},
                                 {"replacement", "pal"}}));

    // Success closes the sheet and lists the edited clip.
    server.handle("POST", "/api/audio/word_edit", [this](const RecordedRequest&) {
        // Writing talk_edit.wav before answering lets the reload after a successful edit list the
        // new clip.
        QFile f(QDir(folder).filePath("talk_edit.wav"));
        f.open(QIODevice::WriteOnly);
        return json(QJsonObject{{"file", "talk_edit.wav"}});
    });
    studio.applyWordEdit(clip());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !studio.weBusy(); }, 5000));
    EXPECT_FALSE(studio.weItem());
    EXPECT_EQ(studio.status(), "✓ Word replaced");
    EXPECT_TRUE(names().contains("talk_edit.wav"));
}

TEST_F(AudioToolsTest, TranscriptionFailuresAndEmptyClipsOfferRetry) {
    server.reply("POST", "/api/audio/words", {.status = 500, .body = "{}"});
    studio.editWords(clip());
    // A 500 from the words route ends transcription with an error message instead of an empty word
    // list.
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio.weError().has_value(); }, 5000));
    EXPECT_EQ(studio.weError(),
              "transcription failed or timed out — check the engine and try again.");

    server.reply("POST", "/api/audio/words", wordsReply({}));
    studio.loadWords(clip());  // Retry: back to the transcribing look first
    // Retry clears both the error and the no-words flag before the new answer arrives.
    EXPECT_FALSE(studio.weError());
    EXPECT_FALSE(studio.weNoWords());
    // An empty word list is its own state, distinct from a failure.
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio.weNoWords(); }, 5000));
    EXPECT_TRUE(studio.weWords().isEmpty());

    server.reply("POST", "/api/audio/words", wordsReply({"again"}));
    studio.loadWords(clip());
    // A non-empty answer clears the no-words state again.
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio.weWords().size() == 1; }, 5000));
    EXPECT_FALSE(studio.weNoWords());
}

TEST_F(AudioToolsTest, AStaleTranscriptionNeverFillsALaterSheet) {
    writeFile("other.wav");
    // talk.wav's answer is held back 800 ms while other.wav is answered at once. The stale reply
    // therefore lands after the second sheet is already filled.
    server.handle("POST", "/api/audio/words", [](const RecordedRequest& r) {
        if (toolBodyOf(r).value("file").toString() == "talk.wav")
            return wordsReply({"old", "words"}, 800ms);
        return wordsReply({"new", "words", "here"});
    });
    studio.editWords(clip());
    // Each opening gets its own id. A reply for an earlier id is what must be dropped.
    const QUuid first = studio.weItem()->id;
    studio.closeWordEdit();
    EXPECT_FALSE(studio.weItem());
    studio.editWords(clip("other.wav"));
    EXPECT_NE(studio.weItem()->id, first);
    ASSERT_TRUE(QTest::qWaitFor([this] { return studio.weWords().size() == 3; }, 5000));
    QTest::qWait(1200);  // the first opening's answer has come and gone
    // Both transcriptions were requested, so the old answer really did arrive and was ignored.
    ASSERT_EQ(posts("/api/audio/words").size(), 2);
    EXPECT_EQ(studio.weWords().first().word, "new");
    EXPECT_EQ(studio.weWords().size(), 3);
}

TEST_F(AudioToolsTest, TrimBlanksTakesOnlySpacesAndTabs) {
    // Only spaces and tabs are stripped from both ends. A leading newline stays ("\nx " gives
    // "\nx"), and an all-blank or empty input gives "".
    const QList<QPair<QString, QString>> cases = {
        {" hello", "hello"}, {"\thi \t", "hi"}, {"two words ", "two words"},
        {" \t ", ""},        {"\nx ", "\nx"},   {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(AudioStudio::trimBlanks(in), out) << in.toStdString();
}

}  // namespace
}  // namespace kelmora
