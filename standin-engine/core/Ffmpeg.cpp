#include "core/Ffmpeg.h"

#include <QProcess>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace standin {

using namespace std::chrono_literals;

QString ProcessResult::failure(const QString& what) const {
    if (!started)
        return QStringLiteral("%1 failed: the helper program is not installed.").arg(what);
    if (timedOut) return QStringLiteral("%1 failed: the helper program took too long.").arg(what);
    const QString last = lastError();
    if (last.isEmpty()) return QStringLiteral("%1 failed (exit code %2).").arg(what).arg(exitCode);
    return QStringLiteral("%1 failed: %2").arg(what, last);
}

QString ProcessResult::lastError() const {
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    return QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last()).trimmed();
}

ProcessResult Ffmpeg::runProgram(const QString& program, const QStringList& args,
                                 std::chrono::milliseconds limit, const QByteArray& input) {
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
    if (!process.waitForFinished(int(limit.count()))) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    } else {
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

ProcessResult Ffmpeg::run(const QStringList& args, std::chrono::milliseconds limit) {
    QStringList all = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    all += args;
    return runProgram(QStringLiteral("ffmpeg"), all, limit);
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
