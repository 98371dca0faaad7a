// The timeline export, rendered in stretches side by side: the video it writes has the frames,
// the length, the cross-fades and the sound of the same timeline rendered in one ffmpeg graph
// (the clips' chains joined by a chain of xfade filters or by concat, written out below as the
// reference), titles come and go on their frames, a fade out of a clip whose picture ends early
// still blends to its end, and no hidden piece is left in the project, whether the export works
// or fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "StandinApi.h"
#include "StandinEngine.h"
#include "TestFiles.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

constexpr int kSeqW = 160;
constexpr int kSeqH = 90;

QByteArray runTool(const QString& program, const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit &&
                      p.exitCode() == 0;
    if (ok) *ok = done;
    if (!done) ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
}

// A clip whose every frame tells which clip and which frame it is: the brightness climbs 8 a
// frame (so a frame out of place shows), the colour is the clip's own.
struct TestClip {
    QString name;
    QString size;  // "160x90"
    int fps;
    double seconds;
    double soundSeconds;  // 0: silent
    int colour;
    bool flat = false;  // one brightness throughout
};

void writeClip(const QString& folder, const TestClip& c) {
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("nullsrc=size=%1:rate=%2:duration=%3,format=yuv420p,"
                                    "geq=lum='%4':cb=%5:cr=128")
                         .arg(c.size)
                         .arg(c.fps)
                         .arg(c.seconds)
                         .arg(c.flat ? QStringLiteral("60") : QStringLiteral("16+8*mod(N,28)"))
                         .arg(c.colour)};
    if (c.soundSeconds > 0)
        args += {"-f", "lavfi", "-i",
                 QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
                     .arg(300 + c.colour)
                     .arg(c.soundSeconds)};
    args += {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"};
    if (c.soundSeconds > 0) args += {"-c:a", "aac"};
    args += QDir(folder).filePath(c.name);
    runTool("ffmpeg", args);
}

struct Cut {
    QString file;
    double start;
    double end;
};

double formatSeconds(const QString& path) {
    return QString::fromUtf8(runTool("ffprobe", {"-v", "error", "-show_entries", "format=duration",
                                                 "-of", "csv=p=0", path}))
        .trimmed()
        .toDouble();
}

bool hasSound(const QString& path) {
    return !runTool("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                "stream=index", "-of", "csv=p=0", path})
                .trimmed()
                .isEmpty();
}

QString ms(double s) {
    return QString::number(s, 'f', 3);
}

// The timeline rendered in one graph, as the export did it, with one mend: a clip's picture
// stays on its last frame until its fade out has ended. Without it, the outgoing clip's last
// frames, coming out of the frame-rate conversion together with its end, are left out of the
// fade: the incoming clip shows unblended early and one of its frames twice.
void renderInOneGraph(const QString& folder, const QList<Cut>& cuts, bool crossfade,
                      const QString& out) {
    struct Part {
        QString path;
        double from, length;
        bool sound;
    };
    QList<Part> parts;
    double shortest = 1e9, total = 0;
    for (const Cut& c : cuts) {
        const QString path = QDir(folder).filePath(c.file);
        const double d = formatSeconds(path);
        const double to = c.end > c.start ? std::min(c.end, d) : d;
        parts.append({path, c.start, to - c.start, hasSound(path)});
        shortest = std::min(shortest, to - c.start);
        total += to - c.start;
    }
    const double fade = crossfade ? std::min(0.5, shortest * 0.4) : 0;
    total -= fade * double(parts.size() - 1);
    QStringList args{"-v", "error", "-y"};
    QString g;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        args += {"-i", p.path};
        g += QStringLiteral("[%1:v]trim=start=%2:duration=%3,setpts=PTS-STARTPTS,"
                            "scale=%4:%5:force_original_aspect_ratio=decrease,"
                            "pad=%4:%5:(ow-iw)/2:(oh-ih)/2:color=0x845cf6,setsar=1,fps=30,"
                            "format=yuv420p,settb=AVTB%6[v%1];")
                 .arg(i)
                 .arg(ms(p.from), ms(p.length))
                 .arg(kSeqW)
                 .arg(kSeqH)
                 .arg(crossfade && i + 1 < parts.size() ? QString(",tpad=stop=20:stop_mode=clone")
                                                         : QString());
        g += p.sound ? QStringLiteral("[%1:a]atrim=start=%2:duration=%3,asetpts=PTS-STARTPTS,"
                                      "aresample=44100,"
                                      "aformat=sample_fmts=fltp:channel_layouts=stereo[a%1];")
                           .arg(i)
                           .arg(ms(p.from), ms(p.length))
                     : QStringLiteral("aevalsrc=0:c=stereo:s=44100:d=%2,"
                                      "aformat=sample_fmts=fltp:channel_layouts=stereo[a%1];")
                           .arg(i)
                           .arg(ms(p.length));
    }
    QString v = "v0", a = "a0";
    if (crossfade) {
        double offset = 0;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            offset += parts[i - 1].length - fade;
            g += QStringLiteral("[%1][v%2]xfade=transition=fade:duration=%3:offset=%4[x%2];"
                                "[%5][a%2]acrossfade=d=%3[y%2];")
                     .arg(v)
                     .arg(i)
                     .arg(ms(fade), ms(offset), a);
            v = QStringLiteral("x%1").arg(i);
            a = QStringLiteral("y%1").arg(i);
        }
    } else {
        for (qsizetype i = 0; i < parts.size(); ++i) g += QStringLiteral("[v%1][a%1]").arg(i);
        g += QStringLiteral("concat=n=%1:v=1:a=1[vs][as];").arg(parts.size());
        v = "vs", a = "as";
    }
    g += QStringLiteral("[%1]format=yuv420p[vout]").arg(v);
    args += {"-filter_complex", g, "-map", "[vout]", "-map", "[" + a + "]", "-c:a", "aac",
             "-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p",
             "-movflags", "+faststart", "-t", ms(total), out};
    runTool("ffmpeg", args);
}

// Every frame's pixels, decoded.
QList<QByteArray> framesOf(const QString& path) {
    const QByteArray all = runTool("ffmpeg", {"-v", "error", "-i", path, "-f", "rawvideo",
                                              "-pix_fmt", "yuv420p", "-"});
    const qsizetype size = kSeqW * kSeqH * 3 / 2;
    QList<QByteArray> frames;
    for (qsizetype at = 0; at + size <= all.size(); at += size) frames.append(all.mid(at, size));
    return frames;
}

qsizetype soundSamples(const QString& path) {
    return runTool("ffmpeg", {"-v", "error", "-i", path, "-vn", "-f", "s16le", "-ac", "1", "-ar",
                              "44100", "-"})
               .size() /
           2;
}

// The mean difference of two frames' brightness and colour, per pixel.
double meanDifference(const QByteArray& a, const QByteArray& b) {
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return sum / double(a.size());
}

// The mean colour (Cb) of a frame.
double meanBlue(const QByteArray& frame) {
    const qsizetype luma = kSeqW * kSeqH;
    double sum = 0;
    for (qsizetype i = luma; i < luma + luma / 4; ++i) sum += uchar(frame[i]);
    return sum / double(luma / 4);
}

QJsonObject exportBody(const QList<Cut>& cuts, bool crossfade) {
    QJsonArray clips;
    for (const Cut& c : cuts)
        clips.append(QJsonObject{{"file", c.file}, {"start", c.start}, {"end", c.end}});
    return {{"project", "P"},
            {"clips", clips},
            {"aspect", "16:9"},
            {"transition", crossfade ? "crossfade" : "none"},
            {"brand", QJsonObject{{"logo_corner", "tr"}, {"color", "#845CF6"}}}};
}

QStringList hiddenIn(const QString& folder) {
    return QDir(folder).entryList({".rendering-*"}, QDir::Files | QDir::Hidden);
}

struct SequenceExport : ::testing::Test {
    StandinEngine engine;
    QString project = QDir(engine.outputRoot()).filePath("P");

    void SetUp() override {
        QDir().mkpath(project);
        for (const TestClip& c : {TestClip{"a.mp4", "160x90", 24, 3, 3, 40},
                                  TestClip{"b.mp4", "160x90", 25, 3, 3.2, 90},
                                  TestClip{"c.mp4", "120x90", 30, 2.5, 0, 140},
                                  TestClip{"d.mp4", "160x90", 24, 4, 4, 200}})
            writeClip(project, c);
    }

    // The export's file, or empty when it failed.
    QString exportTimeline(const QJsonObject& body) {
        StandinApi api(engine);
        const ApiReply reply = api.post("/api/video/sequence", body);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        if (reply.status != 200) return {};
        return QDir(project).filePath(reply.object().value("file").toString());
    }
};

// A project "P" in the engine's output folder holding a short clip and a longer one.
QString projectWithTwoClips(StandinEngine& engine) {
    const QString project = QDir(engine.outputRoot()).filePath("P");
    QDir().mkpath(project);
    for (const TestClip& c :
         {TestClip{"a.mp4", "160x90", 24, 2, 2, 40}, TestClip{"d.mp4", "160x90", 24, 2, 2, 200}})
        writeClip(project, c);
    return project;
}

}  // namespace

TEST_F(SequenceExport, HasTheFramesFadesAndSoundOfTheOneGraphRender) {
    struct Case {
        const char* what;
        QList<Cut> cuts;
        bool crossfade;
    };
    const QList<Case> cases = {
        {"fades between trimmed clips of 24, 25 and 30 frames a second, one silent, one 4:3",
         {{"a.mp4", 0, 2.475}, {"b.mp4", 0.3, 2.3}, {"c.mp4", 0.5, 2.2}, {"d.mp4", 1.0, 0}},
         true},
        {"fades shortened by a short clip", {{"d.mp4", 0.2, 1.7}, {"a.mp4", 1.1, 1.6}}, true},
        {"cuts, each clip whole or trimmed",
         {{"a.mp4", 0, 0}, {"b.mp4", 0, 0}, {"c.mp4", 0.5, 0}, {"d.mp4", 1.0, 3.9}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString made = exportTimeline(exportBody(c.cuts, c.crossfade));
        ASSERT_FALSE(made.isEmpty());
        const QString reference = QDir(engine.dataDir()).filePath("reference.mp4");
        renderInOneGraph(project, c.cuts, c.crossfade, reference);

        EXPECT_NEAR(formatSeconds(made), formatSeconds(reference), 0.005);
        EXPECT_NEAR(double(soundSamples(made)), double(soundSamples(reference)), 64);
        const QList<QByteArray> ours = framesOf(made), theirs = framesOf(reference);
        ASSERT_EQ(ours.size(), theirs.size());
        // The same frame of the same clip, blended by the same amount, at every place: a frame
        // out of place differs by 8 levels of brightness, encoding by about one.
        int worst = 0;
        double most = 0;
        for (qsizetype k = 0; k < ours.size(); ++k) {
            const double d = meanDifference(ours[k], theirs[k]);
            if (d > most) most = d, worst = int(k);
        }
        EXPECT_LT(most, 3.0) << "frame " << worst << " of " << ours.size();
        EXPECT_TRUE(hiddenIn(project).isEmpty()) << hiddenIn(project).join(", ").toStdString();
        QFile::remove(made);
    }
}

TEST_F(SequenceExport, AFadeOutOfAClipWhosePictureEndsEarlyStillBlendsToItsEnd) {
    // b.mp4's picture lasts 3 s and its sound 3.2 s, so the clip runs 3.2 s and its fade into
    // d.mp4 (2.7 s to 3.2 s) has no pictures of its own after 3 s: its last one stays there.
    const QString made = exportTimeline(exportBody({{"b.mp4", 0, 0}, {"d.mp4", 0, 2}}, true));
    ASSERT_FALSE(made.isEmpty());
    const QList<QByteArray> frames = framesOf(made);
    ASSERT_EQ(frames.size(), 141);  // 3.2 + 2 − 0.5 s
    // The fade's frames move from b's colour towards d's one step at a time, without a jump.
    const double from = meanBlue(frames[78]), to = meanBlue(frames[100]);
    double last = meanBlue(frames[81]);  // 2.7 s: the fade's first frame, still all b
    for (int k = 82; k <= 96; ++k) {
        const double blue = meanBlue(frames[k]);
        EXPECT_GT(blue, last) << "frame " << k;
        EXPECT_LT(blue - last, (to - from) / 6) << "frame " << k;
        last = blue;
    }
}

TEST_F(SequenceExport, TitlesComeAndGoOnTheirFrames) {
    for (const TestClip& c : {TestClip{"e.mp4", "160x90", 24, 2, 2, 40, true},
                              TestClip{"f.mp4", "160x90", 24, 2, 0, 200, true}})
        writeClip(project, c);
    QJsonObject body = exportBody({{"e.mp4", 0, 0}, {"f.mp4", 0, 0}, {"e.mp4", 0, 0}}, true);
    body["titles"] = QJsonArray{
        QJsonObject{{"text", "Hello"}, {"start", 1.0}, {"end", 2.5}, {"position", "center"}}};
    const QString made = exportTimeline(body);
    ASSERT_FALSE(made.isEmpty());
    const QList<QByteArray> frames = framesOf(made);
    ASSERT_EQ(frames.size(), 150);  // 6 − 2 × 0.5 s
    // The title's light plate and letters brighten the middle of the dark clips from 1 s to
    // 2.5 s: frames 30 to 75, across the first cross-fade (1.5 s to 2 s).
    const auto titled = [&](int k) {
        double sum = 0;
        int n = 0;
        for (int y = kSeqH / 2 - 4; y < kSeqH / 2 + 4; ++y)
            for (int x = kSeqW / 2 - 12; x < kSeqW / 2 + 12; ++x, ++n)
                sum += uchar(frames[k][y * kSeqW + x]);
        return sum / n > 85;  // the clips' own brightness is 60
    };
    for (int k : {0, 28, 77, 110, 149}) EXPECT_FALSE(titled(k)) << "frame " << k;
    for (int k : {31, 45, 55, 73}) EXPECT_TRUE(titled(k)) << "frame " << k;
}

namespace {

// How long the file's first stream of a kind ("v" or "a") lasts, in seconds.
double streamSeconds(const QString& path, const char* kind) {
    return QString::fromUtf8(runTool("ffprobe", {"-v", "error", "-select_streams",
                                                 QStringLiteral("%1:0").arg(kind), "-show_entries",
                                                 "stream=duration", "-of", "csv=p=0", path}))
        .trimmed()
        .toDouble();
}

// The loudness (root mean square of 16-bit samples) of the file's sound from `from` to `to`
// seconds; 0 where the sound has ended.
double loudness(const QString& path, double from, double to) {
    const QByteArray pcm = runTool("ffmpeg", {"-v", "error", "-i", path, "-vn", "-f", "s16le",
                                              "-ac", "1", "-ar", "44100", "-"});
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    const qsizetype first = std::min(count, qsizetype(from * 44100));
    const qsizetype end = std::min(count, qsizetype(to * 44100));
    double sum = 0;
    for (qsizetype i = first; i < end; ++i) sum += double(samples[i]) * samples[i];
    return end > first ? std::sqrt(sum / double(end - first)) : 0.0;
}

}  // namespace

// A clip whose sound ends long before its picture (s.mp4: 4 s of picture, 1.5 s of sound) is
// silent for the rest of its length when cross-faded, as it is between cuts: the next clip's
// sound starts under its own picture, and the sound (with the music under it) lasts as long as
// the pictures.
TEST_F(SequenceExport, ACrossFadedClipWithShortSoundKeepsTheSoundInStep) {
    writeClip(project, TestClip{"s.mp4", "160x90", 24, 4, 1.5, 60});
    runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                       "sine=frequency=900:sample_rate=44100:duration=8", "-c:a", "flac",
                       QDir(project).filePath("m.flac")});
    struct Span {
        double from, to;
    };
    struct Case {
        const char* what;
        QList<Cut> cuts;
        bool music;
        double seconds;      // the sequence's length
        QList<Span> silent;  // after s.mp4's sound, before the next clip's picture
        QList<Span> heard;
    };
    const QList<Case> cases = {
        // The fade into a.mp4 runs from 3.5 s to 4 s.
        {"then a clip with sound",
         {{"s.mp4", 0, 0}, {"a.mp4", 0, 0}},
         false,
         6.5,
         {{1.7, 3.4}},
         {{0.2, 1.3}, {4.0, 6.3}}},
        {"then a silent clip, under music",
         {{"s.mp4", 0, 0}, {"c.mp4", 0, 0}},
         true,
         6.0,
         {},
         {{0.2, 1.3}, {1.7, 3.4}, {4.0, 5.8}}},
        // A 0.2 s middle clip shortens the fades to 0.08 s, too short to render in stretches:
        // the timeline renders in one graph, and d.mp4 comes in at 4.04 s.
        {"then a short clip and a clip with sound, in one graph",
         {{"s.mp4", 0, 0}, {"a.mp4", 1.0, 1.2}, {"d.mp4", 0, 2}},
         false,
         6.04,
         {{1.7, 3.8}},
         {{0.2, 1.3}, {4.2, 5.9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject body = exportBody(c.cuts, true);
        if (c.music) body["music"] = "m.flac";
        const QString made = exportTimeline(body);
        ASSERT_FALSE(made.isEmpty());
        // Within a frame of the pictures.
        EXPECT_NEAR(streamSeconds(made, "v"), c.seconds, 0.04);
        EXPECT_NEAR(streamSeconds(made, "a"), streamSeconds(made, "v"), 0.04);
        for (const Span& s : c.silent)
            EXPECT_LT(loudness(made, s.from, s.to), 30) << s.from << " s to " << s.to << " s";
        for (const Span& s : c.heard)
            EXPECT_GT(loudness(made, s.from, s.to), 1000) << s.from << " s to " << s.to << " s";
        EXPECT_TRUE(hiddenIn(project).isEmpty()) << hiddenIn(project).join(", ").toStdString();
        QFile::remove(made);
    }
}

TEST(SequenceExportPieces, AFailedStretchFailsTheExportAndLeavesNoHiddenFile) {
    // An ffmpeg that fails every cross-fade and writes a bit of its file first; anything else
    // goes to the real one.
    QTemporaryDir bin;
    const QString fake = bin.filePath("ffmpeg");
    writeAll(fake,
             "#!/bin/sh\n"
             "for last; do :; done\n"
             "case \"$*\" in\n"
             "  *xfade*) : > \"$last\"; echo 'Conversion failed!' >&2; exit 1 ;;\n"
             "esac\n"
             "PATH=\"$KELMORA_TEST_PATH\" exec ffmpeg \"$@\"\n");
    ASSERT_TRUE(QFile::setPermissions(fake, QFile::ReadOwner | QFile::ExeOwner));
    const QString path = qEnvironmentVariable("PATH");
    StandinEngine engine({.environment = {{"PATH", bin.path() + ":" + path},
                                          {"KELMORA_TEST_PATH", path}}});
    const QString project = projectWithTwoClips(engine);

    StandinApi api(engine);
    const ApiReply failed =
        api.post("/api/video/sequence", exportBody({{"a.mp4", 0, 0}, {"d.mp4", 0, 0}}, true));
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.detail(), "Sequence failed: Conversion failed!");
    EXPECT_EQ(QDir(project).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.mp4", "d.mp4"}));

    const ApiReply cut =
        api.post("/api/video/sequence", exportBody({{"a.mp4", 0, 0}, {"d.mp4", 0, 0}}, false));
    ASSERT_EQ(cut.status, 200) << cut.body.constData();
    EXPECT_EQ(QDir(project).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.mp4", "d.mp4", cut.object().value("file").toString()}));
}

TEST(SequenceExportPieces, TheClipsAreReadInTheEnginesOwnProcessAndRenderedInPieces) {
    // Helper programs that note each start: ffprobe fails, ffmpeg hands on to the real one.
    QTemporaryDir bin;
    const QString calls = bin.filePath("calls.txt");
    writeAll(bin.filePath("ffprobe"),
             "#!/bin/sh\necho ffprobe >> \"$KELMORA_TEST_CALLS\"\nexit 1\n");
    writeAll(bin.filePath("ffmpeg"),
             "#!/bin/sh\n"
             "echo ffmpeg >> \"$KELMORA_TEST_CALLS\"\n"
             "PATH=\"$KELMORA_TEST_PATH\" exec ffmpeg \"$@\"\n");
    for (const char* tool : {"ffprobe", "ffmpeg"})
        ASSERT_TRUE(QFile::setPermissions(bin.filePath(tool), QFile::ReadOwner | QFile::ExeOwner));
    const QString path = qEnvironmentVariable("PATH");
    StandinEngine engine({.environment = {{"PATH", bin.path() + ":" + path},
                                          {"KELMORA_TEST_PATH", path},
                                          {"KELMORA_TEST_CALLS", calls}}});
    const QString project = projectWithTwoClips(engine);

    StandinApi api(engine);
    const ApiReply made =
        api.post("/api/video/sequence", exportBody({{"a.mp4", 0, 0}, {"d.mp4", 0, 0}}, true));
    ASSERT_EQ(made.status, 200) << made.body.constData();
    // The sound, the stretches and the join: no ffprobe, and more than the one graph's run.
    const QStringList started = QString::fromUtf8(readAll(calls)).split('\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(started.contains("ffprobe")) << started.join(' ').toStdString();
    EXPECT_GE(started.count("ffmpeg"), 3) << started.join(' ').toStdString();
}
