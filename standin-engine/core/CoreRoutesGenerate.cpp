// POST /api/generate: renders the placeholder, writes the PNG and its manifest entry into the
// project folder, and only then answers {url, seed}: the app reads the entry back as soon as
// the reply arrives.
#include <httplib.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <chrono>

#include "core/CoreRoutes.h"
#include "core/EditedImage.h"
#include "core/EngineContext.h"
#include "core/PlaceholderImage.h"
#include "core/RequestGuard.h"
#include "core/Shutdown.h"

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
    std::optional<QString> imagePath;
    QList<kelmora::LoRARef> loras;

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
        a.imagePath = o.opt<QString>("image_path");
        a.loras = o.opt<QList<kelmora::LoRARef>>("loras").value_or(QList<kelmora::LoRARef>());
        // Read for their types only: the placeholder looks the same with or without them.
        (void)o.opt<double>("image_strength");
        (void)o.opt<QString>("scheduler");
        (void)o.opt<int>("dt_sampler");
        (void)o.opt<bool>("auto_detail");
        return a;
    }
};

// What the last generation asked for, as it came, in the engine's data folder: tests read it to
// see what the studio sent (the manifest entry keeps only some of it, and no LoRAs).
void recordRequest(const EngineContext& ctx, const kelmora::json::Object& body) {
    QSaveFile file(QDir(ctx.dataDir()).filePath(QStringLiteral("last-generate.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(body.raw()).toJson(QJsonDocument::Compact));
        file.commit();
    }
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
        // An image to start from that is not there (deleted since it was chosen) is not quietly
        // left out: the picture would not be the one asked for. An empty path starts from none.
        if (ask.imagePath && !ask.imagePath->isEmpty() && !QFileInfo(*ask.imagePath).isFile())
            return replyDetail(res, 422,
                               QStringLiteral("The init image is missing: %1")
                                   .arg(QFileInfo(*ask.imagePath).fileName()));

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

        const EditedImage meta{ask.model,       ask.prompt, ask.negativePrompt,
                               ask.steps,       ask.guidance, seed,
                               double(timer.elapsed()) / 1000.0};
        const auto entry = storeNewImage(ctx, ask.project, png, QSize(ask.width, ask.height),
                                         meta, res, WriteFailureDetail::PathAndReason);
        if (!entry) return;
        ctx.noteLorasUsed(ask.loras);
        replyJson(res, QJsonObject{{"url", fileUrl(entry->project, entry->file)}, {"seed", seed}});
    });
}

}  // namespace standin
