// The audio studio in the whole window: empty, with clips and a status line, in dialogue mode
// with its speakers, and at the smallest window size, where the bar's controls take a row of
// their own.
#include <QDir>
#include <QFile>

#include "Boards.h"
#include "WindowShot.h"
#include "app/audio/AudioGenerationBar.h"
#include "app/audio/AudioStudio.h"
#include "app/audio/AudioView.h"
#include "app/window/ContentView.h"
#include "kit/AppPaths.h"

namespace kelmora::gallery {

namespace {

AudioView* showAudio(ContentView& view) {
    view.state().workspace().setShowHome(false);
    view.state().workspace().setAppMode(AppMode::audio);
    return view.findChild<AudioView*>();
}

void writeClips(const QStringList& names) {
    const QString folder = QDir(AppPaths::projectsRoot()).filePath(QStringLiteral("Genel"));
    QDir().mkpath(folder);
    for (const QString& name : names) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::WriteOnly)) f.write("RIFF");
    }
}

}  // namespace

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
             writeClips({QStringLiteral("tts_20261212_101500.wav"),
                         QStringLiteral("sfx_rain.wav"), QStringLiteral("dialogue_ab12.mp3")});
             return windowShot([](ContentView& view) {
                 AudioView* audio = showAudio(view);
                 if (!audio) return;
                 audio->studio().reload();
                 audio->studio().setPerSentence(true);
                 audio->studio().setText(QStringLiteral("Welcome to the studio. Every sentence "
                                                        "becomes its own clip."));
                 audio->studio().setStatus(QStringLiteral("✓ Audio ready"));
                 audio->bar()->settle();
             });
         }},
        {QStringLiteral("audio-dialogue-1080x720"),
         [] {
             return windowShot(
                 [](ContentView& view) {
                     AudioView* audio = showAudio(view);
                     if (!audio) return;
                     audio->studio().setAudioMode(QStringLiteral("dialogue"));
                     audio->studio().setText(
                         QStringLiteral("Anna: Hey, did you see the new launch?\nBen: Yes!"));
                     audio->bar()->settle();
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
                     audio->studio().setVoiceEngine(QStringLiteral("clone"));
                     audio->bar()->settle();
                 },
                 QSize(1080, 720));
         }},
    };
}

}  // namespace kelmora::gallery
