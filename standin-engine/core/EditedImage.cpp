#include "core/EditedImage.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include "core/CoreRoutes.h"
#include "core/PlaceholderImage.h"
#include "kit/FileNaming.h"
#include "kit/GenerationStore.h"
#include "kit/ProjectName.h"

namespace standin {

namespace {

// Named like every other image of a project; a model name is free text, so "\" and ".." in it
// become "-" before it is part of a file name.
QString editedFileName(const QString& model, qint64 seed, const QDateTime& date,
                       const QString& id) {
    QString safeModel = model;
    safeModel.replace(QLatin1Char('\\'), QLatin1Char('-'));
    while (safeModel.contains(QLatin1String("..")))
        safeModel.replace(QLatin1String(".."), QLatin1String("-"));
    safeModel.remove(QChar(0));
    return kelmora::FileNaming::make(safeModel, seed, date, id);
}

}  // namespace

std::optional<QImage> readEditPicture(const QString& path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxEditSide || size.height() > kMaxEditSide)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32);
}

void replyWithEditedImage(EngineContext& ctx, const QString& project, const QImage& image,
                          const EditedImage& meta, httplib::Response& res) {
    const QByteArray png = PlaceholderImage::encodePng(image);
    if (png.isEmpty()) return replyDetail(res, 500, QStringLiteral("Cannot encode the image."));

    const auto dir = ctx.projectDir(project);
    if (!dir || !QDir(*dir).exists())
        return replyDetail(res, 500, QStringLiteral("Cannot create the project folder."));

    kelmora::StoredGeneration entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    entry.createdAt = kelmora::json::wholeSeconds(QDateTime::currentDateTimeUtc());
    entry.file = editedFileName(meta.model, meta.seed, entry.createdAt, entry.id);
    if (!kelmora::FileNaming::isBareName(entry.file))
        return replyDetail(res, 422, QStringLiteral("Invalid model name."));
    entry.project = kelmora::ProjectName::sanitize(project);
    entry.prompt = meta.prompt;
    entry.negativePrompt = meta.negativePrompt;
    entry.width = image.width();
    entry.height = image.height();
    entry.steps = meta.steps;
    entry.guidance = meta.guidance;
    entry.seed = meta.seed;
    entry.modelID = meta.model;
    entry.providerID = QStringLiteral("local");
    entry.elapsed = meta.elapsed;

    const QString imagePath = QDir(*dir).filePath(entry.file);
    QSaveFile file(imagePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return replyDetail(res, 500, QStringLiteral("Cannot write %1.").arg(entry.file));
    try {
        kelmora::GenerationStore::prependEntry(*dir, entry);
    } catch (const std::exception& e) {
        // No entry means no image.
        QFile::remove(imagePath);
        return replyDetail(res, 500, QString::fromUtf8(e.what()));
    }
    replyJson(res, QJsonObject{{"file", entry.file},
                               {"url", fileUrl(entry.project, entry.file)},
                               {"width", image.width()},
                               {"height", image.height()}});
}

}  // namespace standin
