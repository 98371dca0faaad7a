/*
 * Runs each clip tool as a coroutine job against the engine. A public entry point checks the
 * host's busy flag and the engine through startJob, then hands off to a run* coroutine. That
 * coroutine reads the job number, project and start time before its first await. After each await
 * a QPointer guard drops the rest if this object is gone. A failed request goes through endFailed,
 * which asks engineLostSince whether the engine died, so the host reports a stopped engine rather
 * than a failed clip. The voiceover sheet's fields live here, each real change emits
 * voiceoverChanged, and m_visit (bumped by reset) lets a late cloud-voice load be discarded.
 */
#include "app/video/tools/VideoClipTools.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "app/video/tools/ClipSubject.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineVideoTools.h"

namespace kelmora {

namespace {

// Only the name part goes to the engine, e.g. "/a/b/clip.mp4" becomes "clip.mp4".
QString fileName(const QString& clip) {
    return QFileInfo(clip).fileName();
}

// A result with neither a file nor error text still gets a reason: "unknown".
QString toolErrorText(const std::optional<QString>& error) {
    return error.value_or(QStringLiteral("unknown"));
}

// Each size's request is preceded by its progress text.
QString sizeProgress(qsizetype index) {
    // `index` is zero-based and must be below socialSizes().size(); index 1 gives "Exporting size
    // 2/3 (1:1)…".
    const QStringList& sizes = VideoClipTools::socialSizes();
    return QStringLiteral("Exporting size %1/%2 (%3)…")
        .arg(index + 1)
        .arg(sizes.size())
        .arg(sizes[index]);
}

}  // namespace

// Function-local statics are built once on first call and returned by reference, so callers may
// keep the reference; combine offers 16:9, which the social sizes lack.
const QStringList& VideoClipTools::aspects() {
    static const QStringList list{"16:9", "9:16", "1:1", "4:5"};
    return list;
}

const QStringList& VideoClipTools::socialSizes() {
    static const QStringList list{"9:16", "1:1", "4:5"};
    return list;
}

const QStringList& VideoClipTools::voices() {
    static const QStringList list{"Samantha", "Alex", "Daniel", "Karen", "Moira", "Tessa"};
    return list;
}

QString VideoClipTools::offlineText() {
    return QStringLiteral("Engine is offline — start it from Home.");
}

QString VideoClipTools::missingVoiceText() {
    return QStringLiteral("Pick an ElevenLabs voice (and set the key in Preferences).");
}

// m_tools is shared so each run* coroutine can copy it and keep the engine tools alive across its
// awaits even if this object goes first.
VideoClipTools::VideoClipTools(EngineClient& engine, VideoToolsHost& host, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_host(host),
      m_tools(std::make_shared<EngineVideoTools>(engine)),
      m_finder(&ClipSubject::saliencyCenter) {}

VideoClipTools::~VideoClipTools() = default;

using SteadyClock = std::chrono::steady_clock;

QCoro::Task<bool> VideoClipTools::engineLostSince(SteadyClock::time_point startedAt) {
    // Three outcomes: marked unreachable at or after the start means lost; no cut-off since the
    // start means not lost; otherwise a cut-off alone is ambiguous, so a ping decides and a failed
    // ping counts as lost.
    if (m_engine.unreachableAt() >= startedAt) co_return true;
    // Any answer, even a failure, came from a running engine.
    if (m_engine.cutOffAt() < startedAt) co_return false;
    const bool alive = co_await m_engine.ping();
    co_return !alive;
}

QCoro::Task<> VideoClipTools::endFailed(quint64 job, SteadyClock::time_point startedAt,
                                        QString what, QString failure, bool reload) {
    // The guard is taken before the await because this object may be destroyed while the ping
    // runs; m_host is a member reference, so it is reached only while self is alive.
    const QPointer<VideoClipTools> self(this);
    const bool lost = co_await engineLostSince(startedAt);
    if (!self) co_return;
    // A request that lost its engine says that, not a failure of the clip: the engine is
    // started again and the job can simply be run once more.
    if (lost)
        m_host.engineStopped(job, what);
    else
        m_host.endJob(job, failure, reload);
}

// Order matters: a busy studio refuses silently, an offline engine shows a refusal, and only then
// is the job begun, which can still return false.
bool VideoClipTools::startJob(const QString& running) {
    if (m_host.busy()) return false;
    if (!m_engine.online()) {
        // The predicate captures only the EngineClient, not this object, and the host keeps the
        // refusal while it returns true.
        m_host.refuse(offlineText(), [engine = &m_engine] { return !engine->online(); });
        return false;
    }
    return m_host.beginJob(running);
}

void VideoClipTools::toggleSelecting() {
    m_host.setSelecting(!m_host.selecting());
}

// ---- combine ---------------------------------------------------------------------------------

void VideoClipTools::combine(const QString& aspect) {
    // An empty pick list does nothing and sets no status.
    if (m_host.busy()) return;
    const QStringList files = m_host.selected();
    if (files.isEmpty()) return;
    if (!startJob(QStringLiteral("Combining %1 clips → %2…").arg(files.size()).arg(aspect)))
        return;
    // The returned Task is not awaited: the coroutine runs up to its first await, then combine
    // returns and the status line reports the rest.
    runCombine(files, aspect);
}

QCoro::Task<> VideoClipTools::runCombine(QStringList files, QString aspect) {
    QPointer<VideoClipTools> self(this);
    const auto tools = m_tools;
    // The job number is read right after beginJob so it names this job; later stopped(job) and
    // endJob(job, …) calls use it even when newer jobs have begun.
    const quint64 job = m_host.job();
    // Taken just before the request, so only an engine loss during it counts.
    const SteadyClock::time_point startedAt = SteadyClock::now();
    const OptionalText error = co_await tools->combineVideos(m_host.project(), files, aspect);
    if (!self) co_return;
    // Whatever the outcome, the picks were used up; picks made after a Cancel are the user's.
    if (!m_host.stopped(job)) m_host.setSelecting(false);
    // A failed combine ends with reload false and a finished one with reload true, so the folder
    // is listed only after an export.
    if (error)
        endFailed(job, startedAt, QStringLiteral("the export"),
                  QStringLiteral("Combine failed: ") + *error, false);
    else
        m_host.endJob(job, QStringLiteral("✓ Exported"), true);
}

// ---- reframe ---------------------------------------------------------------------------------

QCoro::Task<QPointF> VideoClipTools::findSubject(QString clip) {
    // Decoding and analysing a frame takes a moment; the window keeps drawing meanwhile. The
    // future is named before it is awaited: under GCC 12 a temporary awaited in the expression
    // that makes it was seen releasing the copies its call holds once too often.
    QFuture<QPointF> found = QtConcurrent::run(m_finder, clip);
    // QtConcurrent::run copies the finder and the clip path, so the worker keeps its own finder
    // even if setSubjectFinder replaces m_finder meanwhile.
    co_return co_await found;
}

void VideoClipTools::reframe(const QString& clip, const QString& aspect) {
    if (!startJob(QStringLiteral("Reframing to %1 (keeping the subject)…").arg(aspect))) return;
    runReframe(clip, aspect);
}

QCoro::Task<> VideoClipTools::runReframe(QString clip, QString aspect) {
    QPointer<VideoClipTools> self(this);
    const auto tools = m_tools;
    // The clip's project, even when another is chosen while its subject is looked for.
    const QString project = m_host.project();
    const quint64 job = m_host.job();
    const QPointF centre = co_await findSubject(clip);
    if (!self) co_return;
    // Stopped while the subject was looked for: nothing is sent.
    if (m_host.stopped(job)) {
        // Empty result and no reload: the host has already said the job was stopped.
        m_host.endJob(job, QString(), false);
        co_return;
    }
    // The clock starts after the local subject search, so only the engine request's time window is
    // checked for a lost engine.
    const SteadyClock::time_point startedAt = SteadyClock::now();
    const FileResult result =
        co_await tools->videoReframe(project, fileName(clip), aspect, centre.x(), centre.y());
    if (!self) co_return;
    if (result.file)
        m_host.endJob(job, QStringLiteral("✓ Reframed to ") + aspect, true);
    else
        endFailed(job, startedAt, QStringLiteral("the reframe"),
                  QStringLiteral("Reframe failed: ") + toolErrorText(result.error), false);
}

void VideoClipTools::reframeAll(const QString& clip) {
    // The first size's text ("1/3") is the job's start text; later sizes set theirs in the loop.
    if (!startJob(sizeProgress(0))) return;
    runReframeAll(clip);
}

QCoro::Task<> VideoClipTools::runReframeAll(QString clip) {
    QPointer<VideoClipTools> self(this);
    const auto tools = m_tools;
    const QString project = m_host.project();
    const quint64 job = m_host.job();
    // One subject search serves every size: the same centre is sent each time.
    const QPointF centre = co_await findSubject(clip);
    if (!self) co_return;
    const QStringList& sizes = socialSizes();
    int made = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // Stopped: the sizes left are not asked for, and the ones made are listed.
        if (m_host.stopped(job)) {
            m_host.endJob(job,
                          QStringLiteral("Exported %1/%2 sizes before the cancel")
                              .arg(made)
                              .arg(sizes.size()),
                          made > 0);
            co_return;
        }
        // Skipped for i == 0 because startJob already showed "Exporting size 1/3".
        if (i > 0) m_host.setStatus(sizeProgress(i));
        // Each size gets its own start time, so an engine loss is judged per request.
        const SteadyClock::time_point startedAt = SteadyClock::now();
        const FileResult result =
            co_await tools->videoReframe(project, fileName(clip), sizes[i], centre.x(), centre.y());
        if (!self) co_return;
        if (result.file) ++made;
        // The engine went away: the sizes left would only fail the same way.
        if (!result.file && !m_host.stopped(job)) {
            const bool lost = co_await engineLostSince(startedAt);
            if (!self) co_return;
            if (lost) {
                m_host.engineStopped(job, QStringLiteral("the social sizes"));
                co_return;
            }
        }
    }
    // Some sizes may have been made either way: the folder is listed again.
    if (made == sizes.size())
        m_host.endJob(job, QStringLiteral("✓ Exported all %1 social sizes").arg(sizes.size()),
                      true);
    else
        m_host.endJob(
            job, QStringLiteral("Exported %1/%2 sizes (some failed)").arg(made).arg(sizes.size()),
            true);
}

// ---- subtitles and upscale -------------------------------------------------------------------

void VideoClipTools::autoSubtitle(const QString& clip) {
    if (!startJob(QStringLiteral("Transcribing & burning subtitles…"))) return;
    runSubtitle(clip);
}

QCoro::Task<> VideoClipTools::runSubtitle(QString clip) {
    QPointer<VideoClipTools> self(this);
    const auto tools = m_tools;
    const quint64 job = m_host.job();
    const SteadyClock::time_point startedAt = SteadyClock::now();
    // The project is read when the request leaves, not when the job was begun.
    const FileResult result = co_await tools->videoSubtitle(m_host.project(), fileName(clip));
    if (!self) co_return;
    if (result.file)
        m_host.endJob(job, QStringLiteral("✓ Subtitled clip ready"), true);
    else
        endFailed(job, startedAt, QStringLiteral("the subtitles"),
                  QStringLiteral("Subtitles failed: ") + toolErrorText(result.error), false);
}

void VideoClipTools::upscale(const QString& clip, int height) {
    if (!startJob(QStringLiteral("Upscaling to %1p… (fast)").arg(height))) return;
    runUpscale(clip, height);
}

QCoro::Task<> VideoClipTools::runUpscale(QString clip, int height) {
    QPointer<VideoClipTools> self(this);
    const auto tools = m_tools;
    const quint64 job = m_host.job();
    const SteadyClock::time_point startedAt = SteadyClock::now();
    // `height` is used as given, e.g. 1080 shows "✓ 1080p clip ready".
    const OptionalText error = co_await tools->upscaleVideo(m_host.project(), fileName(clip), height);
    if (!self) co_return;
    if (error)
        endFailed(job, startedAt, QStringLiteral("the upscale"),
                  QStringLiteral("Upscale failed: ") + *error, false);
    else
        m_host.endJob(job, QStringLiteral("✓ %1p clip ready").arg(height), true);
}

// ---- voiceover -------------------------------------------------------------------------------

void VideoClipTools::reset() {
    // Bumping m_visit makes a cloud-voice load still in flight fail its current() check; the
    // fields return to the same values as the member initialisers.
    ++m_visit;
    m_voClip.reset();
    m_voScript.clear();
    m_voVoice = QStringLiteral("Samantha");
    m_voCaptions = true;
    m_voEngine = QStringLiteral("local");
    m_voCloudVoices.clear();
    m_voCloudVoiceId.clear();
    emit voiceoverChanged();
}

void VideoClipTools::openVoiceover(const QString& clip) {
    // The script is cleared even when the same clip is opened again; voice, captions and engine
    // keep their values.
    m_voScript.clear();
    m_voClip = clip;
    emit voiceoverChanged();
}

void VideoClipTools::closeVoiceover() {
    // Closing a sheet that is already closed emits nothing.
    if (!m_voClip) return;
    m_voClip.reset();
    emit voiceoverChanged();
}

void VideoClipTools::setVoScript(const QString& script) {
    // Each setter emits only on a real change, so writing the same value again sends no signal.
    if (m_voScript == script) return;
    m_voScript = script;
    emit voiceoverChanged();
}

void VideoClipTools::setVoVoice(const QString& voice) {
    if (m_voVoice == voice) return;
    m_voVoice = voice;
    emit voiceoverChanged();
}

void VideoClipTools::setVoCaptions(bool on) {
    if (m_voCaptions == on) return;
    m_voCaptions = on;
    emit voiceoverChanged();
}

void VideoClipTools::setVoEngine(const QString& engine) {
    if (m_voEngine == engine) return;
    m_voEngine = engine;
    emit voiceoverChanged();
    // The signal goes first, so the sheet shows the new engine while voices load; every switch to
    // "elevenlabs" starts a new load.
    if (engine == QLatin1String("elevenlabs")) loadCloudVoices();
}

void VideoClipTools::setVoCloudVoiceId(const QString& id) {
    if (m_voCloudVoiceId == id) return;
    m_voCloudVoiceId = id;
    emit voiceoverChanged();
}

// Only spaces and tabs are removed, so line breaks stay, e.g. " \thi\n " becomes "hi\n"; an
// all-blank script gives an empty string, which makes canNarrate false.
QString VideoClipTools::trimmedScript(const QString& script) {
    qsizetype from = 0, to = script.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(script[from])) ++from;
    while (to > from && blank(script[to - 1])) --to;
    return script.mid(from, to - from);
}

// "voice" is always sent, and "voice_id" only for the "elevenlabs" engine; runVoiceover rewrites
// "project" when the request leaves.
QJsonObject VideoClipTools::voiceoverBody(const QString& clip) const {
    QJsonObject body{{QStringLiteral("project"), m_host.project()},
                     {QStringLiteral("file"), fileName(clip)},
                     {QStringLiteral("script"), trimmedScript(m_voScript)},
                     {QStringLiteral("voice"), m_voVoice},
                     {QStringLiteral("captions"), m_voCaptions},
                     {QStringLiteral("engine"), m_voEngine}};
    if (m_voEngine == QLatin1String("elevenlabs"))
        body.insert(QStringLiteral("voice_id"), m_voCloudVoiceId);
    return body;
}

void VideoClipTools::addVoiceover(const QString& clip) {
    // A non-blank script is required first; unlike startJob, a missing cloud key or voice later
    // only sets the status, without a held refusal.
    if (!canNarrate() || m_host.busy()) return;
    if (!m_engine.online()) {
        m_host.refuse(offlineText(), [engine = &m_engine] { return !engine->online(); });
        return;
    }
    QString start = QStringLiteral("Adding voiceover + captions…");
    if (m_voEngine == QLatin1String("elevenlabs")) {
        // Needs both the engine client's cloud flag and a chosen voice id.
        if (!m_engine.cloudElevenLabs() || m_voCloudVoiceId.isEmpty()) {
            m_host.setStatus(missingVoiceText());
            return;
        }
        start = QStringLiteral("Narrating with ElevenLabs…");
    }
    if (!m_host.beginJob(start)) return;
    // The body is built from the sheet's fields before the sheet closes; closing drops only the
    // sheet's clip, so the script and choices stay.
    QJsonObject body = voiceoverBody(clip);
    closeVoiceover();
    runVoiceover(std::move(body));
}

QCoro::Task<> VideoClipTools::runVoiceover(QJsonObject body) {
    QPointer<VideoClipTools> self(this);
    const auto tools = m_tools;
    const quint64 job = m_host.job();
    const SteadyClock::time_point startedAt = SteadyClock::now();
    // The project is the one selected when the request leaves.
    body.insert(QStringLiteral("project"), m_host.project());
    const OptionalText error = co_await tools->videoVoiceover(std::move(body));
    if (!self) co_return;
    if (error)
        endFailed(job, startedAt, QStringLiteral("the voiceover"),
                  QStringLiteral("Voiceover failed: ") + *error, false);
    else
        m_host.endJob(job, QStringLiteral("✓ Narrated clip ready"), true);
}

void VideoClipTools::loadCloudVoices() {
    runLoadCloudVoices();
}

QCoro::Task<> VideoClipTools::runLoadCloudVoices() {
    QPointer<VideoClipTools> self(this);
    // Taken before the first await; a reset() in between makes current(visit) false at both later
    // checks.
    const int visit = m_visit;
    // Held by pointer across the awaits; self is checked before this object's members are touched.
    EngineClient* engine = &m_engine;
    co_await engine->refreshCloudKeys();
    if (!self || !current(visit)) co_return;
    TTSVoices voices;
    try {
        voices = co_await engine->get<TTSVoices>(QStringLiteral("/api/tts/voices"));
    } catch (const std::exception&) {
        co_return;  // the voices there were stay
    }
    if (!self || !current(visit)) co_return;
    m_voCloudVoices = voices.elevenlabs;
    // A chosen id is kept even if the new list lacks it; with none chosen, the first voice's id is
    // taken, or an empty id when the list is empty or that voice has no id.
    if (m_voCloudVoiceId.isEmpty())
        m_voCloudVoiceId = m_voCloudVoices.isEmpty()
                               ? QString()
                               : m_voCloudVoices.first().id.value_or(QString());
    // One signal after both the list and the id are set.
    emit voiceoverChanged();
}

}  // namespace kelmora
