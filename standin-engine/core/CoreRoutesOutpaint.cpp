// POST /api/outpaint: extends a project image on one side ("top", "bottom", "left", "right")
// by `amount` pixels and fills the new band. The stand-in draws its placeholder picture for the
// prompt and seed into the band and lets it fade into the old edge (as far as `strength` says),
// writes the result as a new image of the project with its manifest entry, and only then
// answers with the written file's name.
#include <httplib.h>

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <chrono>

#include "core/CoreRoutes.h"
#include "core/EditedImage.h"
#include "core/EngineContext.h"
#include "core/PlaceholderImage.h"
#include "core/RequestGuard.h"
#include "core/Shutdown.h"

namespace standin {

namespace {

constexpr int kMaxAmount = 2048;

struct OutpaintAsk : EditAsk {
    QString side;
    int amount = 0;
    double strength = 0;

    static OutpaintAsk fromJson(const kelmora::json::Object& o) {
        OutpaintAsk a;
        a.readNames(o);
        a.side = o.req<QString>("side");
        a.amount = o.req<int>("amount");
        a.strength = o.req<double>("strength");
        a.steps = o.opt<int>("steps");
        a.negativePrompt = o.opt<QString>("negative_prompt");
        a.guidance = o.opt<double>("guidance");
        a.seed = o.opt<qint64>("seed");
        return a;
    }
};

bool isSide(const QString& side) {
    return side == QLatin1String("top") || side == QLatin1String("bottom") ||
           side == QLatin1String("left") || side == QLatin1String("right");
}

// The extended picture: the old one moved away from `side`, the new band drawn in, and a
// seam where the band fades over the old edge.
QImage extend(const QImage& base, const OutpaintAsk& ask, qint64 seed) {
    const bool horizontal = ask.side == QLatin1String("left") || ask.side == QLatin1String("right");
    const QSize size = horizontal ? QSize(base.width() + ask.amount, base.height())
                                  : QSize(base.width(), base.height() + ask.amount);
    QImage out(size, QImage::Format_ARGB32);
    out.fill(Qt::black);
    QPoint at(0, 0);
    QRect band;
    if (ask.side == QLatin1String("left")) {
        at = {ask.amount, 0};
        band = QRect(0, 0, ask.amount, size.height());
    } else if (ask.side == QLatin1String("right")) {
        band = QRect(base.width(), 0, ask.amount, size.height());
    } else if (ask.side == QLatin1String("top")) {
        at = {0, ask.amount};
        band = QRect(0, 0, size.width(), ask.amount);
    } else {
        band = QRect(0, base.height(), size.width(), ask.amount);
    }
    // The seam reaches a quarter of the band's depth into the old picture.
    const int seamDepth = std::min(ask.amount / 4, horizontal ? base.width() : base.height());
    QRect seam = band;
    if (ask.side == QLatin1String("left"))
        seam = QRect(band.right() + 1, 0, seamDepth, size.height());
    else if (ask.side == QLatin1String("right"))
        seam = QRect(band.left() - seamDepth, 0, seamDepth, size.height());
    else if (ask.side == QLatin1String("top"))
        seam = QRect(0, band.bottom() + 1, size.width(), seamDepth);
    else
        seam = QRect(0, band.top() - seamDepth, size.width(), seamDepth);

    const QRect painted = band.united(seam);
    QImage fill = PlaceholderImage::draw(ask.prompt, seed, painted.width(), painted.height())
                      .convertToFormat(QImage::Format_ARGB32);
    QPainter p(&out);
    p.drawImage(at, base);
    p.drawImage(band.topLeft(), fill, QRect(band.topLeft() - painted.topLeft(), band.size()));
    if (!seam.isEmpty()) {
        // Full strength over the band's edge, none where the seam meets the untouched picture.
        QImage seamFill = fill.copy(QRect(seam.topLeft() - painted.topLeft(), seam.size()));
        QPainter s(&seamFill);
        s.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const bool towardsEnd =
            ask.side == QLatin1String("right") || ask.side == QLatin1String("bottom");
        const QPointF from = QPointF(0, 0);
        const QPointF to = horizontal ? QPointF(seam.width(), 0) : QPointF(0, seam.height());
        QLinearGradient fade(from, to);
        const QColor strong(0, 0, 0, int(255 * std::clamp(ask.strength, 0.0, 1.0)));
        const QColor none(0, 0, 0, 0);
        fade.setColorAt(0, towardsEnd ? none : strong);
        fade.setColorAt(1, towardsEnd ? strong : none);
        s.fillRect(seamFill.rect(), fade);
        s.end();
        p.drawImage(seam.topLeft(), seamFill);
    }
    return out;
}

}  // namespace

void registerOutpaintRoute(httplib::Server& server, EngineContext& ctx) {
    server.Post("/api/outpaint", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const OutpaintAsk ask = OutpaintAsk::fromJson(*body);
        if (!promptFits(ask.prompt, res)) return;
        if (ask.model.trimmed().isEmpty())
            return replyDetail(res, 422, QStringLiteral("No model given."));
        if (!isSide(ask.side))
            return replyDetail(res, 422, QStringLiteral("Unknown side: %1").arg(ask.side));
        if (ask.amount < 1 || ask.amount > kMaxAmount)
            return replyDetail(res, 422,
                               QStringLiteral("Amount must be 1 to %1 pixels.").arg(kMaxAmount));
        if (!(ask.strength >= 0 && ask.strength <= 1))
            return replyDetail(res, 422, QStringLiteral("Strength must be 0 to 1."));
        const auto basePath = editBaseFile(ctx, ask, res);
        if (!basePath) return;

        JobSlot::Lease lease(ctx.jobs());
        if (!lease.acquired())
            return replyDetail(res, 429,
                               QStringLiteral("The engine is busy with another generation."));

        QElapsedTimer timer;
        timer.start();
        const auto base = readEditPicture(*basePath);
        if (!base) return replyDetail(res, 422, QStringLiteral("Cannot read the base image."));
        const bool horizontal =
            ask.side == QLatin1String("left") || ask.side == QLatin1String("right");
        if ((horizontal ? base->width() : base->height()) + ask.amount > kMaxEditSide)
            return replyDetail(
                res, 422,
                QStringLiteral("The result would be larger than %1 pixels.").arg(kMaxEditSide));

        const qint64 seed = ask.seedOrRandom();
        if (!ctx.jobs().work(std::chrono::milliseconds(ctx.options().workMs)))
            return replyJobEnded(res);

        const QImage image = extend(*base, ask, seed);
        replyWithEditedImage(ctx, ask.project, image,
                             ask.settings(seed, double(timer.elapsed()) / 1000.0), res);
    });
}

}  // namespace standin
