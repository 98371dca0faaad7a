#pragma once
// The video studio's clip tools and voiceover, without widgets: combine the picked clips into
// one export, reframe a clip around its subject (one social size or all three), burn in
// subtitles from the clip's speech, upscale, and narrate a clip from a typed script with
// captions. Every tool is one engine job (three in turn for all sizes); the engine writes the
// new clip into the project folder and the studio lists its folder again.
//
// The tools share the studio's one activity flag and status line with generation, reach them
// through `VideoToolsHost`, and keep the voiceover sheet's own state (script, engine, voices).
// A job started while the flag is set does nothing; with the engine offline the status says so
// and nothing is sent. The bar's Cancel stops a job (the studio tells the engine); its late reply
// then changes nothing but a clip made all the same. A job whose engine went away (crashed,
// killed) says so rather than that the clip failed.
//
//   VideoClipTools tools(engine, host);
//   tools.reframe(clipPath, "9:16");   // returns at once; the status line tells the rest

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <chrono>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/audio/EngineAudioRecords.h"
#include "engine/core/EngineStoppedText.h"

namespace kelmora {

class EngineClient;
class EngineVideoTools;

// What the tools use of the studio that holds them. It outlives the tools.
class VideoToolsHost {
public:
    virtual ~VideoToolsHost() = default;
    virtual bool busy() const = 0;
    // Marks the studio busy with `running` as its status; false while another job runs.
    virtual bool beginJob(const QString& running) = 0;
    // The job begun last, numbered from 1 (0 before any).
    virtual quint64 job() const { return 0; }
    // True once the user stopped the job (the bar's Cancel): the studio is no longer busy with
    // it and has said so.
    virtual bool stopped(quint64 job) const {
        (void)job;
        return false;
    }
    // Ends the job with its result: clears the flag and shows the result; `reload` lists the
    // project folder again. For a job the user stopped, only a clip made all the same is listed
    // (and said, when the studio is idle).
    virtual void endJob(quint64 job, const QString& result, bool reload) = 0;
    // Ends the job because the engine went away while it worked (`what` names the job: "the
    // upscale"): the studio says so and starts the engine again.
    virtual void engineStopped(quint64 job, const QString& what) {
        endJob(job, EngineStoppedText::runningAgain(what), false);
    }
    virtual void setStatus(const QString& text) = 0;
    // Shows a refusal as the status for as long as `holds()` is true (the studio clears it once
    // its reason has gone).
    virtual void refuse(const QString& text, std::function<bool()> holds) {
        (void)holds;
        setStatus(text);
    }
    // The selected project's name, read afresh for every request.
    virtual QString project() const = 0;
    // Select mode; turning it off empties the picks.
    virtual bool selecting() const = 0;
    virtual void setSelecting(bool on) = 0;
    // The picked clips' file names, in pick order.
    virtual QStringList selected() const = 0;
};

class VideoClipTools : public QObject {
    Q_OBJECT
public:
    // The export sizes of the header's menu, in order.
    static const QStringList& aspects();
    // The sizes "All sizes" makes, in order.
    static const QStringList& socialSizes();
    // The voices a voiceover can be read with on the computer, in order.
    static const QStringList& voices();
    static QString offlineText();
    static QString missingVoiceText();

    // Finds a clip's subject (blocking; ClipSubject::saliencyCenter unless a test swaps it).
    using SubjectFinder = std::function<QPointF(const QString& clip)>;

    VideoClipTools(EngineClient& engine, VideoToolsHost& host, QObject* parent = nullptr);
    ~VideoClipTools() override;

    void setSubjectFinder(SubjectFinder finder) { m_finder = std::move(finder); }

    // ---- header and clip menu: each returns at once -----------------------------------------
    // Flips select mode; turning it off drops the picks.
    void toggleSelecting();
    void combine(const QString& aspect);
    void reframe(const QString& clip, const QString& aspect);
    void reframeAll(const QString& clip);
    void autoSubtitle(const QString& clip);
    void upscale(const QString& clip, int height);

    // ---- voiceover sheet ---------------------------------------------------------------------
    // The clip the sheet is open for; none while it is closed.
    std::optional<QString> voClip() const { return m_voClip; }
    // Opens the sheet for a clip with an empty script; the other choices stay.
    void openVoiceover(const QString& clip);
    void closeVoiceover();
    QString voScript() const { return m_voScript; }
    void setVoScript(const QString& script);
    QString voVoice() const { return m_voVoice; }
    void setVoVoice(const QString& voice);
    bool voCaptions() const { return m_voCaptions; }
    void setVoCaptions(bool on);
    QString voEngine() const { return m_voEngine; }
    // Changing to "elevenlabs" loads the cloud voices.
    void setVoEngine(const QString& engine);
    const QList<ElVoice>& voCloudVoices() const { return m_voCloudVoices; }
    QString voCloudVoiceId() const { return m_voCloudVoiceId; }
    void setVoCloudVoiceId(const QString& id);
    // The script without spaces and tabs at either end (line breaks stay).
    static QString trimmedScript(const QString& script);
    bool canNarrate() const { return !trimmedScript(m_voScript).isEmpty(); }
    // The request body a voiceover of `clip` sends now.
    QJsonObject voiceoverBody(const QString& clip) const;
    void addVoiceover(const QString& clip);
    // Asks the engine for its keys and its ElevenLabs voices; picks the first voice when none
    // is chosen. A failure keeps the voices there were.
    void loadCloudVoices();

    EngineClient& engine() { return m_engine; }

    // Ends a visit of the workspace: the sheet closes and its choices start afresh, and voices
    // still loading are not taken. A job still waiting for the engine stays the studio's: its
    // reply ends it there (the status line says how, a new clip is listed).
    void reset();

signals:
    // A voiceover field or the sheet's clip changed.
    void voiceoverChanged();

private:
    // Checks the flag and the engine, then begins the job with its start text.
    bool startJob(const QString& running);
    // Whether the engine went away (it crashed or was killed) since `startedAt`. A request cut
    // off before its answer does not tell by itself, so the engine is asked.
    QCoro::Task<bool> engineLostSince(std::chrono::steady_clock::time_point startedAt);
    // Ends a job whose request failed: when the engine went away meanwhile, the studio says so;
    // otherwise `failure` is the result.
    QCoro::Task<> endFailed(quint64 job, std::chrono::steady_clock::time_point startedAt,
                            QString what, QString failure, bool reload);
    QCoro::Task<> runCombine(QStringList files, QString aspect);
    QCoro::Task<> runReframe(QString clip, QString aspect);
    QCoro::Task<> runReframeAll(QString clip);
    QCoro::Task<> runSubtitle(QString clip);
    QCoro::Task<> runUpscale(QString clip, int height);
    QCoro::Task<> runVoiceover(QJsonObject body);
    QCoro::Task<> runLoadCloudVoices();
    QCoro::Task<QPointF> findSubject(QString clip);
    // Whether a voice list asked for in `visit` may still be taken.
    bool current(int visit) const { return visit == m_visit; }

    EngineClient& m_engine;
    VideoToolsHost& m_host;
    // Shared with the requests in flight, which may outlive this object.
    std::shared_ptr<EngineVideoTools> m_tools;
    SubjectFinder m_finder;

    std::optional<QString> m_voClip;
    QString m_voScript;
    QString m_voVoice = QStringLiteral("Samantha");
    bool m_voCaptions = true;
    QString m_voEngine = QStringLiteral("local");
    QList<ElVoice> m_voCloudVoices;
    QString m_voCloudVoiceId;
    // Bumped by reset().
    int m_visit = 0;
};

}  // namespace kelmora
