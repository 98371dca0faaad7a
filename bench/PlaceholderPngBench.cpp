// The stand-in engine's placeholder picture: drawing it, and encoding it as PNG at the level the
// engine uses next to Qt's default level, with the size of each result, so the cost of a
// stand-in generation's encode stays visible.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include "core/PlaceholderImage.h"

using standin::PlaceholderImage;

namespace {

const QString kPrompt = QStringLiteral("a lighthouse on a cliff at dusk, volumetric light");

QImage picture(benchmark::State& state) {
    const int side = int(state.range(0));
    return PlaceholderImage::draw(kPrompt, 42, side, side);
}

void BM_Draw(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(picture(state));
}

void BM_EncodeDefaultLevel(benchmark::State& state) {
    const QImage image = picture(state);
    qint64 size = 0;
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        size = bytes.size();
    }
    state.counters["KiB"] = double(size) / 1024;
}

void BM_EncodeEngineLevel(benchmark::State& state) {
    const QImage image = picture(state);
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = PlaceholderImage::encodePng(image);
        size = bytes.size();
    }
    state.counters["KiB"] = double(size) / 1024;
}

void BM_Png(benchmark::State& state) {
    const int side = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(PlaceholderImage::png(kPrompt, 42, side, side));
}

}  // namespace

BENCHMARK(BM_Draw)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDefaultLevel)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeEngineLevel)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Text is drawn through the offscreen platform: no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
