// Video tools over ffmpeg on the project's own clips: reframe, burnt-in subtitles, combine,
// upscale and a spoken voiceover with the script as captions, each stopped by "/api/cancel"; local and cloud video (no models or
// internet here: a short clip drawn from the prompt or the start image); and the smoothing tool,
// whose "install" only marks it installed.
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "audio/AudioRoutes.h"
#include "core/Ffmpeg.h"
#include "core/JobSlot.h"
#include "core/PlaceholderImage.h"
#include "core/RequestGuard.h"
#include "core/Shutdown.h"
#include "kit/FileNaming.h"
#include "media/MediaRoutes.h"

namespace standin {

namespace {

using media::even;

// A clip a request names in its project, with what ffprobe reads of it.
struct InputClip {
    QString path;
    media::MediaInfo info;
};
// Answers the request like inputFile, and 422 when the file is not a clip ffprobe can read.
std::optional<InputClip> inputClip(EngineContext& ctx, const QString& project, const QString& file,
                                   httplib::Response& res) {
    // inputFile answers the request itself when the project or file is refused, so every caller
    // here only has to return on nullopt.
    const auto input = inputFile(ctx, project, file, res);
    if (!input) return std::nullopt;
    // Only a file that ffprobe can read counts as a clip; its width, height, duration and audio
    // flag are what later steps size the output from.
    const auto info = media::probe(*input);
    if (!info) {
        replyDetail(res, 422, QStringLiteral("Not a video: %1").arg(file));
        return std::nullopt;
    }
    return InputClip{*input, *info};
}

// ffmpeg arguments (without the output) that run the clip's picture through `filter` and keep
// its sound.
QStringList filteredClipArgs(const QString& input, const QString& filter) {
    // Only the first video stream is filtered. The '?' on "0:a" makes ffmpeg map audio when it
    // exists and go on silently when the clip has none.
    QStringList args = Ffmpeg::input(input, MediaKind::clip);
    args += {"-map", "0:v:0", "-map", "0:a?", "-vf", filter};
    args += media::videoOutputArgs();
    args += {"-c:a", "aac"};
    return args;
}

// For example, an aspect of 4:3 gives "4x3", which goes into output names such as reframe_4x3.
QString aspectTag(const QSize& aspect) {
    return QStringLiteral("%1x%2").arg(aspect.width()).arg(aspect.height());
}

// A caption line drawn once as a transparent picture the size of the frame, laid over the
// clip while it shows. Drawing it ourselves keeps ffmpeg free of font and quoting trouble.
QImage captionPicture(const QString& text, const QSize& frame) {
    // The premultiplied ARGB picture starts fully transparent, so only the plate and the text
    // cover the clip when it is overlaid at 0:0.
    QImage image(frame, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The lock is held for all the drawing below, so only one drawing that takes this same mutex
    // runs at a time.
    std::lock_guard lock(media::textMutex());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Inter"));
    // The text scales with the frame: a 1080-high frame gives 67 px text, and very small frames
    // never go below 12 px.
    font.setPixelSize(std::max(12, frame.height() / 16));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    // Side margins are a twelfth of the width, for example 160 px each side on a 1920-wide frame.
    const int margin = frame.width() / 12;
    // The text area stops a fourteenth of the height above the bottom edge, about 77 px on a
    // 1080-high frame, so the caption sits clear of the edge.
    const QRect area(margin, 0, frame.width() - 2 * margin, frame.height() - frame.height() / 14);
    const QRect box =
        p.boundingRect(area, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, text);
    // The dark plate reaches half a font size past the text on each side and a quarter above and
    // below. For 67 px text that is 33 px and 16 px.
    const QRect plate = box.adjusted(-font.pixelSize() / 2, -font.pixelSize() / 4,
                                     font.pixelSize() / 2, font.pixelSize() / 4);
    QPainterPath path;
    path.addRoundedRect(plate, font.pixelSize() / 3.0, font.pixelSize() / 3.0);
    // Black at alpha 170 of 255 keeps the picture faintly visible behind the words.
    p.fillPath(path, QColor(0, 0, 0, 170));
    p.setPen(Qt::white);
    // The flags match the boundingRect call, so the words land exactly inside the plate measured
    // for them.
    p.drawText(area, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, text);
    return image;
}

// One caption line with its start and end, in seconds from the start of the clip.
struct Cue {
    double start = 0;
    double end = 0;
    QString text;
};

// "00:00:01,500" → 1.5
double srtTime(const QString& t) {
    // The comma is swapped for a dot first, so "00:01:02,250" gives 62.25. Any stamp without
    // exactly three parts returns -1, and readSrt then drops the cue.
    const QStringList hms = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).split(':');
    if (hms.size() != 3) return -1;
    return hms[0].toDouble() * 3600 + hms[1].toDouble() * 60 + hms[2].toDouble();
}

QString srtStamp(double seconds) {
    // Rounds to whole milliseconds: 1.5 gives 1500 and then "00:00:01,500". Hours are padded to
    // two digits but are not capped.
    const qint64 ms = qint64(std::lround(seconds * 1000));
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// A missing or unreadable file gives an empty list. The subtitle route takes that as the sign to
// build captions from the clip's name.
QList<Cue> readSrt(const QString& path) {
    QFile f(path);
    QList<Cue> cues;
    if (!f.open(QIODevice::ReadOnly)) return cues;
    // CRLF line ends are turned into LF first, so blank-line splitting finds the gaps between
    // blocks in files written either way.
    const QString all = QString::fromUtf8(f.readAll()).replace(QLatin1String("\r\n"), "\n");
    for (const QString& block : all.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        QStringList lines = block.trimmed().split('\n');
        // The first line is dropped only when it is not a timing line, which removes the cue
        // number. A block that starts straight with its timing is kept whole.
        if (lines.size() >= 1 && !lines[0].contains(QLatin1String("-->"))) lines.removeFirst();
        // A block needs a timing line and at least one line of text to count.
        if (lines.size() < 2) continue;
        const QStringList times = lines[0].split(QStringLiteral("-->"));
        if (times.size() != 2) continue;
        // Multi-line cue text is joined with spaces, because each caption is drawn as one
        // word-wrapped line.
        Cue cue{srtTime(times[0].trimmed()), srtTime(times[1].trimmed()),
                lines.mid(1).join(' ').trimmed()};
        // Cues with a bad stamp (-1), with zero or negative length, or with no text are left out.
        if (cue.start >= 0 && cue.end > cue.start && !cue.text.isEmpty()) cues.append(cue);
    }
    return cues;
}

// Without a subtitle file beside the clip, the captions read the clip's own name, a few words
// at a time, spread over its length.
QList<Cue> cuesFromName(const QString& file, double duration) {
    // For example, "my_trip-day1.mp4" becomes the words "my trip day1".
    QString words = QFileInfo(file).completeBaseName();
    words.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    const QStringList all = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList chunks;
    // Four words go in each chunk, so ten words give chunks of 4, 4 and 2.
    for (qsizetype i = 0; i < all.size(); i += 4) chunks << all.mid(i, 4).join(' ');
    // A name with no words still gets one caption, an ellipsis.
    if (chunks.isEmpty()) chunks << QStringLiteral("…");
    // At most eight chunks are kept, so 32 words at most. Any later words never show.
    if (chunks.size() > 8) chunks = chunks.mid(0, 8);
    // When ffprobe reports no usable duration, the captions are spread over 3 seconds.
    const double length = duration > 0 ? duration : 3.0;
    // Chunks share the length evenly. A 12-second clip with three chunks shows them over 0–4, 4–8
    // and 8–12 seconds.
    const double step = length / double(chunks.size());
    QList<Cue> cues;
    for (qsizetype i = 0; i < chunks.size(); ++i)
        cues.append({step * double(i), step * double(i + 1), chunks[i]});
    return cues;
}

// The voices a voiceover can be read with on the computer, as espeak-ng voices.
std::optional<QString> localNarrator(const QString& name) {
    // Lookup is an exact, case-sensitive match on the display name, which is mapped to its
    // espeak-ng voice id.
    static const QList<QPair<QString, QString>> voices = {
        {"Samantha", "en-us+f3"}, {"Alex", "en-us+m3"},  {"Daniel", "en-gb+m3"},
        {"Karen", "en-us+f4"},    {"Moira", "en-gb+f3"}, {"Tessa", "en-us+f2"},
    };
    for (const auto& [known, espeak] : voices)
        if (known == name) return espeak;
    // An unknown name gives nullopt, and the voiceover route answers 422.
    return std::nullopt;
}

// The spoken words as caption lines of a few words each, shown while they are spoken.
QList<Cue> cuesFromWords(const QList<audio::TimedWord>& words) {
    QList<Cue> cues;
    // Words are grouped four at a time in spoken order. Each cue runs from its first word's start
    // to its last word's end.
    for (qsizetype i = 0; i < words.size(); i += 4) {
        const auto chunk = words.mid(i, 4);
        QStringList text;
        for (const auto& w : chunk) text << w.word;
        // A cue lasts at least 0.2 s, so a chunk whose timings collapse (start 2.0, end 2.0) still
        // shows, until 2.2.
        cues.append({chunk.first().start, std::max(chunk.last().end, chunk.first().start + 0.2),
                     text.join(' ')});
    }
    return cues;
}

// Draws each cue's caption picture into `work` and adds it to `args` as the next input. False
// when a picture cannot be written.
bool addCaptionInputs(const QList<Cue>& cues, const QSize& frame, const QTemporaryDir& work,
                      QStringList& args) {
    // Cue i becomes the next "-i" argument. That keeps the cue order the same as the input
    // numbering that captionGraph counts from firstInput.
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const QString png = work.filePath(QStringLiteral("cue%1.png").arg(i));
        // The loop stops at the first picture that cannot be saved. The caller then answers 500
        // without running ffmpeg.
        if (!media::savePng(captionPicture(cues[i].text, frame), png)) return false;
        args += {"-i", png};
    }
    return true;
}

// The overlay graph that shows each cue's picture (inputs from `firstInput` on) over the
// picture of input 0, ending in [vout].
QString captionGraph(const QList<Cue>& cues, int firstInput) {
    // The overlays are chained. With two cues and firstInput 1, the graph is
    // "[0:v][1:v]overlay…[v0];[v0][2:v]overlay…[v1];[v1]format=yuv420p[vout]". With no cues, it is
    // just "[0:v]format=yuv420p[vout]".
    QString graph;
    QString last = QStringLiteral("0:v");
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const QString out = QStringLiteral("v%1").arg(i);
        // Each picture is frame-sized, so it is laid at 0:0. The enable expression shows it only
        // between its cue's start and end, written to millisecond precision.
        graph += QStringLiteral("[%1][%2:v]overlay=0:0:enable='between(t,%3,%4)'[%5];")
                     .arg(last)
                     .arg(firstInput + i)
                     .arg(cues[i].start, 0, 'f', 3)
                     .arg(cues[i].end, 0, 'f', 3)
                     .arg(out);
        last = out;
    }
    // The last label in the chain is converted to yuv420p and named [vout], the label every caller
    // maps as the video output.
    return graph + QStringLiteral("[%1]format=yuv420p[vout]").arg(last);
}

// One clip tool's work (reframe, subtitles, combine, upscale, voiceover), run beside the render
// slot as a local clip is: "/api/cancel" stops it, ffmpeg included, and no clip of it is left in
// the project; its request then ends as a cancelled job does (499). It first spends the engine's
// set work time, as every job of the stand-in does.
class ToolJob {
public:
    // The work time is copied from the engine options when the job is made. Every cancel check in
    // this class goes through the one watch, so begin, render and endedByCancel must all be called
    // on the same ToolJob.
    explicit ToolJob(EngineContext& ctx) : m_watch(ctx.jobs()), m_workMs(ctx.options().workMs) {}

    // False when the job was cancelled before its render began.
    bool begin() { return m_watch.work(std::chrono::milliseconds(m_workMs)); }
    bool cancelled() const { return m_watch.cancelled(); }
    // Renders as media::renderInto does, killing ffmpeg on a cancel.
    std::optional<QString> render(const QString& dir, const QString& name, QStringList args,
                                  const QString& what) {
        // Each tool render gets at most ten minutes. The lambda lets renderInto poll this job's
        // cancel state while ffmpeg runs.
        return renderInto(dir, name, std::move(args), what, std::chrono::minutes(10),
                          [this] { return m_watch.cancelled(); });
    }
    // Renders and answers {file: name}; 499 when cancelled (the clip, should it have been
    // finished just then, is removed), 500 with the failure's detail otherwise.
    void renderAndReply(httplib::Response& res, const QString& dir, const QString& name,
                        QStringList args, const QString& what) {
        // A cancel during the work wait is answered at once, and no ffmpeg run starts.
        if (!begin()) return replyJobEnded(res);
        const std::optional<QString> error = render(dir, name, std::move(args), what);
        // The cancel check comes before the error check, so a render killed by a cancel answers
        // 499 rather than 500 with ffmpeg's failure.
        if (endedByCancel(res, dir, name)) return;
        if (error) return replyDetail(res, 500, *error);
        replyJson(res, QJsonObject{{"file", name}});
    }
    // True (and the request answered) when the job was cancelled: `name` is removed from `dir`.
    bool endedByCancel(httplib::Response& res, const QString& dir, const QString& name) {
        if (!cancelled()) return false;
        // Removal is attempted even when the render never wrote the file. In that case the call
        // just finds nothing to delete.
        QFile::remove(QDir(dir).filePath(name));
        replyJobEnded(res);
        return true;
    }

private:
    // This watch is the job's link to the engine's job slots. Every cancel check in this class
    // reads it.
    JobSlot::Watch m_watch;
    int m_workMs = 0;
};

// The fields are filled in the order of the JSON keys at the cloud route. Resolution and the two
// image paths are optional.
struct CloudAsk {
    QString model, project, prompt, aspect;
    int duration = 0;
    std::optional<QString> resolution, imagePath, tailImagePath;
};

// With no resolution given, the short side is 720. "1080p" and "1080" both give 1080, "2160p" is
// capped to 1080, and "100" or text that is not a number such as "4k" gives -1, which the route
// answers with 422.
int shortSideFor(const std::optional<QString>& resolution) {
    if (!resolution) return 720;
    QString r = resolution->trimmed().toLower();
    if (r.endsWith(QLatin1Char('p'))) r.chop(1);
    bool ok = false;
    const int side = r.toInt(&ok);
    // The stand-in draws at most 1080p: larger asks are made at 1080p.
    return ok && side >= 144 ? std::min(side, 1080) : -1;
}

}  // namespace

void registerVideoRoutes(httplib::Server& server, EngineContext& ctx) {
    // The installed marker lives under the engine's data folder, in tools/rife.installed.
    const QString rifeMarker = QDir(ctx.dataDir()).filePath("tools/rife.installed");

    // The smoothing tool's routes come from the shared marker helper, with this path as its
    // installed flag.
    media::registerToolMarker(server, "/api/video/rife", rifeMarker,
                              QStringLiteral("smoothing tool"));

    server.Post("/api/video/reframe", [&ctx](const httplib::Request& req, httplib::Response& res) {
        // jsonBody answers the request itself when the body is not valid JSON.
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString file = body->req<QString>("file");
        const auto aspect = media::parseAspect(body->req<QString>("aspect"));
        // cx and cy give the subject's centre as fractions of the width and height. Values outside
        // 0..1 are pinned to the edges.
        const double cx = std::clamp(body->req<double>("cx"), 0.0, 1.0);
        const double cy = std::clamp(body->req<double>("cy"), 0.0, 1.0);
        // The aspect is checked only after all fields are read, so a missing field is reported by
        // req before the aspect is.
        if (!aspect) return replyDetail(res, 422, QStringLiteral("Unknown aspect ratio."));
        const auto clip = inputClip(ctx, project, file, res);
        if (!clip) return;
        const auto& info = clip->info;

        // The largest frame of the new aspect that fits, centred on the subject as far as the
        // picture allows.
        const double target = double(aspect->width()) / aspect->height();
        // Only one side is cut. For a 1920x1080 clip going to 4:3, the source is wider than the
        // target, so the height stays 1080 and the width becomes even(1440), capped at 1920.
        int cw = info.width, ch = info.height;
        if (double(info.width) / info.height > target)
            cw = std::min(info.width, even(info.height * target));
        else
            ch = std::min(info.height, even(info.width / target));
        // The min with the source size can bring back an odd side, so both sides are rounded down
        // to even again for the encoder.
        cw -= cw % 2, ch -= ch % 2;
        // The crop is centred on the subject, then pushed back inside the picture. With cx 0.5, a
        // 1920 width and a 1440 crop, x is 960−720 = 240. With cx 0 it would be −720, which is
        // clamped to 0.
        const int x = std::clamp(int(std::lround(cx * info.width - cw / 2.0)), 0, info.width - cw);
        const int y =
            std::clamp(int(std::lround(cy * info.height - ch / 2.0)), 0, info.height - ch);

        // The output folder is resolved only after the input clip has been accepted.
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;
        const QString name = media::freshName(file, "reframe_" + aspectTag(*aspect), "mp4");
        // setsar=1 marks the cropped pixels as square, so players show the new aspect as drawn.
        const QStringList args = filteredClipArgs(
            clip->path, QStringLiteral("crop=%1:%2:%3:%4,setsar=1").arg(cw).arg(ch).arg(x).arg(y));
        // A temporary ToolJob is enough here, because renderAndReply runs every step on the same
        // object.
        ToolJob(ctx).renderAndReply(res, *dir, name, args, "Reframe");
    });

    server.Post("/api/video/subtitle", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString file = body->req<QString>("file");
        const auto clip = inputClip(ctx, project, file, res);
        if (!clip) return;
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;

        // A subtitle file beside the clip (as the audio tools write them) is the caption
        // track; otherwise one is made, and kept beside the result.
        const QString sidecar = QDir(*dir).filePath(QFileInfo(file).completeBaseName() + ".srt");
        QList<Cue> cues = readSrt(sidecar);
        if (cues.isEmpty()) cues = cuesFromName(file, clip->info.duration);
        const QString name = media::freshName(file, "subtitled", "mp4");

        // The temporary folder holds the cue pictures and must outlive the render. It is removed
        // when the handler returns.
        QTemporaryDir work;
        if (!work.isValid()) return replyDetail(res, 500, QStringLiteral("No room to work."));
        // The clip is input 0, so the cue pictures start at input 1, which matches
        // captionGraph(cues, 1).
        QStringList args = Ffmpeg::input(clip->path, MediaKind::clip);
        if (!addCaptionInputs(cues, QSize(clip->info.width, clip->info.height), work, args))
            return replyDetail(res, 500, QStringLiteral("Cannot draw the captions."));
        args += {"-filter_complex", captionGraph(cues, 1), "-map", "[vout]", "-map", "0:a?"};
        args += media::videoOutputArgs();
        args += {"-c:a", "aac"};
        // The ToolJob steps are called one by one instead of through renderAndReply, so the
        // subtitle track can be written after a successful render.
        ToolJob job(ctx);
        if (!job.begin()) return replyJobEnded(res);
        const std::optional<QString> error = job.render(*dir, name, args, "Subtitles");
        if (job.endedByCancel(res, *dir, name)) return;
        if (error) return replyDetail(res, 500, *error);

        // The track is numbered from 1. A cue at 0–1.5 s is written as "1", then "00:00:00,000 -->
        // 00:00:01,500", then its text.
        QString srt;
        for (qsizetype i = 0; i < cues.size(); ++i)
            srt += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                       .arg(i + 1)
                       .arg(srtStamp(cues[i].start), srtStamp(cues[i].end), cues[i].text);
        // The track takes the result's base name, so it is found later as that clip's sidecar.
        // When the file cannot be opened, the clip is still answered as made, without a track.
        QFile track(QDir(*dir).filePath(QFileInfo(name).completeBaseName() + ".srt"));
        if (track.open(QIODevice::WriteOnly)) track.write(srt.toUtf8());
        replyJson(res, QJsonObject{{"file", name}});
    });

    server.Post("/api/video/combine", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QList<QString> files = body->req<QList<QString>>("files");
        const auto aspect = media::parseAspect(body->req<QString>("aspect"));
        if (!aspect) return replyDetail(res, 422, QStringLiteral("Unknown aspect ratio."));
        // At least two and at most 50 clips are accepted. Both limits are checked before any file
        // is probed.
        if (files.size() < 2)
            return replyDetail(res, 422, QStringLiteral("Choose at least two clips to combine."));
        if (files.size() > 50)
            return replyDetail(res, 422, QStringLiteral("Combine at most 50 clips at a time."));

        QStringList inputs;
        QList<media::MediaInfo> infos;
        // Every clip is probed before any work starts. The first one that is refused has already
        // answered the request, so the handler just returns.
        for (const QString& file : files) {
            const auto clip = inputClip(ctx, project, file, res);
            if (!clip) return;
            inputs << clip->path;
            infos << clip->info;
        }
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;

        // Every clip is fitted into one frame of the chosen aspect (letterboxed, never cut),
        // as sharp as the first clip allows; silent clips get silence so the sound stays in step.
        const QSize frame =
            media::frameSize(*aspect, std::min({infos[0].width, infos[0].height, 1080}));
        // The output gets an audio track as soon as any one clip has sound.
        bool anyAudio = false;
        for (const auto& info : infos) anyAudio = anyAudio || info.hasAudio;
        QStringList args;
        for (const QString& input : inputs) args += Ffmpeg::input(input, MediaKind::clip);
        QString graph, chain;
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            // Each clip is scaled down to fit, padded centrally to the shared frame, and set to 30
            // fps and yuv420p. concat needs every segment to match in these.
            graph += QStringLiteral(
                         "[%1:v]scale=%2:%3:force_original_aspect_ratio=decrease,"
                         "pad=%2:%3:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=30,"
                         "format=yuv420p[v%1];")
                         .arg(i)
                         .arg(frame.width())
                         .arg(frame.height());
            chain += QStringLiteral("[v%1]").arg(i);
            if (anyAudio) {
                // Sound is resampled to 44.1 kHz stereo, so every audio segment handed to concat
                // has the same format.
                if (infos[i].hasAudio)
                    graph += QStringLiteral(
                                 "[%1:a]aresample=44100,aformat=channel_layouts=stereo"
                                 "[a%1];")
                                 .arg(i);
                else
                    graph += QStringLiteral("aevalsrc=0:c=stereo:s=44100:d=%2[a%1];")
                                 .arg(i)
                                 .arg(std::max(0.04, infos[i].duration), 0, 'f', 3);
                // Labels are interleaved per clip, as concat expects. With three clips that have
                // sound, the chain is [v0][a0][v1][a1][v2][a2].
                chain += QStringLiteral("[a%1]").arg(i);
            }
        }
        // For example: "…concat=n=3:v=1:a=1[vout][aout]", or a=0 with only [vout] when no clip has
        // sound.
        graph +=
            chain +
            QStringLiteral("concat=n=%1:v=1:a=%2[vout]").arg(inputs.size()).arg(anyAudio ? 1 : 0);
        if (anyAudio) graph += QStringLiteral("[aout]");
        args += {"-filter_complex", graph, "-map", "[vout]"};
        if (anyAudio) args += {"-map", "[aout]", "-c:a", "aac"};
        args += media::videoOutputArgs();
        // The name has no source file to follow, so it is built only from the "combined" tag.
        const QString name = media::freshName(QString(), "combined", "mp4");
        ToolJob(ctx).renderAndReply(res, *dir, name, args, "Combine");
    });

    server.Post("/api/upscale/video", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString file = body->req<QString>("file");
        // 144 to 4320 lines are accepted, and the same range also allows shrinking a clip.
        const int height = body->req<int>("height");
        if (height < 144 || height > 4320)
            return replyDetail(res, 422, QStringLiteral("Height must be between 144 and 4320."));
        // H.264 in 4:2:0 needs even sides; the width follows the height evenly (scale=-2).
        if (height % 2 != 0)
            return replyDetail(res, 422,
                               QStringLiteral("Height must be an even number of pixels."));
        const auto clip = inputClip(ctx, project, file, res);
        if (!clip) return;
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;
        // The height becomes the name tag, for example "720p".
        const QString name = media::freshName(file, QStringLiteral("%1p").arg(height), "mp4");
        // Lanczos scaling sets the height exactly. -2 picks the even width that keeps the clip's
        // aspect.
        const QStringList args = filteredClipArgs(
            clip->path, QStringLiteral("scale=-2:%1:flags=lanczos,setsar=1").arg(height));
        ToolJob(ctx).renderAndReply(res, *dir, name, args, "Upscale");
    });

    // A local video model's clip: the prompt's picture (or the start image) slowly zoomed, as
    // long as the frames last at 16 frames a second.
    server.Post("/api/generate/video", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString model = body->req<QString>("model");
        const QString project = body->req<QString>("project");
        const QString prompt = body->req<QString>("prompt");
        const int width = body->req<int>("width");
        const int height = body->req<int>("height");
        const int frames = body->req<int>("frames");
        const std::optional<QString> imagePath = body->opt<QString>("image_path");
        // promptFits answers the request itself when the prompt is refused.
        if (!promptFits(prompt, res)) return;
        if (model.trimmed().isEmpty())
            return replyDetail(res, 422, QStringLiteral("Choose a video model."));
        if (width < 64 || width > 2048 || height < 64 || height > 2048)
            return replyDetail(res, 422, QStringLiteral("Width and height must be 64 to 2048."));
        if (frames < 1 || frames > 241)
            return replyDetail(res, 422, QStringLiteral("Frames must be 1 to 241."));
        // Either a prompt or a start image is required. A prompt of only spaces counts as empty.
        if (prompt.trimmed().isEmpty() && !imagePath)
            return replyDetail(res, 422, QStringLiteral("Describe the video to make."));
        std::optional<QString> startFile;
        // handedFile gives a path only for a file in a folder the engine reads. Anything else is
        // refused with 403 before it is opened.
        if (imagePath && !(startFile = handedFile(ctx, *imagePath)))
            return replyDetail(
                res, 403, QStringLiteral("The start image is not in a folder the engine reads."));
        QImage still;
        if (startFile) {
            if (!still.load(*startFile))
                return replyDetail(res, 422, QStringLiteral("Cannot read the start image."));
        } else {
            // A fresh random seed each time means the same prompt can draw a different picture on
            // each request.
            const qint64 seed = qint64(QRandomGenerator::global()->generate());
            still = PlaceholderImage::draw(prompt, seed, width, height);
        }
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;
        QTemporaryDir work;
        const QString png = work.filePath("still.png");
        if (!work.isValid() || !media::savePng(still, png))
            return replyDetail(res, 500, QStringLiteral("Cannot draw the video."));
        // The tag is taken from the model's file name. "wan-2.1.safetensors" becomes "wan-2.1" and
        // then "wan-2-1", and at most 40 characters go into the name.
        QString modelTag = QFileInfo(model).completeBaseName();
        modelTag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), "-");
        const QString name =
            media::freshName(QString(), QStringLiteral("video_%1").arg(modelTag.left(40)), "mp4");
        // Length is frames divided by 16 fps: 81 frames make 5.0625 s, and a single frame is
        // lifted to 0.25 s. Odd sizes are passed through even.
        const QStringList args = media::stillClipArgs(png, QStringLiteral("zoom_in"),
                                                      QSize(even(width), even(height)),
                                                      std::max(0.25, frames / 16.0));
        // A cancel stops the clip: nothing is left in the project.
        JobSlot::Watch watch(ctx.jobs());
        // Here renderInto gets no cancel check, so a cancel is looked at only once ffmpeg has
        // finished.
        if (!watch.work(std::chrono::milliseconds(ctx.options().workMs))) return replyJobEnded(res);
        if (auto error = media::renderInto(*dir, name, args, "Video"))
            return replyDetail(res, 500, *error);
        // When a cancel arrived during the render, the finished clip is deleted, so nothing of the
        // job stays in the project.
        if (watch.cancelled()) {
            QFile::remove(QDir(*dir).filePath(name));
            return replyJobEnded(res);
        }
        replyJson(res, QJsonObject{{"file", name}});
    });

    server.Post("/api/video/voiceover", [&ctx](const httplib::Request& req,
                                               httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString file = body->req<QString>("file");
        const QString script = body->req<QString>("script");
        const QString voice = body->req<QString>("voice");
        // captions chooses whether the spoken words are also drawn over the clip.
        const bool captions = body->req<bool>("captions");
        const QString engine = body->req<QString>("engine");
        const auto voiceId = body->opt<QString>("voice_id");
        if (!promptFits(script, res)) return;
        // The script is split into words once. These words are both what is spoken and what the
        // captions are timed from.
        const QStringList words = audio::splitWords(script);
        if (words.isEmpty()) return replyDetail(res, 422, QStringLiteral("Write a script first."));

        std::optional<QString> narrator;
        // engine must be "local" or "elevenlabs". Each has its own voice lookup, and any other
        // value answers 422.
        if (engine == QLatin1String("local")) {
            narrator = localNarrator(voice);
            if (!narrator)
                return replyDetail(res, 422, QStringLiteral("Unknown voice: %1").arg(voice));
        } else if (engine == QLatin1String("elevenlabs")) {
            // The key check comes before the voice lookup, so a missing key is reported even when
            // the voice is also wrong.
            if (!audio::cloudKeySet(ctx, "elevenlabs"))
                return replyDetail(res, 400, QStringLiteral("No ElevenLabs API key is set."));
            // When voice_id is absent, an empty string is looked up.
            narrator = audio::elevenLabsVoice(voiceId.value_or(QString()));
            if (!narrator)
                return replyDetail(res, 422, QStringLiteral("Unknown ElevenLabs voice."));
        } else {
            return replyDetail(res, 422, QStringLiteral("Unknown speech engine: %1").arg(engine));
        }
        // The clip is checked only after the voice is settled, so voice errors are reported first.
        const auto clip = inputClip(ctx, project, file, res);
        if (!clip) return;
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;

        QTemporaryDir work;
        if (!work.isValid()) return replyDetail(res, 500, QStringLiteral("No room to work."));
        ToolJob job(ctx);
        if (!job.begin()) return replyJobEnded(res);
        const QString speech = work.filePath("speech.wav");
        // The speech is made as one part, read by the chosen narrator. The result holds either an
        // error text or a transcript with each word's timing.
        const auto spoken = audio::speak({{*narrator, 1.0, words}}, speech);
        // A cancel while the speech is being made ends the request before any clip is written.
        if (job.cancelled()) return replyJobEnded(res);
        if (const auto* error = std::get_if<QString>(&spoken)) return replyDetail(res, 500, *error);
        const auto& transcript = std::get<audio::Transcript>(spoken);

        // The clip keeps its length; its own sound goes on under the narration.
        QStringList args = Ffmpeg::input(clip->path, MediaKind::clip);
        args += {"-i", speech};
        // With captions off, the cue list is empty, so the graph only converts the clip's picture
        // to [vout].
        const QList<Cue> cues = captions ? cuesFromWords(transcript.words) : QList<Cue>{};
        if (!addCaptionInputs(cues, QSize(clip->info.width, clip->info.height), work, args))
            return replyDetail(res, 500, QStringLiteral("Cannot draw the captions."));
        // Input 1 is the speech, so the cue pictures start at input 2.
        QString graph = captionGraph(cues, 2) + ";";
        // duration=first ends the mix with the clip's own sound, and normalize=0 keeps both
        // sources at full level. A clip with no sound gets the speech padded with silence instead.
        if (clip->info.hasAudio)
            graph += QStringLiteral("[0:a][1:a]amix=inputs=2:duration=first:normalize=0[aout]");
        else
            graph += QStringLiteral("[1:a]apad[aout]");
        args += {"-filter_complex", graph, "-map", "[vout]", "-map", "[aout]", "-c:a", "aac"};
        // The output is cut to the clip's length, with a 0.1 s floor. Any narration past the end
        // is dropped, and apad's endless silence is stopped.
        args += {"-t", QString::number(std::max(0.1, clip->info.duration), 'f', 3)};
        args += media::videoOutputArgs();
        const QString name = media::freshName(file, "voiceover", "mp4");
        const std::optional<QString> error = job.render(*dir, name, args, "Voiceover");
        if (job.endedByCancel(res, *dir, name)) return;
        if (error) return replyDetail(res, 500, *error);
        replyJson(res, QJsonObject{{"file", name}});
    });

    server.Post("/api/generate/video/cloud", [&ctx](const httplib::Request& req,
                                                    httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        // The values are read in the order of CloudAsk's fields. Resolution and both image paths
        // may be absent.
        CloudAsk ask{body->req<QString>("model"),      body->req<QString>("project"),
                     body->req<QString>("prompt"),     body->req<QString>("aspect"),
                     body->req<int>("duration"),       body->opt<QString>("resolution"),
                     body->opt<QString>("image_path"), body->opt<QString>("tail_image_path")};
        if (!promptFits(ask.prompt, res)) return;
        const auto aspect = media::parseAspect(ask.aspect);
        if (!aspect) return replyDetail(res, 422, QStringLiteral("Unknown aspect ratio."));
        // Durations of 1 to 20 whole seconds are accepted.
        if (ask.duration < 1 || ask.duration > 20)
            return replyDetail(res, 422, QStringLiteral("Duration must be 1 to 20 seconds."));
        const int shortSide = shortSideFor(ask.resolution);
        if (shortSide < 0) return replyDetail(res, 422, QStringLiteral("Unknown resolution."));
        if (ask.prompt.trimmed().isEmpty() && !ask.imagePath)
            return replyDetail(res, 422, QStringLiteral("Describe the video to make."));
        // The frame takes the chosen aspect with shortSide as its short side, 720 when no
        // resolution is given.
        const QSize frame = media::frameSize(*aspect, shortSide);

        // Start and end frames are files the app hands over; nothing else is opened.
        std::optional<QString> startFile;
        if (ask.imagePath && !(startFile = handedFile(ctx, *ask.imagePath)))
            return replyDetail(
                res, 403, QStringLiteral("The start image is not in a folder the engine reads."));
        // The end image only has to be a file the engine reads. It is not opened or used in the
        // clip.
        if (ask.tailImagePath && !handedFile(ctx, *ask.tailImagePath))
            return replyDetail(
                res, 403, QStringLiteral("The end image is not in a folder the engine reads."));

        QImage still;
        if (startFile) {
            if (!still.load(*startFile))
                return replyDetail(res, 422, QStringLiteral("Cannot read the start image."));
        } else {
            const qint64 seed = qint64(QRandomGenerator::global()->generate());
            // The placeholder picture is drawn straight at the output frame size.
            still = PlaceholderImage::draw(ask.prompt, seed, frame.width(), frame.height());
        }
        const auto dir = outputDir(ctx, ask.project, res);
        if (!dir) return;
        QTemporaryDir work;
        const QString png = work.filePath("still.png");
        if (!work.isValid() || !media::savePng(still, png))
            return replyDetail(res, 500, QStringLiteral("Cannot draw the video."));
        // The whole model string is used, not a file base name, so "vendor/model v2" becomes
        // "vendor-model-v2", cut to 40 characters.
        QString modelTag = ask.model;
        modelTag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), "-");
        const QString name =
            media::freshName(QString(), QStringLiteral("cloud_%1").arg(modelTag.left(40)), "mp4");
        // The clip is the still zoomed in over the asked number of seconds, at the computed frame
        // size.
        const QStringList args =
            media::stillClipArgs(png, QStringLiteral("zoom_in"), frame, ask.duration);
        // This render is answered by the shared media helper, not through a ToolJob.
        media::renderAndReply(res, *dir, name, args, "Cloud video");
    });
}

}  // namespace standin
