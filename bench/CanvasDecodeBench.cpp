// The canvas's decode of a generation's PNG (the stand-in engine's 1024² picture, as a run brings
// it): the studio's own decode into memory already written, the same into fresh memory, the
// canvas's whole decode, and Qt's reader beside them; then the view the canvas makes of it at
// the scales a 1080 × 720 and a larger window show it at.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "app/canvas/CanvasImage.h"
#include "app/design/PlainPng.h"
#include "core/PlaceholderImage.h"

using namespace kelmora;

namespace {

const QByteArray& generationPng() {
    static const QByteArray bytes =
        standin::PlaceholderImage::png(QStringLiteral("a lighthouse at dusk"), 1001, 1024, 1024);
    return bytes;
}

void BM_PlainDecode(benchmark::State& state) {
    const QByteArray& bytes = generationPng();
    QImage image(1024, 1024, QImage::Format_RGB32);
    for (auto _ : state) benchmark::DoNotOptimize(PlainPng::decode(bytes, image));
    state.counters["KiB"] = double(bytes.size()) / 1024;
}

void BM_PlainDecodeFreshMemory(benchmark::State& state) {
    const QByteArray& bytes = generationPng();
    for (auto _ : state) {
        QImage image(1024, 1024, QImage::Format_RGB32);
        benchmark::DoNotOptimize(PlainPng::decode(bytes, image));
    }
}

void BM_CanvasFromBytes(benchmark::State& state) {
    const QByteArray& bytes = generationPng();
    for (auto _ : state) benchmark::DoNotOptimize(CanvasImage::fromBytes(bytes));
}

void BM_QtReader(benchmark::State& state) {
    const QByteArray& bytes = generationPng();
    for (auto _ : state) {
        QImage image;
        image.loadFromData(bytes, "PNG");
        benchmark::DoNotOptimize(image);
    }
}

void BM_CanvasView(benchmark::State& state) {
    const CanvasImage image = CanvasImage::fromBytes(generationPng());
    const qreal scale = qreal(state.range(0)) / 100;
    for (auto _ : state)
        benchmark::DoNotOptimize(CanvasView::render(image, scale, QRect(0, 0, 1024, 1024)));
}

}  // namespace

BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDecodeFreshMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasFromBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasView)->Arg(55)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    PlainPng::prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
