#pragma once
// The video studio's state and work, without widgets: the persisted settings ("vid_…"), the
// clip library of the selected project, select mode and the picked clips, the player sheet's
// clip, the start image and last frame, local and cloud generation, cancelling, the smoothing
// tool, and the one activity flag and status line every studio job shares. The screen
// (VideoView) draws it and calls it; the clip tools run their jobs through beginJob()/endJob().
//
// Transient state lives as long as one visit of the video workspace: reset() drops it when the
// workspace is left (all but a generation or a clip tool's job still running, which the next visit
// shows), and appear() lists the folder and asks the engine again when it is shown.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "VideoRules.h"
#include "engine/core/DTModel.h"
#include "kit/RefusalLine.h"

namespace kelmora {

class EngineClient;
class EngineVideoTools;
struct VideoGenerationRun;

class VideoStudio : public QObject {
    Q_OBJECT
public:
    // Opens the timeline editor with the library and the clips to start with.
    using OpenTimeline = std::function<void(const QStringList& library, const QStringList& initial)>;

    // `project` names the selected project each time a request is built or the folder listed.
    VideoStudio(EngineClient& engine, std::function<QString()> project, QObject* parent = nullptr);
    ~VideoStudio() override;

    EngineClient& engine() { return m_engine; }
    EngineVideoTools& videoTools() { return *m_tools; }
    QString project() const { return m_project(); }
    // The project folder (none for a name that cannot be a folder under the projects root).
    std::optional<QString> projectFolder() const;
    // The engine's video models, in the engine's order.
    QList<DTModel> videoModels() const;
    // Local models or a fal key exist: the gallery and the bar show, else the no-model state.
    bool hasAnyModel() const;

    // ---- persisted settings ----------------------------------------------------------------
    int frames() const;
    void setFrames(int frames);
    bool smooth() const;
    void setSmooth(bool on);
    int cloudDur() const;
    void setCloudDur(int seconds);
    QString cloudRes() const;
    void setCloudRes(const QString& res);
    QString aspect() const;
    void setAspect(const QString& aspect);
    QString modelCkpt() const;
    void setModelCkpt(const QString& ckpt);
    int vidSteps() const;
    double vidGuidance() const;
    QString provider() const;
    void setProvider(const QString& provider);
    QString cloudModel() const;
    // A change of model drops a last frame that the new model cannot use, and says so.
    void setCloudModel(const QString& id);
    QString cloudAspect() const { return VideoRules::cloudAspect(aspect()); }
    QString cloudLabel() const { return VideoRules::cloudLabel(cloudModel()); }

    // ---- transient state -------------------------------------------------------------------
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString& prompt);
    bool busy() const { return m_busy; }
    // True while this studio's own generation runs.
    bool generating() const { return bool(m_run); }
    // True while a clip tool's job (or a voiceover) runs.
    bool toolRunning() const { return m_jobProject.has_value(); }
    std::optional<QString> status() const { return m_status; }
    void setStatus(const QString& text);
    // Shows a refusal in the status line for as long as `holds()` is true: once its reason has
    // gone (the engine answers, the key or model is there) the line goes.
    void refuse(const QString& text, std::function<bool()> holds);
    // The status line once a start frame is chosen.
    static inline const QString startFrameSetText =
        QStringLiteral("Start frame set — describe the motion, then Generate.");
    bool rifeReady() const { return m_rifeReady; }
    std::optional<QString> startImagePath() const { return m_startImage; }
    std::optional<QString> tailImagePath() const { return m_tailImage; }
    double motion() const { return m_motion; }
    void setMotion(double motion);

    // ---- clip library ----------------------------------------------------------------------
    const QStringList& videos() const { return m_videos; }
    // Lists the project folder now, on the calling thread.
    void reload();
    // A visit's listing of the folder runs on a worker (see appear()); true until it has
    // answered (or a reload() listed the folder meanwhile). The clip list shown until then is
    // the last one.
    bool listing() const { return m_listing; }
    // Starts the listing of the coming visit while its page is still being made: the visit's
    // appear() then takes this listing's answer when it lists the same folder, instead of
    // listing again.
    void listAhead();
    // Moves the listed clip to the trash (the player sheet closes when it shows it, the clip
    // leaves the picked set) and lists the folder again. Only that very file goes, and only a
    // clip directly inside a project folder under the projects root; a clip that is gone by
    // now is said so in the status, and nothing else is deleted; so is a clip the trash refused
    // (it stays listed) and a path that is no such clip. False when nothing was moved.
    bool deleteVideo(const QString& path);
    // The clip file at `path` when it may be deleted: a clip's name directly inside a project
    // folder under the projects root. It need not exist.
    static std::optional<QString> clipFile(const QString& path);
    // How a file goes to the trash (QFile::moveToTrash unless replaced); true when it went.
    using Trash = std::function<bool(const QString& path)>;
    void setTrash(Trash trash) { m_trash = std::move(trash); }

    // The clip shown in the player sheet.
    std::optional<QString> playing() const { return m_playing; }
    void setPlaying(const std::optional<QString>& path);

    // Select mode and the picked clips, by file name, in the order they were picked.
    bool selecting() const { return m_selecting; }
    // Turning select mode off empties the picks.
    void setSelecting(bool on);
    const QStringList& selected() const { return m_selected; }
    // Picks the clip, or unpicks it when picked (later picks move up one).
    void togglePick(const QString& path);
    // The clip's position among the picks, from 1; none when not picked.
    std::optional<int> pickNumber(const QString& path) const;
    // The picked clips' paths, in pick order.
    QStringList selectedPaths() const;

    // The timeline hand-off; none makes "Edit in timeline" do nothing.
    void setOpenTimeline(OpenTimeline open) { m_openTimeline = std::move(open); }
    bool canOpenTimeline() const { return bool(m_openTimeline); }
    // The whole library, starting with `initial`.
    void openTimeline(const QStringList& initial);

    // ---- start image and last frame --------------------------------------------------------
    // Leaves a local model able to animate an image first (or refuses); then sets the image.
    void applyStartImage(const QString& path);
    // Removes the start image and the last frame with it.
    void clearStartImage();
    // Sets the last frame, switching to a cloud model that can morph to it.
    void applyTailImage(const QString& path);
    void clearTailImage();
    // Takes over the still the image workspace left, once; a missing file, or a still no model
    // here can animate yet, leaves it stored.
    void consumePendingStart();
    // A start image would be taken now: the cloud is chosen, or a local model can animate one.
    bool canTakeStartImage() const;
    // What Generate says of a start image (or, for the cloud, a last frame) whose file has gone
    // since it was chosen; none while they are there.
    std::optional<QString> goneFrameText() const;

    // ---- generation ------------------------------------------------------------------------
    bool canGenerate() const;
    // Why Generate waits with the local provider chosen: no local video model to run it (or
    // none chosen). None while a local model is chosen or the cloud is.
    std::optional<QString> localModelNote() const;
    void generate();
    // Stops the generation, or the clip tool's job, that runs: the studio is idle again at once,
    // says "Cancelled.", and asks the engine to stop the work.
    void cancelGenerate();
    // Downloads the engine's smoothing tool once.
    void installRife();

    // ---- jobs of the clip tools ------------------------------------------------------------
    // Marks the studio busy with `running` as the status; false (and nothing changes) while
    // another job runs.
    bool beginJob(const QString& running);
    // The job begun last, numbered from 1 (0 before any).
    quint64 job() const { return m_job; }
    // True once the job was stopped by cancelGenerate().
    bool jobStopped(quint64 job) const { return m_stopped && m_stopped->job == job; }
    // Ends the job with its result text; `reload` lists the folder again (a clip was added, in
    // the project selected when the job began, which the text names when another is shown).
    // A job the user stopped changes neither the flag nor the line, which says it was cancelled:
    // only a clip made all the same is listed, and said while the studio is idle.
    void endJob(quint64 job, const QString& status, bool reload);
    // Ends the job because the engine went away while it worked (`what`: "the upscale"). The
    // line says so; an engine that does not answer is started again, and the line says when it
    // runs again, so the job can simply be run once more.
    void engineStopped(quint64 job, const QString& what);
    // Starts the engine (the window's way); none leaves it to the user.
    void setStartEngine(std::function<void()> start) { m_startEngine = std::move(start); }

    // Whether the lock hides a project by now (a private one): a clip made there is said to be
    // in a private project, without its name. None hides nothing.
    void setHiddenByLock(std::function<bool(const QString& project)> hidden) {
        m_hiddenByLock = std::move(hidden);
    }

    // ---- visits ----------------------------------------------------------------------------
    // Lists the folder on a worker (the list changes when the listing answers), picks a default
    // model, takes the pending start, refreshes the cloud keys and probes the smoothing tool.
    void appear();
    // Drops this visit's transient state; the clip list is kept until appear() lists the folder.
    // A generation or a tool's job still running is kept, with its status line, for the next visit.
    void reset();
    // Another project was selected: while the studio is shown its clips and name follow at once,
    // the picks (file names of the project before) are dropped, and so is the status line, which
    // told of the project before (unless a job still runs: it keeps saying what it waits for).
    void projectSwitched();

signals:
    // Any field changed.
    void changed();
    void videosChanged();
    void selectionChanged();
    void playingChanged();
    // Something to tell the user that the status line, busy with a job, cannot take.
    void notice(const QString& text);

private:
    // With no model chosen yet, the default of the downloaded video models (if any).
    void adoptDefaultModel();
    QCoro::Task<> appearTask();
    void listInBackground();
    void setVideos(const QStringList& clips);
    QCoro::Task<> runLocal(std::shared_ptr<VideoGenerationRun> run, QJsonObject body);
    QCoro::Task<> runCloud(std::shared_ptr<VideoGenerationRun> run, VideoRules::CloudRequest r);
    QCoro::Task<> runInstallRife();
    void finishRun(const std::shared_ptr<VideoGenerationRun>& run, const QString& status,
                   bool reload);
    void settleRefusal();
    QCoro::Task<> sayEngineStopped(QString what);
    // `ready`, naming where the clip is when `clipProject` is not the one shown.
    QString readyText(const QString& ready, const QString& clipProject) const;

    EngineClient& m_engine;
    std::shared_ptr<EngineVideoTools> m_tools;
    std::function<QString()> m_project;
    OpenTimeline m_openTimeline;
    Trash m_trash;

    QString m_prompt;
    bool m_busy = false;
    std::shared_ptr<VideoGenerationRun> m_run;
    // While a clip tool's job runs: the project selected when it began.
    std::optional<QString> m_jobProject;
    quint64 m_job = 0;
    // The job stopped last, with its project.
    struct StoppedJob {
        quint64 job = 0;
        QString project;
    };
    std::optional<StoppedJob> m_stopped;
    std::function<void()> m_startEngine;
    // The line that says the engine is being started again after it stopped under a job: once it
    // answers, the line says it runs again.
    std::optional<QString> m_restartingLine;
    QString m_restartingWhat;
    std::function<bool(const QString&)> m_hiddenByLock;
    std::optional<QString> m_status;
    RefusalLine m_refusal;
    bool m_rifeReady = false;
    QStringList m_videos;
    bool m_listing = false;
    // The folder the listing under way reads, and whether listAhead() started it.
    std::optional<QString> m_listingFolder;
    bool m_listingAhead = false;
    // Bumped by every listing, so an older one answering late changes nothing.
    quint64 m_listings = 0;
    std::optional<QString> m_playing;
    bool m_selecting = false;
    QStringList m_selected;
    std::optional<QString> m_startImage;
    std::optional<QString> m_tailImage;
    double m_motion = 0.3;
    // Bumped by reset(), so replies of an earlier visit change nothing.
    int m_visit = 0;
    // Between appear() and reset().
    bool m_shown = false;
};

}  // namespace kelmora
