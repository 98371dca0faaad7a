// The audio family end to end against the stand-in engine: real speech in a WAV file whose
// words the transcript endpoint gives back, the word tools on it, the optional engines, and
// the clip tools writing their results into the project folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "AudioTestSupport.h"
#include "Coro.h"
#include "StandinEngine.h"
#include "engine/audio/EngineAudio.h"
#include "engine/audio/EngineAudioTools.h"

using namespace kelmora;

namespace {

// Every call in these tests names this project, so each result file lands in the folder of this
// name under the engine's output root, which projectPath and read rely on.
const QString kProject = "Voice Demo";

// A fresh StandinEngine per test, and both objects under test talk to it through one EngineClient;
// members are built in declared order, so client must come after engine and before audio and
// tools.
struct AudioStandin : ::testing::Test {
    test::StandinEngine engine;
    EngineClient client{QUrl(engine.baseUrl())};
    EngineAudio audio{client};
    EngineAudioTools tools{client};

    QString projectPath(const QString& file) const {
        return QDir(engine.outputRoot()).filePath(kProject + "/" + file);
    }
    QByteArray read(const QString& file) const {
        QFile f(projectPath(file));
        // A file that cannot be opened gives empty bytes, so a missing result reaches the size
        // checks instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Speaks the text and insists on a file.
    QString speak(const QString& text, const QString& voice = "af_heart") {
        // The EXPECT_EQ only records a failure, so callers still check the returned name, which is
        // empty when no file came back.
        const FileResult r =
            test::run(audio.audioTTS(kProject, text, "kokoro", voice, std::nullopt, 1.0));
        EXPECT_EQ(r.error, std::nullopt);
        return r.file.value_or(QString());
    }
    // Gives the word texts in transcript order, and an empty list both when the transcript call
    // fails and when it has no words.
    QStringList wordsOf(const QString& file) {
        const auto list = test::run(tools.audioWords(kProject, file));
        QStringList out;
        if (list)
            for (const WordTok& w : list->words) out.append(w.word);
        return out;
    }
};

}  // namespace

TEST_F(AudioStandin, SpeechIsARealWavWhoseWordsComeBackInOrder) {
    const QString file = speak("Hello there, this is the studio speaking.");
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.endsWith(".wav"));
    EXPECT_GT(test::wavDataBytes(read(file)), 10000);

    const auto list = test::run(tools.audioWords(kProject, file));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->text, "Hello there, this is the studio speaking.");
    // The sentence splits on spaces into seven tokens that keep their punctuation, from "Hello" to
    // "speaking.".
    ASSERT_EQ(list->words.size(), 7);
    EXPECT_EQ(list->words.first().word, "Hello");
    EXPECT_EQ(list->words.last().word, "speaking.");
    // Each word must have positive length and start no earlier than the previous one ended, so
    // times are ordered and never overlap; the last end below ten seconds bounds the clip.
    double previousEnd = 0;
    for (const WordTok& w : list->words) {
        EXPECT_LT(w.start, w.end) << w.word.toStdString();
        EXPECT_GE(w.start, previousEnd) << w.word.toStdString();
        previousEnd = w.end;
    }
    EXPECT_LT(previousEnd, 10.0);
}

TEST_F(AudioStandin, WordEditFillerRemovalAndSubtitlesWorkFromTheTranscript) {
    const QString file = speak("So, um, the meeting starts at noon.");
    ASSERT_FALSE(file.isEmpty());

    // The index is zero-based: in "So, um, the meeting starts at noon." index 0 is "So,", 1 is
    // "um," and 3 is "meeting", which becomes "party" in a file with another name.
    const FileResult edited = test::run(tools.audioWordEdit(kProject, file, 3, "party"));
    ASSERT_TRUE(edited.file.has_value()) << edited.error.value_or("").toStdString();
    EXPECT_NE(*edited.file, file);
    EXPECT_GT(test::wavDataBytes(read(*edited.file)), 0);
    EXPECT_EQ(wordsOf(*edited.file),
              (QStringList{"So,", "um,", "the", "party", "starts", "at", "noon."}));
    // The source clip is left as it was.
    EXPECT_EQ(wordsOf(file).at(3), "meeting");

    // Index 99 is past the seven words, so the result carries an error and no file.
    const FileResult outOfRange = test::run(tools.audioWordEdit(kProject, file, 99, "x"));
    EXPECT_FALSE(outOfRange.file.has_value());
    EXPECT_TRUE(outOfRange.error.has_value());

    const DefillerResult cleaned = test::run(tools.audioDefiller(kProject, file));
    EXPECT_EQ(cleaned.error, std::nullopt);
    // Only "um," counts as a filler here, so one word goes and the six others keep their order.
    EXPECT_EQ(cleaned.removed, 1);
    ASSERT_TRUE(cleaned.file.has_value());
    EXPECT_EQ(wordsOf(*cleaned.file),
              (QStringList{"So,", "the", "meeting", "starts", "at", "noon."}));
    // A clip without fillers is a success with nothing removed.
    EXPECT_EQ(test::run(tools.audioDefiller(kProject, *cleaned.file)), (DefillerResult{}));

    const FileResult srt = test::run(tools.audioSRT(kProject, file));
    ASSERT_TRUE(srt.file.has_value()) << srt.error.value_or("").toStdString();
    EXPECT_TRUE(srt.file->endsWith(".srt"));
    const QString subtitles = QString::fromUtf8(read(*srt.file));
    // The subtitles must open with cue 1 starting within the first second, and one cue must hold
    // the last four words together.
    EXPECT_TRUE(subtitles.startsWith("1\n00:00:00,")) << subtitles.toStdString();
    EXPECT_TRUE(subtitles.contains("meeting starts at noon.")) << subtitles.toStdString();
}

TEST_F(AudioStandin, FillerScanOfALanguageItDoesNotKnowIsUnreliable) {
    const FileResult r =
        test::run(audio.audioTTS(kProject, "Konnichiwa minasan", "kokoro", "jf_alpha", {}, 1.0));
    ASSERT_TRUE(r.file.has_value());
    EXPECT_EQ(test::run(tools.audioDefiller(kProject, *r.file)).error,
              "Filler detection works best in English/European languages — couldn't reliably "
              "scan this clip.");
}

// Both optional engines start uninstalled on a fresh StandinEngine; work asked of them first
// fails, each install returns no error, and only then do generateMusic and chatterboxTTS give
// files.
TEST_F(AudioStandin, OptionalEnginesStartMissingAndInstall) {
    EXPECT_FALSE(test::run(audio.chatterboxInstalled()));
    EXPECT_FALSE(test::run(audio.musicInstalled()));

    const FileResult early = test::run(audio.generateMusic(kProject, "calm piano", 3));
    EXPECT_EQ(early, FileResult::ofError("ACE-Step is not installed. Set it up first."));
    EXPECT_FALSE(test::run(audio.chatterboxTTS(kProject, "Merhaba", "tr", {})).file.has_value());

    EXPECT_EQ(test::run(audio.musicInstall()), std::nullopt);
    EXPECT_EQ(test::run(audio.chatterboxInstall()), std::nullopt);
    EXPECT_TRUE(test::run(audio.musicInstalled()));
    EXPECT_TRUE(test::run(audio.chatterboxInstalled()));

    const FileResult music = test::run(audio.generateMusic(kProject, "calm piano", 3));
    ASSERT_TRUE(music.file.has_value()) << music.error.value_or("").toStdString();
    // Three seconds of 44.1 kHz 16-bit stereo.
    EXPECT_NEAR(double(test::wavDataBytes(read(*music.file))), 3 * 44100 * 4, 44100 * 4 * 0.1);

    const FileResult spoken = test::run(audio.chatterboxTTS(kProject, "Merhaba dünya", "tr", ""));
    ASSERT_TRUE(spoken.file.has_value()) << spoken.error.value_or("").toStdString();
    EXPECT_EQ(wordsOf(*spoken.file), (QStringList{"Merhaba", "dünya"}));
}

TEST_F(AudioStandin, PiperVoicesAreDownloadedFromTheCatalogueAndThenSpeak) {
    // The catalogue starts with nothing downloaded and no installed voices, so speech with a voice
    // not yet downloaded gives no file.
    const auto catalogue = test::run(audio.piperCatalog());
    ASSERT_FALSE(catalogue.isEmpty());
    for (const PiperCatalogItem& item : catalogue) EXPECT_FALSE(item.downloaded);
    EXPECT_TRUE(test::run(audio.audioVoices()).piper.isEmpty());

    const QString voice = "tr_TR-dfki-medium";
    EXPECT_EQ(test::run(audio.audioTTS(kProject, "Merhaba", "piper", voice, {}, 1.0)).file,
              std::nullopt);
    EXPECT_TRUE(test::run(audio.piperDownload(voice)));
    EXPECT_FALSE(test::run(audio.piperDownload("xx_XX-nobody-low")));

    // After the download the installed list holds exactly that voice with its language prefix, and
    // only its catalogue entry is flagged downloaded.
    EXPECT_EQ(test::run(audio.audioVoices()).piper, (QList<PiperVoice>{{voice, "tr_TR"}}));
    for (const PiperCatalogItem& item : test::run(audio.piperCatalog()))
        EXPECT_EQ(item.downloaded, item.id == voice);

    // Each line names its own engine and voice, so one file mixes both engines; its transcript is
    // the lines' words in order.
    const QJsonArray lines = {
        QJsonObject{{"text", "Merhaba, nasılsın?"}, {"voice", voice}, {"engine", "piper"}},
        QJsonObject{{"text", "Fine, thanks."}, {"voice", "bm_george"}, {"engine", "kokoro"}}};
    const FileResult dialogue = test::run(audio.audioDialogue(kProject, lines));
    ASSERT_TRUE(dialogue.file.has_value()) << dialogue.error.value_or("").toStdString();
    EXPECT_EQ(wordsOf(*dialogue.file), (QStringList{"Merhaba,", "nasılsın?", "Fine,", "thanks."}));
}

TEST_F(AudioStandin, SoundsAndClipToolsLandInTheProjectFolder) {
    const FileResult sfx = test::run(audio.audioSFX(kProject, "rain on a tin roof", 1.5));
    ASSERT_TRUE(sfx.file.has_value()) << sfx.error.value_or("").toStdString();
    // 1.5 seconds at 44,100 frames per second and two bytes per frame is 132,300 data bytes, with
    // a tolerance of 5% of one second, 4,410 bytes.
    EXPECT_NEAR(double(test::wavDataBytes(read(*sfx.file))), 1.5 * 44100 * 2, 44100 * 2 * 0.05);

    const QString clip = speak("Welcome to the show.");
    ASSERT_FALSE(clip.isEmpty());
    // Each tool must write a non-empty WAV whose transcript equals the source clip's; musicBed
    // also takes the sound effect.
    for (const auto& result : {test::run(tools.audioEnhance(kProject, clip)),
                               test::run(tools.audioLevel(kProject, clip)),
                               test::run(tools.musicBed(kProject, clip, *sfx.file))}) {
        ASSERT_TRUE(result.file.has_value()) << result.error.value_or("").toStdString();
        EXPECT_GT(test::wavDataBytes(read(*result.file)), 0) << result.file->toStdString();
        // The words keep their times, so the result can still be edited and subtitled.
        EXPECT_EQ(wordsOf(*result.file), wordsOf(clip));
    }

    // A plain 320 by 240 image is saved into the project folder so talkingHead can find it by bare
    // file name.
    QImage face(320, 240, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    ASSERT_TRUE(face.save(projectPath("face.png")));
    const FileResult video = test::run(tools.talkingHead(kProject, "face.png", clip));
    ASSERT_TRUE(video.file.has_value()) << video.error.value_or("").toStdString();
    EXPECT_TRUE(video.file->endsWith(".mp4"));
    EXPECT_GT(read(*video.file).size(), 1000);
}

// Each refusal comes back as a FileResult carrying the engine's sentence, compared exactly; the
// transcript of a missing file yields no list at all.
TEST_F(AudioStandin, TheEnginesRefusalsReachTheCallerAsSentences) {
    EXPECT_EQ(test::run(audio.audioTTS(kProject, "Hi", "kokoro", "zz_nobody", {}, 1.0)),
              FileResult::ofError("Unknown Kokoro voice: zz_nobody"));
    EXPECT_EQ(test::run(audio.audioTTS(kProject, "   ", "kokoro", "af_heart", {}, 1.0)),
              FileResult::ofError("Text is empty."));
    EXPECT_EQ(test::run(audio.audioTTS(kProject, "Hi", "elevenlabs", "", QString("v"), 1.0)),
              FileResult::ofError("No ElevenLabs API key is set."));
    EXPECT_EQ(test::run(audio.audioClone(kProject, "Hi", "missing.wav", {}, "f5")),
              FileResult::ofError("File not found: missing.wav"));
    EXPECT_EQ(test::run(audio.audioSFX(kProject, "boom", 120.0)),
              FileResult::ofError("Duration must be between 0.5 and 30 seconds."));
    // Names that would leave the project folder are refused, not followed.
    EXPECT_EQ(test::run(tools.audioEnhance(kProject, "../secret.wav")),
              FileResult::ofError("Invalid file name: ../secret.wav"));
    EXPECT_EQ(test::run(tools.audioWords(kProject, "missing.wav")), std::nullopt);
}

TEST_F(AudioStandin, RendersAtTheSameMomentNeverShareAFile) {
    // Calls start at once and run side by side on the engine.
    std::vector<QCoro::Task<FileResult>> running;
    // All four tasks are made before any is awaited, so their requests overlap on the engine.
    for (int i = 0; i < 4; ++i)
        running.push_back(audio.audioTTS(kProject, QStringLiteral("Take number %1.").arg(i),
                                         "kokoro", "af_heart", std::nullopt, 1.0));
    QSet<QString> files;
    for (int i = 0; i < 4; ++i) {
        const FileResult r = test::run(std::move(running[i]));
        ASSERT_TRUE(r.file.has_value()) << r.error.value_or("").toStdString();
        files.insert(*r.file);
        // "Take number 0." splits into "Take", "number", "0.", so word 2 shows which call's text
        // ended up in the file.
        EXPECT_EQ(wordsOf(*r.file).at(2), QString::number(i) + ".");
    }
    // Four distinct names mean no two overlapping renders wrote the same file.
    EXPECT_EQ(files.size(), 4);
}
