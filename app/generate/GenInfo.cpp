/*
 * Builds the run panel's contents from the job queue and the studio model's current settings. The
 * first running job supplies the clock's start and the key into the last-elapsed table, and
 * fmtTime() formats both times.
 */
#include "GenInfo.h"

#include <algorithm>
#include <cmath>

#include "kit/StudioModel.h"

namespace kelmora {

std::optional<GenJob> GenInfo::runningJob(const QList<GenJob>& queue) {
    for (const GenJob& job : queue)
        if (job.isRunning()) return job;
    return std::nullopt;
}

QString GenInfo::fmtTime(double seconds) {
    // Beyond any sensible run, and NaN, still give a clock face rather than garbage.
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1e12) : 0.0;
    // Floored to whole seconds: -3, NaN and infinity all show 00:00. The minutes grow past two
    // digits, so 6000 seconds gives 100:00.
    const qint64 s = qint64(std::floor(clamped));
    return QStringLiteral("%1:%2")
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::optional<GenInfo> GenInfo::of(const QList<GenJob>& queue, const ElapsedByModel& lastElapsed,
                                   const StudioModel& model, bool inpaintMode,
                                   const QDateTime& now) {
    const std::optional<GenJob> job = runningJob(queue);
    if (!job) return std::nullopt;

    GenInfo info;
    info.job = *job;
    // The region-edit flag takes precedence over an init image, so an inpaint with an image set
    // still reads Region Edit.
    if (inpaintMode)
        info.mode = QStringLiteral("Region Edit");
    else if (model.initImagePath())
        info.mode = QStringLiteral("Image to Image");
    else
        info.mode = QStringLiteral("Text to Image");

    const std::optional<ModelInfo> selected = model.selectedModel();
    info.rows.append(
        {QString(modelLabel), selected ? selected->displayName : model.selectedModelID()});
    // 0 means "not set": the panel shows what the engine uses then.
    info.rows.append(
        {QStringLiteral("Steps"), QString::number(model.steps() == 0 ? 9 : model.steps())});
    if (selected && selected->capabilities.supportsGuidance)
        info.rows.append(
            {QStringLiteral("Guidance"),
             QString::asprintf("%.1f", model.guidance() == 0 ? 3.5 : model.guidance())});
    info.rows.append(
        {QStringLiteral("Size"), QStringLiteral("%1×%2").arg(model.width()).arg(model.height())});
    info.rows.append({QStringLiteral("Seed"),
                      model.seedText().isEmpty() ? QStringLiteral("random") : model.seedText()});

    // Measures from the job's start to now in seconds: a job started 5,400 ms ago gives 00:05.
    // With 65 stored for the job's model, the clock reads 00:05 / ~01:05.
    info.clock = fmtTime(double(job->startedAt.msecsTo(now)) / 1000.0);
    const auto last = lastElapsed.constFind(job->model);
    if (last != lastElapsed.constEnd()) info.clock += QStringLiteral(" / ~") + fmtTime(*last);
    return info;
}

}  // namespace kelmora
