#pragma once
// What a job of the local engine says when the engine went away under it (it crashed, was
// killed or stopped). The studio then starts it again, as a press with the engine known offline
// does, and the job waits for that start, so its card says what is true once it ends: the
// engine stopped, it runs again, and the job can be run again; or, when it could not be
// started, that it is offline. A job that failed with the engine still there keeps its own
// error.
//
//     const std::optional<EngineStopped::Outcome> stopped =
//         co_await EngineStopped::check(context, EngineStopped::imageWork);
//     if (!self) co_return;
//     if (stopped) error = stopped->text;
//
// Main thread only. `check` reads the window only before its first wait, so the window may go
// while it waits (it then never ends, as the engine start it waits for goes with the window).

#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kelmora {

struct WindowContext;

namespace EngineStopped {

// The words of one kind of job: what was under way, and what to do now.
struct Work {
    QString during;
    QString retry;
};
// A generation or a region edit of the photo studio.
inline const Work imageWork{QStringLiteral("this image was being made"),
                            QStringLiteral("generate again")};
// A shot of the character studio (a single shot or one of a pack).
inline const Work shotWork{QStringLiteral("this shot was being made"),
                           QStringLiteral("generate again")};

// "The engine stopped while this image was being made. It is running again — generate again."
QString restartedText(const Work& work);

// Longest wait for the engine's start (its own wait gives up well before).
inline constexpr std::chrono::minutes startLimit{3};

struct Outcome {
    // What the job says: restartedText, or the window's offline text.
    QString text;
    // The engine answers again.
    bool runningAgain = false;
};
// After a failed engine job: asks the engine whether it is still there. None when it is (the
// job's own error stands). When it is gone, the engine is started again (with none installed
// the install sheet opens), and the task ends when that start has.
QCoro::Task<std::optional<Outcome>> check(const WindowContext& context, Work work);

}  // namespace EngineStopped

}  // namespace kelmora
