/*
 * Runs the timeline's generate panel: the prompt, model, start frame, frame count and aspect,
 * which clip is being edited, the error, and whether the panel shows. Each setter emits `changed`
 * only on a real change. `beginAIEdit` extracts a frame from the clip into `frameFolder` and
 * records it in `m_ownFrame`, and `dropOwnFrameUnlessSet` deletes that file once it is no longer
 * the chosen start. `generate` runs a coroutine that snapshots the project folder, sends the
 * request, finds the new file and passes it to `onPlace` with the edited index.
 */
#include "TimelineAIRun.h"

#include <QFile>
#include <QPointer>
#include <algorithm>

#include "TimelineAIClip.h"
#include "TimelineFrameGrab.h"
#include "app/tools/EngineEditCall.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineClipGeneration.h"
#include "engine/media/EngineVideoTools.h"
#include "kit/ProjectFolder.h"

namespace kelmora {

TimelineAIRun::TimelineAIRun(EngineClient& engine, std::function<QString()> project,
                             QObject* parent)
    : QObject(parent), m_engine(engine), m_project(std::move(project)) {}

// A request still running sent the engine a copy of the frame, which its task removes.
TimelineAIRun::~TimelineAIRun() {
    if (m_ownFrame) QFile::remove(*m_ownFrame);
}

void TimelineAIRun::dropOwnFrameUnlessSet() {
    // An extracted frame is deleted only after another start, or none, has replaced it. For
    // example, picking a different image through `setGenStart` removes the frame that
    // `beginAIEdit` made.
    if (!m_ownFrame || m_genStart == m_ownFrame) return;
    QFile::remove(*m_ownFrame);
    m_ownFrame.reset();
}

void TimelineAIRun::setGenPrompt(const QString& v) {
    if (v == m_genPrompt) return;
    m_genPrompt = v;
    emit changed();
}

void TimelineAIRun::setGenModel(const QString& v) {
    if (v == m_genModel) return;
    m_genModel = v;
    emit changed();
}

void TimelineAIRun::setGenStart(const std::optional<QString>& v) {
    if (v == m_genStart) return;
    m_genStart = v;
    dropOwnFrameUnlessSet();
    emit changed();
}

void TimelineAIRun::setGenFrames(double v) {
    if (v == m_genFrames) return;
    m_genFrames = v;
    emit changed();
}

void TimelineAIRun::setGenAspect(const QString& v) {
    if (v == m_genAspect) return;
    m_genAspect = v;
    emit changed();
}

QString TimelineAIRun::firstVideoModel() const {
    const QList<DTModel> models = EngineVideoTools::videoModelsOf(m_engine.dtModels());
    // The result is empty when the engine lists no video model.
    return models.isEmpty() ? QString() : models.first().ckpt;
}

void TimelineAIRun::ensureModel() {
    // A model the user already chose is kept.
    if (m_genModel.isEmpty()) m_genModel = firstVideoModel();
}

void TimelineAIRun::openForNewClip() {
    m_editIndex.reset();
    // The start is reset before the owned frame is dropped, so a frame left by an earlier AI edit
    // is deleted here. The prompt is kept.
    m_genStart.reset();
    dropOwnFrameUnlessSet();
    m_genError.reset();
    ensureModel();
    m_showGen = true;
    emit changed();
}

void TimelineAIRun::beginAIEdit(int index, const TimelineExport::Clip& clip,
                                double sourceDuration, double playhead,
                                double clipStartOnTimeline) {
    // An end not after the start stands for an untrimmed clip, which then runs to the source's
    // end. For example, start 2 s, end 0 and a 6 s source give a length of 4 s. With the clip at
    // 10 s on the timeline and the playhead at 11 s, the frame is taken at 3 s of the source and
    // the frame count is 64.
    const double effectiveEnd = clip.start < clip.end ? clip.end : sourceDuration;
    const double length = std::max(effectiveEnd - clip.start, 0.1);
    const double t = TimelineAIClip::frameTimeInClip(playhead, clipStartOnTimeline, length);
    m_genStart = TimelineFrameGrab::extract(clip.path, clip.start + t, frameFolder);
    // The new frame is already in `m_genStart`, so this deletes the frame from any previous edit
    // before the new one is recorded as owned.
    dropOwnFrameUnlessSet();
    m_ownFrame = m_genStart;
    m_editIndex = index;
    m_genError.reset();
    m_genFrames = TimelineAIClip::frameCount(length);
    ensureModel();
    m_showGen = true;
    emit changed();
}

void TimelineAIRun::cancel() {
    // While a request runs, the panel, the start frame and the edit index stay as they are until
    // the reply arrives.
    if (m_generating) return;
    m_showGen = false;
    m_editIndex.reset();
    m_genStart.reset();
    dropOwnFrameUnlessSet();
    emit changed();
}

bool TimelineAIRun::canGenerate() const {
    return TimelineAIClip::canGenerate(m_genModel, m_genPrompt, m_generating);
}

void TimelineAIRun::generate() {
    // The task runs on by itself; `generating` is set when this returns.
    generateTask();
}

QCoro::Task<> TimelineAIRun::generateTask() {
    // The guard includes `m_generating`, so a second press during a request does nothing.
    if (!canGenerate()) co_return;
    m_genError.reset();
    m_generating = true;
    emit changed();

    const QString project = m_project ? m_project() : QString();
    // With no project folder this is empty: the snapshot is then empty, and `newClip` finds
    // nothing, which leads to `notFoundText`.
    const QString folder = ProjectFolder::current(project).value_or(QString());
    // The folder is listed before the request, so only files that appear during it count as new.
    const QSet<QString> before = TimelineAIClip::snapshot(folder);
    // The first frame the user picked reaches the engine as a private copy, kept until it
    // answers.
    const std::optional<EngineEditCall::HandedPick> start =
        EngineEditCall::handOverIfSet(m_genStart);
    const TimelineAIClip::Request request{m_genModel,  project,     m_genPrompt,
                                          m_genAspect, m_genFrames, EngineEditCall::pathOf(start)};
    QJsonObject body = TimelineAIClip::body(request);
    QPointer<TimelineAIRun> self(this);
    EngineClipGeneration call(m_engine);
    const ClipGenerationReply reply = co_await call.generateVideo(std::move(body));
    // If the object was destroyed while waiting, the coroutine stops without touching any member.
    if (!self) co_return;

    m_generating = false;
    if (reply.error) {
        m_genError = reply.error;
        emit changed();
        co_return;
    }
    const std::optional<QString> clip = TimelineAIClip::newClip(folder, before, reply.file);
    if (!clip) {
        m_genError = TimelineAIClip::notFoundText;
        emit changed();
        co_return;
    }
    // The edit index is copied before it is reset, so `onPlace` still learns which clip to
    // replace.
    const std::optional<int> edit = m_editIndex;
    m_showGen = false;
    m_genPrompt.clear();
    m_genStart.reset();
    dropOwnFrameUnlessSet();
    m_editIndex.reset();
    emit changed();
    if (onPlace) onPlace(*clip, edit);
}

}  // namespace kelmora
