// How the audio family reads the engine's replies and what it sends, against a scripted server
// that can answer what a healthy engine never would.
#include <gtest/gtest.h>

#include <functional>

#include "AudioTestSupport.h"
#include "Coro.h"
#include "LoopbackServer.h"
#include "engine/audio/EngineAudio.h"
#include "engine/audio/EngineAudioTools.h"

using namespace kelmora;
using test::LoopbackServer;
using test::ScriptedReply;

namespace {

// Members are initialised in declaration order. The server must come first so its base URL exists
// when the client is built. audio and tools share that one client, so both send their requests to
// the scripted server.
struct AudioReplies : ::testing::Test {
    LoopbackServer server;
    EngineClient client{QUrl(server.baseUrl())};
    EngineAudio audio{client};
    EngineAudioTools tools{client};

    // The loops below script the same method and path again for each case and expect the new
    // reply. So a later script for a path takes over from the earlier one.
    void script(const QString& method, const QString& path, int status, QByteArray body,
                QByteArray contentType = "application/json") {
        server.reply(method, path, {.status = status, .body = body, .contentType = contentType});
    }
    // This parses the body of the most recent recorded request. At least one request must have
    // been made, because constLast on an empty list is not allowed.
    QJsonObject lastBody() { return test::bodyOf(server.requests().constLast().body); }
};

// One speech call, its path and its two fixed texts.
struct SpeechCall {
    // This name is used only in traces.
    const char* name;
    QString path;
    // A failure text is this prefix, then the status, then ").". For example, "TTS failed (" with
    // status 500 gives "TTS failed (500).".
    QString prefix;
    // This sentence is used both when the engine cannot be reached and when a 2xx reply carries no
    // usable "file".
    QString connection;
    // The call runs against whichever EngineAudio is passed in. That lets the fixture's instance
    // and the offline instance share one list.
    std::function<QCoro::Task<FileResult>(EngineAudio&)> call;
};

const QList<SpeechCall>& speechCalls() {
    // The list is built once and shared by the scripted test and the offline test, so both check
    // the same four calls.
    static const QList<SpeechCall> calls = {
        {"tts", "/api/audio/tts", "TTS failed (", "Audio generation failed (connection).",
         [](EngineAudio& a) {
             return a.audioTTS("P", "Hi", "kokoro", "af_heart", std::nullopt, 1.0);
         }},
        {"clone", "/api/audio/clone", "Clone failed (", "Voice cloning failed (connection).",
         [](EngineAudio& a) { return a.audioClone("P", "Hi", "ref.wav", std::nullopt, "f5"); }},
        {"dialogue", "/api/audio/dialogue", "Dialogue failed (", "Dialogue failed (connection).",
         [](EngineAudio& a) { return a.audioDialogue("P", QJsonArray{}); }},
        {"sfx", "/api/audio/sfx", "Sound FX failed (", "Sound FX generation failed (connection).",
         [](EngineAudio& a) { return a.audioSFX("P", "rain", 2.5); }},
    };
    return calls;
}

}  // namespace

TEST_F(AudioReplies, SpeechCallsReadTheirOwnRepliesWithTheirOwnSentences) {
    struct Case {
        int status;
        QByteArray body;
        // none: the file "a.wav"; "prefix": the call's prefix with the status; "connection":
        // the call's connection sentence; else this text.
        QString expected;
    };
    // Any 2xx status with a safe "file" text gives that file, 201 included. A non-2xx reply with a
    // text "detail" passes that detail on. Any other non-2xx reply, such as a list detail, a
    // "message" key, HTML or an empty body, gives the prefix with the status. A 2xx reply without
    // a text "file" gives the connection sentence.
    const Case cases[] = {
        {200, R"({"file":"a.wav","duration":2.1,"engine":"kokoro"})", ""},
        {201, R"({"file":"a.wav"})", ""},
        {500, R"({"detail":"CUDA out of memory"})", "CUDA out of memory"},
        {500, "Internal Server Error", "prefix"},
        {502, "<html>bad gateway</html>", "prefix"},
        {422, R"({"detail":[{"loc":["body","text"],"msg":"field required"}]})", "prefix"},
        {409, R"({"message":"busy"})", "prefix"},
        {404, "", "prefix"},
        {200, R"({"detail":"no file"})", "connection"},
        {200, R"({"file":7})", "connection"},
        {200, "<html>ok</html>", "connection"},
        {200, "null", "connection"},
        // Results are visible files of the project folder: a name reaching outside it, the
        // project's manifest or a hidden file is an answer the studio cannot use.
        {200, R"({"file":"../../.bashrc"})", "The engine's reply could not be read."},
        {200, R"({"file":""})", "The engine's reply could not be read."},
        {200, R"({"file":"manifest.json"})", "The engine's reply could not be read."},
        {200, R"({"file":".a.wav.words.json"})", "The engine's reply could not be read."},
    };
    for (const SpeechCall& call : speechCalls()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                             .arg(call.name)
                             .arg(c.status)
                             .arg(QString::fromUtf8(c.body))
                             .toStdString());
            // This re-scripts the path for every case, so each call reads only this case's reply.
            script("POST", call.path, c.status, c.body);
            // The expectation is chosen from the case's marker. For example, clone with 502
            // expects "Clone failed (502).".
            FileResult expected = FileResult::ofFile("a.wav");
            if (c.expected == "prefix")
                expected = FileResult::ofError(call.prefix + QString::number(c.status) + ").");
            else if (c.expected == "connection")
                expected = FileResult::ofError(call.connection);
            else if (!c.expected.isEmpty())
                expected = FileResult::ofError(c.expected);
            EXPECT_EQ(test::run(call.call(audio)), expected);
        }
    }
}

TEST(AudioOffline, EveryCallWordsAnUnreachableEngineItsOwnWay) {
    // closedPortBase gives an address nothing answers on. Every call therefore fails at connection
    // and falls back to its own wording.
    EngineClient client(test::closedPortBase());
    EngineAudio audio(client);
    EngineAudioTools tools(client);
    for (const SpeechCall& call : speechCalls()) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(test::run(call.call(audio)), FileResult::ofError(call.connection));
    }
    // The calls built on the shared helper all use this one general sentence, not a sentence of
    // their own.
    const auto requestFailed = FileResult::ofError("Request failed (connection).");
    EXPECT_EQ(test::run(audio.chatterboxTTS("P", "Hi", "tr", std::nullopt)), requestFailed);
    EXPECT_EQ(test::run(audio.generateMusic("P", "calm", 30)), requestFailed);
    EXPECT_EQ(test::run(tools.audioSRT("P", "a.wav")), requestFailed);
    EXPECT_EQ(test::run(tools.talkingHead("P", "face.png", "a.wav")), requestFailed);
    // The installs return a sentence on failure rather than a FileResult. The probes and the Piper
    // download return false instead.
    EXPECT_EQ(test::run(audio.chatterboxInstall()),
              "Couldn't set up Chatterbox — check your connection.");
    EXPECT_EQ(test::run(audio.musicInstall()), "Couldn't set up ACE-Step — check your connection.");
    EXPECT_FALSE(test::run(audio.chatterboxInstalled()));
    EXPECT_FALSE(test::run(audio.musicInstalled()));
    EXPECT_FALSE(test::run(audio.piperDownload("en_US-lessac-medium")));
    // The voice list throws a transport error rather than returning an empty list. The word list
    // returns nothing.
    EXPECT_THROW(test::run(audio.audioVoices()), EngineTransportError);
    EXPECT_EQ(test::run(tools.audioWords("P", "a.wav")), std::nullopt);
    // The word edit has no fixed sentence: the connection's own text is passed on.
    EXPECT_EQ(test::run(tools.audioWordEdit("P", "a.wav", 0, "hi")),
              FileResult::ofError("Could not connect to the server."));
    EXPECT_EQ(test::run(tools.audioDefiller("P", "a.wav")),
              (DefillerResult{std::nullopt, 0, "De-filler failed — is the engine running?"}));
}

TEST_F(AudioReplies, ToolsThroughTheSharedHelperUseItsGeneralTexts) {
    using Call = std::function<QCoro::Task<FileResult>()>;
    const QList<std::pair<QString, Call>> calls = {
        {"/api/audio/chatterbox/tts", [&] { return audio.chatterboxTTS("P", "Hi", "tr", {}); }},
        {"/api/audio/music/generate", [&] { return audio.generateMusic("P", "calm", 30); }},
        {"/api/audio/srt", [&] { return tools.audioSRT("P", "a.wav"); }},
        {"/api/audio/enhance", [&] { return tools.audioEnhance("P", "a.wav"); }},
        {"/api/audio/level", [&] { return tools.audioLevel("P", "a.wav"); }},
        {"/api/audio/musicbed", [&] { return tools.musicBed("P", "a.wav", "m.mp3"); }},
        {"/api/video/talkinghead", [&] { return tools.talkingHead("P", "f.png", "a.wav"); }},
    };
    // This table covers the shared helper's rules. A 2xx reply without "file" gives "Request
    // failed (connection).". A name in a subfolder, the manifest or a hidden file cannot be read.
    // A non-2xx reply with a text "detail" passes it on. Anything else gives "Failed (" plus the
    // status, for example "Failed (404).", and a list detail at 422 gives "Failed (422).".
    const std::tuple<int, QByteArray, FileResult> cases[] = {
        {200, R"({"file":"out.wav"})", FileResult::ofFile("out.wav")},
        {200, R"({"ok":true})", FileResult::ofError("Request failed (connection).")},
        {200, R"({"file":"sub/out.wav"})",
         FileResult::ofError("The engine's reply could not be read.")},
        {200, R"({"file":"manifest.json"})",
         FileResult::ofError("The engine's reply could not be read.")},
        {200, R"({"file":".out.wav.words.json"})",
         FileResult::ofError("The engine's reply could not be read.")},
        {500, R"({"detail":"ffmpeg missing"})", FileResult::ofError("ffmpeg missing")},
        {404, "", FileResult::ofError("Failed (404).")},
        {422, R"({"detail":[1,2]})", FileResult::ofError("Failed (422).")},
    };
    for (const auto& [path, call] : calls) {
        for (const auto& [status, body, expected] : cases) {
            SCOPED_TRACE((path + " " + QString::number(status)).toStdString());
            script("POST", path, status, body);
            EXPECT_EQ(test::run(call()), expected);
        }
    }
}

TEST_F(AudioReplies, OptionalKeysAreSentExactlyWhenTheCallSays) {
    script("POST", "/api/audio/tts", 200, R"({"file":"a.wav"})");
    // An empty voice_id is still sent as "". Whether voice_id is sent depends on the optional
    // being set, not on its text.
    test::run(audio.audioTTS("P", "Hi", "elevenlabs", "", QString(""), 1.0));
    EXPECT_EQ(lastBody(), (QJsonObject{{"project", "P"},
                                       {"text", "Hi"},
                                       {"engine", "elevenlabs"},
                                       {"voice", ""},
                                       {"voice_id", ""},
                                       {"speed", 1.0}}));
    test::run(audio.audioTTS("P", "Hi", "kokoro", "af_heart", std::nullopt, 1.25));
    // With std::nullopt the key is absent. The speed goes out as given, here 1.25.
    EXPECT_FALSE(lastBody().contains("voice_id"));
    EXPECT_EQ(lastBody().value("speed").toDouble(), 1.25);

    script("POST", "/api/audio/clone", 200, R"({"file":"a.wav"})");
    // ref_text is sent only when it is set and not empty, so an empty string is left out just like
    // std::nullopt.
    const std::pair<std::optional<QString>, bool> refTexts[] = {
        {std::nullopt, false}, {QString(""), false}, {QString("hello there"), true}};
    for (const auto& [refText, sent] : refTexts) {
        test::run(audio.audioClone("P", "Hi", "ref.wav", refText, "f5"));
        EXPECT_EQ(lastBody().contains("ref_text"), sent);
        EXPECT_EQ(lastBody().value("ref_file").toString(), "ref.wav");
    }

    script("POST", "/api/audio/chatterbox/tts", 200, R"({"file":"a.wav"})");
    // For Chatterbox, ref_file is sent whenever the optional is set, even when it is empty. Only
    // std::nullopt leaves it out, unlike the clone's ref_text.
    const std::pair<std::optional<QString>, bool> refFiles[] = {
        {std::nullopt, false}, {QString(""), true}, {QString("voice.wav"), true}};
    for (const auto& [refFile, sent] : refFiles) {
        test::run(audio.chatterboxTTS("P", "Merhaba", "tr", refFile));
        EXPECT_EQ(lastBody().contains("ref_file"), sent);
        EXPECT_EQ(lastBody().value("lang").toString(), "tr");
    }
}

TEST_F(AudioReplies, NumbersGoOutAsTheKindTheEngineExpects) {
    script("POST", "/api/audio/sfx", 200, R"({"file":"a.wav"})");
    test::run(audio.audioSFX("P", "door knock", 2.5));
    // The raw body is checked so the duration is seen to go out as the fractional 2.5.
    EXPECT_TRUE(server.requests().constLast().body.contains(R"("duration":2.5)"));

    script("POST", "/api/audio/music/generate", 200, R"({"file":"a.wav"})");
    test::run(audio.generateMusic("P", "calm piano", 30));
    // The music duration must be a JSON integer, 30 rather than 30.0. The word-edit index is held
    // to the same rule below.
    EXPECT_TRUE(json::isInteger(lastBody().value("duration")));
    EXPECT_EQ(lastBody().value("duration").toInteger(), 30);

    script("POST", "/api/audio/word_edit", 200, R"({"file":"b.wav"})");
    test::run(tools.audioWordEdit("P", "a.wav", 3, "world"));
    EXPECT_EQ(
        lastBody(),
        (QJsonObject{{"project", "P"}, {"file", "a.wav"}, {"index", 3}, {"replacement", "world"}}));
    EXPECT_TRUE(json::isInteger(lastBody().value("index")));

    // A speed JSON cannot write is a request that cannot be sent; nothing goes out.
    const int before = server.requestCount();
    EXPECT_EQ(test::run(audio.audioTTS("P", "Hi", "kokoro", "af_heart", std::nullopt, qQNaN())),
              FileResult::ofError("Audio generation failed (connection)."));
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(AudioReplies, BodiesUseTheEnginesKeysAndPassDialogueLinesThrough) {
    script("POST", "/api/video/talkinghead", 200, R"({"file":"v.mp4"})");
    test::run(tools.talkingHead("P", "face.png", "a.wav"));
    // The talking-head body uses "image_file" and "audio_file". The music bed body uses "file" and
    // "music".
    EXPECT_EQ(lastBody(),
              (QJsonObject{{"project", "P"}, {"image_file", "face.png"}, {"audio_file", "a.wav"}}));

    script("POST", "/api/audio/musicbed", 200, R"({"file":"m.wav"})");
    test::run(tools.musicBed("P", "a.wav", "song.mp3"));
    EXPECT_EQ(lastBody(),
              (QJsonObject{{"project", "P"}, {"file", "a.wav"}, {"music", "song.mp3"}}));

    const QJsonArray lines = {
        QJsonObject{{"text", "Hello"}, {"voice", "af_heart"}, {"engine", "kokoro"}},
        QJsonObject{{"text", "Merhaba"}, {"voice", "tr_TR-dfki-medium"}, {"engine", "piper"}}};
    script("POST", "/api/audio/dialogue", 200, R"({"file":"d.wav"})");
    test::run(audio.audioDialogue("P", lines));
    // The dialogue lines reach the body unchanged under "lines", next to "project".
    EXPECT_EQ(lastBody(), (QJsonObject{{"project", "P"}, {"lines", lines}}));

    // Both installs post "{}". Chatterbox succeeds on a 2xx status with an empty body, which shows
    // it reads only the status.
    script("POST", "/api/audio/music/install", 200, R"({"status":"installed"})");
    script("POST", "/api/audio/chatterbox/install", 200, "");
    EXPECT_EQ(test::run(audio.musicInstall()), std::nullopt);
    EXPECT_EQ(server.requests().constLast().body, "{}");
    EXPECT_EQ(test::run(audio.chatterboxInstall()), std::nullopt);  // the body is not read
    EXPECT_EQ(server.requests().constLast().body, "{}");
    EXPECT_EQ(server.requests().constLast().header("Content-Type"), "application/json");
}

TEST_F(AudioReplies, PiperDownloadIsTrueOnlyForDone) {
    // Only a 2xx reply whose "status" is exactly the text "done" counts. "Done", "done " with a
    // trailing space, a boolean, a missing key, text that is not JSON, and any non-2xx status all
    // give false.
    const std::tuple<int, QByteArray, bool> cases[] = {
        {200, R"({"status":"done"})", true},
        {200, R"({"status":"done","id":"x","size_mb":60})", true},
        {200, R"({"status":"downloading"})", false},
        {200, R"({"status":"Done"})", false},
        {200, R"({"status":"done "})", false},
        {200, R"({})", false},
        {200, R"({"status":true})", false},
        {200, "not json", false},
        {404, R"({"status":"done"})", false},
        {500, R"({"detail":"network"})", false},
    };
    for (const auto& [status, body, expected] : cases) {
        SCOPED_TRACE(status);
        SCOPED_TRACE(body.toStdString());
        script("POST", "/api/audio/piper/download", status, body);
        EXPECT_EQ(test::run(audio.piperDownload("en_US-lessac-medium")), expected);
    }
    // The download body carries only the voice id under "id".
    EXPECT_EQ(lastBody(), (QJsonObject{{"id", "en_US-lessac-medium"}}));
}

TEST_F(AudioReplies, InstallProbesAreFalseUnlessTheEngineSaysInstalled) {
    // Each case is scripted on both probe paths. Only a 2xx reply with "installed" as boolean true
    // gives true. The text "yes" gives false, and so does a 500 even when its body says true.
    const std::tuple<int, QByteArray, bool> cases[] = {
        {200, R"({"installed":true})", true},
        {200, R"({"installed":false})", false},
        {200, "null", false},
        {200, R"({})", false},
        {200, R"({"installed":"yes"})", false},
        {500, R"({"installed":true})", false},
    };
    for (const auto& [status, body, expected] : cases) {
        SCOPED_TRACE(body.toStdString());
        script("GET", "/api/audio/chatterbox", status, body);
        script("GET", "/api/audio/music", status, body);
        EXPECT_EQ(test::run(audio.chatterboxInstalled()), expected);
        EXPECT_EQ(test::run(audio.musicInstalled()), expected);
    }
}

TEST_F(AudioReplies, InstallsPassTheEnginesErrorOn) {
    // Any 2xx status is success, even with an HTML body. A non-2xx reply with a text "detail"
    // passes it on, as with 507. Otherwise the result is "Engine error (HTTP n).", for example for
    // 500 with HTML or 422 with a list detail.
    const std::tuple<int, QByteArray, OptionalText> cases[] = {
        {200, R"({"status":"installed"})", std::nullopt},
        {200, "<html>whatever</html>", std::nullopt},
        {500, "<html>Internal Server Error</html>", QString("Engine error (HTTP 500).")},
        {507, R"({"detail":"Not enough disk space (15 GB needed)."})",
         QString("Not enough disk space (15 GB needed).")},
        {422, R"({"detail":[{"msg":"x"}]})", QString("Engine error (HTTP 422).")},
    };
    for (const auto& [status, body, expected] : cases) {
        SCOPED_TRACE(body.toStdString());
        script("POST", "/api/audio/music/install", status, body);
        script("POST", "/api/audio/chatterbox/install", status, body);
        EXPECT_EQ(test::run(audio.musicInstall()), expected);
        EXPECT_EQ(test::run(audio.chatterboxInstall()), expected);
    }
}

TEST_F(AudioReplies, VoiceListsDecodeStrictly) {
    script("GET", "/api/audio/voices", 200, R"({"kokoro":["af_heart"],"elevenlabs":[]})");
    // A voice list that lacks the "piper" key is rejected as a whole with a decode error, not
    // filled with an empty list.
    EXPECT_THROW(test::run(audio.audioVoices()), json::DecodeError);

    script("GET", "/api/audio/voices", 200, R"({"kokoro":[],"piper":[],"elevenlabs":[]})");
    EXPECT_EQ(test::run(audio.audioVoices()), AudioVoices{});

    script("GET", "/api/audio/voices", 200,
           R"({"kokoro":["af_heart"],"piper":[{"id":"tr_TR-dfki-medium","lang":"tr_TR"}],
               "elevenlabs":[{"id":"v1","name":"Rachel"},{"id":null},{}]})");
    const AudioVoices voices = test::run(audio.audioVoices());
    EXPECT_EQ(voices.kokoro, QList<QString>{"af_heart"});
    EXPECT_EQ(voices.piper, (QList<PiperVoice>{{"tr_TR-dfki-medium", "tr_TR"}}));
    // ElevenLabs entries with a null id, or with no keys at all, decode to default voices rather
    // than failing.
    EXPECT_EQ(voices.elevenlabs, (QList<ElVoice>{{QString("v1"), QString("Rachel")}, {}, {}}));

    // A 500 reply throws an EngineError that carries the engine's detail text.
    script("GET", "/api/audio/voices", 500, R"({"detail":"Kokoro failed to load"})");
    try {
        test::run(audio.audioVoices());
        FAIL() << "expected an engine error";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.detail(), "Kokoro failed to load");
    }

    script("GET", "/api/tts/voices", 200, R"({"local":["af_heart"]})");
    EXPECT_THROW(test::run(audio.ttsVoices()), json::DecodeError);

    script(
        "GET", "/api/audio/piper/catalog", 200,
        R"([{"id":"a","lang":"en_US","hf":"x/y","downloaded":true},{"id":"b","lang":"de_DE","hf":"z"}])");
    // The catalog reply, whose second entry has no "downloaded", is rejected as a whole.
    EXPECT_THROW(test::run(audio.piperCatalog()), json::DecodeError);
}

TEST_F(AudioReplies, FillerRemovalDecisionTable) {
    const QString notRunning = "De-filler failed — is the engine running?";
    const QString unreliable =
        "Filler detection works best in English/European languages — "
        "couldn't reliably scan this clip.";
    // On 2xx, a positive "removed" count returns the file and the count with no message, whatever
    // the detection says. A zero count with detection exactly "unreliable" drops the file and
    // gives the language message. The capitalised "Unreliable" gives neither. A zero count without
    // detection keeps the file. A non-2xx text detail passes on and its removed count is ignored.
    // HTML, a list detail, a fractional count or an array body give notRunning. A 422 reply whose
    // body has only "error" gives "De-filler failed.".
    const std::tuple<int, QByteArray, DefillerResult> cases[] = {
        {200, "{}", {std::nullopt, 0, std::nullopt}},
        {200, R"({"file":"c.wav","removed":3,"detection":"ok"})", {QString("c.wav"), 3, {}}},
        {200,
         R"({"file":"c.wav","removed":3,"detection":"unreliable"})",
         {QString("c.wav"), 3, {}}},
        {200,
         R"({"file":"c.wav","removed":0,"detection":"unreliable"})",
         {std::nullopt, 0, unreliable}},
        {200, R"({"detection":"unreliable"})", {std::nullopt, 0, unreliable}},
        {200, R"({"removed":0,"detection":"Unreliable"})", {std::nullopt, 0, std::nullopt}},
        {200, R"({"file":"c.wav","removed":0})", {QString("c.wav"), 0, std::nullopt}},
        {500, "<html><body>Internal Server Error</body></html>", {std::nullopt, 0, notRunning}},
        {422, R"({"detail":[{"msg":"field required"}]})", {std::nullopt, 0, notRunning}},
        {422, R"({"error":"x"})", {std::nullopt, 0, "De-filler failed."}},
        {500, R"({"detail":"Whisper crashed","removed":4})", {std::nullopt, 0, "Whisper crashed"}},
        {200, R"({"removed":2.5})", {std::nullopt, 0, notRunning}},
        {200, R"([1,2])", {std::nullopt, 0, notRunning}},
        {200,
         R"({"file":"../c.wav","removed":2})",
         {std::nullopt, 0, "The engine's reply could not be read."}},
        {200,
         R"({"file":"manifest.json","removed":2})",
         {std::nullopt, 0, "The engine's reply could not be read."}},
    };
    for (const auto& [status, body, expected] : cases) {
        SCOPED_TRACE(status);
        SCOPED_TRACE(body.toStdString());
        script("POST", "/api/audio/defiller", status, body);
        EXPECT_EQ(test::run(tools.audioDefiller("P", "a.wav")), expected);
    }
}

TEST_F(AudioReplies, WordListIsNoneOnAnyFailure) {
    const QByteArray good =
        R"({"text":"Hi there","words":[{"word":"Hi","start":0,"end":0.3},
                                       {"word":"there","start":0.35,"end":0.8}]})";
    script("POST", "/api/audio/words", 200, good);
    // Each word carries its text with a start and an end time, in seconds as the values suggest.
    EXPECT_EQ(test::run(tools.audioWords("P", "a.wav")),
              (WordList{"Hi there", {{"Hi", 0, 0.3}, {"there", 0.35, 0.8}}}));

    // One word without "end", a reply without "text", and any non-2xx status, even one carrying
    // the good body, all give no list. A 404 detail is dropped rather than passed on.
    const std::pair<int, QByteArray> failures[] = {
        {200, R"({"text":"Hi","words":[{"word":"Hi","start":0}]})"},
        {200, R"({"words":[]})"},
        {500, good},
        {404, R"({"detail":"File not found"})"},
    };
    for (const auto& [status, body] : failures) {
        SCOPED_TRACE(body.toStdString());
        script("POST", "/api/audio/words", status, body);
        EXPECT_EQ(test::run(tools.audioWords("P", "a.wav")), std::nullopt);
    }
}

TEST_F(AudioReplies, WordEditReadsItsOwnReply) {
    // A non-2xx reply with a text "detail" passes it on, as with 400. Otherwise the result is
    // "Word edit failed (" plus the status. Unlike the speech calls, a 2xx reply with no "file"
    // says the reply could not be read. An absolute path and a hidden words file are refused the
    // same way.
    const std::tuple<int, QByteArray, FileResult> cases[] = {
        {200, R"({"file":"a_edit.wav"})", FileResult::ofFile("a_edit.wav")},
        {422, R"({"detail":[{"msg":"index"}]})", FileResult::ofError("Word edit failed (422).")},
        {500, "oops", FileResult::ofError("Word edit failed (500).")},
        {400, R"({"detail":"Index out of range"})", FileResult::ofError("Index out of range")},
        {200, R"({"name":"a.wav"})", FileResult::ofError("The engine's reply could not be read.")},
        {200, R"({"file":"/tmp/a.wav"})",
         FileResult::ofError("The engine's reply could not be read.")},
        {200, R"({"file":".a.wav.words.json"})",
         FileResult::ofError("The engine's reply could not be read.")},
    };
    for (const auto& [status, body, expected] : cases) {
        SCOPED_TRACE(body.toStdString());
        script("POST", "/api/audio/word_edit", status, body);
        EXPECT_EQ(test::run(tools.audioWordEdit("P", "a.wav", 1, "there")), expected);
    }
}
