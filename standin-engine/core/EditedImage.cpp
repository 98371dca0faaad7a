/*
 * Turns an edit's result into a new project image. readEditPicture opens the starting picture and
 * checks its size before decoding it. editBaseFile locates that picture, and storeNewImage names,
 * writes and records the new one. replyWithEditedImage encodes the image as PNG, stores it through
 * storeNewImage and answers with its file, url and size. Each failing step writes its own reply
 * into the response and returns none, so a caller only has to return.
 */
#include "core/EditedImage.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUuid>

#include "core/CoreRoutes.h"
#include "core/PlaceholderImage.h"
#include "core/RouteHelpers.h"
#include "kit/FileNaming.h"
#include "kit/GenerationStore.h"
#include "kit/ProjectName.h"

namespace standin {

namespace {

// Compared with the file name's encoded bytes, not its characters, since one character can take
// several bytes.
constexpr qsizetype kMaxFileNameBytes = 255;

// Named like every other image of a project; a model name is free text, so "\" and ".." in it
// become "-" before it is part of a file name.
QString editedFileName(const QString& model, qint64 seed, const QDateTime& date,
                       const QString& id) {
    QString safeModel = model;
    safeModel.replace(QLatin1Char('\\'), QLatin1Char('-'));
    // Runs until no ".." is left, so "a...b" becomes "a-.b" and "a....b" becomes "a--b".
    while (safeModel.contains(QLatin1String("..")))
        safeModel.replace(QLatin1String(".."), QLatin1String("-"));
    // NUL characters are dropped from the name as well.
    safeModel.remove(QChar(0));
    return kelmora::FileNaming::make(safeModel, seed, date, id);
}

}  // namespace

std::optional<QImage> readEditPicture(const QString& path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    // reader.size() comes from the header alone, so an oversized picture such as 8193×100 is
    // refused without decoding its pixels. A size the reader cannot tell is refused too.
    if (!size.isValid() || size.width() > kMaxEditSide || size.height() > kMaxEditSide)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // Edits get every picture in one pixel format, whatever format it was stored in.
    return image.convertToFormat(QImage::Format_ARGB32);
}

void EditAsk::readNames(const kelmora::json::Object& o) {
    model = o.req<QString>("model");
    project = o.req<QString>("project");
    prompt = o.req<QString>("prompt");
    baseFile = o.req<QString>("base_file");
}

qint64 EditAsk::seedOrRandom() const {
    // Only whether a seed was sent matters, so an asked seed of 0 is kept. A random seed is an
    // unsigned 32-bit value.
    return seed ? *seed : qint64(QRandomGenerator::global()->generate());
}

EditedImage EditAsk::settings(qint64 usedSeed, double elapsed) const {
    return EditedImage{model, prompt, negativePrompt, steps, guidance, usedSeed, elapsed};
}

std::optional<QString> editBaseFile(EngineContext& ctx, const EditAsk& ask,
                                    httplib::Response& res) {
    // Without an output root no project file can exist, so this is answered before the name is
    // checked.
    if (ctx.outputRoot().isEmpty()) {
        replyDetail(res, 409, QStringLiteral("No output folder has been set."));
        return std::nullopt;
    }
    if (!kelmora::FileNaming::isBareName(ask.baseFile)) {
        replyDetail(res, 422, QStringLiteral("Invalid file name."));
        return std::nullopt;
    }
    auto path = ctx.existingProjectFile(ask.project, ask.baseFile);
    // A link leading out of the root, or something that is not a regular file, also gets 404 here.
    if (!path)
        replyDetail(res, 404, QStringLiteral("Base image not found: %1").arg(ask.baseFile));
    return path;
}

std::optional<kelmora::StoredGeneration> storeNewImage(EngineContext& ctx, const QString& project,
                                                       const QByteArray& png, const QSize& size,
                                                       const EditedImage& meta,
                                                       httplib::Response& res,
                                                       WriteFailureDetail failure) {
    if (!projectNameFits(project, res)) return std::nullopt;
    // Checked before projectDir, so a project folder that is a link leading out is answered 404
    // rather than the 500 below.
    if (ctx.projectLeadsOut(project)) {
        replyDetail(res, 404, projectOutsideDetail(project));
        return std::nullopt;
    }
    const auto dir = ctx.projectDir(project);
    if (!dir || !QDir(*dir).exists()) {
        replyDetail(res, 500, QStringLiteral("Cannot create the project folder."));
        return std::nullopt;
    }

    kelmora::StoredGeneration entry;
    // The id is an uppercase UUID without braces, and it is also part of the file name.
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    entry.createdAt = kelmora::json::wholeSeconds(QDateTime::currentDateTimeUtc());
    entry.file = editedFileName(meta.model, meta.seed, entry.createdAt, entry.id);
    // Even after editedFileName has cleaned it, the model name can still carry a separator such as
    // "/".
    if (!kelmora::FileNaming::isBareName(entry.file)) {
        replyDetail(res, 422, QStringLiteral("Invalid model name."));
        return std::nullopt;
    }
    // The model's name is part of the file's; the file system takes names up to 255 bytes.
    if (QFile::encodeName(entry.file).size() > kMaxFileNameBytes) {
        replyDetail(res, 422,
                    QStringLiteral("The model name is too long to be part of a file name."));
        return std::nullopt;
    }
    // The recorded project is the sanitised name, the same one that names the folder.
    entry.project = kelmora::ProjectName::sanitize(project);
    entry.prompt = meta.prompt;
    entry.negativePrompt = meta.negativePrompt;
    entry.width = size.width();
    entry.height = size.height();
    entry.steps = meta.steps;
    entry.guidance = meta.guidance;
    entry.seed = meta.seed;
    entry.modelID = meta.model;
    entry.providerID = QStringLiteral("local");
    entry.elapsed = meta.elapsed;

    const QString imagePath = QDir(*dir).filePath(entry.file);
    // QSaveFile replaces the target only at commit(), so a failed or short write leaves no partial
    // picture under the final name.
    QSaveFile file(imagePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        replyDetail(res, 500,
                    failure == WriteFailureDetail::FileName
                        ? QStringLiteral("Cannot write %1.").arg(entry.file)
                        : QStringLiteral("Cannot write %1: %2").arg(imagePath, file.errorString()));
        return std::nullopt;
    }
    try {
        // The entry is added only after the picture is on disk, so a listed entry always has its
        // file.
        kelmora::GenerationStore::prependEntry(*dir, entry);
    } catch (const std::exception& e) {
        // No entry means no image: a manifest that cannot be read is left as it is, and the
        // picture it would not list goes too.
        QFile::remove(imagePath);
        replyDetail(res, 500, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    return entry;
}

void replyWithEditedImage(EngineContext& ctx, const QString& project, const QImage& image,
                          const EditedImage& meta, httplib::Response& res) {
    const QByteArray png = PlaceholderImage::encodePng(image);
    // An empty PNG is taken as a failure to encode.
    if (png.isEmpty()) return replyDetail(res, 500, QStringLiteral("Cannot encode the image."));
    // Uses the default FileName detail, so a failed write names only the file.
    const auto entry = storeNewImage(ctx, project, png, image.size(), meta, res);
    if (!entry) return;
    replyJson(res, QJsonObject{{"file", entry->file},
                               {"url", fileUrl(entry->project, entry->file)},
                               {"width", image.width()},
                               {"height", image.height()}});
}

}  // namespace standin
