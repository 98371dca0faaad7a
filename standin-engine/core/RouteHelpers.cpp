#include "core/RouteHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Ffmpeg.h"
#include "kit/FileNaming.h"

namespace standin {

std::optional<QString> inputFile(EngineContext& ctx, const QString& project, const QString& file,
                                 httplib::Response& res) {
    if (!kelmora::FileNaming::isBareName(file)) {
        replyDetail(res, 422, QStringLiteral("Invalid file name: %1").arg(file));
        return std::nullopt;
    }
    if (ctx.outputRoot().isEmpty()) {
        replyDetail(res, 409, QStringLiteral("No output folder has been set."));
        return std::nullopt;
    }
    auto path = ctx.existingProjectFile(project, file);
    if (!path) replyDetail(res, 404, QStringLiteral("File not found: %1").arg(file));
    return path;
}

std::optional<QString> outputDir(EngineContext& ctx, const QString& project,
                                 httplib::Response& res) {
    auto dir = ctx.projectDir(project);
    if (!dir || !QDir(*dir).exists()) {
        replyDetail(res, 409, QStringLiteral("No output folder has been set."));
        return std::nullopt;
    }
    return dir;
}

namespace {

// The canonical path of a folder of ours that nobody else may enter; none otherwise.
std::optional<QString> privateFolder(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return std::nullopt;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return std::nullopt;
    return canonical;
}

bool isInside(const QString& file, const QString& folder) {
    return !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

std::optional<QString> handedFile(EngineContext& ctx, const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return std::nullopt;
    const QFileInfo info(path);
    const QString file = info.canonicalFilePath();
    if (file.isEmpty() || !isRegularFile(file)) return std::nullopt;

    const QString root = ctx.outputRoot();
    if (!root.isEmpty() && isInside(file, QFileInfo(root).canonicalFilePath())) return file;

    QStringList folders;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) folders << QDir(runtime).filePath(QStringLiteral("kelmora"));
    folders << QDir(QDir::tempPath()).filePath(QStringLiteral("kelmora-%1").arg(::getuid()));
    for (const QString& folder : folders)
        if (const auto own = privateFolder(folder); own && isInside(file, *own)) return file;
    return std::nullopt;
}

std::optional<QString> renderInto(const QString& dir, const QString& name, QStringList args,
                                  const QString& what, std::chrono::milliseconds limit) {
    const QString suffix = QFileInfo(name).suffix();
    const QString temp = QDir(dir).filePath(
        QStringLiteral(".rendering-%1.%2").arg(QUuid::createUuid().toString(QUuid::Id128), suffix));
    args << temp;
    const ProcessResult r = Ffmpeg::run(args, limit);
    if (!r.ok()) {
        QFile::remove(temp);
        return r.failure(what);
    }
    const QString target = QDir(dir).filePath(name);
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return QStringLiteral("%1 failed: cannot write %2.").arg(what, name);
    }
    return std::nullopt;
}

}  // namespace standin
