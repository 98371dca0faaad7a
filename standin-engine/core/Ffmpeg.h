#pragma once
// Helper programs of the stand-in engine (ffmpeg, ffprobe, espeak-ng) run as child processes:
// always with an argument list, never through a shell, and always with a time limit, so a
// stuck tool cannot hold a request open for ever. A helper never outlives the engine: it is
// killed when the engine ends, however it ends. Safe to call from any server thread.
//
//   const auto r = Ffmpeg::run({"-i", in, "-af", "loudnorm", out});
//   if (!r.ok()) return replyDetail(res, 500, r.failure("Levelling"));

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace standin {

// What one child process did.
struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    // Ended early because the caller's stop test said so (a cancelled job).
    bool stopped = false;
    int exitCode = -1;
    QByteArray output;  // standard output
    QByteArray errors;  // standard error

    bool ok() const { return started && !timedOut && !stopped && exitCode == 0; }
    // "<what> failed: <the tool's last error line>" for a detail reply.
    QString failure(const QString& what) const;
};

class Ffmpeg {
public:
    // Asked every tenth of a second while the program runs: true kills it (the job it works for
    // was cancelled).
    using StopTest = std::function<bool()>;

    // Any program by name or path, with its arguments and optional standard input.
    static ProcessResult runProgram(const QString& program, const QStringList& args,
                                    std::chrono::milliseconds limit, const QByteArray& input = {},
                                    const StopTest& stop = {});

    // ffmpeg with the arguments given, quiet and overwriting its output, reading nothing from
    // the terminal.
    static ProcessResult run(const QStringList& args,
                             std::chrono::milliseconds limit = std::chrono::minutes(2),
                             const StopTest& stop = {});

    // The playing time of a media file in seconds, or none when ffprobe cannot read it.
    static std::optional<double> duration(const QString& path);
};

}  // namespace standin
