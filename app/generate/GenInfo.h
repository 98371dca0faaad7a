#pragma once
// What the run information panel on the canvas says while a job runs: the kind of generation,
// the model and the main settings as they stand now (so a run's speed tier or photoreal boost
// shows), and a clock with the time the model's last successful job took.
//
//     if (auto info = GenInfo::of(queue, lastElapsed, model, inpaintMode, clock.now()))
//         panel.show(*info);                      // "Text to Image", rows, "00:42 / ~01:05"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "GenerationState.h"
#include "app/design/GenJob.h"

namespace kelmora {

class StudioModel;

struct GenInfo {
    struct Row {
        QString label;
        QString value;
        bool operator==(const Row&) const = default;
    };

    // The newest running job, whose clock the panel shows.
    GenJob job;
    // "Region Edit", "Image to Image" or "Text to Image".
    QString mode;
    // Model, Steps, Guidance (for a selected model that takes guidance), Size, Seed.
    QList<Row> rows;
    // The label of the model's row.
    static constexpr QLatin1StringView modelLabel{"Model"};
    // Elapsed time, with " / ~" and the model's last time when there is one.
    QString clock;

    // None while no job of the queue is running.
    static std::optional<GenInfo> of(const QList<GenJob>& queue, const ElapsedByModel& lastElapsed,
                                     const StudioModel& model, bool inpaintMode,
                                     const QDateTime& now);
    // The first running job of the queue (the newest), if any.
    static std::optional<GenJob> runningJob(const QList<GenJob>& queue);
    // "mm:ss" of the whole seconds (negative counts as 0): 75.9 → "01:15", 3600 → "60:00".
    static QString fmtTime(double seconds);
};

}  // namespace kelmora
