#pragma once
// The audio route group (registerAudioRoutes in EngineContext.h) in several files: voices and
// the optional engines (AudioRoutesVoices.cpp), speech renders (AudioRoutesSpeech.cpp), the
// word tools (AudioRoutesWords.cpp) and sounds, clean-up, mixing and the talking-head video
// (AudioRoutesSound.cpp). What they share is declared here.
//
// Speech is spoken by espeak-ng. Beside every spoken clip lies its transcript, the hidden file
// ".<clip>.words.json": the words with their estimated times and what is needed to speak them
// again (voice and speed per segment), so the word list, a word edit, filler removal and
// subtitles can answer for the clip. Tools that keep the timing (clean-up, levelling, music
// bed) copy it to their result.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>
#include <set>
#include <variant>

#include "core/EngineContext.h"
#include "core/RouteHelpers.h"

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace standin {

// Which optional parts of the audio studio are installed: Piper voices, Chatterbox and the
// music engine. They start "not installed"; the state is kept in the engine's data folder so
// an install outlives a restart. Every member locks: the server answers on several threads.
class AudioEngines {
public:
    explicit AudioEngines(const QString& dataDir);

    bool piperInstalled(const QString& voiceId) const;
    void installPiper(const QString& voiceId);
    bool chatterboxInstalled() const;
    void installChatterbox();
    bool musicInstalled() const;
    void installMusic();

private:
    void save() const;

    QString m_path;
    mutable std::mutex m_mutex;
    std::set<QString> m_piper;
    bool m_chatterbox = false;
    bool m_music = false;
};

void registerVoiceRoutes(httplib::Server& server, EngineContext& ctx, AudioEngines& engines);
void registerSpeechRoutes(httplib::Server& server, EngineContext& ctx, AudioEngines& engines);
void registerWordRoutes(httplib::Server& server, EngineContext& ctx);
void registerSoundRoutes(httplib::Server& server, EngineContext& ctx, AudioEngines& engines);

namespace audio {

// ---- voices (AudioRoutesVoices.cpp) ---------------------------------------------------------

// The espeak-ng voice for a Kokoro voice id ("af_heart" → "en-us+f3"), none when unknown.
std::optional<QString> kokoroVoice(const QString& id);
// The espeak-ng voice for a Piper voice of the catalogue, none when unknown.
std::optional<QString> piperVoice(const QString& id);
// The espeak-ng voice for an ElevenLabs voice id of the stand-in account, none when unknown.
std::optional<QString> elevenLabsVoice(const QString& id);
// The espeak-ng voice for a language code ("tr", "en", "pt-BR"), none when unsupported.
std::optional<QString> languageVoice(const QString& code);
// Whether the user gave the engine a key for that cloud service ("elevenlabs", "fal").
bool cloudKeySet(const EngineContext& ctx, const char* service);

// ---- speech and transcripts (AudioRoutesSpeechRender.cpp) -------------------------------------

// One stretch of speech in one voice; a dialogue has one per line.
struct Segment {
    QString voice;  // espeak-ng voice ("en-us+f3")
    double speed = 1.0;
    QStringList words;  // as spoken, punctuation attached
};

struct TimedWord {
    QString word;
    double start = 0;
    double end = 0;
};

struct Transcript {
    QList<Segment> segments;
    QList<TimedWord> words;  // every segment's words in order, with times in the clip

    QString text() const;
    QByteArray toJson() const;
    static std::optional<Transcript> fromJson(const QByteArray& bytes);
};

// Splits text into words at white space.
QStringList splitWords(const QString& text);
// Speaks the segments one after another (a short pause between them) into a WAV file at
// `path`, written whole. The transcript with the estimated times, or the detail text of the
// failure.
std::variant<Transcript, QString> speak(const QList<Segment>& segments, const QString& path);

// The transcript kept beside a clip, none when the clip has none.
std::optional<Transcript> loadTranscript(const QString& clipPath);
bool saveTranscript(const QString& clipPath, const Transcript& transcript);
// Gives the result of a tool that keeps the timing the transcript of its source.
void copyTranscript(const QString& fromClip, const QString& toClip);

// ---- files (AudioRoutes.cpp; finding inputs and rendering are in RouteHelpers.h) -------------

// "<stem>.<ext>", or "<stem>_2.<ext>", … : a bare name not yet taken in `dir`.
QString freshName(const QString& dir, const QString& stem, const QString& ext);
// "<prefix>_<yyyyMMdd-HHmmss>" for new renders.
QString stampedStem(const QString& prefix);
// The base name of a file without its last suffix ("take.1.wav" → "take.1").
QString stemOf(const QString& file);

}  // namespace audio
}  // namespace standin
