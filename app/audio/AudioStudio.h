#pragma once
// The audio studio's state and work, without widgets: the persisted settings ("aud_…"), the
// clip library, the voice lists, the optional engines, generation by mode and engine, and the
// one activity flag and status line every job shares. The screen (AudioView) draws it and
// calls it; tests drive it directly against the stand-in engine.
//
// Transient state lives as long as one visit of the audio workspace: `reset()` drops it when
// the workspace is left, and `appear()` lists the folder and asks the engine again when the
// workspace is shown.

#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "AudioScript.h"
#include "AudioVoiceRules.h"
#include "SoundPlayer.h"
#include "engine/audio/EngineAudio.h"
#include "engine/audio/EngineAudioTools.h"
#include "kit/RefusalLine.h"

namespace kelmora {

class EngineClient;
class AudioSpeechRun;

// One opening of the word-edit sheet: a fresh id per opening and the clip it edits.
struct WEItem {
    QUuid id;
    QString url;  // the clip's path
    bool operator==(const WEItem&) const = default;
};

class AudioStudio : public QObject {
    Q_OBJECT
public:
    // `project` names the selected project each time a request is built or the folder listed.
    AudioStudio(EngineClient& engine, std::function<QString()> project, QObject* parent = nullptr);

    // ---- persisted settings ----------------------------------------------------------------
    QString audioMode() const;  // "speech", "dialogue", "sfx", "music"
    void setAudioMode(const QString& mode);
    QString voiceEngine() const;  // "local", "clone", "chatterbox", "elevenlabs"
    void setVoiceEngine(const QString& engine);
    QString voice() const;
    void setVoice(const QString& voice);
    QString cbLang() const;
    void setCbLang(const QString& code);
    QString cloneEngine() const;  // "f5", "elevenlabs"
    void setCloneEngine(const QString& engine);
    double musicDuration() const;
    void setMusicDuration(double seconds);

    // ---- transient state -------------------------------------------------------------------
    QString text() const { return m_text; }
    void setText(const QString& text);
    bool perSentence() const { return m_perSentence; }
    void setPerSentence(bool on);
    double sfxDuration() const { return m_sfxDuration; }
    void setSfxDuration(double seconds);
    QString elVoiceId() const { return m_elVoiceId; }
    void setElVoiceId(const QString& id);
    const QList<ElVoice>& elVoices() const { return m_elVoices; }
    const QStringList& kokoroVoices() const { return m_kokoroVoices; }
    const QList<PiperVoice>& piperVoices() const { return m_piperVoices; }
    std::optional<QString> cloneRef() const { return m_cloneRef; }
    QString cloneRefName() const { return m_cloneRefName; }
    void clearCloneRef();
    std::optional<QString> cbRef() const { return m_cbRef; }
    QString cbRefName() const { return m_cbRefName; }
    void clearCbRef();
    bool cbInstalled() const { return m_cbInstalled; }
    bool musicInstalled() const { return m_musicInstalled; }
    bool busy() const { return m_busy; }
    std::optional<QString> status() const { return m_status; }
    void setStatus(const QString& text);
    const QStringList& audios() const { return m_audios; }
    SoundPlayer& player() { return m_player; }
    EngineClient& engine() { return m_engine; }

    // The project folder (none for a name that cannot be a folder under the projects root).
    std::optional<QString> projectFolder() const;

    // ---- voices ----------------------------------------------------------------------------
    QList<AudioVoiceRules::VoiceGroup> voicesByLang() const;
    QSet<QString> piperIds() const;
    QString cbLangName() const { return AudioVoiceRules::cbLangName(cbLang()); }
    QCoro::Task<> loadVoices();
    // True while a voice list is being asked for.
    bool loadingVoices() const { return m_voiceLoads > 0; }
    // Why no ElevenLabs voice can be chosen, told where the voice menu would be: the key is
    // missing, the list is still loading, its load failed, or it came back without a voice.
    // None once a voice is chosen.
    std::optional<QString> elVoicesNote() const;

    // ---- dialogue --------------------------------------------------------------------------
    QList<AudioScript::Turn> parseDialogue() const { return AudioScript::parseDialogue(m_text); }
    QStringList dialogueSpeakers() const;
    QString speakerVoice(const QString& speaker) const;
    void setSpeakerVoice(const QString& speaker, const QString& voice);

    // ---- generation ------------------------------------------------------------------------
    bool canGenerate() const;
    // Starts the run for the mode and engine; returns at once.
    void generate();
    // Cancels a running speech run (the only run that can be stopped).
    void cancel();
    // True while a speech run can be cancelled.
    bool cancellable() const { return bool(m_speechRun); }

    // ---- optional engines ------------------------------------------------------------------
    QCoro::Task<> probeChatterbox();
    QCoro::Task<> probeMusic();
    void setUpChatterbox();
    void setUpMusic();

    // ---- library ---------------------------------------------------------------------------
    void reload();
    // Another project was chosen while the studio shows: its clips are listed in place of the
    // last one's, a clip of the last one stops playing, and the status line, which told of the
    // last one, goes (unless a job still runs: it keeps saying what the studio waits for).
    void projectSwitched();
    // Removes exactly the listed file `path` (stopping it when it plays), once it is a clip in a
    // project folder under the projects root; a file already gone is told and nothing else is
    // removed. Lists the folder again.
    void deleteClip(const QString& path);
    // Copies a picked reference into the project folder ("ref_"/"cbref_" copies) once it is
    // an audio file (a file of another kind is refused with a status line); reads the file off
    // the window's thread and sets the reference when done.
    QCoro::Task<> useCloneReference(QString source);
    QCoro::Task<> useChatterboxReference(QString source);

    // ---- clip tools ------------------------------------------------------------------------
    // Each does nothing while `busy`; the result goes to the status line.
    void exportSRT(const QString& clip);
    void removeFillers(const QString& clip);
    void enhanceVoice(const QString& clip);
    void autoLevel(const QString& clip);
    // The talking video from a portrait the user picked: copied in as "thface_…" (off the
    // window's thread, the studio busy meanwhile), then made by the engine (which needs the fal
    // key: see talkingVideoKeyMessage()).
    void makeTalkingVideo(const QString& clip, const QString& portrait);
    // A music bed from a music file the user picked: copied in as "music_…" (off the window's
    // thread, the studio busy meanwhile), then mixed.
    void addMusicBed(const QString& clip, const QString& music);
    // What the talking-video item says when the engine holds no fal key.
    static QString talkingVideoKeyMessage();
    // Shows that message in the status line, until the engine holds the key.
    void refuseTalkingVideo();
    // Shows a file selected in the file manager; when nothing opens, the status line says why
    // (the file is gone, or no file manager could be opened). Replaceable for tests.
    using Revealer = std::function<void(const QString& path)>;
    void setRevealer(Revealer reveal) { m_reveal = std::move(reveal); }
    void reveal(const QString& path) { m_reveal(path); }

    // ---- word editing ----------------------------------------------------------------------
    std::optional<WEItem> weItem() const { return m_weItem; }
    const QList<WordTok>& weWords() const { return m_weWords; }
    std::optional<QString> weError() const { return m_weError; }
    // The transcription came back without a single word.
    bool weNoWords() const { return m_weNoWords; }
    std::optional<int> weSelected() const { return m_weSelected; }
    QString weReplacement() const { return m_weReplacement; }
    bool weBusy() const { return m_weBusy; }
    // Opens the sheet for the clip (a new item) and starts transcribing it.
    void editWords(const QString& clip);
    // Resets the word state and transcribes the sheet's clip again.
    void loadWords(const QString& clip);
    void selectWord(int index);
    void setWeReplacement(const QString& text);
    // Whether "Replace" can be pressed.
    bool canApplyWordEdit() const;
    void applyWordEdit(const QString& clip);
    // Closes the sheet (ignored while an edit runs).
    void closeWordEdit();
    // Spaces and tabs removed from both ends (line breaks and other blanks stay).
    static QString trimBlanks(const QString& text);

    // ---- visits ----------------------------------------------------------------------------
    // Lists the folder, loads the voices and probes both optional engines.
    void appear();
    // Drops the transient state (script, lists, references, player) of this visit.
    void reset();

signals:
    // Any field changed.
    void changed();
    void audiosChanged();

private:
    QCoro::Task<> runOne(QString running,
                         std::function<QCoro::Task<FileResult>(EngineAudio&)> request,
                         QString success, QString failurePrefix);
    // A clone or Chatterbox run with the chosen voice sample, sent to `projectNow`. The engine
    // reads the sample from that project's folder: a sample copied into the folder of a project
    // chosen before is copied into this one first (off the window's thread, the studio busy
    // meanwhile), and the reference then names that copy. A copy that is gone from the old
    // folder clears the reference and says so; nothing is sent then.
    QCoro::Task<> runWithSample(
        bool chatterbox, QString projectNow, QString running,
        std::function<QCoro::Task<FileResult>(EngineAudio&, QString sample)> request,
        QString success, QString failurePrefix);
    QCoro::Task<> runSpeech(QStringList chunks, QString engineName, QString voice,
                            std::optional<QString> voiceId);
    QCoro::Task<> setUp(bool chatterbox);
    QCoro::Task<> runTool(QString running, std::function<QCoro::Task<FileResult>()> request,
                          std::function<void(const QString& file)> onSuccess,
                          QString failurePrefix);
    QCoro::Task<> runDefiller(QString file);
    QCoro::Task<> importReference(QString source, QString prefix, bool chatterbox);
    QCoro::Task<> runWords(QUuid item, int load, QString file);
    QCoro::Task<> runWordEdit(QUuid item, QString file, int index, QString replacement);
    // Copies a picked file into the project folder on a worker thread (AudioLibrary::copyInput).
    QFuture<std::optional<QString>> copyIn(const QString& source, const QString& prefix,
                                           const QString& defaultExtension);
    QCoro::Task<> runTalkingVideo(QString file, QFuture<std::optional<QString>> copying);
    QCoro::Task<> runMusicBed(QString file, QFuture<std::optional<QString>> copying);
    void clearWordState();
    void setBusy(bool busy);
    // Shows a refusal in the status line for as long as `holds()` is true.
    void refuse(const QString& text, std::function<bool()> holds);
    // Clears the refusal shown once its reason has gone.
    void settleRefusal();
    QString project() const { return m_project(); }
    void changedNow() { emit changed(); }
    // The engine's keys or its state changed while the studio shows: the voice lists (the
    // ElevenLabs voices are those of the key the engine holds) are asked for again.
    void voicesMayHaveChanged();

    EngineClient& m_engine;
    // Shared with the requests in flight, which may outlive a run that stopped waiting for them.
    std::shared_ptr<EngineAudio> m_audio;
    std::shared_ptr<EngineAudioTools> m_tools;
    Revealer m_reveal;
    std::function<QString()> m_project;
    SoundPlayer m_player;

    QString m_text;
    bool m_perSentence = false;
    double m_sfxDuration = 10.0;
    QString m_elVoiceId;
    QList<ElVoice> m_elVoices;
    QStringList m_kokoroVoices;
    QList<PiperVoice> m_piperVoices;
    // Voice loads running, and of those the ones still asking for the cloud keys (whose voice
    // list, asked for next, already follows a key change seen meanwhile).
    int m_voiceLoads = 0;
    int m_keyReads = 0;
    // Why the last voice load failed, until one succeeds.
    std::optional<QString> m_voicesError;
    std::optional<QString> m_cloneRef;
    // The project folder the clone reference's copy lies in.
    QString m_cloneRefFolder;
    QString m_cloneRefName;
    std::optional<QString> m_cbRef;
    QString m_cbRefName;
    bool m_cbInstalled = false;
    bool m_musicInstalled = false;
    bool m_busy = false;
    std::optional<QString> m_status;
    // What the last refused voice-sample pick said, while nothing has been taken since.
    std::optional<QString> m_refusedSample;
    // A refusal whose reason the engine's state decides (offline, a missing key).
    RefusalLine m_refusal;
    QStringList m_audios;
    QHash<QString, QString> m_speakerVoices;
    std::shared_ptr<AudioSpeechRun> m_speechRun;
    std::optional<WEItem> m_weItem;
    QList<WordTok> m_weWords;
    std::optional<QString> m_weError;
    bool m_weNoWords = false;
    std::optional<int> m_weSelected;
    QString m_weReplacement;
    bool m_weBusy = false;
    // Bumped by every transcription, so only the latest one fills the sheet.
    int m_weLoad = 0;
    // Bumped by reset(), so replies of an earlier visit change nothing.
    int m_visit = 0;
    // Between appear() and reset().
    bool m_shown = false;
};

}  // namespace kelmora
