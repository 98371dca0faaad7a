// On-device vision costs on a 1024×1024 photo-like picture: the fast "Remove background"
// (decode, find the subject, cut it out; then with the PNG it writes) and the saliency centre
// of the social export, next to a plain OpenCV decode of the same file, so the share of the
// work that is only reading the picture is visible. Goal: the cut-out within 0.5 s.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include "app/tools/BackgroundRemoval.h"
#include "app/tools/SmartCrop.h"
#include "tests/support/SyntheticImages.h"

using namespace kelmora;

namespace {

struct Photo {
    QTemporaryDir dir;
    QString path;
    Photo() : path(dir.filePath("photo.png")) {
        test::synthetic::photoLike(1024).save(path, "PNG");
    }
};

const Photo& photo() {
    static const Photo p;
    return p;
}

void BM_OpenCvDecode(benchmark::State& state) {
    const std::string path = photo().path.toStdString();
    for (auto _ : state) benchmark::DoNotOptimize(cv::imread(path, cv::IMREAD_COLOR));
}

void BM_Cutout(benchmark::State& state) {
    for (auto _ : state) {
        auto cut = BackgroundRemoval::cutout(photo().path);
        if (!cut) state.SkipWithError("no subject found");
        benchmark::DoNotOptimize(cut);
    }
}

void BM_CutoutPNG(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BackgroundRemoval::cutoutPNG(photo().path));
}

void BM_SaliencyCentre(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SmartCrop::saliencyCenter(photo().path));
}

}  // namespace

BENCHMARK(BM_OpenCvDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cutout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CutoutPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaliencyCentre)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
