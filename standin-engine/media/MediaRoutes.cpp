// Civitai, image, video and logo routes, and what they share.
#include "media/MediaRoutes.h"

#include <httplib.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimeZone>
#include <QUuid>
#include <cmath>
#include <mutex>

#include "core/Ffmpeg.h"

namespace standin {

using namespace std::chrono_literals;

// Each group adds its own handlers to the same server and all of them get the same context.
void registerMediaRoutes(httplib::Server& server, EngineContext& ctx) {
    registerCivitaiRoutes(server, ctx);
    registerVideoRoutes(server, ctx);
    registerSequenceRoute(server, ctx);
    registerImageToolRoutes(server, ctx);
    registerLogoRoutes(server, ctx);
}

namespace media {

// Both handlers capture `marker` and `toolName` by value, so they stay valid after this call
// returns.
void registerToolMarker(httplib::Server& server, const std::string& route, const QString& marker,
                        const QString& toolName) {
    server.Get(route, [marker](const httplib::Request&, httplib::Response& res) {
        replyJson(res, QJsonObject{{"installed", QFileInfo::exists(marker)}});
    });
    server.Post(route + "/install", [marker, toolName](const httplib::Request&,
                                                       httplib::Response& res) {
        // The folder is made first because opening the marker fails when its folder is missing. A
        // second install truncates and rewrites the same file.
        QDir().mkpath(QFileInfo(marker).path());
        QFile file(marker);
        if (!file.open(QIODevice::WriteOnly))
            return replyDetail(res, 500, QStringLiteral("Cannot install the %1.").arg(toolName));
        // The marker holds its own name without the last suffix, e.g. a marker "smoothing.tool"
        // contains "smoothing" and a newline.
        file.write(QFileInfo(marker).completeBaseName().toUtf8() + "\n");
        replyJson(res, QJsonObject{{"installed", true}});
    });
}

// An empty `sourceFile` gives an empty stem, which is then left out, so the name starts with the
// tag. Only the first 60 characters of a long stem are kept.
QString freshName(const QString& sourceFile, const QString& tag, const QString& ext) {
    QString stem = QFileInfo(sourceFile).completeBaseName();
    // Names grow with every tool run; the start is what identifies the clip.
    if (stem.size() > 60) stem = stem.left(60);
    // The C locale keeps the stamp in ASCII digits whatever the user's locale. It is taken in UTC,
    // so it does not shift with the time zone.
    const QString stamp =
        QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("yyyyMMdd-HHmmss"));
    // Id128 prints the UUID as 32 hex digits with no braces or hyphens; the first six are kept,
    // upper-cased.
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(6).toUpper();
    QStringList parts;
    if (!stem.isEmpty()) parts << stem;
    parts << tag << stamp << id;
    QString name = parts.join(QLatin1Char('_')) + QLatin1Char('.') + ext;
    // Separators are replaced after the join, so a tag, stem or extension holding '/' or '\' still
    // yields a bare name.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return name;
}

// Spaces around either number are allowed (" 16 : 9 "), but "16:9:1", "16.5:9", "0:1" and "101:1"
// all give none.
std::optional<QSize> parseAspect(const QString& aspect) {
    const QStringList parts = aspect.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2) return std::nullopt;
    bool okW = false, okH = false;
    const int w = parts[0].trimmed().toInt(&okW);
    const int h = parts[1].trimmed().toInt(&okH);
    if (!okW || !okH || w < 1 || h < 1 || w > 100 || h > 100) return std::nullopt;
    return QSize(w, h);
}

// Rounds to the nearest even number, never below 2: 1920 stays 1920, 607.5 gives
// lround(303.75)=304 and so 608, while 1, 0 and negatives give 2.
int even(double v) {
    return std::max(2, int(std::lround(v / 2.0)) * 2);
}

// For landscape and square aspects the height is the short side, otherwise the width. For example,
// 16:9 at 1080 gives 1920×1080 and 9:16 at 720 gives 720×1280; an odd short side such as 721
// becomes 722.
QSize frameSize(const QSize& aspect, int shortSide) {
    if (aspect.width() >= aspect.height())
        return {even(double(shortSide) * aspect.width() / aspect.height()), even(shortSide)};
    return {even(shortSide), even(double(shortSide) * aspect.height() / aspect.width())};
}

// ffprobe prints only errors and only the stream types and sizes plus the format duration, as
// JSON, within 30 seconds. A failed run, or a file with no video stream of positive size (sound
// only, say), gives none.
std::optional<MediaInfo> probe(const QString& path) {
    QStringList args{"-v", "error"};
    args += Ffmpeg::readOptions(MediaKind::clip);
    args +=
        {"-show_entries", "stream=codec_type,width,height:format=duration", "-of", "json", path};
    const ProcessResult r = Ffmpeg::runProgram(QStringLiteral("ffprobe"), args, 30s);
    if (!r.ok()) return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(r.output).object();
    MediaInfo info;
    for (const QJsonValue& s : root.value("streams").toArray()) {
        const QJsonObject stream = s.toObject();
        const QString type = stream.value("codec_type").toString();
        // Once a video stream has set a nonzero width, later video streams are ignored. Any sound
        // stream at all sets hasAudio.
        if (type == QLatin1String("video") && info.width == 0) {
            info.width = stream.value("width").toInt();
            info.height = stream.value("height").toInt();
        } else if (type == QLatin1String("audio")) {
            info.hasAudio = true;
        }
    }
    info.duration = root.value("format").toObject().value("duration").toString().toDouble();
    if (info.width <= 0 || info.height <= 0) return std::nullopt;
    return info;
}

// yuv420p keeps the pixel format most players decode, and +faststart moves the index to the front
// so playback can begin before the whole file has arrived.
QStringList videoOutputArgs() {
    return {"-c:v", "libx264",  "-preset", "veryfast",  "-crf",
            "23",   "-pix_fmt", "yuv420p", "-movflags", "+faststart"};
}

// The match is exact and case-sensitive. stillClipArgs itself treats any other string as zoom_in.
bool isMotion(const QString& motion) {
    return motion == QLatin1String("zoom_in") || motion == QLatin1String("zoom_out") ||
           motion == QLatin1String("pan_right") || motion == QLatin1String("pan_left");
}

// The frame count is seconds×30 rounded, at least 1: 5 s gives 150, 0.01 s gives 1. In the zoom
// and x expressions "on" is the output frame number, so on/n runs from 0 to nearly 1. zoom_in goes
// from 1 to 1.25 and zoom_out from 1.25 to 1. The pans hold zoom at 1.2 and slide x between 0 and
// iw−iw/zoom.
QStringList stillClipArgs(const QString& image, const QString& motion, const QSize& size,
                          double seconds) {
    const int frames = std::max(1, int(std::lround(seconds * 30)));
    const QString n = QString::number(frames);
    QString zoom, x, y;
    const QString centreX = QStringLiteral("iw/2-(iw/zoom/2)");
    const QString centreY = QStringLiteral("ih/2-(ih/zoom/2)");
    if (motion == QLatin1String("zoom_out")) {
        zoom = QStringLiteral("1.25-0.25*on/%1").arg(n);
        x = centreX, y = centreY;
    } else if (motion == QLatin1String("pan_right")) {
        zoom = QStringLiteral("1.2");
        x = QStringLiteral("(iw-iw/zoom)*on/%1").arg(n), y = centreY;
    } else if (motion == QLatin1String("pan_left")) {
        zoom = QStringLiteral("1.2");
        x = QStringLiteral("(iw-iw/zoom)*(1-on/%1)").arg(n), y = centreY;
    } else {
        zoom = QStringLiteral("1+0.25*on/%1").arg(n);
        x = centreX, y = centreY;
    }
    // Working at twice the output size keeps the slow motion from stepping pixel by pixel.
    const int w2 = size.width() * 2, h2 = size.height() * 2;
    // The scale covers the doubled size while keeping the picture's aspect, and the crop trims the
    // overflow. zoompan then makes the single picture last n frames at the output size. Each .arg
    // fills every copy of the lowest marker left: w2 fills both %1, h2 both %2, the four-string
    // .arg fills %3–%6, and the last two fill %7 and %8.
    const QString filter = QStringLiteral(
                               "scale=%1:%2:force_original_aspect_ratio=increase,crop=%1:%2,"
                               "zoompan=z='%3':x='%4':y='%5':d=%6:s=%7x%8:fps=30,format=yuv420p")
                               .arg(w2)
                               .arg(h2)
                               .arg(zoom, x, y, n)
                               .arg(size.width())
                               .arg(size.height());
    // The output file is not appended; renderInto or the caller adds it after these arguments.
    QStringList args = Ffmpeg::input(image, MediaKind::picture);
    args += {"-vf", filter, "-frames:v", n};
    args += videoOutputArgs();
    return args;
}

// Forwards to the general renderer with a ten-minute limit and returns its failure text, or none
// on success.
std::optional<QString> renderInto(const QString& dir, const QString& name, QStringList args,
                                  const QString& what) {
    return standin::renderInto(dir, name, std::move(args), what, 10min);
}

// The reply names only the bare file name, not the folder.
void renderAndReply(httplib::Response& res, const QString& dir, const QString& name,
                    QStringList args, const QString& what) {
    if (auto error = renderInto(dir, name, std::move(args), what))
        return replyDetail(res, 500, *error);
    replyJson(res, QJsonObject{{"file", name}});
}

// The PNG is encoded in memory first, so a failed encode leaves any existing file at `path`
// untouched. QSaveFile only replaces the file on commit, and a short write returns false before
// commit is reached.
bool savePng(const QImage& image, const QString& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The function-local static is built on the first call, and C++ makes that construction happen
// once even when threads race.
std::mutex& textMutex() {
    static std::mutex m;
    return m;
}

}  // namespace media
}  // namespace standin
