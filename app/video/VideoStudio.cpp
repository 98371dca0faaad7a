#include "VideoStudio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>
#include <vector>

#include "VideoSettings.h"
#include "app/tools/EngineEditCall.h"
#include "engine/core/EngineClient.h"
#include "engine/core/EngineStoppedText.h"
#include "engine/media/EngineClipGeneration.h"
#include "engine/media/EngineVideoTools.h"
#include "kit/AppPaths.h"
#include "kit/GoneFile.h"
#include "kit/ProjectFolder.h"

namespace kelmora {

// One generation: stopping it marks it cancelled and drops `request`, which aborts the request
// still open; its reply, should one come all the same, then changes nothing.
struct VideoGenerationRun {
    bool cancelled = false;
    // The project the engine writes the clip into: the one selected when the run started.
    QString project;
    // The frames the user picked, as the engine reads them: private copies that go with the run,
    // so when its request has ended.
    std::vector<EngineEditCall::HandedPick> handed;

    std::optional<QString> handOver(const std::optional<QString>& chosen) {
        std::optional<EngineEditCall::HandedPick> pick = EngineEditCall::handOverIfSet(chosen);
        const std::optional<QString> path = EngineEditCall::pathOf(pick);
        if (pick) handed.push_back(std::move(*pick));
        return path;
    }
    std::unique_ptr<QObject> request = std::make_unique<QObject>();
};

namespace {

QString orUnknown(const std::optional<QString>& error) {
    return error && !error->isEmpty() ? *error : QStringLiteral("unknown");
}

}  // namespace

VideoStudio::VideoStudio(EngineClient& engine, std::function<QString()> project, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_tools(std::make_shared<EngineVideoTools>(engine)),
      m_project(std::move(project)),
      m_trash([](const QString& path) { return QFile::moveToTrash(path); }) {
    connect(&VideoSettings::instance(), &VideoSettings::changed, this, &VideoStudio::changed);
    // A first video model landing while the studio shows (downloaded from its no-model state)
    // is taken as the model, so Generate works without leaving the studio; a chosen one is
    // never replaced, and nothing is chosen while the studio is not shown.
    connect(&engine, &EngineClient::dtModelsChanged, this, [this] {
        if (m_shown) {
            adoptDefaultModel();
            // A still the image workspace handed over before any model here could animate it
            // is taken once one can.
            if (canTakeStartImage()) consumePendingStart();
        }
        emit changed();
    });
    // A fal key the engine takes while the studio shows (saved in Preferences), with no local
    // video model to run: the studio turns to the cloud, as a visit that finds the key does, so
    // Generate works with the key the screen now offers.
    connect(&engine, &EngineClient::cloudFalChanged, this, [this] {
        if (m_shown && m_engine.cloudFal() && videoModels().isEmpty()) {
            setProvider(u"cloud"_qs);
            consumePendingStart();
        }
        emit changed();
    });
    connect(&engine, &EngineClient::onlineChanged, this, [this] {
        // The engine that stopped under a job runs again: the job can be run once more.
        if (m_engine.online() && m_restartingLine) {
            const std::optional<QString> restarting = std::exchange(m_restartingLine, std::nullopt);
            if (m_status == restarting) {
                setStatus(EngineStoppedText::runningAgain(m_restartingWhat));
                return;
            }
        }
        emit changed();
    });
    connect(this, &VideoStudio::changed, this, &VideoStudio::settleRefusal);
}

VideoStudio::~VideoStudio() {
    if (m_run) m_run->cancelled = true;
}

std::optional<QString> VideoStudio::projectFolder() const {
    return ProjectFolder::current(project());
}

QList<DTModel> VideoStudio::videoModels() const { return m_tools->videoModels(); }

bool VideoStudio::hasAnyModel() const { return !videoModels().isEmpty() || m_engine.cloudFal(); }

// ---- persisted settings ----------------------------------------------------------------------

int VideoStudio::frames() const {
    return VideoSettings::value(VideoSettings::frames, VideoSettings::defaultFrames).toInt();
}
void VideoStudio::setFrames(int frames) { VideoSettings::set(VideoSettings::frames, frames); }
bool VideoStudio::smooth() const { return VideoSettings::value(VideoSettings::smooth, true).toBool(); }
void VideoStudio::setSmooth(bool on) { VideoSettings::set(VideoSettings::smooth, on); }
int VideoStudio::cloudDur() const { return VideoSettings::value(VideoSettings::cloudDur, 5).toInt(); }
void VideoStudio::setCloudDur(int seconds) { VideoSettings::set(VideoSettings::cloudDur, seconds); }
QString VideoStudio::cloudRes() const {
    return VideoSettings::value(VideoSettings::cloudRes, u"720p"_qs).toString();
}
void VideoStudio::setCloudRes(const QString& res) { VideoSettings::set(VideoSettings::cloudRes, res); }
QString VideoStudio::aspect() const {
    return VideoSettings::value(VideoSettings::aspect, u"land"_qs).toString();
}
void VideoStudio::setAspect(const QString& aspect) { VideoSettings::set(VideoSettings::aspect, aspect); }
QString VideoStudio::modelCkpt() const {
    return VideoSettings::value(VideoSettings::model, QString()).toString();
}
void VideoStudio::setModelCkpt(const QString& ckpt) { VideoSettings::set(VideoSettings::model, ckpt); }
int VideoStudio::vidSteps() const { return VideoSettings::value(VideoSettings::steps, 0).toInt(); }
double VideoStudio::vidGuidance() const {
    return VideoSettings::value(VideoSettings::guidance, 5.0).toDouble();
}
QString VideoStudio::provider() const {
    return VideoSettings::value(VideoSettings::provider, u"local"_qs).toString();
}
void VideoStudio::setProvider(const QString& provider) {
    VideoSettings::set(VideoSettings::provider, provider);
}
QString VideoStudio::cloudModel() const {
    return VideoSettings::value(VideoSettings::cloudModel, VideoRules::defaultCloudModel).toString();
}

void VideoStudio::setCloudModel(const QString& id) {
    if (id == cloudModel()) return;
    VideoSettings::set(VideoSettings::cloudModel, id);
    if (m_tailImage && !VideoRules::keepsLastFrame(id)) {
        m_tailImage.reset();
        setStatus(u"Last-frame keyframe removed — only Kling supports first→last."_qs);
    }
}

// ---- transient state -------------------------------------------------------------------------

void VideoStudio::setPrompt(const QString& prompt) {
    if (m_prompt == prompt) return;
    m_prompt = prompt;
    emit changed();
}

void VideoStudio::setStatus(const QString& text) {
    m_status = text;
    emit changed();
}

void VideoStudio::refuse(const QString& text, std::function<bool()> holds) {
    m_refusal.set(text, std::move(holds));
    setStatus(text);
}

void VideoStudio::settleRefusal() {
    if (!m_refusal.gone(m_status)) return;
    m_status.reset();
    emit changed();
}

void VideoStudio::setMotion(double motion) {
    if (m_motion == motion) return;
    m_motion = motion;
    emit changed();
}

// ---- clip library ----------------------------------------------------------------------------

void VideoStudio::reload() {
    ++m_listings;
    const bool wasListing = std::exchange(m_listing, false);
    const std::optional<QString> folder = projectFolder();
    const QStringList clips = folder ? VideoRules::list(*folder) : QStringList{};
    if (clips != m_videos)
        setVideos(clips);
    else if (wasListing)
        emit changed();
}

void VideoStudio::listAhead() {
    if (m_shown) return;
    listInBackground();
    m_listingAhead = true;
}

void VideoStudio::listInBackground() {
    const quint64 listing = ++m_listings;
    m_listing = true;
    m_listingAhead = false;
    const std::optional<QString> folder = projectFolder();
    m_listingFolder = folder;
    // The answer always comes in a later event, however quick the listing.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, listing] {
        watcher->deleteLater();
        if (listing != m_listings) return;
        m_listing = false;
        const QStringList clips = watcher->result();
        if (clips != m_videos)
            setVideos(clips);
        else
            emit changed();
    });
    watcher->setFuture(QtConcurrent::run(
        [folder] { return folder ? VideoRules::list(*folder) : QStringList{}; }));
}

void VideoStudio::setVideos(const QStringList& clips) {
    m_videos = clips;
    emit videosChanged();
    emit changed();
}

std::optional<QString> VideoStudio::clipFile(const QString& path) {
    // The listed file itself: a clip directly inside a project folder under the projects root,
    // whichever project that is (the list may still show a project chosen before).
    const QFileInfo info(path);
    const std::optional<QString> folder =
        ProjectFolder::resolve(AppPaths::projectsRoot(), info.absoluteDir().dirName());
    if (!folder) return std::nullopt;
    const std::optional<QString> file = ProjectFolder::file(*folder, info.fileName());
    if (!file || QDir::cleanPath(*file) != QDir::cleanPath(info.absoluteFilePath()))
        return std::nullopt;
    if (!VideoRules::isClip(info.fileName())) return std::nullopt;
    return file;
}

bool VideoStudio::deleteVideo(const QString& path) {
    if (m_playing == path) setPlaying(std::nullopt);
    const QString name = QFileInfo(path).fileName();
    bool moved = false;
    // Only the listed file is ever moved, never another project's file of the same name.
    if (const std::optional<QString> file = clipFile(path)) {
        const QFileInfo info(*file);
        if (!info.exists() && !info.isSymLink())
            setStatus(u"\""_qs + name +
                      u"\" is no longer in its project folder — nothing was deleted."_qs);
        else if (info.isFile() && !info.isSymLink())
            moved = m_trash(*file);
        // The user confirmed the move: one that did not happen is said, not passed over.
        if (!moved && (info.exists() || info.isSymLink()))
            setStatus(u"Couldn't move \""_qs + name +
                      u"\" to the Trash — it is still in the project."_qs);
    } else {
        setStatus(u"Couldn't delete \""_qs + name + u"\": it is not a clip of a project."_qs);
    }
    if (moved && m_selected.removeAll(name) > 0) emit selectionChanged();
    reload();
    return moved;
}

void VideoStudio::setPlaying(const std::optional<QString>& path) {
    if (m_playing == path) return;
    m_playing = path;
    emit playingChanged();
    emit changed();
}

void VideoStudio::setSelecting(bool on) {
    if (m_selecting == on) return;
    m_selecting = on;
    if (!on) m_selected.clear();
    emit selectionChanged();
    emit changed();
}

void VideoStudio::togglePick(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (!m_selected.removeOne(name)) m_selected.append(name);
    emit selectionChanged();
    emit changed();
}

std::optional<int> VideoStudio::pickNumber(const QString& path) const {
    const qsizetype at = m_selected.indexOf(QFileInfo(path).fileName());
    if (at < 0) return std::nullopt;
    return int(at) + 1;
}

QStringList VideoStudio::selectedPaths() const {
    QStringList out;
    for (const QString& name : m_selected)
        for (const QString& path : m_videos)
            if (QFileInfo(path).fileName() == name) {
                out.append(path);
                break;
            }
    return out;
}

void VideoStudio::openTimeline(const QStringList& initial) {
    if (m_openTimeline) m_openTimeline(m_videos, initial);
}

// ---- start image and last frame --------------------------------------------------------------

void VideoStudio::applyStartImage(const QString& path) {
    if (provider() != QLatin1String("cloud") && !VideoRules::isImageToVideo(modelCkpt())) {
        const std::optional<QString> i2v = VideoRules::firstImageToVideo(videoModels());
        if (!i2v) {
            const QString why =
                u"No image-to-video model installed — get a TI2V/I2V model in Models, or "
                "switch to a cloud provider."_qs;
            // A job's line says what it waits for until it ends; why the still was not taken
            // is said beside it.
            if (m_busy) {
                emit notice(why);
                return;
            }
            refuse(why, [this] {
                return provider() != QLatin1String("cloud") &&
                       !VideoRules::firstImageToVideo(videoModels());
            });
            return;
        }
        setModelCkpt(*i2v);
    }
    m_startImage = path;
    // While a job runs its line keeps saying what it waits for: the still shows in the start
    // slot, and Generate takes it once the job is over.
    if (m_busy)
        emit changed();
    else
        setStatus(startFrameSetText);
}

void VideoStudio::clearStartImage() {
    m_startImage.reset();
    m_tailImage.reset();
    // The line that said a start frame is set no longer holds.
    if (m_status == startFrameSetText) m_status.reset();
    emit changed();
}

void VideoStudio::applyTailImage(const QString& path) {
    m_tailImage = path;
    // The switch keeps the last frame: the new model is always a Kling one.
    const QString model = VideoRules::modelForLastFrame(cloudModel());
    if (model != cloudModel()) VideoSettings::set(VideoSettings::cloudModel, model);
    emit changed();
}

void VideoStudio::clearTailImage() {
    m_tailImage.reset();
    emit changed();
}

std::optional<QString> VideoStudio::goneFrameText() const {
    const auto gone = [](const std::optional<QString>& path) {
        return path && !QFileInfo(*path).isFile();
    };
    // The last frame goes only to the cloud.
    const bool cloud = provider() == QLatin1String("cloud");
    const std::optional<QString> missing = gone(m_startImage)           ? m_startImage
                                           : cloud && gone(m_tailImage) ? m_tailImage
                                                                        : std::nullopt;
    if (!missing) return std::nullopt;
    return GoneFile::refusal(missing == m_startImage ? u"The start image"_qs : u"The last frame"_qs,
                             *missing);
}

bool VideoStudio::canTakeStartImage() const {
    return provider() == QLatin1String("cloud") || VideoRules::isImageToVideo(modelCkpt()) ||
           VideoRules::firstImageToVideo(videoModels()).has_value();
}

void VideoStudio::consumePendingStart() {
    QSettings settings;
    const QString path = settings.value(VideoSettings::pendingStart).toString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    applyStartImage(path);
    // Taken as the start frame, the still is handed over; refused (no model here can animate an
    // image yet, which the studio says), it stays stored rather than being lost, and is taken
    // once a model that can arrives.
    if (m_startImage == path) settings.remove(VideoSettings::pendingStart);
}

// ---- generation ------------------------------------------------------------------------------

bool VideoStudio::canGenerate() const {
    if (m_busy || VideoRules::trimmedPrompt(m_prompt).isEmpty()) return false;
    return provider() == QLatin1String("cloud") ? !cloudModel().isEmpty() : !modelCkpt().isEmpty();
}

std::optional<QString> VideoStudio::localModelNote() const {
    if (provider() == QLatin1String("cloud") || !modelCkpt().isEmpty()) return std::nullopt;
    if (!videoModels().isEmpty()) return u"Pick a local video model"_qs;
    return u"No local video model — download one or switch to Cloud ✨"_qs;
}

void VideoStudio::generate() {
    if (!canGenerate()) return;
    if (!m_engine.online()) {
        refuse(u"Engine is offline — start it from Preferences."_qs,
               [this] { return !m_engine.online(); });
        return;
    }
    // A start image or last frame moved or deleted since it was chosen would only fail in the
    // engine after the wait (or in words that point elsewhere): nothing is sent, and the line
    // names the file until another is chosen or the slot is cleared.
    if (const std::optional<QString> gone = goneFrameText()) {
        refuse(*gone, [this] { return goneFrameText().has_value(); });
        return;
    }
    auto run = std::make_shared<VideoGenerationRun>();
    const QString prompt = VideoRules::trimmedPrompt(m_prompt);
    if (provider() == QLatin1String("cloud")) {
        if (!m_engine.cloudFal()) {
            refuse(
                u"Add your fal key in Preferences → Cloud Video & Voice to generate in the "
                "cloud."_qs,
                [this] { return !m_engine.cloudFal(); });
            return;
        }
        // An image-to-video model (still chosen from an earlier session, whose frames are gone)
        // has nothing to animate without a start frame: the engine would be sent words alone.
        if (!m_startImage && VideoRules::needsStartFrame(cloudModel())) {
            refuse(u"“"_qs + cloudLabel() +
                       u"” animates a start frame — pick one with the picture button left of the "
                       "prompt, or choose a text-to-video model."_qs,
                   [this] {
                       return provider() == QLatin1String("cloud") && !m_startImage &&
                              VideoRules::needsStartFrame(cloudModel());
                   });
            return;
        }
        VideoRules::CloudRequest r{cloudModel(),
                                   project(),
                                   prompt,
                                   cloudAspect(),
                                   cloudRes(),
                                   cloudDur(),
                                   run->handOver(m_startImage),
                                   run->handOver(m_tailImage)};
        run->project = r.project;
        m_busy = true;
        m_run = run;
        setStatus(u"Generating on the cloud ("_qs + cloudLabel() + u")… "_qs + cloudRes() +
                  u", usually under a minute."_qs);
        runCloud(run, std::move(r));
        return;
    }
    VideoRules::LocalRequest r;
    r.model = modelCkpt();
    r.project = project();
    r.prompt = prompt;
    r.aspect = aspect();
    r.frames = frames();
    r.guidance = vidGuidance();
    r.smooth = smooth();
    r.steps = vidSteps();
    r.imagePath = run->handOver(m_startImage);
    r.motion = m_motion;
    run->project = r.project;
    m_busy = true;
    m_run = run;
    setStatus(m_startImage
                  ? u"Animating your image… (image-to-video, a few minutes)"_qs
                  : u"Generating video… this can take a few minutes on this computer. You can "
                    "keep working."_qs);
    runLocal(run, VideoRules::localBody(r));
}

QCoro::Task<> VideoStudio::runLocal(std::shared_ptr<VideoGenerationRun> run, QJsonObject body) {
    const QPointer<VideoStudio> self(this);
    // The long session: a local clip takes minutes, and the engine answers when it is done.
    const ClipGenerationReply reply =
        co_await EngineClipGeneration(m_engine).generateVideo(std::move(body), run->request.get());
    if (!self || run->cancelled) co_return;
    finishRun(run, reply.error ? u"Video failed: "_qs + orUnknown(reply.error) : u"✓ Clip ready"_qs,
              !reply.error);
}

QCoro::Task<> VideoStudio::runCloud(std::shared_ptr<VideoGenerationRun> run,
                                    VideoRules::CloudRequest r) {
    const QPointer<VideoStudio> self(this);
    const std::shared_ptr<EngineVideoTools> tools = m_tools;
    const FileResult result = co_await tools->generateVideoCloud(
        r.model, r.project, r.prompt, r.imagePath, r.tailImagePath, r.aspect, r.duration,
        r.resolution, run->request.get());
    if (!self || run->cancelled) co_return;
    finishRun(run,
              result.file ? u"✓ Cloud clip ready (HD)"_qs
                          : u"Cloud video failed: "_qs + orUnknown(result.error),
              bool(result.file));
}

void VideoStudio::finishRun(const std::shared_ptr<VideoGenerationRun>& run, const QString& status,
                            bool reloadAfter) {
    if (m_run == run) m_run.reset();
    m_busy = false;
    // A clip made (the folder is listed again) is in the run's project, perhaps not the one
    // shown by now.
    setStatus(reloadAfter ? readyText(status, run->project) : status);
    if (reloadAfter) reload();
}

QString VideoStudio::readyText(const QString& ready, const QString& clipProject) const {
    const bool hidden = m_hiddenByLock && m_hiddenByLock(clipProject);
    return VideoRules::readyWhere(ready, clipProject, project(), hidden);
}

void VideoStudio::cancelGenerate() {
    if (m_run) {
        m_run->cancelled = true;
        // Closes the request that is still open.
        m_run->request.reset();
        m_run.reset();
    } else if (m_jobProject) {
        // A clip tool's job: the engine stops it (its reply then changes nothing here), and the
        // studio is free for the next job at once.
        m_stopped = StoppedJob{m_job, *std::exchange(m_jobProject, std::nullopt)};
    } else {
        return;
    }
    m_busy = false;
    setStatus(u"Cancelled."_qs);
    // Named as the video's: an image generation the engine runs meanwhile goes on.
    m_engine.cancelGeneration(QStringLiteral("video"));
}

void VideoStudio::installRife() {
    if (m_rifeReady) return;
    runInstallRife();
}

QCoro::Task<> VideoStudio::runInstallRife() {
    const QPointer<VideoStudio> self(this);
    const int visit = m_visit;
    const std::shared_ptr<EngineVideoTools> tools = m_tools;
    setStatus(u"Downloading AI smoothing (RIFE, ~36 MB, one time)…"_qs);
    const OptionalText error = co_await tools->installRife();
    if (!self || visit != m_visit) co_return;
    if (error) {
        setStatus(*error);
        co_return;
    }
    m_rifeReady = true;
    setStatus(u"✓ AI smoothing on — clips now use RIFE interpolation"_qs);
}

// ---- jobs of the clip tools ------------------------------------------------------------------

bool VideoStudio::beginJob(const QString& running) {
    if (m_busy) return false;
    m_busy = true;
    ++m_job;
    m_jobProject = project();
    setStatus(running);
    return true;
}

void VideoStudio::endJob(quint64 job, const QString& status, bool reloadAfter) {
    if (jobStopped(job)) {
        // The engine finished the clip before the cancel reached it: the clip is listed, and said
        // unless another job's line shows by now.
        if (!reloadAfter) return;
        if (!m_busy && !status.isEmpty()) setStatus(readyText(status, m_stopped->project));
        reload();
        return;
    }
    if (job != m_job || !m_jobProject) return;
    const QString jobProject = *std::exchange(m_jobProject, std::nullopt);
    m_busy = false;
    // The tools write into the project selected when the job began.
    setStatus(reloadAfter ? readyText(status, jobProject) : status);
    if (reloadAfter) reload();
}

void VideoStudio::engineStopped(quint64 job, const QString& what) {
    if (jobStopped(job) || job != m_job || !m_jobProject) return;
    m_jobProject.reset();
    m_busy = false;
    // Sizes made before the engine went are in the folder.
    reload();
    sayEngineStopped(what);
}

QCoro::Task<> VideoStudio::sayEngineStopped(QString what) {
    const QPointer<VideoStudio> self(this);
    // Whether the engine is there now (it may have been started again already).
    setStatus(EngineStoppedText::starting(what));
    const bool alive = co_await m_engine.ping();
    if (!self) co_return;
    // Something else took the line meanwhile (a new job, a refusal): it stays.
    if (m_status != EngineStoppedText::starting(what)) co_return;
    if (alive) {
        setStatus(EngineStoppedText::runningAgain(what));
        co_return;
    }
    m_restartingLine = EngineStoppedText::starting(what);
    m_restartingWhat = what;
    if (m_startEngine) m_startEngine();
}

// ---- visits ----------------------------------------------------------------------------------

void VideoStudio::appear() {
    m_shown = true;
    // A listing started ahead for this folder answers for the visit.
    if (!(m_listing && std::exchange(m_listingAhead, false) && m_listingFolder == projectFolder()))
        listInBackground();
    adoptDefaultModel();
    consumePendingStart();
    appearTask();
}

void VideoStudio::adoptDefaultModel() {
    if (!modelCkpt().isEmpty()) return;
    const QString ckpt = VideoRules::defaultModel(videoModels());
    if (!ckpt.isEmpty()) setModelCkpt(ckpt);
}

QCoro::Task<> VideoStudio::appearTask() {
    const QPointer<VideoStudio> self(this);
    EngineClient& engine = m_engine;
    const std::shared_ptr<EngineVideoTools> tools = m_tools;
    (void)co_await engine.refreshCloudKeys();
    // The provider is a stored setting, so it is switched even after the studio has gone.
    if (tools->videoModels().isEmpty() && engine.cloudFal())
        VideoSettings::set(VideoSettings::provider, u"cloud"_qs);
    if (!self) co_return;
    const int visit = m_visit;
    const bool installed = co_await tools->rifeInstalled();
    if (!self || visit != m_visit) co_return;
    m_rifeReady = installed;
    emit changed();
}

void VideoStudio::projectSwitched() {
    if (!m_selected.isEmpty()) {
        m_selected.clear();
        emit selectionChanged();
    }
    // The line told of the project before (a clip made, exported or not deleted there): it no
    // longer applies. A job still running keeps its line, so the bar says what it waits for, and
    // so does a line about the studio itself that still holds (the start frame set, a refusal).
    const bool stillTrue =
        (m_status == startFrameSetText && m_startImage) || m_refusal.shows(m_status);
    if (!m_busy && !stillTrue) m_status.reset();
    // A studio not shown lists the folder when its next visit starts.
    if (m_shown) reload();
    emit changed();
}

void VideoStudio::reset() {
    ++m_visit;
    m_shown = false;
    // A generation or a clip tool's job still running goes on in the engine: it stays this
    // studio's job, so the next visit shows its progress (and a generation's Cancel), and its end
    // (a clip listed, or why not) is told there. Anything else of this visit goes.
    if (!m_run && !m_jobProject) {
        m_busy = false;
        m_status.reset();
    }
    m_prompt.clear();
    m_rifeReady = false;
    // The clip list stays until the next visit lists the folder again (at once, before the page
    // shows): its tiles are then kept when nothing changed rather than all made anew.
    m_playing.reset();
    m_selecting = false;
    m_selected.clear();
    m_startImage.reset();
    m_tailImage.reset();
    m_motion = 0.3;
    emit selectionChanged();
    emit playingChanged();
    emit changed();
}

}  // namespace kelmora
