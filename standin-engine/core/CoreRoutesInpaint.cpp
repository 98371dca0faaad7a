// POST /api/inpaint: repaints part of a project image: a rectangle (x, y, w, h), or where the
// mask at `mask_path` is white (a black-and-white picture, scaled to the image; the rectangle
// is then 0, 0, 0, 0 or limits the mask). The stand-in draws its placeholder picture for the
// prompt and seed there, writes the result as a new image of the project with its manifest
// entry, and only then answers with the written file's name. The mask is read only from the
// projects root or the app's private temporary folder.
#include <httplib.h>

#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <chrono>

#include "core/CoreRoutes.h"
#include "core/EditedImage.h"
#include "core/EngineContext.h"
#include "core/PlaceholderImage.h"
#include "core/RouteHelpers.h"
#include "core/Shutdown.h"
#include "kit/Models.h"

namespace standin {

namespace {

struct InpaintAsk : EditAsk {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    double strength = 0;
    std::optional<QString> maskPath;
    QList<kelmora::LoRARef> loras;

    static InpaintAsk fromJson(const kelmora::json::Object& o) {
        InpaintAsk a;
        a.readNames(o);
        a.x = o.req<int>("x");
        a.y = o.req<int>("y");
        a.w = o.req<int>("w");
        a.h = o.req<int>("h");
        a.strength = o.req<double>("strength");
        a.negativePrompt = o.opt<QString>("negative_prompt");
        a.steps = o.opt<int>("steps");
        a.guidance = o.opt<double>("guidance");
        a.seed = o.opt<qint64>("seed");
        a.maskPath = o.opt<QString>("mask_path");
        // The placeholder looks the same with or without LoRAs; the storage list tells of them.
        a.loras = o.opt<QList<kelmora::LoRARef>>("loras").value_or(QList<kelmora::LoRARef>());
        return a;
    }
};

// How much of the new picture covers each pixel: the mask's brightness inside the region,
// nothing outside it. None when the mask marks nothing there.
std::optional<QImage> coverage(const QImage& mask, const QSize& size, const QRect& region) {
    QImage scaled = mask.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_Grayscale8);
    bool any = false;
    for (int y = 0; y < scaled.height(); ++y) {
        uchar* line = scaled.scanLine(y);
        for (int x = 0; x < scaled.width(); ++x) {
            if (!region.contains(x, y)) line[x] = 0;
            any = any || line[x] > 127;
        }
    }
    if (!any) return std::nullopt;
    return scaled;
}

}  // namespace

void registerInpaintRoute(httplib::Server& server, EngineContext& ctx) {
    server.Post("/api/inpaint", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const InpaintAsk ask = InpaintAsk::fromJson(*body);
        if (ask.model.trimmed().isEmpty())
            return replyDetail(res, 422, QStringLiteral("No model given."));
        const auto basePath = editBaseFile(ctx, ask, res);
        if (!basePath) return;
        std::optional<QString> maskFile;
        if (ask.maskPath) {
            maskFile = handedFile(ctx, *ask.maskPath);
            if (!maskFile)
                return replyDetail(res, 403,
                                   QStringLiteral("The mask is not in a folder the engine reads."));
        } else if (ask.w <= 0 || ask.h <= 0) {
            return replyDetail(res, 422, QStringLiteral("The region is empty."));
        }

        JobSlot::Lease lease(ctx.jobs());
        if (!lease.acquired())
            return replyDetail(res, 429,
                               QStringLiteral("The engine is busy with another generation."));

        QElapsedTimer timer;
        timer.start();
        const auto base = readEditPicture(*basePath);
        if (!base) return replyDetail(res, 422, QStringLiteral("Cannot read the base image."));
        QImage image = *base;
        // With a mask, an empty rectangle means the whole picture.
        const QRect asked = ask.maskPath && (ask.w <= 0 || ask.h <= 0)
                                ? image.rect()
                                : QRect(ask.x, ask.y, ask.w, ask.h);
        const QRect region = asked & image.rect();
        if (region.isEmpty())
            return replyDetail(res, 422, QStringLiteral("The region lies outside the image."));
        std::optional<QImage> cover;
        if (maskFile) {
            const auto mask = readEditPicture(*maskFile);
            if (!mask) return replyDetail(res, 422, QStringLiteral("Cannot read the mask."));
            cover = coverage(*mask, image.size(), region);
            if (!cover)
                return replyDetail(res, 422, QStringLiteral("The mask marks nothing to change."));
        }

        const qint64 seed = ask.seedOrRandom();
        if (!ctx.jobs().work(std::chrono::milliseconds(ctx.options().workMs)))
            return replyJobEnded(res);

        {
            QImage patch = PlaceholderImage::draw(ask.prompt, seed, region.width(), region.height())
                               .convertToFormat(QImage::Format_ARGB32);
            if (cover) {
                // The mask's brightness becomes the new picture's opacity.
                for (int y = 0; y < patch.height(); ++y) {
                    QRgb* line = reinterpret_cast<QRgb*>(patch.scanLine(y));
                    const uchar* m = cover->constScanLine(region.y() + y) + region.x();
                    for (int x = 0; x < patch.width(); ++x)
                        line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), m[x]);
                }
            }
            // The strength decides how much of the old picture still shows through.
            QPainter p(&image);
            p.setOpacity(std::clamp(ask.strength, 0.2, 1.0));
            p.drawImage(region.topLeft(), patch);
        }

        replyWithEditedImage(ctx, ask.project, image,
                             ask.settings(seed, double(timer.elapsed()) / 1000.0), res);
        if (res.status == 200) ctx.noteLorasUsed(ask.loras);
    });
}

}  // namespace standin
