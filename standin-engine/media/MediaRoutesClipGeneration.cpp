// POST /api/generate/video: a local video model's clip (no model runs here: a clip drawn from
// the prompt, or moving over the start frame when one is handed over), at the size asked and
// with the frame count asked at 16 frames a second, written into the project and named in the
// reply. The last request is kept as "last-generate-video.json" in the engine's data folder so
// tests can read what the studio sent.
#include <httplib.h>

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include "core/PlaceholderImage.h"
#include "core/RequestGuard.h"
#include "media/MediaRoutes.h"

namespace standin {

namespace {

constexpr int kFps = 16;
constexpr int kMinFrames = 1;
constexpr int kMaxFrames = 257;
constexpr int kMinSide = 64;
constexpr int kMaxSide = 2048;

void recordRequest(const EngineContext& ctx, const kelmora::json::Object& body) {
    QSaveFile file(QDir(ctx.dataDir()).filePath(QStringLiteral("last-generate-video.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(body.raw()).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

}  // namespace

void registerClipGenerationRoute(httplib::Server& server, EngineContext& ctx) {
    server.Post("/api/generate/video", [&ctx](const httplib::Request& req,
                                              httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        recordRequest(ctx, *body);
        const QString model = body->req<QString>("model");
        const QString project = body->req<QString>("project");
        const QString prompt = body->req<QString>("prompt");
        const int width = body->req<int>("width");
        const int height = body->req<int>("height");
        const int frames = body->req<int>("frames");
        (void)body->opt<double>("guidance");
        (void)body->opt<bool>("smooth");
        (void)body->opt<int>("steps");
        (void)body->opt<double>("image_strength");
        const auto imagePath = body->opt<QString>("image_path");
        if (!promptFits(prompt, res)) return;
        if (model.trimmed().isEmpty())
            return replyDetail(res, 422, QStringLiteral("Choose a video model."));
        if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide)
            return replyDetail(res, 422,
                               QStringLiteral("Video size must be between %1 and %2 pixels.")
                                   .arg(kMinSide)
                                   .arg(kMaxSide));
        if (frames < kMinFrames || frames > kMaxFrames)
            return replyDetail(res, 422,
                               QStringLiteral("Frames must be %1 to %2.").arg(kMinFrames).arg(
                                   kMaxFrames));

        std::optional<QString> startFile;
        if (imagePath && !(startFile = handedFile(ctx, *imagePath)))
            return replyDetail(
                res, 403, QStringLiteral("The start image is not in a folder the engine reads."));
        const QSize frame(media::even(width), media::even(height));
        QImage still;
        if (startFile) {
            if (!still.load(*startFile))
                return replyDetail(res, 422, QStringLiteral("Cannot read the start image."));
        } else {
            const qint64 seed = qint64(QRandomGenerator::global()->generate());
            still = PlaceholderImage::draw(prompt, seed, frame.width(), frame.height());
        }
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;
        QTemporaryDir work;
        const QString png = work.filePath("still.png");
        if (!work.isValid() || !media::savePng(still, png))
            return replyDetail(res, 500, QStringLiteral("Cannot draw the video."));
        QString modelTag = model;
        modelTag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), "-");
        const QString name =
            media::freshName(QString(), QStringLiteral("video_%1").arg(modelTag.left(40)), "mp4");
        // The motion is drawn at 30 frames a second; the clip lasts what the frames would at
        // the model's 16.
        const double seconds = double(frames) / kFps;
        const QStringList args =
            media::stillClipArgs(png, QStringLiteral("zoom_in"), frame, seconds);
        if (auto error = media::renderInto(*dir, name, args, "Video"))
            return replyDetail(res, 500, *error);
        replyJson(res, QJsonObject{{"file", name}});
    });
}

}  // namespace standin
