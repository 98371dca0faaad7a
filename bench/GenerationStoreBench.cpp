// Store costs on large projects: readManifest and save on 1,000 / 10,000 / 100,000 entries,
// next to bare QJsonDocument parsing of the same bytes, so the store's overhead over parsing
// is visible.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include "kit/GenerationStore.h"

using namespace kelmora;

namespace {

StoredGeneration entry(int i) {
    StoredGeneration g;
    g.id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 10, QLatin1Char('0'));
    g.file = QStringLiteral("20250601-140327_flux-dev_seed%1_%2.png").arg(i).arg(i % 999999);
    g.project = "Bench";
    g.prompt = "a lighthouse on a cliff at dusk, volumetric light, 35mm film grain";
    g.negativePrompt = "blurry";
    g.width = 1024;
    g.height = 1024;
    g.steps = 28;
    g.guidance = 3.5;
    g.seed = 1000 + i;
    g.modelID = "flux/dev";
    g.providerID = "local";
    g.elapsed = 12.5;
    g.createdAt = QDateTime(QDate(2025, 6, 1), QTime(14, 3, 27), QTimeZone::utc());
    return g;
}

struct Fixture {
    QTemporaryDir tmp;
    GenerationStore store{tmp.path()};
    QByteArray bytes;
    explicit Fixture(int n) {
        QList<StoredGeneration> list;
        list.reserve(n);
        for (int i = 0; i < n; ++i) list.append(entry(i));
        bytes = GenerationStore::encodeManifest(list);
        QDir().mkpath(store.projectDir("Bench"));
        QFile f(store.manifestURL("Bench"));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
};

void BM_ParseOnly(benchmark::State& state) {
    Fixture fx(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(fx.bytes));
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}

void BM_ReadManifest(benchmark::State& state) {
    Fixture fx(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(fx.store.readManifest("Bench"));
    state.SetBytesProcessed(state.iterations() * fx.bytes.size());
}

void BM_Save(benchmark::State& state) {
    Fixture fx(int(state.range(0)));
    GeneratedImage img;
    img.data = QByteArray(64, 'x');
    img.modelID = "flux/dev";
    img.providerID = "bfl";
    img.createdAt = QDateTime::currentDateTimeUtc();
    img.request.project = "Bench";
    img.request.prompt = "bench";
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Keep the manifest at the measured size: restore it before every save.
        QFile f(fx.store.manifestURL("Bench"));
        f.open(QIODevice::WriteOnly);
        f.write(fx.bytes);
        f.close();
        state.ResumeTiming();
        fx.store.save(img, QStringLiteral("ID-%1").arg(i), QStringLiteral("img-%1.png").arg(i));
        ++i;
    }
}

}  // namespace

BENCHMARK(BM_ParseOnly)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadManifest)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
