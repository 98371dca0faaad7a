// The canvas's frame time with a 4096 × 4096 image at magnifications 0.25, 1 and 4, next to a
// bare QPainter::drawImage of the same prepared view at the same place. Each canvas run also
// times that bare copy itself and reports both and their ratio ("ratio"): what the canvas adds
// over copying its pixels (the dot pattern, the area's frame, handles and label, the stage's
// corners) should stay under twice the copy.
//
//     QT_QPA_PLATFORM=offscreen ./bench_canvaspaintbench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>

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

    explicit Scene(qreal zoom) {
        QImage img(kImageSide, kImageSide, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, kImageSide, kImageSide);
        g.setColorAt(0, QColor(40, 60, 140));
        g.setColorAt(1, QColor(230, 150, 80));
        p.fillRect(img.rect(), g);
        p.end();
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

    // The same prepared pixels copied to where the canvas puts them, and nothing else.
    void paintBare() {
        const CanvasView& view = canvas->preparedView();
        const QPointF at =
            canvas->fromBoard(canvas->imageRect()->topLeft() + QPointF(view.region.topLeft()));
        QPainter p(&target);
        p.drawImage(
            QRectF(QPointF(std::round(at.x()), std::round(at.y())), QSizeF(view.pixels.size())),
            view.pixels, QRectF(view.pixels.rect()));
    }
};

Scene& scene(qreal zoom) {
    static std::map<qreal, std::unique_ptr<Scene>> scenes;
    auto& s = scenes[zoom];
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
BENCHMARK(BM_CanvasFrame)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDrawImage)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
