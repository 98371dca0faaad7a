#pragma once
// Helper programs of the stand-in engine (ffmpeg, ffprobe, espeak-ng) run as child processes:
// always with an argument list, never through a shell, and always with a time limit, so a
// stuck tool cannot hold a request open for ever. A helper never outlives the engine: it is
// killed when the engine ends, however it ends. Safe to call from any server thread.
//
//   const auto r = Ffmpeg::run(Ffmpeg::input(in, MediaKind::sound) + QStringList{"-af", "loudnorm",
//   out}); if (!r.ok()) return replyDetail(res, 500, r.failure("Levelling"));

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
    // The tool's last line of standard error, trimmed (empty when it wrote none).
    QString lastError() const;
};

// What a file the engine is handed may be read as. Left to themselves, ffmpeg and ffprobe take
// a file for whatever its bytes look like, whatever its name: a text file that is a playlist or
// a list of files makes them read every file it names, anywhere on the computer, and a FIFO
// named there holds them for ever. So a file is opened from the file system alone, with no
// other protocol, and only as one of the containers the studio makes and takes in for its kind.
enum class MediaKind {
    clip,     // the video studio's clips: MP4 (and its QuickTime family)
    sound,    // the audio studio's clips and music beds
    picture,  // stills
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

    // The playing time of a media file of that kind in seconds, or none when ffprobe cannot
    // read it as one.
    static std::optional<double> duration(const QString& path, MediaKind kind);

    // The demuxers (FFmpeg's names, comma-separated) a file of that kind is read with.
    static QString formats(MediaKind kind);
    // The options that hold ffmpeg or ffprobe to those, to go before the file's name.
    static QStringList readOptions(MediaKind kind);
    // ffmpeg's input arguments for the file: readOptions(kind), then "-i" and the path.
    static QStringList input(const QString& path, MediaKind kind);
};

}  // namespace standin
