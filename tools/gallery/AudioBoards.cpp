// The audio studio in the whole window: empty, with clips and a status line, in dialogue mode
// with its speakers, and at the smallest window size, where the bar's controls take a row of
// their own; five dialogue speakers wrapping onto two rows; the voice menu with its language
// headings; a long library scrolled part way down (its rows made as they came into view); a
// clip's tool menu (speech and sound effect), and the word-edit sheet while it transcribes, with
// a word chosen (with one row of words that fills the sheet's width, and with more rows than
// its word area shows), while it re-speaks, and when it found no words or failed.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include "Boards.h"
#include "CannedEngine.h"
#include "WindowShot.h"
#include "app/audio/AudioClipRow.h"
#include "app/audio/AudioGenerationBar.h"
#include "app/audio/AudioStudio.h"
#include "app/audio/AudioView.h"
#include "app/audio/AudioVoiceRules.h"
#include "app/audio/AudioWidgets.h"
#include "app/canvas/FileReveal.h"
#include "app/design/SymbolButton.h"
#include "app/root/ContentView.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WorkspaceArea.h"
#include "kit/AppPaths.h"

namespace kelmora::gallery {

namespace {

// Switches the workspace off the home page and into audio mode, pumps pending events, waits for
// the left panel host to settle, then finds the studio among the view's children; it returns null
// when no AudioView exists, and every caller stops there.
AudioView* showAudio(ContentView& view) {
    view.state().workspace().setShowHome(false);
    view.state().workspace().setAppMode(AppMode::audio);
    // Leaving the home page slides the left column in, and the studio's first showing can keep
    // the window busy past the slide's time: the picture waits for the column to settle.
    QCoreApplication::processEvents();
    view.leftModule()->panelHost()->settle();
    return view.findChild<AudioView*>();
}

// The project folder holds just these clips, the first the newest.
void writeClips(const QStringList& names) {
    // The clips go to the "Genel" project under AppPaths::projectsRoot(); mkpath creates the
    // folder and any missing parents, and does nothing when it already exists.
    const QDir folder(QDir(AppPaths::projectsRoot()).filePath(QStringLiteral("Genel")));
    QDir().mkpath(folder.path());
    // Only .wav and .mp3 files are removed, so one board's clips never show up in the next board's
    // library, while any other files in the folder stay.
    for (const QString& old : folder.entryList({QStringLiteral("*.wav"), QStringLiteral("*.mp3")},
                                               QDir::Files))
        QFile::remove(folder.filePath(old));
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile f(folder.filePath(names[i]));
        // A name whose file cannot be opened is skipped without a message, so the library can then
        // list fewer clips than were named.
        if (!f.open(QIODevice::WriteOnly)) continue;
        // Each clip holds only the four bytes "RIFF": enough to be listed under its name, not a
        // playable sound.
        f.write("RIFF");
        // Flushing first leaves nothing for the close at the end of the loop body to write, so the
        // modification time set next is not touched again by a late write.
        f.flush();
        // Clip i is dated i minutes before now, which is what makes names[0] the newest: with
        // kClips the speech clip gets now, the sound-effect clip one minute earlier and the
        // dialogue clip two minutes earlier.
        f.setFileTime(now.addSecs(-60 * i), QFileDevice::FileModificationTime);
    }
}

// The clip set most boards share; menuShot finds rows by these exact file names, so a renamed
// entry here must be renamed in its callers too.
const QStringList kClips = {QStringLiteral("tts_20261212_101500.wav"),
                            QStringLiteral("sfx_rain.wav"), QStringLiteral("dialogue_ab12.mp3")};

// The studio with the clips listed and the named clip's menu shown beside its ellipsis.
QWidget* menuShot(const QString& clip) {
    writeClips(kClips);
    return windowShot(
        [clip](ContentView& view) {
            AudioView* audio = showAudio(view);
            if (!audio) return;
            // reload() makes the studio read the folder writeClips has just filled.
            audio->studio().reload();
            audio->bar()->settle();
            // The rows are laid out in the studio before the menu is placed beside one.
            if (WorkspaceArea* area = view.workspaceArea()) area->settle();
            QCoreApplication::processEvents();
            // Every row whose file name matches gets a copy of its menu drawn over the view; with
            // the distinct names in kClips that is one row.
            for (AudioClipRow* row : audio->rows()) {
                if (row->fileName() != clip) continue;
                // The menu is never popped up, so adjustSize() gives it its natural size before
                // grab() paints it into a pixmap, which a plain QLabel child of the view then
                // shows.
                row->menu()->adjustSize();
                auto* shown = new QLabel(&view);
                shown->setPixmap(row->menu()->grab());
                shown->adjustSize();
                // The picture's right edge lines up with the ellipsis button's right edge and its
                // top sits 4 pixels below the button: a button at x 1000 and 28 wide with a
                // 200-wide picture puts the picture's left at 1000 - 200 + 28 = 828.
                const QPoint at = row->menuButton()->mapTo(&view, QPoint(0, 0));
                shown->move(at.x() - shown->width() + row->menuButton()->width(),
                            at.y() + row->menuButton()->height() + 4);
                shown->show();
            }
        },
        QSize(1080, 720));
}

// Builds a transcription reply in which word k starts at 0.35·k seconds and lasts 0.3, so the
// second word spans 0.35 to 0.65. Leading spaces stay part of each word, and words go into the
// JSON without escaping, so a word holding a quote or backslash would break the reply.
QByteArray wordsJson(const QStringList& words = {"Welcome", " to", " the", " studio.", " Every",
                                                 " sentence", " becomes", " its", " own", " clip,",
                                                 " spoken", " in", " a", " warm", " voice."}) {
    QByteArray list;
    double t = 0;
    for (const QString& w : words) {
        if (!list.isEmpty()) list += ',';
        list += QStringLiteral(R"({"word":"%1","start":%2,"end":%3})")
                    .arg(w)
                    .arg(t)
                    .arg(t + 0.3)
                    .toUtf8();
        t += 0.35;
    }
    return R"({"text":"Welcome to the studio.","words":[)" + list + "]}";
}

// Words whose chips fill one row of the sheet exactly, but would not once a scroll bar took
// its width (the widest chip sets four columns of 105 pixels: 426 / 105 = 4, 416 / 105 = 3).
const QStringList kOneRowOfWords = {QStringLiteral("Extraordinaril"), QStringLiteral(" hi"),
                                    QStringLiteral(" hi"), QStringLiteral(" there.")};

// A transcript of many words: more rows than the sheet's word area shows.
QStringList manyWords() {
    // Splitting on single spaces and prefixing every word but the first with a space gives the
    // same leading-space form as wordsJson's default list.
    QStringList words;
    for (const QString& w :
         QStringLiteral(
             "Welcome back to the studio where every sentence becomes its own clip and every clip "
             "can be edited word by word with a warm voice that carries the listener through the "
             "whole story from the first line to the very last one.")
             .split(' '))
        words.append(words.isEmpty() ? w : " " + w);
    return words;
}

// The word-edit sheet over the studio, its words answered by `replies`.
QWidget* wordEditShot(QHash<QString, QByteArray> replies,
                      const std::function<void(AudioStudio&)>& then = {}) {
    // The canned engine answers each request whose method and path match a key of replies, and
    // windowShot is handed its base URL so the studio talks to it.
    writeClips(kClips);
    CannedEngine engine(std::move(replies));
    return windowShot(
        [then](ContentView& view) {
            AudioView* audio = showAudio(view);
            if (!audio) return;
            audio->studio().reload();
            audio->bar()->settle();
            // With no clips there is nothing to open the sheet on, so the shot shows the plain
            // studio.
            if (audio->studio().audios().isEmpty()) return;
            // The sheet opens on the first clip in audios(); every board below uses that same
            // clip.
            audio->studio().editWords(audio->studio().audios().first());
            // Without a follow-up the shot shows the sheet as it stands right after editWords,
            // which is what the transcribing, no-words and failed boards capture.
            if (!then) return;
            // Wait for the words the canned engine sends.
            for (int i = 0; i < 100 && audio->studio().weWords().isEmpty(); ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            then(audio->studio());
        },
        QSize(1080, 720), engine.baseUrl());
}

}  // namespace

// Each Board pairs a name with a builder that writes any clips it needs and returns the captured
// window; the string argument is not used.
QList<Board> audioBoards(const QString&) {
    return {
        {QStringLiteral("audio-empty"),
         [] {
             return windowShot([](ContentView& view) {
                 if (AudioView* audio = showAudio(view)) audio->bar()->settle();
             });
         }},
        {QStringLiteral("audio-clips-speech"),
         [] {
             // The same three names as kClips, so this library matches the menu boards'.
             writeClips({QStringLiteral("tts_20261212_101500.wav"),
                         QStringLiteral("sfx_rain.wav"), QStringLiteral("dialogue_ab12.mp3")});
             return windowShot([](ContentView& view) {
                 AudioView* audio = showAudio(view);
                 if (!audio) return;
                 audio->studio().reload();
                 // Per-sentence mode with a two-sentence text, beside the listed clips and a
                 // finished status line.
                 audio->studio().setPerSentence(true);
                 audio->studio().setText(QStringLiteral("Welcome to the studio. Every sentence "
                                                        "becomes its own clip."));
                 audio->studio().setStatus(QStringLiteral("✓ Audio ready"));
                 audio->bar()->settle();
             });
         }},
        // "Reveal in file manager" with no file manager to open: the status line says where the
        // clip is, at the smallest window.
        {QStringLiteral("audio-reveal-no-file-manager-small"),
         [] {
             writeClips(kClips);
             return windowShot(
                 [](ContentView& view) {
                     AudioView* audio = showAudio(view);
                     if (!audio) return;
                     audio->studio().reload();
                     // noFileManagerText builds the status message from the full clip path; the
                     // path is only text here and is never opened.
                     audio->studio().setStatus(FileReveal::noFileManagerText(
                         QStringLiteral("/home/me/.local/share/KelmoraPhotoStudio/projects/Genel/"
                                        "tts_20261212_101500.wav")));
                     audio->bar()->settle();
                 },
                 QSize(1080, 720));
         }},
        {QStringLiteral("audio-dialogue-1080x720"),
         [] {
             return windowShot(
                 [](ContentView& view) {
                     AudioView* audio = showAudio(view);
                     if (!audio) return;
                     // Two "Name:" lines give the dialogue bar two speakers; the line breaks
                     // separate the turns.
                     audio->studio().setAudioMode(QStringLiteral("dialogue"));
                     audio->studio().setText(
                         QStringLiteral("Anna: Hey, did you see the new launch?\nBen: Yes!"));
                     audio->bar()->settle();
                 },
                 QSize(1080, 720));
         }},
        {QStringLiteral("audio-dialogue-empty-1080x720"),
         [] {
             return windowShot(
                 [](ContentView& view) {
                     AudioView* audio = showAudio(view);
                     if (!audio) return;
                     audio->studio().setAudioMode(QStringLiteral("dialogue"));
                     // Dialogue mode with empty text shows the bar with no speakers parsed from
                     // it.
                     audio->studio().setText(QString());
                     audio->bar()->settle();
                 },
                 QSize(1080, 720));
         }},
        {QStringLiteral("audio-music-1080x720"),
         [] {
             return windowShot(
                 [](ContentView& view) {
                     AudioView* audio = showAudio(view);
                     if (!audio) return;
                     // Music mode with no text, at the same window size as the dialogue boards.
                     audio->studio().setAudioMode(QStringLiteral("music"));
                     audio->studio().setText(QString());
                     audio->bar()->settle();
                 },
                 QSize(1080, 720));
         }},
        {QStringLiteral("audio-dialogue-five-speakers-1080x720"),
         [] {
             return windowShot(
                 [](ContentView& view) {
                     AudioView* audio = showAudio(view);
                     if (!audio) return;
                     audio->studio().setAudioMode(QStringLiteral("dialogue"));
                     // Five "Name:" lines give five speakers, which the header says wrap onto two
                     // rows at this width.
                     audio->studio().setText(QStringLiteral(
                         "Anna: Hey, did you see the new launch?\nBen: Yes!\nCara: Me too.\n"
                         "Deniz: Merhaba!\nEmilia: Good evening, everyone."));
                     audio->bar()->settle();
                 },
                 QSize(1080, 720));
         }},
        {QStringLiteral("audio-voice-menu-1080x720"),
         [] {
             return windowShot(
                 [](ContentView& view) {
                     AudioView* audio = showAudio(view);
                     if (!audio) return;
                     audio->studio().setAudioMode(QStringLiteral("speech"));
                     // Speech mode on the local engine is set first, so the bar holds the voice
                     // button the next lookup finds by its object name.
                     audio->studio().setVoiceEngine(QStringLiteral("local"));
                     audio->bar()->settle();
                     auto* voice = audio->bar()->findChild<AudioMenuButton*>(
                         QStringLiteral("audioVoice"));
                     // With no button of that object name the board shows just the bar, without a
                     // menu.
                     if (!voice) return;
                     // The stand-in engine's voices, as the menu shows them once loaded.
                     const QStringList kokoro = {
                         QStringLiteral("af_heart"), QStringLiteral("am_michael"),
                         QStringLiteral("bf_emma"),  QStringLiteral("ef_dora"),
                         QStringLiteral("ff_siwis"), QStringLiteral("if_sara"),
                         QStringLiteral("pf_dora"),  QStringLiteral("jf_alpha")};
                     QList<AudioMenuButton::Entry> entries;
                     // voicesByLang groups the voice ids by language; each group adds a heading
                     // entry carrying only its lang, then one entry per voice with its id and the
                     // shortName shown for it.
                     for (const AudioVoiceRules::VoiceGroup& g :
                          AudioVoiceRules::voicesByLang(kokoro, {})) {
                         entries.append({g.lang, {}, {}});
                         for (const QString& v : g.voices)
                             entries.append({{}, v, AudioVoiceRules::shortName(v)});
                     }
                     // ef_dora is passed as the current voice, so the menu marks that entry as
                     // chosen.
                     voice->setEntries(entries, QStringLiteral("ef_dora"));
                     voice->menu()->adjustSize();
                     auto* shown = new QLabel(&view);
                     shown->setPixmap(voice->menu()->grab());
                     shown->adjustSize();
                     const QPoint at = voice->mapTo(&view, QPoint(0, 0));
                     // The picture sits above the button, left-aligned with it and 4 pixels clear,
                     // clamped to the top edge: a button at y 600 with a 300-high menu puts it at
                     // 296, while a 700-high menu is placed at 0 and covers the button.
                     shown->move(at.x(), std::max(0, at.y() - shown->height() - 4));
                     shown->show();
                 },
                 QSize(1080, 720));
         }},
        {QStringLiteral("audio-clone-1080x720"),
         [] {
             return windowShot(
                 [](ContentView& view) {
                     AudioView* audio = showAudio(view);
                     if (!audio) return;
                     audio->studio().setAudioMode(QStringLiteral("speech"));
                     // The clone engine in speech mode shows the bar's controls for that engine,
                     // with no clips listed.
                     audio->studio().setVoiceEngine(QStringLiteral("clone"));
                     audio->bar()->settle();
                 },
                 QSize(1080, 720));
         }},
        {QStringLiteral("audio-clips-long-scrolled"),
         [] {
             QStringList names;
             // Counting i down from 200 with six-digit zero padding writes the _000200 clip first,
             // so it is the newest and the _000001 clip the oldest.
             for (int i = 200; i > 0; --i)
                 names.append(QStringLiteral("tts_20261212_%1.wav").arg(i, 6, 10, QLatin1Char('0')));
             writeClips(names);
             return windowShot(
                 [](ContentView& view) {
                     AudioView* audio = showAudio(view);
                     if (!audio) return;
                     audio->studio().reload();
                     audio->bar()->settle();
                     // The library is scrolled 3000 pixels down; QScrollBar clamps any value past
                     // its maximum, and the rows met on the way are the ones the header says are
                     // made as they come into view.
                     if (auto* scroll = audio->findChild<QScrollArea*>(QStringLiteral("audioLibrary")))
                         scroll->verticalScrollBar()->setValue(3000);
                 },
                 QSize(1080, 720));
         }},
        {QStringLiteral("audio-clip-menu-speech"),
         [] { return menuShot(QStringLiteral("tts_20261212_101500.wav")); }},
        {QStringLiteral("audio-clip-menu-sfx"),
         [] { return menuShot(QStringLiteral("sfx_rain.wav")); }},
        {QStringLiteral("audio-word-edit-transcribing"),
         [] {
             // The words request gets an empty body and no follow-up runs, the case the header
             // calls transcribing.
             return wordEditShot({{QStringLiteral("POST /api/audio/words"), QByteArray()}});
         }},
        {QStringLiteral("audio-word-edit-chosen"),
         [] {
             return wordEditShot({{QStringLiteral("POST /api/audio/words"), wordsJson()}},
                                 [](AudioStudio& studio) {
                                     // Index 3 is " studio." in the default word list (index 0 is
                                     // "Welcome"), and "workshop." is entered as its replacement.
                                     studio.selectWord(3);
                                     studio.setWeReplacement(QStringLiteral("workshop."));
                                 });
         }},
        {QStringLiteral("audio-word-edit-one-row"),
         [] {
             return wordEditShot(
                 {{QStringLiteral("POST /api/audio/words"), wordsJson(kOneRowOfWords)}},
                 [](AudioStudio& studio) { studio.selectWord(0); });
         }},
        {QStringLiteral("audio-word-edit-many-words"),
         [] {
             return wordEditShot(
                 {{QStringLiteral("POST /api/audio/words"), wordsJson(manyWords())}},
                 [](AudioStudio& studio) { studio.selectWord(2); });
         }},
        {QStringLiteral("audio-word-edit-busy"),
         [] {
             return wordEditShot({{QStringLiteral("POST /api/audio/words"), wordsJson()},
                                  {QStringLiteral("POST /api/audio/word_edit"), QByteArray()}},
                                 [](AudioStudio& studio) {
                                     // Index 5 is " sentence"; applyWordEdit is then called on the
                                     // open clip's url, and the empty word_edit reply is the
                                     // re-speaking state the header names.
                                     studio.selectWord(5);
                                     if (studio.weItem()) studio.applyWordEdit(studio.weItem()->url);
                                 });
         }},
        {QStringLiteral("audio-word-edit-no-words"),
         [] {
             // A well-formed reply with an empty words array, the case where no words were found.
             return wordEditShot(
                 {{QStringLiteral("POST /api/audio/words"), R"({"text":"","words":[]})"}});
         }},
        {QStringLiteral("audio-word-edit-failed"),
         [] {
             // A body that is not JSON at all, the case where transcription failed.
             return wordEditShot({{QStringLiteral("POST /api/audio/words"), "not json"}});
         }},
    };
}

}  // namespace kelmora::gallery
