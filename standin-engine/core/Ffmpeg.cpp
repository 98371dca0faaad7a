#include "core/Ffmpeg.h"

#include <QProcess>

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace standin {

using namespace std::chrono_literals;

QString ProcessResult::failure(const QString& what) const {
    if (!started)
        return QStringLiteral("%1 failed: the helper program is not installed.").arg(what);
    if (timedOut) return QStringLiteral("%1 failed: the helper program took too long.").arg(what);
    if (stopped) return QStringLiteral("%1 was cancelled.").arg(what);
    const QString last = lastError();
    if (last.isEmpty()) return QStringLiteral("%1 failed (exit code %2).").arg(what).arg(exitCode);
    return QStringLiteral("%1 failed: %2").arg(what, last);
}

QString ProcessResult::lastError() const {
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    return QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last()).trimmed();
}

namespace {

// Waits for the process to end within `limit`, asking `stop` between short waits. False when it
// did not end by itself: out of time (`timedOut`) or stopped (`stopped`).
bool waitWatched(QProcess& process, std::chrono::milliseconds limit,
                 const Ffmpeg::StopTest& stop, ProcessResult& result) {
    if (!stop) {
        if (process.waitForFinished(int(limit.count()))) return true;
        result.timedOut = true;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            return false;
        }
        if (process.waitForFinished(int(std::min<qint64>(left.count(), 100)))) return true;
        if (process.state() == QProcess::NotRunning) return true;
        if (stop()) {
            result.stopped = true;
            return false;
        }
    }
}

}  // namespace

ProcessResult Ffmpeg::runProgram(const QString& program, const QStringList& args,
                                 std::chrono::milliseconds limit, const QByteArray& input,
                                 const StopTest& stop) {
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    // The helper ends with the engine: killed outright, the engine could not stop it itself.
    const pid_t engine = ::getpid();
    process.setChildProcessModifier([engine] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The engine may have ended before the line above took effect.
        if (::getppid() != engine) ::_exit(127);
    });
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(10000)) return result;
    result.started = true;
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    if (!waitWatched(process, limit, stop, result)) {
        process.kill();
        process.waitForFinished(5000);
    } else {
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

ProcessResult Ffmpeg::run(const QStringList& args, std::chrono::milliseconds limit,
                          const StopTest& stop) {
    QStringList all = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    all += args;
    return runProgram(QStringLiteral("ffmpeg"), all, limit, {}, stop);
}

std::optional<double> Ffmpeg::duration(const QString& path, MediaKind kind) {
    QStringList args{"-v", "error"};
    args += readOptions(kind);
    args += {"-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1", path};
    const ProcessResult r = runProgram(QStringLiteral("ffprobe"), args, 30s);
    if (!r.ok()) return std::nullopt;
    bool ok = false;
    const double seconds = QString::fromUtf8(r.output).trimmed().toDouble(&ok);
    if (!ok || seconds < 0) return std::nullopt;
    return seconds;
}

QString Ffmpeg::formats(MediaKind kind) {
    switch (kind) {
        case MediaKind::clip:
            // "mov" is the demuxer of MP4, M4V and QuickTime files. Its references to media in
            // other files stay off (its "enable_drefs" option).
            return QStringLiteral("mov");
        case MediaKind::sound:
            return QStringLiteral("wav,w64,mp3,mov,aac,flac,ogg,aiff,caf,matroska");
        case MediaKind::picture:
            // A still by its name's ending, or by its first bytes.
            return QStringLiteral(
                "image2,png_pipe,jpeg_pipe,webp_pipe,bmp_pipe,tiff_pipe,gif,gif_pipe,ppm_pipe,"
                "pgm_pipe,pbm_pipe");
    }
    return {};
}

QStringList Ffmpeg::readOptions(MediaKind kind) {
    return {"-protocol_whitelist", "file", "-format_whitelist", formats(kind)};
}

QStringList Ffmpeg::input(const QString& path, MediaKind kind) {
    return readOptions(kind) + QStringList{"-i", path};
}

}  // namespace standin
