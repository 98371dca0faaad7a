// POST /api/video/sequence: renders a timeline into one clip of the project: the clips in their
// order, each trimmed, fitted into a frame of the chosen aspect and joined with or without
// cross-fades; titles burnt in while they run; a music bed mixed under the clips' own sound; a
// brand colour for the bars and the title plates and a brand logo in a corner. Titles and the
// logo are drawn with QPainter and laid over the video, which keeps ffmpeg free of font and
// quoting trouble. The clip is written through a hidden temporary file, so no half-written
// video is ever listed, and the reply names it. The music and the logo are read only from the
// project, the projects root or the app's private temporary folder. Clips and music are read
// only as the files they say they are (MediaKind in core/Ffmpeg.h); a render that fails on a
// clip that cannot be played is answered as that clip's fault, naming it.
#include <httplib.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/Ffmpeg.h"
#include "core/RequestGuard.h"
#include "kit/FileNaming.h"
#include "media/ClipReader.h"
#include "media/MediaRoutes.h"
#include "media/SequenceStretches.h"

namespace standin {

namespace {

constexpr int kMaxClips = 50;
constexpr int kMaxTitles = 50;
constexpr int kMaxLogoSide = 4096;
// A cross-fade lasts this long, or less when a clip is short.
constexpr double kCrossfade = 0.5;
// The shortest piece a trim may leave.
constexpr double kShortest = 0.1;
constexpr double kMusicVolume = 0.5;

struct SequenceClip {
    QString file;
    double start = 0;
    double end = 0;  // not after start: up to the clip's end
    static SequenceClip fromJson(const kelmora::json::Object& o) {
        return {o.req<QString>("file"), o.req<double>("start"), o.req<double>("end")};
    }
};

struct SequenceTitle {
    QString text;
    double start = 0;
    double end = 0;  // not after start: up to the sequence's end
    QString position;
    static SequenceTitle fromJson(const kelmora::json::Object& o) {
        return {o.req<QString>("text"), o.req<double>("start"), o.req<double>("end"),
                o.req<QString>("position")};
    }
};

struct SequenceBrand {
    QString corner;
    std::optional<QString> color;
    std::optional<QString> logo;
    static SequenceBrand fromJson(const kelmora::json::Object& o) {
        return {o.req<QString>("logo_corner"), o.opt<QString>("color"), o.opt<QString>("logo")};
    }
};

// A clip of the sequence as it will play.
using Piece = SequenceRender::Clip;

// "#845CF6" (spaces, tabs and the "#" optional) → the colour; anything else gives none.
std::optional<QColor> brandColour(const QString& text) {
    QString t = text;
    while (!t.isEmpty() && (t.front() == ' ' || t.front() == '\t')) t.remove(0, 1);
    while (!t.isEmpty() && (t.back() == ' ' || t.back() == '\t')) t.chop(1);
    if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!hex.match(t).hasMatch()) return std::nullopt;
    return QColor::fromRgb(t.toUInt(nullptr, 16));
}

bool isPosition(const QString& p) {
    return p == QLatin1String("top") || p == QLatin1String("center") ||
           p == QLatin1String("bottom");
}

bool isCorner(const QString& c) {
    return c == QLatin1String("tl") || c == QLatin1String("tr") || c == QLatin1String("bl") ||
           c == QLatin1String("br");
}

QString seconds(double s) {
    return QString::number(s, 'f', 3);
}

// A title drawn once as a transparent picture the size of the frame, on a plate of the brand
// colour (dark when there is none).
QImage titlePicture(const QString& text, const QString& position, const QSize& frame,
                    const std::optional<QColor>& brand) {
    QImage image(frame, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    std::lock_guard lock(media::textMutex());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(std::max(10, frame.height() / 12));
    font.setWeight(QFont::Bold);
    p.setFont(font);
    const int margin = std::max(4, frame.height() / 14);
    const QRect area(margin, margin, frame.width() - 2 * margin, frame.height() - 2 * margin);
    const Qt::Alignment vertical = position == QLatin1String("top")      ? Qt::AlignTop
                                   : position == QLatin1String("center") ? Qt::AlignVCenter
                                                                         : Qt::AlignBottom;
    const int flags = int(Qt::AlignHCenter | vertical | Qt::TextWordWrap);
    const QRect box = p.boundingRect(area, flags, text);
    const int pad = font.pixelSize() / 2;
    QPainterPath plate;
    plate.addRoundedRect(box.adjusted(-pad, -pad / 2, pad, pad / 2), pad * 0.6, pad * 0.6);
    QColor fill = brand.value_or(QColor(0, 0, 0));
    fill.setAlpha(brand ? 215 : 165);
    p.fillPath(plate, fill);
    p.setPen(Qt::white);
    p.drawText(area, flags, text);
    return image;
}

// The logo, about a seventh of the frame's width, in its corner.
QImage logoPicture(const QImage& logo, const QString& corner, const QSize& frame) {
    QImage image(frame, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int width = std::max(8, frame.width() / 7);
    const QImage scaled = logo.scaledToWidth(width, Qt::SmoothTransformation);
    const int margin = std::max(4, frame.width() / 32);
    const int x = corner.endsWith(QLatin1Char('l')) ? margin : frame.width() - margin - width;
    const int y =
        corner.startsWith(QLatin1Char('t')) ? margin : frame.height() - margin - scaled.height();
    QPainter p(&image);
    p.setOpacity(0.9);
    p.drawImage(x, y, scaled);
    return image;
}

// The file a request names for its music or logo: a file of the project by its bare name, or
// a full path the app handed over. Answers the request and returns none otherwise.
std::optional<QString> namedInput(EngineContext& ctx, const QString& project, const QString& name,
                                  const QString& what, httplib::Response& res) {
    if (kelmora::FileNaming::isBareName(name)) return inputFile(ctx, project, name, res);
    if (auto path = handedFile(ctx, name)) return path;
    replyDetail(res, 403, QStringLiteral("The %1 is not in a folder the engine reads.").arg(what));
    return std::nullopt;
}

// A clip's facts and picture packets; none when it is not a video, or its read took longer
// than `limit` (`tooSlow`).
struct ClipRead {
    std::optional<ClipContents> contents;
    bool tooSlow = false;
};

ClipRead readClip(const QString& path, std::chrono::milliseconds limit) {
    if (ClipReader::available()) {
        ClipReader::Failure failure = ClipReader::Failure::notAClip;
        auto contents = ClipReader::read(path, limit, &failure);
        return {std::move(contents), !contents && failure == ClipReader::Failure::tooSlow};
    }
    const auto info = media::probe(path);
    if (!info) return {};
    ClipContents facts;
    facts.info = *info;
    return {facts};
}

// The files' video facts and picture packets, read side by side in the engine's process; where
// FFmpeg's libraries are missing, the facts alone from ffprobe (the timeline then renders in
// one graph).
QHash<QString, ClipRead> readAll(const QList<QString>& paths, std::chrono::milliseconds limit) {
    QList<ClipRead> read(paths.size());
    std::atomic<qsizetype> next{0};
    std::vector<std::thread> readers;
    const int width = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    for (int w = 0; w < std::min<qsizetype>(width, paths.size()); ++w)
        readers.emplace_back([&] {
            for (qsizetype i = next++; i < paths.size(); i = next++)
                read[i] = readClip(paths[i], limit);
        });
    for (std::thread& t : readers) t.join();
    QHash<QString, ClipRead> out;
    for (qsizetype i = 0; i < paths.size(); ++i) out.insert(paths[i], read[i]);
    return out;
}

// When a render failed because of a clip: the first clip that ffmpeg cannot take through its
// own part of the render, as the reason ("Clip 2 (x.mp4) cannot be played: …"). Its picture
// (fitted into the frame) and its sound (trimmed) are tried apart, as the render reads them:
// ffmpeg gives up on an input when too many of the frames it decodes are broken, and that
// share is counted over what it decodes. None when every clip plays on its own: the failure is
// then the engine's.
std::optional<QString> unplayableClip(const SequenceRender& render,
                                      const QList<SequenceClip>& clips) {
    for (qsizetype i = 0; i < render.clips.size(); ++i) {
        const Piece& piece = render.clips[i];
        QStringList graphs{QStringLiteral("[0:v]%1[out]").arg(render.clipVideo(i))};
        if (piece.hasAudio)
            graphs += QStringLiteral(
                          "[0:a]atrim=start=%1:duration=%2,asetpts=PTS-STARTPTS,"
                          "aresample=44100[out]")
                          .arg(seconds(piece.from), seconds(piece.length));
        for (const QString& graph : graphs) {
            QStringList args = Ffmpeg::input(piece.path, MediaKind::clip);
            args += {"-filter_complex", graph, "-map", "[out]", "-f", "null", "-"};
            const ProcessResult played = Ffmpeg::run(args, std::chrono::minutes(10));
            if (!played.started) return std::nullopt;
            if (played.ok() || played.timedOut) continue;
            const QString clip =
                QStringLiteral("Clip %1 (%2) cannot be played").arg(i + 1).arg(clips[i].file);
            const QString reason = played.lastError();
            return reason.isEmpty() ? clip + QLatin1Char('.')
                                    : clip + QStringLiteral(": ") + reason;
        }
    }
    return std::nullopt;
}

// Answers a render that failed: 422 naming the clip to blame, else 500 with the failure.
void replyRenderFailed(httplib::Response& res, const SequenceRender& render,
                       const QList<SequenceClip>& clips, const QString& failure) {
    if (const auto clip = unplayableClip(render, clips)) return replyDetail(res, 422, *clip);
    replyDetail(res, 500, failure);
}

}  // namespace

void registerSequenceRoute(httplib::Server& server, EngineContext& ctx) {
    server.Post("/api/video/sequence", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QList<SequenceClip> clips = body->req<QList<SequenceClip>>("clips");
        const auto aspect = media::parseAspect(body->req<QString>("aspect"));
        const QString transition = body->req<QString>("transition");
        const std::optional<QString> music = body->opt<QString>("music");
        const QList<SequenceTitle> titles = body->get<QList<SequenceTitle>>("titles", {});
        const std::optional<SequenceBrand> brand = body->opt<SequenceBrand>("brand");

        if (clips.isEmpty()) return replyDetail(res, 422, QStringLiteral("The timeline is empty."));
        if (clips.size() > kMaxClips)
            return replyDetail(res, 422, QStringLiteral("At most %1 clips.").arg(kMaxClips));
        if (!aspect) return replyDetail(res, 422, QStringLiteral("Unknown aspect ratio."));
        if (transition != QLatin1String("crossfade") && transition != QLatin1String("none"))
            return replyDetail(res, 422, QStringLiteral("Unknown transition: %1").arg(transition));
        if (titles.size() > kMaxTitles)
            return replyDetail(res, 422, QStringLiteral("At most %1 titles.").arg(kMaxTitles));
        for (const SequenceTitle& t : titles) {
            if (!promptFits(t.text, res)) return;
            if (!isPosition(t.position))
                return replyDetail(res, 422,
                                   QStringLiteral("Unknown title position: %1").arg(t.position));
            if (!(t.start >= 0) || !(t.end >= 0))
                return replyDetail(res, 422, QStringLiteral("Title times must not be negative."));
        }
        if (brand && !isCorner(brand->corner))
            return replyDetail(res, 422,
                               QStringLiteral("Unknown logo corner: %1").arg(brand->corner));

        // The clips as they will play.
        // Each clip's file is read ahead, side by side; the checks below go in timeline order.
        QList<QString> found;
        for (const SequenceClip& c : clips)
            if (kelmora::FileNaming::isBareName(c.file) && !ctx.outputRoot().isEmpty())
                if (auto path = ctx.existingProjectFile(project, c.file)) found.append(*path);
        const std::chrono::milliseconds readLimit = ctx.options().clipRead;
        const QHash<QString, ClipRead> probed = readAll(found, readLimit);
        QList<Piece> pieces;
        QSize firstSize;
        for (qsizetype i = 0; i < clips.size(); ++i) {
            const SequenceClip& c = clips[i];
            if (!(c.start >= 0) || !(c.end >= 0))
                return replyDetail(res, 422, QStringLiteral("Clip times must not be negative."));
            const auto input = inputFile(ctx, project, c.file, res);
            if (!input) return;
            const ClipRead read =
                probed.contains(*input) ? probed.value(*input) : readClip(*input, readLimit);
            if (read.tooSlow)
                return replyDetail(
                    res, 422,
                    QStringLiteral("Clip %1 (%2) took too long to read.").arg(i + 1).arg(c.file));
            if (!read.contents)
                return replyDetail(res, 422, QStringLiteral("Not a video: %1").arg(c.file));
            const media::MediaInfo* info = &read.contents->info;
            const double to = c.end > c.start ? std::min(c.end, info->duration) : info->duration;
            const double from = std::min(c.start, info->duration);
            if (to - from < kShortest)
                return replyDetail(res, 422,
                                   QStringLiteral("Clip %1 (%2) has nothing left after trimming.")
                                       .arg(i + 1)
                                       .arg(c.file));
            pieces.append({*input, from, to - from, info->hasAudio, read.contents});
            if (i == 0) firstSize = QSize(info->width, info->height);
        }
        // As sharp as the first clip allows.
        const QSize frame =
            media::frameSize(*aspect, std::min({firstSize.width(), firstSize.height(), 1080}));

        const std::optional<QColor> colour =
            brand && brand->color ? brandColour(*brand->color) : std::nullopt;
        std::optional<QString> musicPath;
        if (music) {
            musicPath = namedInput(ctx, project, *music, QStringLiteral("music"), res);
            if (!musicPath) return;
            if (!Ffmpeg::duration(*musicPath, MediaKind::sound))
                return replyDetail(res, 422,
                                   QStringLiteral("Cannot read the music: %1").arg(*music));
        }
        std::optional<QImage> logo;
        if (brand && brand->logo && !brand->logo->isEmpty()) {
            const auto path = namedInput(ctx, project, *brand->logo, QStringLiteral("logo"), res);
            if (!path) return;
            QImageReader reader(*path);
            const QSize size = reader.size();
            QImage read;
            if (size.isValid() && size.width() <= kMaxLogoSide && size.height() <= kMaxLogoSide)
                read = reader.read();
            if (read.isNull())
                return replyDetail(res, 422, QStringLiteral("Cannot read the brand logo."));
            logo = read;
        }
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;
        // A real render takes minutes; --work-ms lets tests see a slow one.
        if (ctx.options().workMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ctx.options().workMs));

        // Cross-fades overlap neighbouring clips, so the sequence is shorter by their lengths.
        const bool crossfade = transition == QLatin1String("crossfade") && pieces.size() > 1;
        double shortest = pieces.front().length;
        double total = 0;
        bool clipSound = false;
        for (const Piece& p : pieces) {
            shortest = std::min(shortest, p.length);
            total += p.length;
            clipSound = clipSound || p.hasAudio;
        }
        const double fade = crossfade ? std::min(kCrossfade, shortest * 0.4) : 0;
        total -= fade * double(pieces.size() - 1);
        const bool sound = clipSound || musicPath.has_value();

        SequenceRender render;
        render.clips = pieces;
        render.frame = frame;
        render.padColour = (colour ? colour->name() : QStringLiteral("#000000")).replace('#', "0x");
        render.fade = fade;
        render.total = total;
        render.music = musicPath;
        render.musicVolume = kMusicVolume;

        // Titles, then the logo above them.
        QTemporaryDir work;
        if (!work.isValid()) return replyDetail(res, 500, QStringLiteral("No room to work."));
        QList<QPair<QImage, QString>> overlays;  // picture, enable expression (empty: always)
        for (const SequenceTitle& t : titles) {
            const double end = t.end > t.start ? t.end : total;
            overlays.append(
                {titlePicture(t.text, t.position, frame, colour),
                 QStringLiteral("between(t,%1,%2)").arg(seconds(t.start), seconds(end))});
        }
        if (logo) overlays.append({logoPicture(*logo, brand->corner, frame), QString()});
        for (qsizetype i = 0; i < overlays.size(); ++i) {
            const QString png = work.filePath(QStringLiteral("layer%1.png").arg(i));
            if (!media::savePng(overlays[i].first, png))
                return replyDetail(res, 500, QStringLiteral("Cannot draw the titles."));
            render.layers.append({png, overlays[i].second});
        }
        const QString name = media::freshName(
            QString(), QStringLiteral("sequence_%1x%2").arg(aspect->width()).arg(aspect->height()),
            "mp4");

        // In stretches encoded side by side where the timeline allows, else in one graph.
        if (const auto plan = SequenceStretches::plan(render)) {
            if (auto error = SequenceStretches::renderInto(render, *plan, *dir, name))
                return replyRenderFailed(res, render, clips, *error);
            return replyJson(res, QJsonObject{{"file", name}});
        }

        QStringList args;
        for (const Piece& p : pieces) args += Ffmpeg::input(p.path, MediaKind::clip);
        int nextInput = int(pieces.size());
        QString graph;
        // A clip's picture may end before its fade out does (its frames end a little before its
        // length, or its sound runs longer): its last frame stays until the fade has ended.
        const int heldFrames = int(std::ceil(fade * 30)) + 2;
        for (qsizetype i = 0; i < pieces.size(); ++i)
            graph += QStringLiteral("[%1:v]%2%3[v%1];")
                         .arg(i)
                         .arg(render.clipVideo(i))
                         .arg(crossfade && i + 1 < pieces.size()
                                  ? QStringLiteral(",tpad=stop=%1:stop_mode=clone").arg(heldFrames)
                                  : QString());
        QString video;
        QString audio;
        const int musicInput = int(pieces.size() + render.layers.size());
        if (crossfade) {
            video = QStringLiteral("v0");
            double offset = 0;
            for (qsizetype i = 1; i < pieces.size(); ++i) {
                offset += pieces[i - 1].length - fade;
                graph +=
                    QStringLiteral("[%1][v%2]xfade=transition=fade:duration=%3:offset=%4[x%2];")
                        .arg(video)
                        .arg(i)
                        .arg(seconds(fade), seconds(offset));
                video = QStringLiteral("x%1").arg(i);
            }
            audio = render.audioGraph(graph, musicInput);
        } else if (clipSound) {
            audio = render.audioGraph(graph, musicInput, {}, &video);
        } else {
            for (qsizetype i = 0; i < pieces.size(); ++i) graph += QStringLiteral("[v%1]").arg(i);
            graph += QStringLiteral("concat=n=%1:v=1:a=0[vseq];").arg(pieces.size());
            video = QStringLiteral("vseq");
            audio = render.audioGraph(graph, musicInput);
        }
        for (qsizetype i = 0; i < render.layers.size(); ++i) {
            args += {"-i", render.layers[i].png};
            const QString out = QStringLiteral("o%1").arg(i);
            const QString enable =
                render.layers[i].enable.isEmpty()
                    ? QString()
                    : QStringLiteral(":enable='%1'").arg(render.layers[i].enable);
            graph += QStringLiteral("[%1][%2:v]overlay=0:0%3[%4];")
                         .arg(video)
                         .arg(nextInput++)
                         .arg(enable, out);
            video = out;
        }
        if (musicPath) args += Ffmpeg::input(*musicPath, MediaKind::sound);
        graph += QStringLiteral("[%1]format=yuv420p[vout]").arg(video);

        args += {"-filter_complex", graph, "-map", "[vout]"};
        if (sound) args += {"-map", QStringLiteral("[%1]").arg(audio), "-c:a", "aac"};
        args += media::videoOutputArgs();
        args += {"-t", seconds(total)};
        if (auto error = media::renderInto(*dir, name, args, QStringLiteral("Sequence")))
            return replyRenderFailed(res, render, clips, *error);
        replyJson(res, QJsonObject{{"file", name}});
    });
}

}  // namespace standin
