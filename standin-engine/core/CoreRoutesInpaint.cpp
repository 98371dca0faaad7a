// POST /api/inpaint: repaints a region of a project image. The stand-in draws its placeholder
// picture for the prompt and seed into the region, writes the result as a new image of the
// project with its manifest entry (under the project lock), and only then answers with the
// written file's name, so the app finds the entry as soon as the reply arrives.
#include <httplib.h>

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <chrono>

#include "core/CoreRoutes.h"
#include "core/EngineContext.h"
#include "core/PlaceholderImage.h"
#include "kit/FileNaming.h"
#include "kit/GenerationStore.h"
#include "kit/ProjectName.h"

namespace standin {

namespace {

// Base images the stand-in opens; a larger picture is refused before it is decoded.
constexpr int kMaxSide = 8192;

struct InpaintAsk {
    QString model;
    QString project;
    QString prompt;
    QString baseFile;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    double strength = 0;
    std::optional<QString> negativePrompt;
    std::optional<int> steps;
    std::optional<double> guidance;
    std::optional<qint64> seed;

    static InpaintAsk fromJson(const kelmora::json::Object& o) {
        InpaintAsk a;
        a.model = o.req<QString>("model");
        a.project = o.req<QString>("project");
        a.prompt = o.req<QString>("prompt");
        a.baseFile = o.req<QString>("base_file");
        a.x = o.req<int>("x");
        a.y = o.req<int>("y");
        a.w = o.req<int>("w");
        a.h = o.req<int>("h");
        a.strength = o.req<double>("strength");
        a.negativePrompt = o.opt<QString>("negative_prompt");
        a.steps = o.opt<int>("steps");
        a.guidance = o.opt<double>("guidance");
        a.seed = o.opt<qint64>("seed");
        // Read for its type only: the placeholder looks the same with or without LoRAs.
        (void)o.opt<QList<kelmora::LoRARef>>("loras");
        return a;
    }
};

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

QByteArray encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace

void registerInpaintRoute(httplib::Server& server, EngineContext& ctx) {
    server.Post("/api/inpaint", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const InpaintAsk ask = InpaintAsk::fromJson(*body);
        if (ask.model.trimmed().isEmpty())
            return replyDetail(res, 422, QStringLiteral("No model given."));
        if (ctx.outputRoot().isEmpty())
            return replyDetail(res, 409, QStringLiteral("No output folder has been set."));
        if (!kelmora::FileNaming::isBareName(ask.baseFile))
            return replyDetail(res, 422, QStringLiteral("Invalid file name."));
        const auto basePath = ctx.existingProjectFile(ask.project, ask.baseFile);
        if (!basePath)
            return replyDetail(res, 404,
                               QStringLiteral("Base image not found: %1").arg(ask.baseFile));
        if (ask.w <= 0 || ask.h <= 0)
            return replyDetail(res, 422, QStringLiteral("The region is empty."));

        JobSlot::Lease lease(ctx.jobs());
        if (!lease.acquired())
            return replyDetail(res, 429,
                               QStringLiteral("The engine is busy with another generation."));

        QElapsedTimer timer;
        timer.start();
        QImageReader reader(*basePath);
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
            return replyDetail(res, 422, QStringLiteral("Cannot read the base image."));
        QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            return replyDetail(res, 422, QStringLiteral("Cannot read the base image."));
        const QRect region = QRect(ask.x, ask.y, ask.w, ask.h) & image.rect();
        if (region.isEmpty())
            return replyDetail(res, 422, QStringLiteral("The region lies outside the image."));

        const qint64 seed = ask.seed ? *ask.seed : qint64(QRandomGenerator::global()->generate());
        if (!ctx.jobs().work(std::chrono::milliseconds(ctx.options().workMs)))
            return replyDetail(res, 499, QStringLiteral("Generation cancelled."));

        {
            // The strength decides how much of the old picture still shows through.
            const QImage patch =
                PlaceholderImage::draw(ask.prompt, seed, region.width(), region.height());
            QPainter p(&image);
            p.setOpacity(std::clamp(ask.strength, 0.2, 1.0));
            p.drawImage(region.topLeft(), patch);
        }
        const QByteArray png = encodePng(image);
        if (png.isEmpty()) return replyDetail(res, 500, QStringLiteral("Cannot encode the image."));

        const auto dir = ctx.projectDir(ask.project);
        if (!dir || !QDir(*dir).exists())
            return replyDetail(res, 500, QStringLiteral("Cannot create the project folder."));

        kelmora::StoredGeneration entry;
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        entry.createdAt = kelmora::json::wholeSeconds(QDateTime::currentDateTimeUtc());
        entry.file = editedFileName(ask.model, seed, entry.createdAt, entry.id);
        if (!kelmora::FileNaming::isBareName(entry.file))
            return replyDetail(res, 422, QStringLiteral("Invalid model name."));
        entry.project = kelmora::ProjectName::sanitize(ask.project);
        entry.prompt = ask.prompt;
        entry.negativePrompt = ask.negativePrompt;
        entry.width = image.width();
        entry.height = image.height();
        entry.steps = ask.steps;
        entry.guidance = ask.guidance;
        entry.seed = seed;
        entry.modelID = ask.model;
        entry.providerID = QStringLiteral("local");
        entry.elapsed = double(timer.elapsed()) / 1000.0;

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
        replyJson(res,
                  QJsonObject{{"file", entry.file}, {"url", fileUrl(entry.project, entry.file)}});
    });
}

}  // namespace standin
