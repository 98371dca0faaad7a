#pragma once
// The rules of the window's job queue: every image-producing action (a generation run, an image
// tool, the character studio) adds a running job when it starts and finishes it when it ends,
// and the canvas shows the newest jobs as cards. The queue itself lives in GenerationState;
// GenQueue is a light handle over it that any area can make on the spot.
//
//     GenQueue queue = GenQueue::forWindow(context);
//     const QUuid id = queue.enqueueJob(u"Upscale ×2"_s);
//     ... co_await the work ...
//     if (self) queue.finishJob(id, error);      // none: done; a text: failed
//
// Main thread only. A caller that awaits between the two calls checks that the window still
// exists before finishing (the handle refers to the window's state).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "app/design/GenJob.h"
#include "kit/Clock.h"

namespace kelmora {

class EngineClient;
class GenerationState;
struct WindowContext;

class GenQueue {
public:
    // Jobs kept after an addition; the oldest go first, whatever their state.
    static constexpr int cap = 6;
    // Jobs shown as cards on the canvas (the newest).
    static constexpr int shownCards = 4;

    // Gives the model id a new job is recorded under (the selected model at that moment).
    using ModelSource = std::function<QString()>;

    GenQueue(GenerationState& state, std::shared_ptr<Clock> clock, ModelSource currentModel);
    // The window's queue, its clock and its current studio model's selection.
    static GenQueue forWindow(const WindowContext& context);

    // Adds a running job at the front and returns its id. The label loses white space and line
    // ends at both ends.
    QUuid enqueueJob(const QString& label) const;
    // Marks the job done (no error) or failed, with the seconds since it started. A job that
    // has left the queue is ignored. Only a success records the model's lastElapsed.
    void finishJob(const QUuid& id, const std::optional<QString>& error) const;
    // Removes every job that is no longer running (the Clear button).
    void clearFinished() const;

    // A running job on a model the local engine runs (its id ends in ".ckpt") can be cancelled.
    static bool canCancel(const GenJob& job);
    // The Clear button shows while any job of the queue has finished.
    static bool hasFinished(const QList<GenJob>& queue);
    // Asks the engine to stop what it is generating; returns at once. Failures are dropped:
    // the job ends, failed or not, through whoever started it.
    static void requestCancel(EngineClient& engine);

    // A card's second line.
    struct StatusLine {
        enum class Tone { accent, dim, failed };
        QString text;
        Tone tone = Tone::dim;
        bool operator==(const StatusLine&) const = default;
    };
    // "Generating… 12s" while running (whole seconds since the start), "Done · 12s" once done,
    // the error (or "Error") once failed.
    static StatusLine statusLine(const GenJob& job, const QDateTime& now);
    // The card's title: the label, or the model id when the label is empty.
    static QString title(const GenJob& job);
    // Whole seconds between two instants, never negative.
    static qint64 wholeSeconds(const QDateTime& from, const QDateTime& to);

private:
    GenerationState& m_state;
    std::shared_ptr<Clock> m_clock;
    ModelSource m_currentModel;
};

}  // namespace kelmora
