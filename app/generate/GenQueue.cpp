/*
 * Each change copies the job list out of GenerationState, edits the copy and writes it back whole
 * with setGenQueue, so listeners always receive a complete new list. enqueueJob and finishJob are
 * paired through the job id that enqueueJob returns. On success, finishJob also stores the run's
 * seconds per model in the state's lastElapsed map. The static helpers need no state and turn a
 * job into a card's title and status line.
 */
#include "GenQueue.h"

#include <algorithm>
#include <cmath>

#include "GenerationState.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

GenQueue::GenQueue(GenerationState& state, std::shared_ptr<Clock> clock, ModelSource currentModel)
    : m_state(state), m_clock(std::move(clock)), m_currentModel(std::move(currentModel)) {}

GenQueue GenQueue::forWindow(const WindowContext& context) {
    AppContext* app = &context.app;
    return GenQueue(context.state.generation(), app->sharedClock(),
                    [app] { return app->model()->selectedModelID(); });
}

QUuid GenQueue::enqueueJob(const QString& label) const {
    // With no model source the job is recorded under an empty model id; the source is asked at
    // each enqueue, so the id is the selection at that moment.
    const QString model = m_currentModel ? m_currentModel() : QString();
    const GenJob job = GenJob::start(label, model, m_clock->now());
    QList<GenJob> queue = m_state.genQueue();
    queue.prepend(job);
    while (queue.size() > cap) queue.removeLast();
    m_state.setGenQueue(queue);
    return job.id;
}

void GenQueue::finishJob(const QUuid& id, const std::optional<QString>& error) const {
    QList<GenJob> queue = m_state.genQueue();
    const auto it =
        std::find_if(queue.begin(), queue.end(), [&](const GenJob& j) { return j.id == id; });
    // Pushed out of the queue meanwhile: nothing to show, nothing to learn from.
    if (it == queue.end()) return;
    // Seconds with the milliseconds kept: a job that started 12,345 ms ago records 12.345.
    const double elapsed = double(it->startedAt.msecsTo(m_clock->now())) / 1000.0;
    it->status = error ? GenJob::Status::failed : GenJob::Status::done;
    it->elapsed = elapsed;
    it->error = error;
    // The expected time first, so whoever redraws on the queue change reads it fresh.
    if (!error) {
        ElapsedByModel last = m_state.lastElapsed();
        last.insert(it->model, elapsed);
        m_state.setLastElapsed(last);
    }
    m_state.setGenQueue(queue);
}

void GenQueue::clearFinished() const {
    QList<GenJob> queue = m_state.genQueue();
    queue.removeIf([](const GenJob& j) { return !j.isRunning(); });
    m_state.setGenQueue(queue);
}

bool GenQueue::canCancel(const GenJob& job) {
    return job.isRunning() && job.model.endsWith(QLatin1String(".ckpt"));
}

bool GenQueue::hasFinished(const QList<GenJob>& queue) {
    return std::any_of(queue.begin(), queue.end(), [](const GenJob& j) { return !j.isRunning(); });
}

void GenQueue::requestCancel(EngineClient& engine) {
    // cancelGeneration never throws; the task finishes on its own.
    engine.cancelGeneration();
}

qint64 GenQueue::wholeSeconds(const QDateTime& from, const QDateTime& to) {
    const qint64 ms = from.msecsTo(to);
    // A zero or negative span gives 0; otherwise integer division truncates, so 12,900 ms reads
    // 12.
    return ms <= 0 ? 0 : ms / 1000;
}

GenQueue::StatusLine GenQueue::statusLine(const GenJob& job, const QDateTime& now) {
    switch (job.status) {
        case GenJob::Status::running:
            return {QStringLiteral("Generating… %1s").arg(wholeSeconds(job.startedAt, now)),
                    StatusLine::Tone::accent};
        case GenJob::Status::done: {
            // A done job with no elapsed value, or a negative one, shows 0; 12.9 s shows as 12.
            const double seconds = std::max(0.0, job.elapsed.value_or(0));
            return {QStringLiteral("Done · %1s").arg(qint64(std::trunc(seconds))),
                    StatusLine::Tone::dim};
        }
        case GenJob::Status::failed:
            return {job.error.value_or(QStringLiteral("Error")), StatusLine::Tone::failed};
    }
    return {};
}

QString GenQueue::title(const GenJob& job) {
    return job.label.isEmpty() ? job.model : job.label;
}

}  // namespace kelmora
