#pragma once
// The audio studio's state and work, without widgets: the persisted settings ("aud_…"), the
// clip library, the voice lists, the optional engines, generation by mode and engine, and the
// one activity flag and status line every job shares. The screen (AudioView) draws it and
// calls it; tests drive it directly against the stand-in engine.
//
// Transient state lives as long as one visit of the audio workspace: `reset()` drops it when
// the workspace is left, and `appear()` lists the folder and asks the engine again when the
// workspace is shown.

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "AudioScript.h"
#include "AudioVoiceRules.h"
#include "SoundPlayer.h"
#include "engine/audio/EngineAudio.h"

namespace kelmora {

class EngineClient;
class AudioSpeechRun;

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
    // Stops the clip when it plays, removes the file, lists the folder again.
    void deleteClip(const QString& path);
    // Copies a picked reference into the project folder ("ref_"/"cbref_" copies).
    void useCloneReference(const QString& source);
    void useChatterboxReference(const QString& source);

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
    QCoro::Task<> runSpeech(QStringList chunks, QString engineName, QString voice,
                            std::optional<QString> voiceId);
    QCoro::Task<> setUp(bool chatterbox);
    void setBusy(bool busy);
    QString project() const { return m_project(); }
    void changedNow() { emit changed(); }

    EngineClient& m_engine;
    // Shared with the requests in flight, which may outlive a run that stopped waiting for them.
    std::shared_ptr<EngineAudio> m_audio;
    std::function<QString()> m_project;
    SoundPlayer m_player;

    QString m_text;
    bool m_perSentence = false;
    double m_sfxDuration = 10.0;
    QString m_elVoiceId;
    QList<ElVoice> m_elVoices;
    QStringList m_kokoroVoices;
    QList<PiperVoice> m_piperVoices;
    std::optional<QString> m_cloneRef;
    QString m_cloneRefName;
    std::optional<QString> m_cbRef;
    QString m_cbRefName;
    bool m_cbInstalled = false;
    bool m_musicInstalled = false;
    bool m_busy = false;
    std::optional<QString> m_status;
    QStringList m_audios;
    QHash<QString, QString> m_speakerVoices;
    std::shared_ptr<AudioSpeechRun> m_speechRun;
    // Bumped by reset(), so replies of an earlier visit change nothing.
    int m_visit = 0;
};

}  // namespace kelmora
