#include "core/RouteHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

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
