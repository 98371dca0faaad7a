// POST /api/generate: renders the placeholder, writes the PNG and its manifest entry into the
// project folder, and only then answers {url, seed}: the app reads the entry back as soon as
// the reply arrives.
#include <httplib.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUuid>
#include <chrono>

#include "core/CoreRoutes.h"
#include "core/EngineContext.h"
#include "core/PlaceholderImage.h"
#include "core/RequestGuard.h"
#include "core/Shutdown.h"
#include "kit/FileNaming.h"
#include "kit/GenerationStore.h"
#include "kit/ProjectName.h"

namespace standin {

namespace {

// Sizes the stand-in draws; larger asks are refused rather than allocating without bound.
constexpr int kMinSide = 16;
constexpr int kMaxSide = 4096;

struct GenerateAsk {
    QString prompt;
    QString model;
    QString project;
    int width = 0;
    int height = 0;
    std::optional<int> steps;
    std::optional<double> guidance;
    std::optional<qint64> seed;
    std::optional<QString> negativePrompt;

    static GenerateAsk fromJson(const kelmora::json::Object& o) {
        GenerateAsk a;
        a.prompt = o.req<QString>("prompt");
        a.model = o.req<QString>("model");
        a.project = o.req<QString>("project");
        a.width = o.req<int>("width");
        a.height = o.req<int>("height");
        a.steps = o.opt<int>("steps");
        a.guidance = o.opt<double>("guidance");
        a.seed = o.opt<qint64>("seed");
        a.negativePrompt = o.opt<QString>("negative_prompt");
        // Read for their types only: the placeholder looks the same with or without them.
        (void)o.opt<QString>("image_path");
        (void)o.opt<double>("image_strength");
        (void)o.opt<QList<kelmora::LoRARef>>("loras");
        (void)o.opt<QString>("scheduler");
        (void)o.opt<int>("dt_sampler");
        (void)o.opt<bool>("auto_detail");
        return a;
    }
};

// The file is named like the app names its own images. A model name is free text (a
// checkpoint file name); "\" and ".." in it would make the name leave the folder, so they
// become "-" here.
QString imageFileName(const QString& model, qint64 seed, const QDateTime& date, const QString& id) {
    QString safeModel = model;
    safeModel.replace(QLatin1Char('\\'), QLatin1Char('-'));
    while (safeModel.contains(QLatin1String("..")))
        safeModel.replace(QLatin1String(".."), QLatin1String("-"));
    safeModel.remove(QChar(0));
    return kelmora::FileNaming::make(safeModel, seed, date, id);
}

// What the last generation asked for, as it came, in the engine's data folder: tests read it to
// see what the studio sent (the manifest entry keeps only some of it, and no LoRAs).
void recordRequest(const EngineContext& ctx, const kelmora::json::Object& body) {
    QSaveFile file(QDir(ctx.dataDir()).filePath(QStringLiteral("last-generate.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(body.raw()).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw kelmora::StoreError(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

}  // namespace

void registerGenerateRoute(httplib::Server& server, EngineContext& ctx) {
    server.Post("/api/generate", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const GenerateAsk ask = GenerateAsk::fromJson(*body);
        recordRequest(ctx, *body);
        // Prompts go into the project's history, which every later generation reads again.
        if (!promptFits(ask.prompt, res) || !promptFits(ask.negativePrompt.value_or(QString()), res,
                                                        QStringLiteral("negative prompt")))
            return;
        if (ask.width < kMinSide || ask.width > kMaxSide || ask.height < kMinSide ||
            ask.height > kMaxSide)
            return replyDetail(res, 422,
                               QStringLiteral("Image size must be between %1 and %2 pixels.")
                                   .arg(kMinSide)
                                   .arg(kMaxSide));
        if (ctx.outputRoot().isEmpty())
            return replyDetail(res, 409, QStringLiteral("No output folder has been set."));

        JobSlot::Lease lease(ctx.jobs());
        if (!lease.acquired())
            return replyDetail(res, 429,
                               QStringLiteral("The engine is busy with another generation."));

        QElapsedTimer timer;
        timer.start();
        const qint64 seed = ask.seed ? *ask.seed : qint64(QRandomGenerator::global()->generate());
        const QByteArray png = PlaceholderImage::png(ask.prompt, seed, ask.width, ask.height);
        if (png.isEmpty()) return replyDetail(res, 500, QStringLiteral("Cannot encode the image."));
        if (!ctx.jobs().work(std::chrono::milliseconds(ctx.options().workMs)))
            return replyJobEnded(res);

        const auto dir = ctx.projectDir(ask.project);
        if (!dir || !QDir(*dir).exists())
            return replyDetail(res, 500, QStringLiteral("Cannot create the project folder."));

        kelmora::StoredGeneration entry;
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        entry.createdAt = kelmora::json::wholeSeconds(QDateTime::currentDateTimeUtc());
        entry.file = imageFileName(ask.model, seed, entry.createdAt, entry.id);
        if (!kelmora::FileNaming::isBareName(entry.file))
            return replyDetail(res, 422, QStringLiteral("Invalid model name."));
        entry.project = kelmora::ProjectName::sanitize(ask.project);
        entry.prompt = ask.prompt;
        entry.negativePrompt = ask.negativePrompt;
        entry.width = ask.width;
        entry.height = ask.height;
        entry.steps = ask.steps;
        entry.guidance = ask.guidance;
        entry.seed = seed;
        entry.modelID = ask.model;
        entry.providerID = QStringLiteral("local");
        entry.elapsed = double(timer.elapsed()) / 1000.0;

        const QString imagePath = QDir(*dir).filePath(entry.file);
        try {
            writeFile(imagePath, png);
            kelmora::GenerationStore::prependEntry(*dir, entry);
        } catch (const std::exception& e) {
            // No entry means no image: a manifest that cannot be read is left as it is, and
            // the picture it would not list goes too.
            QFile::remove(imagePath);
            return replyDetail(res, 500, QString::fromUtf8(e.what()));
        }
        replyJson(res, QJsonObject{{"url", fileUrl(entry.project, entry.file)}, {"seed", seed}});
    });
}

}  // namespace standin
