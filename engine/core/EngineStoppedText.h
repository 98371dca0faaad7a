#pragma once
// What a job says when the engine process went away while it worked (it crashed, or was killed)
// and the studio starts it again: what happened, then whether it is running again, so the user
// knows the job can simply be run once more. Shared by every place that shows such a job.
//
//     status = EngineStoppedText::starting(u"the upscale"_qs);      // while the engine starts
//     status = EngineStoppedText::runningAgain(u"the upscale"_qs);  // once it answers again

#include <QString>

namespace kelmora::EngineStoppedText {

// "The engine stopped before <job> was done. Starting it again…"
inline QString starting(const QString& job) {
    return QStringLiteral("The engine stopped before %1 was done. Starting it again…").arg(job);
}

// "<what happened> It is running again — <what to do now>." Every job whose engine was started
// again under it ends its line this way.
inline QString runningAgainAfter(const QString& happened, const QString& retry) {
    return QStringLiteral("%1 It is running again — %2.").arg(happened, retry);
}

// "The engine stopped before <job> was done. It is running again — try again."
inline QString runningAgain(const QString& job) {
    return runningAgainAfter(QStringLiteral("The engine stopped before %1 was done.").arg(job),
                             QStringLiteral("try again"));
}

}  // namespace kelmora::EngineStoppedText
