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
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    const QString last = QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last()).trimmed();
    if (last.isEmpty()) return QStringLiteral("%1 failed (exit code %2).").arg(what).arg(exitCode);
    return QStringLiteral("%1 failed: %2").arg(what, last);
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

std::optional<double> Ffmpeg::duration(const QString& path) {
    const ProcessResult r = runProgram(QStringLiteral("ffprobe"),
                                       {"-v", "error", "-show_entries", "format=duration", "-of",
                                        "default=noprint_wrappers=1:nokey=1", path},
                                       30s);
    if (!r.ok()) return std::nullopt;
    bool ok = false;
    const double seconds = QString::fromUtf8(r.output).trimmed().toDouble(&ok);
    if (!ok || seconds < 0) return std::nullopt;
    return seconds;
}

}  // namespace standin
