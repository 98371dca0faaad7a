#include "AudioStudio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include "AudioLibrary.h"
#include "app/canvas/FileReveal.h"
#include "engine/core/EngineClient.h"
#include "kit/ProjectFolder.h"

namespace kelmora {

namespace {

const QString kMode = QStringLiteral("aud_mode");
const QString kEngine = QStringLiteral("aud_engine");
const QString kVoice = QStringLiteral("aud_voice");
const QString kCbLang = QStringLiteral("aud_cb_lang");
const QString kCloneEngine = QStringLiteral("aud_clone_engine");
const QString kMusicDuration = QStringLiteral("aud_music_dur");

QString stored(const QString& key, const QString& fallback) {
    return QSettings().value(key, fallback).toString();
}

bool store(const QString& key, const QVariant& value) {
    QSettings settings;
    if (settings.contains(key) && settings.value(key) == value) return false;
    settings.setValue(key, value);
    return true;
}

QString orUnknown(const std::optional<QString>& error) {
    return error ? *error : QStringLiteral("unknown");
}

}  // namespace

// One speech run: cancelling it settles the chunk being waited for at once, so the run stops
// without waiting for the engine's reply (which is then ignored).
class AudioSpeechRun : public QObject {
    Q_OBJECT
public:
    bool cancelled = false;
    int chunk = 0;
    std::optional<FileResult> result;
    // Called when the chunk asked for before the cancel still comes back as a clip.
    std::function<void()> lateClip;

    void cancel() {
        cancelled = true;
        emit settled();
    }
signals:
    void settled();
};

AudioStudio::AudioStudio(EngineClient& engine, std::function<QString()> project, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_audio(std::make_shared<EngineAudio>(engine)),
      m_tools(std::make_shared<EngineAudioTools>(engine)),
      m_reveal([this](const QString& path) {
          FileReveal::showOrSay(path, this, [this](const QString& text) { setStatus(text); });
      }),
      m_project(std::move(project)) {
    connect(&m_player, &SoundPlayer::playingChanged, this, &AudioStudio::changedNow);
    connect(&m_player, &SoundPlayer::failed, this, [this](const QString& name) {
        setStatus(QStringLiteral("Couldn't play ") + name + QStringLiteral("."));
    });
    // A refusal goes once its reason has: the engine answers, or holds the key it lacked.
    for (auto signal : {&EngineClient::onlineChanged, &EngineClient::cloudFalChanged,
                        &EngineClient::cloudElevenLabsChanged})
        connect(&m_engine, signal, this, &AudioStudio::settleRefusal);
    connect(this, &AudioStudio::changed, this, &AudioStudio::settleRefusal);
    // Keys saved in Preferences while the studio shows: the ElevenLabs voices of the new key
    // are listed at once, so a voice is chosen and Generate works without leaving the studio.
    // So are the voices once the engine answers again after a load that found it down.
    connect(&m_engine, &EngineClient::cloudElevenLabsChanged, this,
            &AudioStudio::voicesMayHaveChanged);
    connect(&m_engine, &EngineClient::cloudKeysSaved, this, &AudioStudio::voicesMayHaveChanged);
    connect(&m_engine, &EngineClient::onlineChanged, this, [this] {
        if (m_engine.online()) voicesMayHaveChanged();
    });
}

// ---- persisted settings ----------------------------------------------------------------------

QString AudioStudio::audioMode() const { return stored(kMode, QStringLiteral("speech")); }
QString AudioStudio::voiceEngine() const { return stored(kEngine, QStringLiteral("local")); }
QString AudioStudio::voice() const { return stored(kVoice, QStringLiteral("af_heart")); }
QString AudioStudio::cbLang() const { return stored(kCbLang, QStringLiteral("tr")); }
QString AudioStudio::cloneEngine() const { return stored(kCloneEngine, QStringLiteral("f5")); }
double AudioStudio::musicDuration() const {
    return QSettings().value(kMusicDuration, 30.0).toDouble();
}

void AudioStudio::setAudioMode(const QString& mode) {
    if (!store(kMode, mode)) return;
    emit changed();
    // Each switch to music asks whether the music model is there.
    if (mode == QLatin1String("music")) probeMusic();
}

void AudioStudio::setVoiceEngine(const QString& engine) {
    if (!store(kEngine, engine)) return;
    emit changed();
    loadVoices();
    if (engine == QLatin1String("chatterbox")) probeChatterbox();
}

void AudioStudio::setVoice(const QString& voice) {
    if (store(kVoice, voice)) emit changed();
}
void AudioStudio::setCbLang(const QString& code) {
    if (store(kCbLang, code)) emit changed();
}
void AudioStudio::setCloneEngine(const QString& engine) {
    if (store(kCloneEngine, engine)) emit changed();
}
void AudioStudio::setMusicDuration(double seconds) {
    if (store(kMusicDuration, seconds)) emit changed();
}

// ---- transient state -------------------------------------------------------------------------

void AudioStudio::setText(const QString& text) {
    if (m_text == text) return;
    m_text = text;
    emit changed();
}
void AudioStudio::setPerSentence(bool on) {
    if (m_perSentence == on) return;
    m_perSentence = on;
    emit changed();
}
void AudioStudio::setSfxDuration(double seconds) {
    if (m_sfxDuration == seconds) return;
    m_sfxDuration = seconds;
    emit changed();
}
void AudioStudio::setElVoiceId(const QString& id) {
    if (m_elVoiceId == id) return;
    m_elVoiceId = id;
    emit changed();
}
void AudioStudio::clearCloneRef() {
    m_cloneRef.reset();
    m_cloneRefFolder.clear();
    m_cloneRefName.clear();
    emit changed();
}
void AudioStudio::clearCbRef() {
    m_cbRef.reset();
    m_cbRefName.clear();
    emit changed();
}
void AudioStudio::setStatus(const QString& text) {
    m_status = text;
    emit changed();
}
void AudioStudio::refuse(const QString& text, std::function<bool()> holds) {
    m_refusal.set(text, std::move(holds));
    setStatus(text);
}
void AudioStudio::settleRefusal() {
    if (!m_refusal.gone(m_status)) return;
    m_status.reset();
    emit changed();
}
void AudioStudio::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit changed();
}

std::optional<QString> AudioStudio::projectFolder() const {
    return ProjectFolder::current(project());
}

// ---- voices ----------------------------------------------------------------------------------

QList<AudioVoiceRules::VoiceGroup> AudioStudio::voicesByLang() const {
    return AudioVoiceRules::voicesByLang(m_kokoroVoices, m_piperVoices);
}

QSet<QString> AudioStudio::piperIds() const {
    return AudioVoiceRules::piperIds(m_piperVoices);
}

QCoro::Task<> AudioStudio::loadVoices() {
    const QPointer<AudioStudio> self(this);
    const int visit = m_visit;
    const std::shared_ptr<EngineAudio> audio = m_audio;
    ++m_voiceLoads;
    ++m_keyReads;
    emit changed();  // loading: the ElevenLabs menu's place says so
    co_await m_engine.refreshCloudKeys();
    if (!self) co_return;
    --m_keyReads;
    if (visit != m_visit) {
        --m_voiceLoads;
        emit changed();
        co_return;
    }
    emit changed();  // the cloud-key flags decide what the bar offers
    std::optional<AudioVoices> voices;
    QString failure;
    try {
        voices = co_await audio->audioVoices();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown");
    }
    if (!self) co_return;
    --m_voiceLoads;
    if (visit != m_visit) {
        emit changed();
        co_return;
    }
    if (!voices) {
        // The lists keep what they held; where no voice can be chosen, the bar tells why.
        m_voicesError = failure;
        emit changed();
        co_return;
    }
    m_voicesError.reset();
    m_kokoroVoices = voices->kokoro;
    m_piperVoices = voices->piper;
    m_elVoices = voices->elevenlabs;
    m_elVoiceId = AudioVoiceRules::chooseElVoice(m_elVoiceId, m_elVoices);
    emit changed();
}

void AudioStudio::voicesMayHaveChanged() {
    // A load still asking for the keys asks for the voices after that, so it lists them as the
    // engine holds them now.
    if (!m_shown || m_keyReads > 0) return;
    loadVoices();
}

std::optional<QString> AudioStudio::elVoicesNote() const {
    if (!m_engine.cloudElevenLabs()) return QStringLiteral("Add an ElevenLabs key in Preferences");
    if (!m_elVoiceId.isEmpty()) return std::nullopt;
    if (m_voiceLoads > 0) return QStringLiteral("Loading ElevenLabs voices…");
    if (m_voicesError)
        return QStringLiteral("Couldn't load the ElevenLabs voices: ") + *m_voicesError;
    if (!m_elVoices.isEmpty()) return QStringLiteral("Pick an ElevenLabs voice");
    return QStringLiteral("This ElevenLabs key offers no voices — check it in Preferences.");
}

// ---- dialogue --------------------------------------------------------------------------------

QStringList AudioStudio::dialogueSpeakers() const {
    return AudioScript::dialogueSpeakers(parseDialogue());
}

QString AudioStudio::speakerVoice(const QString& speaker) const {
    return AudioScript::speakerVoice(m_speakerVoices, dialogueSpeakers(), speaker);
}

void AudioStudio::setSpeakerVoice(const QString& speaker, const QString& voice) {
    m_speakerVoices.insert(speaker, voice);
    emit changed();
}

// ---- generation ------------------------------------------------------------------------------

bool AudioStudio::canGenerate() const {
    if (m_busy) return false;
    if (m_text.trimmed().isEmpty()) return false;
    const QString mode = audioMode();
    if (mode == QLatin1String("dialogue")) return !parseDialogue().isEmpty();
    if (mode == QLatin1String("sfx")) return true;
    if (mode == QLatin1String("music")) return m_musicInstalled;
    const QString engine = voiceEngine();
    if (engine == QLatin1String("elevenlabs"))
        return m_engine.cloudElevenLabs() && !m_elVoiceId.isEmpty();
    if (engine == QLatin1String("clone"))
        return m_cloneRef.has_value() &&
               (cloneEngine() != QLatin1String("elevenlabs") || m_engine.cloudElevenLabs());
    if (engine == QLatin1String("chatterbox")) return m_cbInstalled;
    return true;
}

void AudioStudio::generate() {
    if (!canGenerate()) return;
    if (!m_engine.online()) {
        refuse(QStringLiteral("Engine is offline — start it from Preferences."),
               [this] { return !m_engine.online(); });
        return;
    }
    const QString prompt = m_text.trimmed();
    const QString mode = audioMode();
    if (mode == QLatin1String("music")) {
        const qint64 seconds = qint64(musicDuration());
        runOne(QStringLiteral("Composing music… (first run loads the model, ~a minute)"),
               [this, prompt, seconds](EngineAudio& audio) {
                   return audio.generateMusic(project(), prompt, seconds);
               },
               QStringLiteral("✓ Music ready"), QStringLiteral("Music failed: "));
        return;
    }
    if (mode == QLatin1String("sfx")) {
        const double seconds = m_sfxDuration;
        runOne(QStringLiteral("Generating sound… (first run loads the model)"),
               [this, prompt, seconds](EngineAudio& audio) {
                   return audio.audioSFX(project(), prompt, seconds);
               },
               QStringLiteral("✓ Sound ready"), QStringLiteral("Sound FX failed: "));
        return;
    }
    if (mode == QLatin1String("dialogue")) {
        const QList<AudioScript::Turn> turns = parseDialogue();
        if (turns.isEmpty()) return;
        const QJsonArray lines = AudioScript::dialogueLines(turns, m_speakerVoices, piperIds());
        runOne(QStringLiteral("Rendering dialogue (") + QString::number(turns.size()) +
                   QStringLiteral(" lines)…"),
               [this, lines](EngineAudio& audio) { return audio.audioDialogue(project(), lines); },
               QStringLiteral("✓ Dialogue ready"), QStringLiteral("Dialogue failed: "));
        return;
    }
    const QString engine = voiceEngine();
    if (engine == QLatin1String("clone")) {
        if (!m_cloneRef) return;
        const QString cloneWith = cloneEngine();
        const bool cloud = cloneWith == QLatin1String("elevenlabs");
        if (cloud && !m_engine.cloudElevenLabs()) {
            refuse(QStringLiteral("Add an ElevenLabs key in Preferences for cloud cloning."),
                   [this] { return !m_engine.cloudElevenLabs(); });
            return;
        }
        const QString projectNow = project();
        runWithSample(
            false, projectNow,
            cloud ? QStringLiteral("Cloning via ElevenLabs…")
                  : QStringLiteral("Cloning the voice… (first run loads the model, ~a minute)"),
            [projectNow, prompt, cloneWith](EngineAudio& audio, const QString& sample) {
                return audio.audioClone(projectNow, prompt, sample, std::nullopt, cloneWith);
            },
            QStringLiteral("✓ Cloned clip ready"), QStringLiteral("Clone failed: "));
        return;
    }
    if (engine == QLatin1String("chatterbox")) {
        if (!m_cbInstalled) {
            refuse(QStringLiteral("Chatterbox isn't set up yet — click 'Set up' first."),
                   [this] { return !m_cbInstalled; });
            return;
        }
        const QString lang = cbLang();
        const QString running = QStringLiteral("Speaking ") + cbLangName() +
                                QStringLiteral(" (Chatterbox)… (first run loads the model)");
        const QString failed = QStringLiteral("Chatterbox failed: ");
        if (!m_cbRef) {
            runOne(
                running,
                [this, prompt, lang](EngineAudio& audio) {
                    return audio.chatterboxTTS(project(), prompt, lang, std::nullopt);
                },
                QString(), failed);
            return;
        }
        const QString projectNow = project();
        runWithSample(
            true, projectNow, running,
            [projectNow, prompt, lang](EngineAudio& audio, const QString& sample) {
                return audio.chatterboxTTS(projectNow, prompt, lang, sample);
            },
            QString(), failed);
        return;
    }
    const QStringList chunks =
        m_perSentence ? AudioScript::splitSentences(prompt) : QStringList{prompt};
    const bool eleven = engine == QLatin1String("elevenlabs");
    const QString voiceNow = voice();
    const QString engineName = eleven                         ? QStringLiteral("elevenlabs")
                               : piperIds().contains(voiceNow) ? QStringLiteral("piper")
                                                               : QStringLiteral("kokoro");
    std::optional<QString> voiceId;
    if (eleven) voiceId = m_elVoiceId;
    runSpeech(chunks, engineName, voiceNow, voiceId);
}

void AudioStudio::cancel() {
    if (m_speechRun) m_speechRun->cancel();
}

QCoro::Task<> AudioStudio::runOne(QString running,
                                  std::function<QCoro::Task<FileResult>(EngineAudio&)> request,
                                  QString success, QString failurePrefix) {
    const QPointer<AudioStudio> self(this);
    const std::shared_ptr<EngineAudio> audio = m_audio;
    m_busy = true;
    setStatus(running);
    const FileResult result = co_await request(*audio);
    if (!self) co_return;
    m_busy = false;
    if (result.file) {
        // Chatterbox names the language as it reads when the clip is ready.
        setStatus(success.isEmpty()
                      ? QStringLiteral("✓ ") + cbLangName() + QStringLiteral(" voice ready")
                      : success);
        reload();
    } else {
        setStatus(failurePrefix + orUnknown(result.error));
    }
}

QCoro::Task<> AudioStudio::runWithSample(
    bool chatterbox, QString projectNow, QString running,
    std::function<QCoro::Task<FileResult>(EngineAudio&, QString sample)> request, QString success,
    QString failurePrefix) {
    const QPointer<AudioStudio> self(this);
    const int visit = m_visit;
    const QString copy = chatterbox ? *m_cbRef : QDir(m_cloneRefFolder).filePath(*m_cloneRef);
    const QString picked = chatterbox ? m_cbRefName : m_cloneRefName;
    const auto stillChosen = [this, chatterbox, copy, visit] {
        if (visit != m_visit) return false;
        if (chatterbox) return m_cbRef == copy;
        return m_cloneRef && QDir(m_cloneRefFolder).filePath(*m_cloneRef) == copy;
    };
    QString sample = QFileInfo(copy).fileName();
    // The sample was copied into the folder of the project chosen when it was picked; the engine
    // looks for it in the folder of the project this run goes to.
    const std::optional<QString> here = ProjectFolder::current(projectNow);
    if (here && QDir::cleanPath(QFileInfo(copy).absolutePath()) != QDir::cleanPath(*here)) {
        m_busy = true;
        setStatus(running);
        struct Carried {
            bool gone = false;
            std::optional<QString> copy;
        };
        const QString prefix = chatterbox ? QStringLiteral("cbref_") : QStringLiteral("ref_");
        QFuture<Carried> carrying = QtConcurrent::run([copy, folder = *here, prefix] {
            Carried result;
            result.gone = !QFileInfo(copy).isFile();
            if (!result.gone) result.copy = AudioLibrary::copyVoiceSample(copy, folder, prefix);
            return result;
        });
        const Carried carried = co_await carrying;
        if (!self) co_return;
        if (!carried.copy) {
            m_busy = false;
            if (carried.gone) {
                // The button must not go on naming a sample no run can use.
                if (stillChosen()) {
                    if (chatterbox) {
                        m_cbRef.reset();
                        m_cbRefName.clear();
                    } else {
                        m_cloneRef.reset();
                        m_cloneRefFolder.clear();
                        m_cloneRefName.clear();
                    }
                }
                const QString lastProject = QFileInfo(QFileInfo(copy).absolutePath()).fileName();
                setStatus(QStringLiteral("The voice sample \"") + picked +
                          QStringLiteral("\" is gone from project \"") + lastProject +
                          QStringLiteral("\" — pick it again."));
            } else {
                setStatus(QStringLiteral("Couldn't import the reference audio."));
            }
            co_return;
        }
        // Later runs in this project use this copy.
        if (stillChosen()) {
            if (chatterbox) {
                m_cbRef = QDir(*here).filePath(*carried.copy);
            } else {
                m_cloneRef = *carried.copy;
                m_cloneRefFolder = *here;
            }
        }
        sample = *carried.copy;
    }
    // Named first: GCC 12 mishandles temporary lambdas inside a coroutine's full expressions.
    std::function<QCoro::Task<FileResult>(EngineAudio&)> send =
        [request, sample](EngineAudio& audio) { return request(audio, sample); };
    co_await runOne(running, std::move(send), success, failurePrefix);
}

QCoro::Task<> AudioStudio::runSpeech(QStringList chunks, QString engineName, QString voice,
                                     std::optional<QString> voiceId) {
    const QPointer<AudioStudio> self(this);
    auto run = std::make_shared<AudioSpeechRun>();
    m_speechRun = run;
    const qsizetype total = chunks.size();
    m_busy = true;
    setStatus(total == 1 ? QStringLiteral("Generating audio…")
                         : QStringLiteral("Generating ") + QString::number(total) +
                               QStringLiteral(" clips…"));
    int made = 0, failed = 0;
    std::optional<QString> lastError;
    for (qsizetype i = 0; i < total; ++i) {
        if (run->cancelled) break;
        if (total > 1)
            setStatus(QStringLiteral("Generating clip ") + QString::number(i + 1) +
                      QLatin1Char('/') + QString::number(total) + QStringLiteral("…"));
        run->result.reset();
        const int chunk = ++run->chunk;
        // The request runs on its own; the run waits for its reply or for a cancel.
        [](std::shared_ptr<AudioSpeechRun> run, int chunk, std::shared_ptr<EngineAudio> audio,
           QCoro::Task<FileResult> request) -> QCoro::Task<> {
            FileResult result = co_await std::move(request);
            if (run->cancelled) {
                if (result.file && run->lateClip) run->lateClip();
                co_return;
            }
            if (run->chunk != chunk) co_return;
            run->result = std::move(result);
            emit run->settled();
            Q_UNUSED(audio);  // kept alive until its request ends
        }(run, chunk, m_audio,
                                            m_audio->audioTTS(project(), chunks[i], engineName,
                                                              voice, voiceId, 1.0));
        if (!run->result && !run->cancelled) co_await qCoro(run.get(), &AudioSpeechRun::settled);
        if (!self) co_return;
        if (run->result && run->result->file) {
            ++made;
        } else {
            ++failed;
            if (run->result && run->result->error) lastError = run->result->error;
        }
    }
    if (m_speechRun == run) m_speechRun.reset();
    m_busy = false;
    if (run->cancelled) {
        const auto stopped = [](int made) {
            return made == 0 ? QStringLiteral("Cancelled.")
                             : QStringLiteral("Stopped — ") + QString::number(made) +
                                   QStringLiteral(" clip") +
                                   (made == 1 ? QString() : QStringLiteral("s")) +
                                   QStringLiteral(" made.");
        };
        const QString shown = stopped(made);
        setStatus(shown);
        if (made > 0) reload();
        // The sentence being read when Stop was pressed may still be written: it is listed,
        // and counted while the line still tells this run's end.
        run->lateClip = [self, shown, made, stopped] {
            if (!self) return;
            if (self->status() == shown) self->setStatus(stopped(made + 1));
            self->reload();
        };
    } else if (failed > 0) {
        if (made == 0) {
            setStatus(QStringLiteral("Failed: ") + orUnknown(lastError));
        } else {
            setStatus(QStringLiteral("⚠︎ ") + QString::number(made) + QLatin1Char('/') +
                      QString::number(total) + QStringLiteral(" clips made, ") +
                      QString::number(failed) + QStringLiteral(" failed: ") +
                      orUnknown(lastError));
            reload();
        }
    } else {
        setStatus(QStringLiteral("✓ Audio ready"));
        reload();
    }
}

// ---- optional engines ------------------------------------------------------------------------

QCoro::Task<> AudioStudio::probeChatterbox() {
    const QPointer<AudioStudio> self(this);
    const int visit = m_visit;
    const std::shared_ptr<EngineAudio> audio = m_audio;
    const bool installed = co_await audio->chatterboxInstalled();
    if (!self || visit != m_visit) co_return;
    m_cbInstalled = installed;
    emit changed();
}

QCoro::Task<> AudioStudio::probeMusic() {
    const QPointer<AudioStudio> self(this);
    const int visit = m_visit;
    const std::shared_ptr<EngineAudio> audio = m_audio;
    const bool installed = co_await audio->musicInstalled();
    if (!self || visit != m_visit) co_return;
    m_musicInstalled = installed;
    emit changed();
}

void AudioStudio::setUpChatterbox() { setUp(true); }
void AudioStudio::setUpMusic() { setUp(false); }

QCoro::Task<> AudioStudio::setUp(bool chatterbox) {
    if (m_busy) co_return;
    const QPointer<AudioStudio> self(this);
    m_busy = true;
    setStatus(chatterbox
                  ? QStringLiteral("Setting up Chatterbox (~2.6 GB, one time)… this takes a few "
                                   "minutes.")
                  : QStringLiteral("Setting up ACE-Step (~15 GB, one time)… this takes several "
                                   "minutes."));
    const std::shared_ptr<EngineAudio> audio = m_audio;
    // One await per branch: GCC 12 miscompiles a co_await inside a conditional expression.
    OptionalText error;
    if (chatterbox)
        error = co_await audio->chatterboxInstall();
    else
        error = co_await audio->musicInstall();
    if (!self) co_return;
    m_busy = false;
    if (error) {
        setStatus(QStringLiteral("Setup failed: ") + *error);
        co_return;
    }
    if (chatterbox) {
        m_cbInstalled = true;
        setStatus(QStringLiteral("✓ Chatterbox ready — pick a language and speak."));
    } else {
        m_musicInstalled = true;
        setStatus(QStringLiteral("✓ Music ready — describe a track and Generate."));
    }
}

// ---- library ---------------------------------------------------------------------------------

void AudioStudio::reload() {
    const std::optional<QString> folder = projectFolder();
    const QStringList clips = folder ? AudioLibrary::list(*folder) : QStringList{};
    if (clips == m_audios) return;
    m_audios = clips;
    emit audiosChanged();
    emit changed();
}

void AudioStudio::projectSwitched() {
    m_player.stop();
    // The line told of the project left (a job's result, a refused pick, a delete): it no longer
    // applies. A job still running keeps its line, as when the studio is left, so the bar still
    // says what the studio waits for; so does a refusal whose reason still holds (the engine
    // offline, a key missing).
    m_refusedSample.reset();
    if (!m_busy && m_status && !m_refusal.shows(m_status)) {
        m_status.reset();
        emit changed();
    }
    reload();
}

void AudioStudio::deleteClip(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    // Exactly the listed file, and only while it is a clip lying in a project folder under the
    // projects root: the list may still show an earlier project's clips (it is listed again
    // only after a job or a delete), so the selected project's folder is never assumed.
    const QString folder = QDir::cleanPath(info.absolutePath());
    const std::optional<QString> projectFolder =
        ProjectFolder::current(QFileInfo(folder).fileName());
    if (!projectFolder || QDir::cleanPath(*projectFolder) != folder ||
        !AudioLibrary::isClip(name)) {
        setStatus(QStringLiteral("Couldn't delete ") + quoted +
                  QStringLiteral(": it is not a clip of a project."));
        reload();
        return;
    }
    if (m_player.playing() == name) m_player.stop();
    if (!info.exists() && !info.isSymLink()) {
        setStatus(quoted + QStringLiteral(" is already gone — nothing was deleted."));
    } else if (!QFile::remove(path)) {
        setStatus(QStringLiteral("Couldn't delete ") + quoted + QLatin1Char('.'));
    }
    reload();
}

QCoro::Task<> AudioStudio::useCloneReference(QString source) {
    return importReference(std::move(source), QStringLiteral("ref_"), false);
}

QCoro::Task<> AudioStudio::useChatterboxReference(QString source) {
    return importReference(std::move(source), QStringLiteral("cbref_"), true);
}

QCoro::Task<> AudioStudio::importReference(QString source, QString prefix, bool chatterbox) {
    const QPointer<AudioStudio> self(this);
    const int visit = m_visit;
    const std::optional<QString> folder = projectFolder();
    struct Import {
        bool audio = false;
        std::optional<QString> copy;
    };
    // The file is read (its first bytes, then the copy) off the window's thread: a picked file
    // may be large, on a slow disk, or not a file at all.
    // (The future is named before it is awaited: GCC 12 mishandles a temporary lambda inside a
    // co_await expression.)
    QFuture<Import> reading = QtConcurrent::run([source, folder, prefix] {
        Import result;
        result.audio = AudioLibrary::looksLikeAudio(source);
        if (result.audio && folder)
            result.copy = AudioLibrary::copyVoiceSample(source, *folder, prefix);
        return result;
    });
    const Import import = co_await reading;
    if (!self || visit != m_visit) co_return;
    const QString name = QFileInfo(source).fileName();
    if (!import.audio) {
        // Nothing is copied: an engine would take any file as a voice and answer with a clip.
        m_refusedSample = QLatin1Char('"') + name +
                          QStringLiteral(
                              "\" isn't an audio file — pick a voice sample (WAV, MP3, "
                              "M4A, AAC, FLAC, OGG or AIFF).");
        setStatus(*m_refusedSample);
        co_return;
    }
    if (!import.copy || !folder) {
        m_refusedSample = QStringLiteral("Couldn't import the reference audio.");
        setStatus(*m_refusedSample);
        co_return;
    }
    // A sample taken: the line saying an earlier pick was refused no longer holds.
    if (m_refusedSample && m_status == m_refusedSample) m_status.reset();
    m_refusedSample.reset();
    if (chatterbox) {
        m_cbRef = QDir(*folder).filePath(*import.copy);
        m_cbRefName = name;
    } else {
        m_cloneRef = *import.copy;
        m_cloneRefFolder = *folder;
        m_cloneRefName = name;
    }
    emit changed();
}

// ---- visits ----------------------------------------------------------------------------------

void AudioStudio::appear() {
    m_shown = true;
    reload();
    loadVoices();
    // Chatterbox first, then the music model, one after the other.
    [](QPointer<AudioStudio> self) -> QCoro::Task<> {
        co_await self->probeChatterbox();
        if (self) co_await self->probeMusic();
    }(this);
}

void AudioStudio::reset() {
    ++m_visit;
    m_shown = false;
    m_voicesError.reset();
    m_player.stop();
    m_text.clear();
    m_perSentence = false;
    m_sfxDuration = 10.0;
    m_elVoiceId.clear();
    m_elVoices.clear();
    m_kokoroVoices.clear();
    m_piperVoices.clear();
    m_cloneRef.reset();
    m_cloneRefFolder.clear();
    m_cloneRefName.clear();
    m_cbRef.reset();
    m_cbRefName.clear();
    m_cbInstalled = false;
    m_musicInstalled = false;
    // A job that is still running goes on (nothing stops it when the studio is left) and keeps
    // the studio busy: its status line stays, so the next visit shows what it is waiting for.
    if (!m_busy) m_status.reset();
    m_audios.clear();
    m_speakerVoices.clear();
    m_weItem.reset();
    m_weBusy = false;
    clearWordState();
    emit audiosChanged();
    emit changed();
}

}  // namespace kelmora

#include "AudioStudio.moc"
