#include "media/SequenceStretches.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "core/Ffmpeg.h"
#include "core/RouteHelpers.h"
#include "media/MediaRoutes.h"

namespace standin {

using namespace std::chrono_literals;

namespace {

// Seconds as the graph is written (to the millisecond), and in microseconds as ffmpeg reads it.
QString stretchSeconds(double s) {
    return QString::number(s, 'f', 3);
}
qint64 stretchUs(double s) {
    return std::llround(s * 1000.0) * 1000;
}
// Microseconds written for a filter, to the microsecond.
QString usText(qint64 us) {
    return QStringLiteral("%1.%2").arg(us / 1000000).arg(us % 1000000, 6, 10, QLatin1Char('0'));
}
// The time of frame `m` of a clip at 30 frames a second, in microseconds, rounded as ffmpeg
// rounds it when it moves the frames to its microsecond clock.
qint64 frameTimeUs(qint64 m) {
    return (m * 1000000 + 15) / 30;
}

// What a clip gives once trimmed and brought to 30 frames a second: its frames, and how long
// its sound runs, worked out from the file's packets (read before, without decoding).
struct ClipFrames {
    int frames = 0;
    qint64 soundUs = 0;
};

qint64 ticksOf(qint64 us, qint64 num, qint64 den) {
    // av_rescale_q(us, 1/1000000, num/den), rounded to nearest
    const qint64 b = den, c = qint64(1000000) * num;
    return us >= 0 ? (us * b + c / 2) / c : -((-us * b + c / 2) / c);
}

// As ffmpeg's trim (start, then a length from the first frame kept) and fps=30 (rounding to the
// nearest frame) count them.
std::optional<ClipFrames> clipFrames(const SequenceRender::Clip& clip) {
    if (!clip.contents) return std::nullopt;
    const ClipContents& read = *clip.contents;
    const qint64 num = read.timeBaseNum, den = read.timeBaseDen;
    if (num <= 0 || den <= 0) return std::nullopt;
    const qint64 offset = ticksOf(read.startUs, num, den);
    QList<QPair<qint64, qint64>> frames;  // pts, duration
    frames.reserve(read.pictures.size());
    for (const auto& [pts, duration] : read.pictures) frames.append({pts - offset, duration});
    if (frames.isEmpty()) return std::nullopt;
    std::sort(frames.begin(), frames.end());
    const qint64 start = ticksOf(stretchUs(clip.from), num, den);
    const qint64 length = ticksOf(stretchUs(clip.length), num, den);
    qsizetype first = 0;
    while (first < frames.size() && frames[first].first < start) ++first;
    if (first == frames.size()) return std::nullopt;
    const qint64 firstPts = frames[first].first;
    qsizetype after = first;
    while (after < frames.size() && frames[after].first - firstPts < length) ++after;
    const qint64 end =
        after < frames.size() ? frames[after].first : frames.back().first + frames.back().second;
    ClipFrames out;
    out.frames = int(((end - firstPts) * num * 30 + den / 2) / den);
    out.soundUs = stretchUs(clip.length);
    if (clip.hasAudio && read.soundSeconds)
        out.soundUs = std::clamp<qint64>(std::llround((*read.soundSeconds - clip.from) * 1e6), 0,
                                         out.soundUs);
    return out;
}

// The clips' frame counts.
std::optional<QList<ClipFrames>> allClipFrames(const SequenceRender& render) {
    QList<ClipFrames> out;
    for (const SequenceRender::Clip& clip : render.clips) {
        const auto f = clipFrames(clip);
        if (!f || f->frames < 1) return std::nullopt;
        out.append(*f);
    }
    return out;
}

// A plain run needs a few frames of its own between two blends.
constexpr int kPlainFramesAtLeast = 2;

// How many jobs run side by side: one for each core, each encoding with threads of its own.
int sideBySide() {
    return std::clamp(int(std::thread::hardware_concurrency()), 2, 8);
}

// A piece reads at most this many clips at once.
constexpr qsizetype kClipsPerPiece = 8;

// Runs ffmpeg jobs side by side, a few at a time; the first failure keeps the rest from
// starting. None when all worked.
std::optional<QString> runSideBySide(const QList<QStringList>& jobs) {
    const int width = sideBySide();
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::optional<QString> error;
    std::vector<std::thread> workers;
    for (int w = 0; w < std::min<qsizetype>(width, jobs.size()); ++w)
        workers.emplace_back([&] {
            for (qsizetype i = next++; i < jobs.size() && !failed; i = next++) {
                const ProcessResult r = Ffmpeg::run(jobs[i], 10min);
                if (r.ok()) continue;
                failed = true;
                std::lock_guard lock(mutex);
                if (!error) error = r.failure(QStringLiteral("Sequence"));
            }
        });
    for (std::thread& t : workers) t.join();
    return error;
}

QString concatLine(const QString& path) {
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("file '%1'\n").arg(quoted);
}

}  // namespace

bool SequenceRender::clipSound() const {
    return std::any_of(clips.begin(), clips.end(), [](const Clip& c) { return c.hasAudio; });
}

QString SequenceRender::clipVideo(qsizetype i) const {
    const Clip& c = clips[i];
    return QStringLiteral(
               "trim=start=%1:duration=%2,setpts=PTS-STARTPTS,"
               "scale=%3:%4:force_original_aspect_ratio=decrease,"
               "pad=%3:%4:(ow-iw)/2:(oh-ih)/2:color=%5,setsar=1,fps=30,"
               "format=yuv420p,settb=AVTB")
        .arg(stretchSeconds(c.from), stretchSeconds(c.length))
        .arg(frame.width())
        .arg(frame.height())
        .arg(padColour);
}

QString SequenceRender::audioGraph(QString& graph, int musicInput, const QList<qint64>& padToUs,
                                   QString* jointVideo) const {
    const bool withClips = clipSound();
    QString audio;
    if (withClips) {
        for (qsizetype i = 0; i < clips.size(); ++i) {
            const Clip& c = clips[i];
            if (c.hasAudio)
                graph += QStringLiteral(
                             "[%1:a]atrim=start=%2:duration=%3,asetpts=PTS-STARTPTS,"
                             "aresample=44100,aformat=sample_fmts=fltp:channel_layouts=stereo")
                             .arg(i)
                             .arg(stretchSeconds(c.from), stretchSeconds(c.length));
            else
                graph += QStringLiteral(
                             "aevalsrc=0:c=stereo:s=44100:d=%1,"
                             "aformat=sample_fmts=fltp:channel_layouts=stereo")
                             .arg(stretchSeconds(c.length));
            if (i < padToUs.size())
                graph += QStringLiteral(",apad=whole_dur=%1").arg(usText(padToUs[i]));
            else if (fade > 0 && c.hasAudio)
                // A clip's sound may end before its picture does; the cross-fades lay each
                // clip's sound where its picture lies only when each lasts the clip's length.
                graph += QStringLiteral(",apad=whole_dur=%1").arg(usText(stretchUs(c.length)));
            graph += QStringLiteral("[a%1];").arg(i);
        }
        if (fade > 0) {
            audio = QStringLiteral("a0");
            for (qsizetype i = 1; i < clips.size(); ++i) {
                graph += QStringLiteral("[%1][a%2]acrossfade=d=%3[y%2];")
                             .arg(audio)
                             .arg(i)
                             .arg(stretchSeconds(fade));
                audio = QStringLiteral("y%1").arg(i);
            }
        } else {
            for (qsizetype i = 0; i < clips.size(); ++i)
                graph += jointVideo ? QStringLiteral("[v%1][a%1]").arg(i)
                                    : QStringLiteral("[a%1]").arg(i);
            graph += QStringLiteral("concat=n=%1:v=%2:a=1%3[aseq];")
                         .arg(clips.size())
                         .arg(jointVideo ? 1 : 0)
                         .arg(jointVideo ? QStringLiteral("[vseq]") : QString());
            if (jointVideo) *jointVideo = QStringLiteral("vseq");
            audio = QStringLiteral("aseq");
        }
    }
    if (music) {
        graph += QStringLiteral(
                     "[%1:a]atrim=duration=%2,asetpts=PTS-STARTPTS,aresample=44100,"
                     "aformat=sample_fmts=fltp:channel_layouts=stereo,volume=%3[mus];")
                     .arg(musicInput)
                     .arg(stretchSeconds(total))
                     .arg(musicVolume);
        if (withClips)
            graph += QStringLiteral(
                         "[%1][mus]amix=inputs=2:duration=first:dropout_transition=0,"
                         "volume=2[aout];")
                         .arg(audio);
        else
            graph += QStringLiteral("[mus]apad[aout];");
        audio = QStringLiteral("aout");
    }
    return audio;
}

qint64 SequenceStretches::totalFrames(double seconds) {
    // A frame is written while its time is before the end.
    return (3 * (stretchUs(seconds) / 1000) + 99) / 100;
}

std::optional<SequenceStretches::Plan> SequenceStretches::plan(const SequenceRender& render) {
    const qsizetype n = render.clips.size();
    if (n < 1) return std::nullopt;
    const auto counts = allClipFrames(render);
    if (!counts) return std::nullopt;
    const qint64 last = totalFrames(render.total);
    Plan plan;

    if (render.fade > 0 && n > 1) {
        // Follows the chain of xfade filters frame by frame: a blend starts at the first frame
        // whose time reaches its offset and ends with the first frame past the fade's length;
        // the incoming clip then runs on, timed from the last blended frame.
        const qint64 fadeUs = stretchUs(render.fade);
        qint64 shift = 0;      // clip c's frame m is at frameTimeUs(m) + shift
        qint64 clipStart = 0;  // the timeline's frame of clip c's first frame
        int plainFirst = 0;    // clip c's first frame after its incoming blend
        double offset = 0;
        for (qsizetype c = 1; c < n; ++c) {
            offset += render.clips[c - 1].length - render.fade;
            const qint64 offsetUs = stretchUs(stretchSeconds(offset).toDouble());
            int meet = plainFirst;
            while (frameTimeUs(meet) + shift < offsetUs) ++meet;
            if (meet - plainFirst < kPlainFramesAtLeast || meet < 1 ||
                (*counts)[c - 1].frames < meet + 1)
                return std::nullopt;
            int pairs = 0;
            while (true) {
                const qint64 at = frameTimeUs(meet + pairs) + shift;
                ++pairs;
                if (at - offsetUs > fadeUs) break;
            }
            Stretch plain;
            plain.clip = c - 1;
            plain.first = plainFirst;
            plain.end = meet;
            plain.shiftUs = shift;
            plain.startFrame = clipStart + plainFirst;
            plain.frames = meet - plainFirst;
            plan.stretches.append(plain);

            Stretch blend;
            blend.clip = c;
            blend.fade = true;
            blend.first = 0;
            blend.end = pairs;
            blend.outFirst = meet - 1;  // one frame ahead, dropped after the blend
            blend.outEnd = meet + pairs;
            blend.offsetUs = offsetUs - (frameTimeUs(meet - 1) + shift);
            blend.shiftUs = frameTimeUs(meet - 1) + shift;
            blend.startFrame = clipStart + meet;
            blend.frames = pairs;
            plan.stretches.append(blend);

            const qint64 lastBlended = frameTimeUs(meet + pairs - 1) + shift;
            shift = lastBlended - frameTimeUs(pairs - 1);
            clipStart += meet;
            plainFirst = pairs;
        }
        Stretch tail;
        tail.clip = n - 1;
        tail.first = plainFirst;
        tail.end = std::max(plainFirst, counts->back().frames);
        tail.shiftUs = shift;
        tail.startFrame = clipStart + plainFirst;
        tail.frames = tail.end - tail.first;
        plan.stretches.append(tail);
    } else {
        // Cuts, as concat joins them: each clip starts when the longer of the previous clip's
        // picture and sound ends, and where the picture falls behind that, the frame at the cut
        // is shown again to keep 30 frames a second.
        qint64 written = 0;
        qint64 startUs = 0;
        for (qsizetype c = 0; c < n; ++c) {
            const ClipFrames& f = (*counts)[c];
            Stretch s;
            s.clip = c;
            s.first = 0;
            s.end = f.frames;
            s.shiftUs = startUs;
            if (c > 0) {
                const double gap = double(startUs) * 30.0 / 1e6 - double(written);
                if (gap + 1 > 1.1) {
                    const int shown = int(std::lrint(gap + 1));
                    const int before =
                        gap > 1.1 ? std::min(int(std::lrint(gap - 0.6)), shown - 1) : 0;
                    plan.stretches.last().clonesAfter += before;
                    plan.stretches.last().frames += before;
                    s.clonesBefore = shown - 1 - before;
                    written += shown - 1;
                }
            }
            s.startFrame = written - s.clonesBefore;
            s.frames = s.clonesBefore + f.frames;
            written += f.frames;
            plan.stretches.append(s);
            const qint64 videoEnd =
                f.frames >= 2
                    ? (frameTimeUs(f.frames - 1) * f.frames + (f.frames - 1) / 2) / (f.frames - 1)
                    : 0;
            const qint64 segment = std::max(videoEnd, f.soundUs);
            plan.audioPadUs.append(segment);
            startUs += segment;
        }
    }

    // The timeline's length cuts the last stretches.
    QList<Stretch> kept;
    for (Stretch s : plan.stretches) {
        if (s.startFrame >= last || s.frames <= 0) continue;
        s.frames = int(std::min<qint64>(s.frames, last - s.startFrame));
        kept.append(s);
    }
    if (kept.isEmpty()) return std::nullopt;
    plan.stretches = kept;
    return plan;
}

std::optional<QString> SequenceStretches::renderInto(const SequenceRender& render, const Plan& plan,
                                                     const QString& dir, const QString& name) {
    RenderScratch scratch(dir);
    QList<QStringList> jobs;
    QString list;
    // A few jobs side by side, each a run of neighbouring clips written as one piece: every
    // clip is read once, split into its plain run, its blend into the next clip and the next
    // clip's start, and the stretches are joined in order before the encoder.
    const auto readsOf = [](const Stretch& s) { return s.fade ? s.clip - 1 : s.clip; };
    qint64 allFrames = 0;
    for (const Stretch& s : plan.stretches) allFrames += s.frames;
    const int lanes = sideBySide();
    const qsizetype clipsRead =
        readsOf(plan.stretches.last()) - readsOf(plan.stretches.first()) + 1;
    const qsizetype pieces = std::max<qsizetype>(std::min<qsizetype>(lanes, clipsRead),
                                                 (clipsRead + kClipsPerPiece - 1) / kClipsPerPiece);
    const qint64 perPiece = (allFrames + pieces - 1) / pieces;
    for (qsizetype at = 0; at < plan.stretches.size();) {
        // Whole clips, until the piece has its share of the frames.
        qsizetype to = at;
        qint64 frames = 0;
        qsizetype clips = 0;
        while (to < plan.stretches.size() && (frames < perPiece || to == at) &&
               clips < kClipsPerPiece) {
            const qsizetype clip = readsOf(plan.stretches[to]);
            ++clips;
            while (to < plan.stretches.size() && readsOf(plan.stretches[to]) == clip)
                frames += plan.stretches[to++].frames;
        }
        const QList<Stretch> run = plan.stretches.mid(at, to - at);
        at = to;

        // Each clip the piece reads, and how many stretches take from it.
        const qsizetype firstClip = readsOf(run.first());
        qsizetype lastClip = readsOf(run.last());
        QMap<qsizetype, int> uses;
        for (const Stretch& s : run) {
            ++uses[readsOf(s)];
            if (s.fade) ++uses[s.clip];
            lastClip = std::max(lastClip, s.clip);
        }
        QStringList args;
        QString graph;
        QMap<qsizetype, int> taken;
        for (qsizetype c = firstClip; c <= lastClip; ++c) {
            // Every clip from the first to the last is read: each is a neighbour's. One thread
            // decodes each: the pieces side by side keep the cores busy, and a decoder of its
            // own threads would decode ahead of what the piece takes of a clip (only the start
            // of the clip the last fade leads into) and hold all those frames.
            args += {"-threads", "1"};
            args += Ffmpeg::input(render.clips[c].path, MediaKind::clip);
            const int n = std::max(1, uses.value(c));
            graph += QStringLiteral("[%1:v]%2").arg(c - firstClip).arg(render.clipVideo(c));
            graph += n > 1 ? QStringLiteral(",split=%1").arg(n) : QString();
            for (int k = 0; k < n; ++k) graph += QStringLiteral("[c%1_%2]").arg(c).arg(k);
            graph += QLatin1Char(';');
        }
        const int firstLayer = int(lastClip - firstClip + 1);
        for (const SequenceRender::Layer& layer : render.layers) args += {"-i", layer.png};
        const auto branch = [&](qsizetype clip) {
            return QStringLiteral("[c%1_%2]").arg(clip).arg(taken[clip]++);
        };

        qint64 pieceFrames = 0;
        for (qsizetype g = 0; g < run.size(); ++g) {
            const Stretch& s = run[g];
            pieceFrames += s.frames;
            if (s.fade) {
                const QString out = branch(s.clip - 1);
                const QString in = branch(s.clip);
                graph += QStringLiteral(
                             "%1trim=start_frame=%2:end_frame=%3,setpts=PTS-STARTPTS,"
                             "tpad=stop=%4:stop_mode=clone[out%5];"
                             "%6trim=end_frame=%4,tpad=stop=2:stop_mode=clone[in%5];"
                             "[out%5][in%5]xfade=transition=fade:duration=%7:offset=%8,"
                             "trim=start_frame=1,setpts=PTS+%9")
                             .arg(out)
                             .arg(s.outFirst)
                             .arg(s.outEnd)
                             .arg(s.end)
                             .arg(g)
                             .arg(in)
                             .arg(stretchSeconds(render.fade), usText(s.offsetUs))
                             .arg(s.shiftUs);
            } else {
                graph += QStringLiteral("%1trim=start_frame=%2:end_frame=%3,setpts=PTS+%4")
                             .arg(branch(s.clip))
                             .arg(s.first)
                             .arg(s.end)
                             .arg(s.shiftUs);
            }
            graph += QStringLiteral("[s%1];").arg(g);
            // Titles and logo see the timeline's own times, so they come and go where they did.
            QString video = QStringLiteral("s%1").arg(g);
            for (qsizetype i = 0; i < render.layers.size(); ++i) {
                const QString enable =
                    render.layers[i].enable.isEmpty()
                        ? QString()
                        : QStringLiteral(":enable='%1'").arg(render.layers[i].enable);
                const QString out = QStringLiteral("s%1o%2").arg(g).arg(i);
                graph += QStringLiteral("[%1][%2:v]overlay=0:0%3[%4];")
                             .arg(video)
                             .arg(firstLayer + i)
                             .arg(enable, out);
                video = out;
            }
            graph += QStringLiteral("[%1]").arg(video);
            if (s.clonesBefore > 0 || s.clonesAfter > 0)
                graph += QStringLiteral("tpad=start=%1:start_mode=clone:stop=%2:stop_mode=clone,")
                             .arg(s.clonesBefore)
                             .arg(s.clonesAfter);
            // Exactly the stretch's frames, on a clock of their own.
            graph += QStringLiteral("trim=end_frame=%1,setpts=N/(30*TB),format=yuv420p[t%2];")
                         .arg(s.frames)
                         .arg(g);
        }
        for (qsizetype g = 0; g < run.size(); ++g) graph += QStringLiteral("[t%1]").arg(g);
        graph += run.size() > 1 ? QStringLiteral("concat=n=%1:v=1:a=0,").arg(run.size())
                                : QStringLiteral("null,");
        graph += QStringLiteral("setpts=N/(30*TB)[vout]");

        const QString piece = scratch.newPath(QStringLiteral("mp4"));
        args += {"-filter_complex",           graph, "-map", "[vout]", "-an", "-frames:v",
                 QString::number(pieceFrames)};
        args += media::videoOutputArgs();
        args += piece;
        jobs.append(args);
        list += concatLine(piece);
    }

    // The sound in one pass beside the pictures.
    QString audioFile;
    if (render.sound()) {
        QStringList args;
        for (const SequenceRender::Clip& c : render.clips)
            args += Ffmpeg::input(c.path, MediaKind::clip);
        int musicInput = int(render.clips.size());
        if (render.music) args += Ffmpeg::input(*render.music, MediaKind::sound);
        QString graph;
        const QString audio = render.audioGraph(graph, musicInput, plan.audioPadUs);
        graph.chop(1);  // the last ";"
        audioFile = scratch.newPath(QStringLiteral("m4a"));
        args += {"-filter_complex",
                 graph,
                 "-map",
                 QStringLiteral("[%1]").arg(audio),
                 "-vn",
                 "-c:a",
                 "aac",
                 "-t",
                 stretchSeconds(render.total),
                 audioFile};
        jobs.prepend(args);  // the longest single job goes first
    }
    if (auto error = runSideBySide(jobs)) return error;

    const QString listFile = scratch.newPath(QStringLiteral("txt"));
    {
        QFile f(listFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(list.toUtf8()) != list.toUtf8().size())
            return QStringLiteral("Sequence failed: no room to work.");
    }
    QStringList join{"-f", "concat", "-safe", "0", "-i", listFile};
    if (!audioFile.isEmpty()) join += {"-i", audioFile};
    join += {"-map", "0:v"};
    if (!audioFile.isEmpty()) join += {"-map", "1:a"};
    join += {"-c", "copy", "-movflags", "+faststart"};
    return media::renderInto(dir, name, join, QStringLiteral("Sequence"));
}

}  // namespace standin
