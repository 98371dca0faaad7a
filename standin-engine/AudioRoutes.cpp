/*
 * Helpers for the audio routes: resolving a project's output folder or an existing input file
 * while writing the HTTP error itself, choosing unused output names, and running ffmpeg into a
 * hidden temporary file that is renamed into place only on success. Each resolver returns a value
 * or none, and on none the response already holds a JSON detail, so callers just return.
 * registerAudioRoutes builds one AudioEngines object shared by the voice, speech and sound groups.
 */
#include "AudioRoutes.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <mutex>

#include "Ffmpeg.h"
#include "kit/FileNaming.h"

namespace standin {

namespace audio {

std::optional<QString> outputDir(EngineContext& ctx, const QString& project,
                                 httplib::Response& res) {
    auto dir = ctx.projectDir(project);
    if (!dir) replyDetail(res, 409, QStringLiteral("No output folder is set."));
    return dir;
}

std::optional<QString> inputFile(EngineContext& ctx, const QString& project, const QString& file,
                                 httplib::Response& res) {
    // Checks run in order: a bad name answers 422, a missing root 409, a missing file 404.
    if (!kelmora::FileNaming::isBareName(file)) {
        replyDetail(res, 422, QStringLiteral("Invalid file name: %1").arg(file));
        return std::nullopt;
    }
    if (ctx.outputRoot().isEmpty()) {
        replyDetail(res, 409, QStringLiteral("No output folder is set."));
        return std::nullopt;
    }
    auto path = ctx.existingProjectFile(project, file);
    if (!path) replyDetail(res, 404, QStringLiteral("File not found: %1").arg(file));
    return path;
}

QString freshName(const QString& dir, const QString& stem, const QString& ext) {
    // Two renders finishing in the same second must not both take one name: a name handed out
    // stays taken, even before its file is written.
    static std::mutex mutex;
    static QSet<QString> handedOut;
    std::lock_guard lock(mutex);
    const QDir folder(dir);
    auto taken = [&](const QString& name) {
        return folder.exists(name) || handedOut.contains(folder.filePath(name));
    };
    QString name = QStringLiteral("%1.%2").arg(stem, ext);
    // Example: with "a.wav" and "a_2.wav" taken, the loop returns "a_3.wav".
    for (int n = 2; taken(name); ++n) name = QStringLiteral("%1_%2.%3").arg(stem).arg(n).arg(ext);
    // Paths are never removed, so the set grows by one per call for the life of the process.
    handedOut.insert(folder.filePath(name));
    return name;
}

QString stampedStem(const QString& prefix) {
    return QStringLiteral("%1_%2").arg(
        prefix, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString stemOf(const QString& file) {
    return QFileInfo(file).completeBaseName();
}

std::optional<QString> ffmpegInto(const QString& dir, const QString& name, QStringList args,
                                  const QString& what) {
    // A dot-prefixed name that keeps the target's suffix, so ffmpeg picks the same format and a
    // half-written file never carries the final name.
    const QString temp =
        QDir(dir).filePath(QStringLiteral(".rendering-%1.%2")
                               .arg(QRandomGenerator::global()->generate64(), 0, 16)
                               .arg(QFileInfo(name).suffix()));
    args.append(temp);
    const ProcessResult r = Ffmpeg::run(args);
    if (!r.ok()) {
        QFile::remove(temp);
        return r.failure(what);
    }
    const QString target = QDir(dir).filePath(name);
    // On either failure the temporary file is removed and the detail text returned; none means the
    // file now sits at dir/name.
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return QStringLiteral("%1 failed: cannot write %2.").arg(what, name);
    }
    return std::nullopt;
}

}  // namespace audio

void registerAudioRoutes(httplib::Server& server, EngineContext& ctx) {
    // Lives as long as the server: the routes below keep a reference.
    static AudioEngines* engines = new AudioEngines(ctx.dataDir());
    registerVoiceRoutes(server, ctx, *engines);
    registerSpeechRoutes(server, ctx, *engines);
    registerWordRoutes(server, ctx);
    registerSoundRoutes(server, ctx, *engines);
}

}  // namespace standin
