// Scrubbing across a 20-clip timeline: each step moves the playhead a quarter of a second on, as
// a pointer dragged along the ruler does, so every fourth step crosses into another file. For
// each step it times the scrub itself (what the window waits for) and the time until the
// preview's sink receives the new frame, and prints both beside one frame's time at 30 fps; the
// goal is a scrub shorter than a frame. It also times a paused seek into another clip's file
// until that file's exact frame is on screen, against decoding the same frame directly with
// libav (opening the file, seeking, decoding); the goal is at most twice the direct decode.
//
//     QT_QPA_PLATFORM=offscreen ./bench_timelinescrubbench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/timeline/TimelinePreview.h"
#include "app/timeline/TimelineState.h"
#include "app/video/VideoFrames.h"

using namespace kelmora;

namespace {

constexpr int kClips = 20;
constexpr double kFrameMs = 1000.0 / 30.0;
constexpr double kStep = 0.25;

struct Timeline20 {
    QTemporaryDir dir;
    std::unique_ptr<TimelineState> state;
    QStringList files;
    int frames = 0;

    Timeline20() {
        for (int i = 0; i < kClips; ++i) {
            const QString path = dir.filePath(QStringLiteral("clip%1.mp4").arg(i, 2, 10, QChar('0')));
            QProcess p;
            p.start(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=640x360:rate=30:duration=1"),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                     QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("8"), path});
            p.waitForFinished(60000);
            files.append(path);
        }
        state = std::make_unique<TimelineState>(files, files);
        QObject::connect(state->preview(), &TimelinePreview::frameChanged,
                         [this] { ++frames; });
        state->loadInitial();
        QElapsedTimer t;
        t.start();
        while (state->items().size() < kClips && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Scrubs to `seconds`; returns the scrub's time and the time until a new frame arrived
    // (capped at 1 s), in milliseconds.
    std::pair<double, double> scrubTo(double seconds) {
        const int before = frames;
        QElapsedTimer t;
        t.start();
        state->scrub(seconds * state->pps());
        const double call = double(t.nsecsElapsed()) / 1e6;
        while (frames == before && t.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return {call, double(t.nsecsElapsed()) / 1e6};
    }

    // A paused seek to `seconds`: milliseconds until the exact frame there is on screen.
    double seekShown(double seconds) {
        QElapsedTimer t;
        t.start();
        state->seek(seconds);
        while (!state->preview()->pictureSettled() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return double(t.nsecsElapsed()) / 1e6;
    }
};

Timeline20& timeline() {
    static Timeline20 t;
    return t;
}

void BM_ScrubStep(benchmark::State& bench) {
    Timeline20& t = timeline();
    double at = 0;
    for (auto _ : bench) {
        t.scrubTo(at);
        at += kStep;
        if (at >= t.state->total()) at = 0;
    }
}
BENCHMARK(BM_ScrubStep)->Unit(benchmark::kMillisecond)->Iterations(160);

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void printGoal() {
    Timeline20& t = timeline();
    std::vector<double> calls, shown, crossing;
    for (double at = 0; at < t.state->total(); at += kStep) {
        const auto [call, frame] = t.scrubTo(at);
        calls.push_back(call);
        shown.push_back(frame);
        if (std::fmod(at, 1.0) == 0) crossing.push_back(call);
    }
    std::printf("\nScrubbing a %d-clip timeline, %zu steps of %.2f s (one frame at 30 fps: %.1f ms)\n",
                kClips, calls.size(), kStep, kFrameMs);
    std::printf("%-26s %10s %10s  %s\n", "", "median", "p95", "goal");
    const double callP95 = percentile(calls, 0.95);
    std::printf("%-26s %7.2f ms %7.2f ms  < %.1f ms %s\n", "scrub (window waits)",
                percentile(calls, 0.5), callP95, kFrameMs, callP95 < kFrameMs ? "holds" : "MISSED");
    std::printf("%-26s %7.2f ms %7.2f ms\n", "scrub into another file", percentile(crossing, 0.5),
                percentile(crossing, 0.95));
    std::printf("%-26s %7.2f ms %7.2f ms\n", "until the frame arrives", percentile(shown, 0.5),
                percentile(shown, 0.95));

    // Paused seeks that each land in another clip's file (every clip is 1 s long), at a frame
    // between key frames, against reading that frame straight from the file.
    std::vector<double> seeks, direct;
    for (int k = 0; k < 60; ++k) {
        const int clip = (k * 7) % kClips;
        const double local = 0.1 + 0.1 * double(k % 8);
        seeks.push_back(t.seekShown(clip + local));
        QElapsedTimer d;
        d.start();
        const auto frame = VideoFrames::read(t.files[clip], local);
        direct.push_back(double(d.nsecsElapsed()) / 1e6);
        if (!frame) std::printf("(no frame read from clip %d)\n", clip);
    }
    const double seekMedian = percentile(seeks, 0.5);
    const double directMedian = percentile(direct, 0.5);
    std::printf("\nPaused seek into another clip's file until its exact frame is on screen\n");
    std::printf("%-26s %7.2f ms %7.2f ms\n", "seek to exact frame", seekMedian,
                percentile(seeks, 0.95));
    std::printf("%-26s %7.2f ms %7.2f ms\n", "libav decode of the frame", directMedian,
                percentile(direct, 0.95));
    std::printf("%-26s %7.2fx %s\n", "ratio (median, goal <= 2x)", seekMedian / directMedian,
                seekMedian <= 2 * directMedian ? "holds" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoal();
    return 0;
}
