// Image tools on the project's own pictures: a cut-out with a transparent background, a Ken
// Burns clip from a still, the upscaler tool and upscaling (with its manifest entry), and
// interrogation, which reads a caption from the picture's size and colours.
#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QUuid>
#include <algorithm>
#include <array>
#include <cmath>

#include "kit/FileNaming.h"
#include "kit/GenerationStore.h"
#include "kit/ProjectName.h"
#include "media/MediaRoutes.h"

namespace standin {

namespace {

// Pictures larger than this are refused rather than decoded without bound.
constexpr int kMaxSide = 8192;

std::optional<QImage> loadPicture(const QString& path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

// The picture a request names in its project. Answers the request like inputFile, and 422 when
// the file is not a picture it can read.
std::optional<QImage> inputPicture(EngineContext& ctx, const QString& project, const QString& file,
                                   httplib::Response& res) {
    const auto input = inputFile(ctx, project, file, res);
    if (!input) return std::nullopt;
    auto picture = loadPicture(*input);
    if (!picture) replyDetail(res, 422, QStringLiteral("Not a picture: %1").arg(file));
    return picture;
}

// The background is taken to be the colour of the picture's rim (the median of the border
// pixels per channel); pixels near it fade out, the rest is the subject.
QImage cutOut(const QImage& source) {
    // ARGB32 is non-premultiplied 32-bit, so each scan line can be used as a QRgb array and a new
    // alpha can be written without rescaling the colour channels.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    // The rim is min(w, h) / 50 pixels thick, and at least 1. For example, 1216×832 gives a rim 16
    // pixels wide on every edge.
    const int ring = std::max(1, std::min(w, h) / 50);
    std::array<std::vector<int>, 3> rim;
    auto sample = [&](int x, int y) {
        const QRgb c = image.pixel(x, y);
        rim[0].push_back(qRed(c));
        rim[1].push_back(qGreen(c));
        rim[2].push_back(qBlue(c));
    };
    // Every pixel within `ring` of any edge is sampled exactly once, corners included, so all
    // three channel lists have the same length.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < ring || y < ring || x >= w - ring || y >= h - ring) sample(x, y);
    std::array<int, 3> bg{};
    for (int c = 0; c < 3; ++c) {
        auto& v = rim[c];
        // nth_element finds the middle value without a full sort. With an even count it takes the
        // upper middle. Each channel is taken on its own, so the background colour need not occur
        // in the picture.
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        bg[c] = v[v.size() / 2];
    }
    // A pixel's distance to the background is its Euclidean RGB distance. At 28 or less it becomes
    // fully transparent, at 72 or more it stays as it was, and in between it fades.
    constexpr double kNear = 28, kFar = 72;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            const double d =
                std::sqrt(std::pow(qRed(c) - bg[0], 2) + std::pow(qGreen(c) - bg[1], 2) +
                          std::pow(qBlue(c) - bg[2], 2));
            const double t = std::clamp((d - kNear) / (kFar - kNear), 0.0, 1.0);
            // This is smoothstep t²(3−2t) applied to the existing alpha. For example, d = 50 gives
            // t = 0.5 and keeps half the alpha, and a pixel that was already transparent stays
            // transparent.
            const int alpha = int(std::lround(qAlpha(c) * t * t * (3 - 2 * t)));
            line[x] = qRgba(qRed(c), qGreen(c), qBlue(c), alpha);
        }
    }
    return image;
}

QString colourName(const QColor& c) {
    // Dark pixels are black whatever their hue. Weakly saturated ones are white or grey by
    // brightness, so hue is only consulted for clearly coloured pixels.
    const double v = c.valueF(), s = c.hsvSaturationF();
    if (v < 0.18) return QStringLiteral("black");
    if (s < 0.15) return v > 0.85 ? QStringLiteral("white") : QStringLiteral("grey");
    const int hue = c.hsvHue();
    // Red spans both ends of the hue circle, from 345 up to 359 and from 0 to 14.
    if (hue < 15 || hue >= 345) return QStringLiteral("red");
    // Hues 15 to 39 are split by brightness: dark ones read as brown, bright ones as orange.
    if (hue < 40) return v < 0.6 ? QStringLiteral("brown") : QStringLiteral("orange");
    if (hue < 70) return QStringLiteral("yellow");
    if (hue < 160) return QStringLiteral("green");
    if (hue < 195) return QStringLiteral("teal");
    if (hue < 250) return QStringLiteral("blue");
    if (hue < 290) return QStringLiteral("violet");
    return QStringLiteral("pink");
}

// "a landscape picture, 1216×832, in blue and white tones, bright"
QString caption(const QImage& image) {
    // Squeezing to 64×64 means every picture is counted over the same 4096 smoothed samples,
    // whatever its size or shape.
    const QImage small = image.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    QMap<QString, int> counts;
    double light = 0;
    int seen = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            const QColor c = QColor::fromRgba(small.pixel(x, y));
            // Nearly transparent pixels, such as a cut-out's background, are left out of both the
            // colour counts and the brightness.
            if (c.alpha() < 32) continue;
            counts[colourName(c)] += 1;
            light += c.valueF();
            ++seen;
        }
    QList<QPair<int, QString>> ranked;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked.append({it.value(), it.key()});
    // Most frequent colour first. Ties are broken alphabetically so the same picture always gives
    // the same caption.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QStringList colours;
    for (const auto& r : ranked) {
        // The top colour is always named. A second is named only if it covers at least a tenth of
        // the counted pixels; for example, with 4096 seen it needs 410. At most two are named.
        if (colours.size() == 2 || (colours.size() == 1 && r.first * 10 < seen)) break;
        colours << r.second;
    }
    // The shape comes from the original size, not the 64×64 copy.
    const QString shape = image.width() > image.height()   ? QStringLiteral("landscape")
                          : image.width() < image.height() ? QStringLiteral("portrait")
                                                           : QStringLiteral("square");
    QString text =
        QStringLiteral("a %1 picture, %2x%3").arg(shape).arg(image.width()).arg(image.height());
    if (!colours.isEmpty()) text += QStringLiteral(", in %1 tones").arg(colours.join(" and "));
    // When every pixel was skipped, `seen` is 0 and the caption has neither colours nor
    // brightness. Otherwise a mean HSV value above 0.7 reads as bright and below 0.3 as dark.
    if (seen > 0) {
        const double mean = light / seen;
        text += mean > 0.7   ? QStringLiteral(", bright")
                : mean < 0.3 ? QStringLiteral(", dark")
                             : QString();
    }
    return text;
}

QSize kenBurnsSize(const QSize& aspect) {
    // Ken Burns clips always pass 720 here, unlike the sequence route, which takes the limit from
    // its first clip.
    return media::frameSize(aspect, 720);
}

}  // namespace

void registerImageToolRoutes(httplib::Server& server, EngineContext& ctx) {
    // The upscaler counts as installed when this file exists. The same path is handed to the tool
    // route and checked by /api/upscale.
    const QString upscalerMarker = QDir(ctx.dataDir()).filePath("tools/upscaler.installed");

    server.Post("/api/image/removebg", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString file = body->req<QString>("file");
        const auto picture = inputPicture(ctx, project, file, res);
        if (!picture) return;
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;
        const QImage cut = cutOut(*picture);
        // The cut-out is saved as PNG so its transparency survives.
        const QString name = media::freshName(file, "cutout", "png");
        if (!media::savePng(cut, QDir(*dir).filePath(name)))
            return replyDetail(res, 500, QStringLiteral("Cannot write %1.").arg(name));
        replyJson(res,
                  QJsonObject{{"file", name}, {"width", cut.width()}, {"height", cut.height()}});
    });

    server.Post("/api/image/kenburns", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString file = body->req<QString>("file");
        const QString motion = body->req<QString>("motion");
        const auto aspect = media::parseAspect(body->req<QString>("aspect"));
        const double duration = body->req<double>("duration");
        if (!media::isMotion(motion))
            return replyDetail(res, 422, QStringLiteral("Unknown motion: %1").arg(motion));
        if (!aspect) return replyDetail(res, 422, QStringLiteral("Unknown aspect ratio."));
        // Written as a negated range test so that a NaN duration is rejected too.
        if (!(duration >= 0.5 && duration <= 30))
            return replyDetail(res, 422, QStringLiteral("Duration must be 0.5 to 30 seconds."));
        const auto input = inputFile(ctx, project, file, res);
        if (!input) return;
        // The decoded picture is not used. This only proves the file is a readable picture within
        // kMaxSide; the clip itself is made from the file path.
        if (!loadPicture(*input))
            return replyDetail(res, 422, QStringLiteral("Not a picture: %1").arg(file));
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;
        const QString name = media::freshName(file, "kenburns_" + motion, "mp4");
        const QStringList args =
            media::stillClipArgs(*input, motion, kenBurnsSize(*aspect), duration);
        media::renderAndReply(res, *dir, name, args, "Ken Burns");
    });

    media::registerToolMarker(server, "/api/upscale/tool", upscalerMarker,
                              QStringLiteral("upscaler tool"));

    server.Post("/api/upscale", [&ctx, upscalerMarker](const httplib::Request& req,
                                                       httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        // Like the engine: the tool is a download of its own, made once.
        if (!QFileInfo::exists(upscalerMarker))
            return replyDetail(res, 409, QStringLiteral("The upscaler tool is not installed."));
        const QString project = body->req<QString>("project");
        const QString file = body->req<QString>("file");
        const int scale = body->req<int>("scale");
        if (scale < 2 || scale > 8)
            return replyDetail(res, 422, QStringLiteral("Scale must be 2 to 8."));
        const auto picture = inputPicture(ctx, project, file, res);
        if (!picture) return;
        // The product is taken in 64 bits. For example, 5000 × 2 = 10000 exceeds 8192 and is
        // refused, so the output never passes kMaxSide on either side.
        if (qint64(picture->width()) * scale > kMaxSide ||
            qint64(picture->height()) * scale > kMaxSide)
            return replyDetail(
                res, 422,
                QStringLiteral("The result would be larger than %1 pixels.").arg(kMaxSide));
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;

        const QImage big = picture->scaled(picture->size() * scale, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
        // The new picture keeps the settings of the one it came from, when the manifest has it.
        kelmora::StoredGeneration entry;
        try {
            // The manifest is read from the output folder's parent under the folder's own name. If
            // several entries name the file, the last one wins. Any exception leaves `entry` empty
            // and the upscale goes on.
            const auto entries = kelmora::GenerationStore(QFileInfo(*dir).path())
                                     .readManifest(QFileInfo(*dir).fileName());
            for (const auto& e : entries)
                if (e.file == file) entry = e;
        } catch (const std::exception&) {
        }
        // An empty file name means no manifest entry matched, so a prompt and provider are made
        // up.
        if (entry.file.isEmpty()) {
            entry.prompt = QStringLiteral("Upscaled %1").arg(file);
            entry.providerID = QStringLiteral("local");
        }
        // The id, time and model are always replaced, while the seed comes from the source entry
        // when one was found. The file name is built from these four values.
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        entry.createdAt = kelmora::json::wholeSeconds(QDateTime::currentDateTimeUtc());
        entry.modelID = QStringLiteral("upscale-x%1").arg(scale);
        entry.file =
            kelmora::FileNaming::make(entry.modelID, entry.seed, entry.createdAt, entry.id);
        entry.project = kelmora::ProjectName::sanitize(project);
        entry.width = big.width();
        entry.height = big.height();
        // No generation ran, so the elapsed time is zero and no cost is recorded.
        entry.elapsed = 0;
        entry.costUSD.reset();
        const QString path = QDir(*dir).filePath(entry.file);
        // The PNG is written before the manifest entry. If prepending the entry then fails, the
        // PNG is deleted, so it does not stay on disk unlisted.
        if (!media::savePng(big, path))
            return replyDetail(res, 500, QStringLiteral("Cannot write %1.").arg(entry.file));
        try {
            kelmora::GenerationStore::prependEntry(*dir, entry);
        } catch (const std::exception& e) {
            QFile::remove(path);
            return replyDetail(res, 500, QString::fromUtf8(e.what()));
        }
        replyJson(res, QJsonObject{
                           {"file", entry.file}, {"width", big.width()}, {"height", big.height()}});
    });

    server.Post("/api/interrogate", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString file = body->req<QString>("file");
        const auto picture = inputPicture(ctx, project, file, res);
        if (!picture) return;
        // The caption comes only from the picture's size and colours, through caption().
        replyJson(res, QJsonObject{{"prompt", caption(*picture)}});
    });
}

}  // namespace standin
