// The canvas's frame time with a 4096 × 4096 image at magnifications 0.1, 1 and 4, next to a
// bare QPainter::drawImage of the same image at the same magnification and place. The two are
// timed turn about in one loop, and each run reports both and their ratio ("ratio"); the goal
// is a canvas frame no slower than the bare drawImage (ratio <= 1), printed after the runs.
//
//     QT_QPA_PLATFORM=offscreen ./bench_canvaspaintbench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "app/canvas/ZoomableCanvas.h"

using namespace kelmora;

namespace {

constexpr QSize kViewport(1280, 800);
constexpr int kImageSide = 4096;

// One canvas per magnification, shown off screen with its view prepared.
struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<ZoomableCanvas> canvas;
    QImage target{kViewport, QImage::Format_ARGB32_Premultiplied};
    QImage original;

    explicit Scene(qreal zoom) {
        QImage img(kImageSide, kImageSide, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, kImageSide, kImageSide);
        g.setColorAt(0, QColor(40, 60, 140));
        g.setColorAt(1, QColor(230, 150, 80));
        p.fillRect(img.rect(), g);
        p.end();
        original = img;
        const QString path = dir.filePath("big.png");
        img.save(path);

        canvas = std::make_unique<ZoomableCanvas>();
        canvas->setAttribute(Qt::WA_DontShowOnScreen);
        canvas->setStageCorners(22);
        canvas->resize(kViewport);
        canvas->show();
        ZoomableCanvas::Inputs in;
        in.imagePath = path;
        in.genSize = QSizeF(1024, 1024);
        canvas->apply(in);
        QCoreApplication::processEvents();
        canvas->zoomTo(zoom);
        canvas->settle();
    }

    void paintCanvas() {
        QPainter p(&target);
        canvas->paintFrame(p);
    }

    // The whole image drawn where the canvas shows it, at the canvas's magnification, with
    // nothing else: what a view without the canvas's prepared pixels would paint.
    void paintBare() {
        const QRectF board = *canvas->imageRect();
        const QRectF shown(canvas->fromBoard(board.topLeft()),
                           canvas->fromBoard(board.bottomRight()));
        QPainter p(&target);
        p.drawImage(shown, original, QRectF(original.rect()));
    }
};

// The canvases are widgets: they go with dropScenes() while the application still runs.
std::map<qreal, std::unique_ptr<Scene>>& scenes() {
    static std::map<qreal, std::unique_ptr<Scene>> all;
    return all;
}

void dropScenes() {
    scenes().clear();
}

Scene& scene(qreal zoom) {
    auto& s = scenes()[zoom];
    if (!s) s = std::make_unique<Scene>(zoom);
    return *s;
}

qreal zoomOf(const benchmark::State& state) {
    return state.range(0) / 100.0;
}

void BM_CanvasFrame(benchmark::State& state) {
    Scene& s = scene(zoomOf(state));
    if (!s.canvas->isSettled()) state.SkipWithError("the view was not prepared");
    using Clock = std::chrono::steady_clock;
    Clock::duration canvas{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.paintCanvas();
        const auto t1 = Clock::now();
        s.paintBare();
        const auto t2 = Clock::now();
        canvas += t1 - t0;
        bare += t2 - t1;
        benchmark::DoNotOptimize(s.target.constBits());
    }
    const double n = double(state.iterations());
    const double canvasMs = std::chrono::duration<double, std::milli>(canvas).count() / n;
    const double bareMs = std::chrono::duration<double, std::milli>(bare).count() / n;
    state.counters["canvas_ms"] = canvasMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio"] = bareMs > 0 ? canvasMs / bareMs : 0;
}

void BM_BareDrawImage(benchmark::State& state) {
    Scene& s = scene(zoomOf(state));
    for (auto _ : state) {
        s.paintBare();
        benchmark::DoNotOptimize(s.target.constBits());
    }
}

}  // namespace

// Magnifications in percent.
BENCHMARK(BM_CanvasFrame)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDrawImage)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

namespace {

// The goal lines: each magnification timed turn about, medians of the frames.
void printGoals() {
    std::printf(
        "\nCanvas frame beside a bare drawImage of the same image at the same magnification\n");
    std::printf("%8s %8s %12s %12s %8s  %s\n", "zoom", "shown", "canvas", "drawImage", "ratio",
                "goal");
    for (int percent : {10, 100, 400}) {
        Scene& s = scene(percent / 100.0);
        std::vector<double> canvas, bare;
        for (int i = 0; i < 41; ++i) {
            QElapsedTimer t;
            t.start();
            s.paintCanvas();
            canvas.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            s.paintBare();
            bare.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::sort(canvas.begin(), canvas.end());
        std::sort(bare.begin(), bare.end());
        const double c = canvas[canvas.size() / 2], b = bare[bare.size() / 2];
        std::printf("%7.2fx %7.2fx %9.3f ms %9.3f ms %7.2fx  <=1x %s\n", percent / 100.0,
                    s.canvas->zoom(), c, b, c / b, c <= b ? "holds" : "MISSED");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoals();
    dropScenes();
    return 0;
}
