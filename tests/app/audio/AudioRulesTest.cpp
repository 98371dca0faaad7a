// The audio studio's pure rules: voice groups and names, dialogue parsing, sentences, the clip
// library's filter and order, input copies and the project folder check.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <utility>

#include "Mp4Boxes.h"
#include "app/audio/AudioLibrary.h"
#include "app/audio/AudioScript.h"
#include "app/audio/AudioVoiceRules.h"
#include "kit/ProjectFolder.h"

namespace kelmora {
namespace {

using AudioVoiceRules::VoiceGroup;
using test::bigEndian32;
using test::mp4Box;
using test::mp4Ftyp;
using test::mp4Movie;
using test::mp4Track;

TEST(AudioVoiceRules, GroupsKokoroAndPiperVoicesByLanguage) {
    const QList<VoiceGroup> groups = AudioVoiceRules::voicesByLang(
        {"af_heart", "am_adam", "bf_emma", "jf_alpha", "zf_xiaobei", "ef_dora", "Xf_upper"},
        {{"tr_TR-dfki-medium", "Turkish"}, {"en_US-lessac-medium", "English (US)"}});
    const QList<VoiceGroup> expected = {
        {"English (US)", {"af_heart", "am_adam", "en_US-lessac-medium"}},
        {"English (UK)", {"bf_emma"}},
        {"Spanish", {"ef_dora"}},
        {"Chinese", {"zf_xiaobei"}},
        {"Japanese", {"jf_alpha"}},
        {"Other", {"Xf_upper"}},
        {"Turkish", {"tr_TR-dfki-medium"}},
    };
    EXPECT_EQ(groups, expected);
    // No Kokoro voices: the one stand-in voice, plus the Piper groups.
    EXPECT_EQ(AudioVoiceRules::voicesByLang({}, {{"de_DE-thorsten-low", "German"}}),
              (QList<VoiceGroup>{{"English (US)", {"af_heart"}}, {"German", {"de_DE-thorsten-low"}}}));
}

TEST(AudioVoiceRules, ShortNamesAndLanguages) {
    const QList<std::pair<QString, QString>> names = {
        {"af_heart", "Heart ♀"},           {"am_michael", "Michael ♂"},
        {"bf_emma", "Emma ♀"},             {"tr_TR-dfki-medium", "Dfki · Piper"},
        {"en_US-lessac-medium", "Lessac · Piper"},
        {"af", "af"},                      {"a_b_c", "a_b_c"},
        {"x-", "x-"},                      {"_x", "_x"},
    };
    for (const auto& [id, name] : names) EXPECT_EQ(AudioVoiceRules::shortName(id), name) << id.toStdString();
    EXPECT_EQ(AudioVoiceRules::cbLangName("de"), "Deutsch");
    EXPECT_EQ(AudioVoiceRules::cbLangName("sv"), "sv");
    EXPECT_EQ(AudioVoiceRules::cbLangs().size(), 15);
    EXPECT_EQ(AudioVoiceRules::cbLangs().front().name, "Türkçe");
}

TEST(AudioVoiceRules, ElevenLabsChoiceFollowsTheList) {
    const QList<ElVoice> voices = {{QString("v1"), QString("Rachel")}, {QString("v2"), {}}};
    EXPECT_EQ(AudioVoiceRules::chooseElVoice("v2", voices), "v2");
    EXPECT_EQ(AudioVoiceRules::chooseElVoice("gone", voices), "v1");
    EXPECT_EQ(AudioVoiceRules::chooseElVoice("v1", {}), "");
    EXPECT_EQ(AudioVoiceRules::chooseElVoice("", {ElVoice{{}, QString("No id")}}), "");
}

TEST(AudioScript, DialogueTurnsSpeakersAndVoices) {
    using AudioScript::Turn;
    const QString script =
        "Anna: Hi!\n\nanna: Again.\n(laughs)\nShe waves.\nBen:\n";
    const QList<Turn> turns = AudioScript::parseDialogue(script);
    EXPECT_EQ(turns, (QList<Turn>{{"Anna", "Hi!"}, {"Anna", "Again. She waves. Ben:"}}));
    EXPECT_EQ(AudioScript::dialogueSpeakers(turns), QStringList{"Anna"});

    // A line before any named line is dropped; 24 characters open a turn, 25 do not.
    const QString name24(24, QChar('n')), name25(25, QChar('n'));
    EXPECT_TRUE(AudioScript::parseDialogue("just words\n").isEmpty());
    const QList<Turn> lengths =
        AudioScript::parseDialogue("A: one\n" + name25 + ": two\n" + name24 + ": three");
    EXPECT_EQ(lengths, (QList<Turn>{{"A", "one " + name25 + ": two"}, {name24, "three"}}));
    // A name counts what a reader sees: a family emoji is one character.
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    EXPECT_EQ(AudioScript::readerLength(family), 1);

    const QStringList seven = {"A", "B", "C", "D", "E", "F", "G"};
    QStringList voices;
    for (const QString& s : seven) voices.append(AudioScript::defaultVoice(seven, s));
    EXPECT_EQ(voices, (QStringList{"af_heart", "am_michael", "af_bella", "am_adam", "bf_emma",
                                   "bm_george", "af_heart"}));

    const QJsonArray lines = AudioScript::dialogueLines(
        AudioScript::parseDialogue("Anna: Hi\nBen: Yo"), {{"Ben", "tr_TR-dfki-medium"}},
        {"tr_TR-dfki-medium"});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toObject(), (QJsonObject{{"text", "Hi"}, {"voice", "af_heart"},
                                                {"engine", "kokoro"}}));
    EXPECT_EQ(lines[1].toObject(), (QJsonObject{{"text", "Yo"}, {"voice", "tr_TR-dfki-medium"},
                                                {"engine", "piper"}}));
}

// A name written once in capitals is the same speaker in Turkish too, where the capital of
// "i" is "İ" and the small letter of "I" is "ı": each pair folds to one name. The first form met
// stays the speaker's.
TEST(AudioScript, ANameWrittenInCapitalsIsOneSpeakerInTurkishToo) {
    const std::pair<QString, QString> cases[] = {
        {u"IŞIL: Merhaba\nIşıl: Nasılsın?"_qs, u"IŞIL"_qs},
        {u"İpek: Selam\nİPEK: Hoş geldin\nipek: Evet"_qs, u"İpek"_qs},
        {u"ırmak: Bir\nIRMAK: İki"_qs, u"ırmak"_qs},
        {u"Anna: Hi\nANNA: Again"_qs, u"Anna"_qs},
    };
    for (const auto& [script, speaker] : cases) {
        SCOPED_TRACE(script.toStdString());
        const QList<AudioScript::Turn> turns = AudioScript::parseDialogue(script);
        EXPECT_GE(turns.size(), 2);
        EXPECT_EQ(AudioScript::dialogueSpeakers(turns), QStringList{speaker});
    }
    // Names that differ in more than letter case stay apart.
    EXPECT_EQ(AudioScript::dialogueSpeakers(AudioScript::parseDialogue(u"Işık: a\nIşıl: b"_qs)),
              (QStringList{u"Işık"_qs, u"Işıl"_qs}));
}

TEST(AudioScript, SentencesForOneClipEach) {
    EXPECT_EQ(AudioScript::splitSentences("Hello there. How are you?"),
              (QStringList{"Hello there.", "How are you?"}));
    EXPECT_EQ(AudioScript::splitSentences("one line\nbreak inside"),
              QStringList{"one line break inside"});
    EXPECT_EQ(AudioScript::splitSentences("no boundary"), QStringList{"no boundary"});
    EXPECT_EQ(AudioScript::splitSentences("   "), QStringList{"   "});
}

// A full stop after an abbreviation or a title does not end a sentence: the standard English
// abbreviations ("Mr.", "e.g.") and the titles they miss ("Dr.", "Prof.").
TEST(AudioScript, AbbreviationsDoNotEndASentence) {
    struct Case {
        QString text;
        QStringList sentences;
    };
    for (const Case& c : QList<Case>{
             {"Mr. Smith met Dr. Who. Then they left.", {"Mr. Smith met Dr. Who.", "Then they left."}},
             {"Mrs. Brown called Mr. Jones. He answered.",
              {"Mrs. Brown called Mr. Jones.", "He answered."}},
             {"Ask Dr. Lee and Prof. Kim. They know.", {"Ask Dr. Lee and Prof. Kim.", "They know."}},
             {"Bring fruit, e.g. apples. Then go.", {"Bring fruit, e.g. apples.", "Then go."}},
             {"It ended. Dr.\nNo joined. Done!", {"It ended.", "Dr. No joined.", "Done!"}},
             // Other short words still end a sentence.
             {"The answer was No. We left.", {"The answer was No.", "We left."}},
         }) {
        EXPECT_EQ(AudioScript::splitSentences(c.text), c.sentences) << c.text.toStdString();
    }
}

TEST(AudioLibrary, ListsClipsNewestFirst) {
    QTemporaryDir dir;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    int minute = 0;
    auto make = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(base.addSecs(60 * ++minute), QFileDevice::FileModificationTime);
    };
    for (const QString& name : QStringList{"Take.WAV", "Ref_take.wav", "ref_take.wav", "cbref_a1b2c3.mp3",
                                "music_a1b2c3.mp3", "music_0F9E8D.wav", "tlmusic_a1b2c3.wav",
                                "take.m4a", "take.srt", "music_20261213-101010.wav",
                                "song_20261213-101011.wav", "newest.mp3", ".hidden.wav",
                                ".rendering-3f2a9c1e-77d1-4c1b-9a5e-0b1c2d3e4f50.wav"})
        make(name);
    QDir(dir.path()).mkdir("folder.wav");
    // Not regular files: a pipe, a link to it, a link to nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.wav")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("pipe.wav"), dir.filePath("pipelink.wav")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone.wav"), dir.filePath("dangling.wav")));
    QStringList names;
    for (const QString& path : AudioLibrary::list(dir.path())) names.append(QFileInfo(path).fileName());
    // Hidden and unfinished files, the input copies (music-bed copies by their shape) and
    // anything but a regular file stay out; composed music, old names and new, is listed.
    EXPECT_EQ(names, (QStringList{"newest.mp3", "song_20261213-101011.wav",
                                  "music_20261213-101010.wav", "Ref_take.wav", "Take.WAV"}));
    EXPECT_TRUE(AudioLibrary::list(dir.filePath("missing")).isEmpty());
    for (const char* copy : {"music_A1B2C3.mp3", "music_a1b2c3.M4A", "music_ABCDEF.wav"})
        EXPECT_TRUE(AudioLibrary::isMusicBedCopy(copy)) << copy;
    for (const char* track : {"music_20261213-101010.wav", "music_A1B2C.wav", "music_A1B2C3D.wav",
                              "Music_A1B2C3.wav", "music_A1B2C3"})
        EXPECT_FALSE(AudioLibrary::isMusicBedCopy(track)) << track;
}

// A voice sample is taken by what its first bytes are, not by its name.
TEST(AudioLibrary, ReferencesMustBeAudio) {
    QTemporaryDir dir;
    struct Case {
        QString name;
        QByteArray head;
        bool audio;
    };
    const QByteArray pad(16, '\0');
    for (const Case& c : QList<Case>{
             {"voice.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + pad, true},
             {"voice.aiff", QByteArray("FORM\0\0\0\x10" "AIFFCOMM", 16) + pad, true},
             {"voice.mp3", "ID3\x04" + pad, true},
             {"frames.mp3", QByteArray("\xFF\xFB\x90\x64", 4) + pad, true},
             {"voice.aac", QByteArray("\xFF\xF1\x50\x80", 4) + pad, true},
             {"voice.flac", "fLaC" + pad, true},
             {"voice.ogg", "OggS" + pad, true},
             {"voice.m4a", test::m4aHeader() + pad, true},
             {"fake.wav", QByteArray("\x89PNG\r\n\x1a\n", 8) + pad, false},
             {"notes.wav", "Hello, this is text." + pad, false},
             {"empty.wav", QByteArray(), false},
         }) {
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.head);
        f.close();
        EXPECT_EQ(AudioLibrary::looksLikeAudio(f.fileName()), c.audio) << c.name.toStdString();
    }
    EXPECT_FALSE(AudioLibrary::looksLikeAudio(dir.filePath("missing.wav")));
    EXPECT_FALSE(AudioLibrary::looksLikeAudio(dir.path()));
    // A pipe is never opened (that would wait for a writer), nor copied.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.wav")).constData(), 0600), 0);
    EXPECT_FALSE(AudioLibrary::looksLikeAudio(dir.filePath("pipe.wav")));
    EXPECT_FALSE(AudioLibrary::copyInput(dir.filePath("pipe.wav"), dir.filePath("Genel"), "ref_", "wav"));
}

// An MP4 or MOV is of the same family as an M4A: it is a voice sample only when its tracks are
// sound alone, wherever its movie box lies.
TEST(AudioLibrary, AnMpeg4FileIsAudioOnlyWhenItsTracksAreSoundAlone) {
    QTemporaryDir dir;
    const QByteArray media = mp4Box("mdat", QByteArray(200000, '\x5a'));
    // The same media data with a 64-bit size (size field 1, then the size after the type).
    const QByteArray largeMedia = bigEndian32(1) + "mdat" + bigEndian32(0) +
                                  bigEndian32(quint32(16 + 200000)) + QByteArray(200000, '\x5a');
    const QByteArray sound = mp4Movie(mp4Track("soun"));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool audio;
    };
    for (const Case& c : QList<Case>{
             {"voice.m4a", mp4Ftyp("M4A ") + sound + media, true},
             {"moov-last.m4a", mp4Ftyp("M4A ") + media + sound, true},
             {"large-media.m4a", mp4Ftyp("M4A ") + largeMedia + sound, true},
             {"sound.mp4", mp4Ftyp("isom") + sound + media, true},
             {"podcast.m4a",  // chapter pictures: a picture track that is not enabled
              mp4Ftyp("M4A ") + mp4Movie(mp4Track("soun") + mp4Track("vide", false)) + media, true},
             {"silent.mp4", mp4Ftyp("isom") + mp4Movie(mp4Track("vide")) + media, false},
             {"talk.mp4", mp4Ftyp("isom") + mp4Movie(mp4Track("vide") + mp4Track("soun")) + media,
              false},
             {"talk.mov", mp4Ftyp("qt  ") + media + mp4Movie(mp4Track("soun") + mp4Track("vide")),
              false},
             {"no-movie.m4a", mp4Ftyp("M4A ") + media, false},
             {"header-only.m4a", mp4Ftyp("M4A "), false},
             // A handler outside any track (the metadata's) names no track.
             {"meta.m4a",
              mp4Ftyp("M4A ") +
                  mp4Movie(
                      mp4Box("udta", mp4Box("meta", mp4Box("hdlr", QByteArray(8, '\0') + "soun"))) +
                      mp4Track("text")),
              false},
             // A movie box cut short by an unfinished download.
             {"cut.m4a", mp4Ftyp("M4A ") + sound.left(sound.size() - 20), false},
         }) {
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(AudioLibrary::looksLikeAudio(f.fileName()), c.audio) << c.name;
    }
}

// A sound-only .mp4 picked as a voice sample is copied as .m4a, out of the Video studio's clips;
// other samples keep their extension (its case too), "wav" when they have none.
TEST(AudioLibrary, VoiceSampleCopiesAreNeverVideoClipNames) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Genel");
    for (const auto& [picked, extension] : QList<QPair<QString, QString>>{
             {"voice.mp4", "m4a"},
             {"VOICE.MP4", "m4a"},
             {"voice.m4a", "m4a"},
             {"voice.WAV", "WAV"},
             {"voice", "wav"},
         }) {
        QFile f(dir.filePath(picked));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("sample");
        f.close();
        const std::optional<QString> copy =
            AudioLibrary::copyVoiceSample(f.fileName(), folder, "ref_");
        ASSERT_TRUE(copy) << picked.toStdString();
        EXPECT_TRUE(
            QRegularExpression("^ref_[0-9A-F-]{6}\\." + extension + "$").match(*copy).hasMatch())
            << copy->toStdString();
        QFile copied(QDir(folder).filePath(*copy));
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(copied.readAll(), "sample");
    }
}

TEST(AudioLibrary, InputCopiesNeverOverwrite) {
    QTemporaryDir dir;
    QFile src(dir.filePath("voice.m4a"));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write("sample");
    src.close();
    QFile bare(dir.filePath("noext"));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    bare.close();
    const QString folder = dir.filePath("Genel/sub");
    const std::optional<QString> copy =
        AudioLibrary::copyInput(src.fileName(), folder, "ref_", "wav");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(QRegularExpression("^ref_[0-9A-F-]{6}\\.m4a$").match(*copy).hasMatch()) << copy->toStdString();
    QFile copied(QDir(folder).filePath(*copy));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "sample");
    const std::optional<QString> noExt =
        AudioLibrary::copyInput(bare.fileName(), folder, "cbref_", "wav");
    ASSERT_TRUE(noExt);
    EXPECT_TRUE(noExt->endsWith(".wav"));
    EXPECT_FALSE(AudioLibrary::copyInput(dir.filePath("missing.wav"), folder, "ref_", "wav"));
}

TEST(ProjectFolder, OnlyFoldersUnderTheRoot) {
    QTemporaryDir dir;
    const QString root = dir.filePath("projects");
    QDir().mkpath(root);
    QDir().mkpath(dir.filePath("outside"));
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), QDir(root).filePath("escape")));
    const QList<std::pair<QString, bool>> cases = {
        {"Genel", true},   {"Mia.", true},       {"Zoë's", true}, {":res", false},
        {"", false},       {".", false},         {"..", false},   {"a/b", false},
        {"a\\b", false},   {QString("a") + QChar(0) + "b", false}, {"escape", false},
    };
    for (const auto& [name, ok] : cases) {
        const std::optional<QString> folder = ProjectFolder::resolve(root, name);
        EXPECT_EQ(folder.has_value(), ok) << name.toStdString();
        if (folder) {
            EXPECT_EQ(*folder, root + "/" + name);
        }
    }
    EXPECT_FALSE(ProjectFolder::file(root, "../x"));
    EXPECT_EQ(ProjectFolder::file(root, "a.wav"), QDir(root).filePath("a.wav"));
}

}  // namespace
}  // namespace kelmora
