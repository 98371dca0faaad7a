// Store costs on large projects: readManifest, save, registerImage and the engine's
// prependEntry on 1,000 / 10,000 / 100,000 entries, next to a bare QJsonDocument parse of the
// same bytes, so the store's overhead over parsing is visible.
//
// After the Google Benchmark cases it prints the goals: each figure beside its baseline (the
// bare parse of the same manifest, measured in turns with it), as medians. Only the goals:
//     bench_generationstorebench --benchmark_filter=none
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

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
    g.createdAt = QDateTime(QDate(2025, 6, 1), QTime(14, 3, 27), QTimeZone::utc()).addSecs(i);
    return g;
}

GeneratedImage image() {
    GeneratedImage img;
    img.data = QByteArray(64, 'x');
    img.modelID = "flux/dev";
    img.providerID = "bfl";
    img.createdAt = QDateTime::currentDateTimeUtc();
    img.request.project = "Bench";
    img.request.prompt = "bench";
    return img;
}

struct Fixture {
    QTemporaryDir tmp;
    GenerationStore store{tmp.path()};
    QByteArray bytes;
    QString dir;
    QString manifest;
    int serial = 0;

    explicit Fixture(int n) {
        QList<StoredGeneration> list;
        list.reserve(n);
        for (int i = 0; i < n; ++i) list.append(entry(i));
        bytes = GenerationStore::encodeManifest(list);
        dir = store.projectDir("Bench");
        manifest = store.manifestURL("Bench");
        QDir().mkpath(dir);
        restore();
    }

    // Puts the manifest of the measured size back the way another writer would: a new file
    // renamed over the old one.
    void restore() const {
        QSaveFile f(manifest);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.commit();
    }

    QString next() { return QStringLiteral("img-%1").arg(++serial); }
    void save() {
        const QString name = next();
        store.save(image(), name, name + ".png");
    }
    void registerImage() {
        store.registerImage("Bench", next() + ".png", 1024, 1024, "Upscale", "tool",
                            QDateTime::currentDateTimeUtc());
    }
    void prepend() {
        StoredGeneration e = entry(100000 + ++serial);
        GenerationStore::prependEntry(dir, e);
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

// One added entry in a row of additions by this process. Every 16 additions the manifest is
// put back to the measured size (and added to once, untimed, as the app would have).
void addInTurn(benchmark::State& state, const std::function<void(Fixture&)>& add) {
    Fixture fx(int(state.range(0)));
    add(fx);
    int i = 0;
    for (auto _ : state) {
        if (++i % 16 == 0) {
            state.PauseTiming();
            fx.restore();
            add(fx);
            state.ResumeTiming();
        }
        add(fx);
    }
}

void BM_Save(benchmark::State& state) {
    addInTurn(state, &Fixture::save);
}
void BM_RegisterImage(benchmark::State& state) {
    addInTurn(state, &Fixture::registerImage);
}
void BM_EnginePrepend(benchmark::State& state) {
    addInTurn(state, &Fixture::prepend);
}

// Another writer (the engine) replaced the manifest before every save.
void BM_SaveAfterOtherWriter(benchmark::State& state) {
    Fixture fx(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        fx.restore();
        state.ResumeTiming();
        fx.save();
    }
}

// ---- goals -----------------------------------------------------------------------------------

double msOf(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Goal {
    const char* name;
    int entries;
    double limit;
    // Runs once before the measured turns.
    std::function<void(Fixture&)> prepare;
    // Untimed work before each measured turn.
    std::function<void(Fixture&)> before;
    std::function<void(Fixture&)> measured;
};

void printGoals() {
    auto read = [](Fixture& fx) { fx.store.readManifest("Bench"); };
    auto nothing = [](Fixture&) {};
    const Goal goals[] = {
        {"readManifest", 10'000, 1.5, nothing, nothing, read},
        {"readManifest", 100'000, 2.0, nothing, nothing, read},
        {"save (app, one entry)", 10'000, 2.0, &Fixture::save, nothing, &Fixture::save},
        {"registerImage (app, one entry)", 10'000, 2.0, &Fixture::registerImage, nothing,
         &Fixture::registerImage},
        {"prependEntry (engine, one entry)", 10'000, 2.0, &Fixture::prepend, nothing,
         &Fixture::prepend},
        {"save after another writer", 10'000, 2.0, nothing, [](Fixture& fx) { fx.restore(); },
         &Fixture::save},
    };
    std::printf("\nGoals (medians; baseline = bare QJsonDocument parse of the same manifest)\n");
    std::printf("%-34s %8s %10s %10s %7s %7s\n", "figure", "entries", "ms", "baseline", "ratio",
                "goal");
    for (const Goal& g : goals) {
        Fixture fx(g.entries);
        g.prepare(fx);
        const int turns = g.entries >= 100'000 ? 5 : 15;
        std::vector<double> figure, baseline;
        for (int i = 0; i < turns; ++i) {
            // The first parse after the figure's file work runs on cold caches; the second is
            // the fair baseline.
            QJsonDocument::fromJson(fx.bytes);
            baseline.push_back(msOf([&] { QJsonDocument::fromJson(fx.bytes); }));
            g.before(fx);
            figure.push_back(msOf([&] { g.measured(fx); }));
        }
        const double f = median(figure), b = median(baseline);
        std::printf("%-34s %8d %10.2f %10.2f %6.2fx %s%.1fx %s\n", g.name, g.entries, f, b, f / b,
                    "<=", g.limit, f / b <= g.limit ? "holds" : "MISSED");
    }
}

}  // namespace

BENCHMARK(BM_ParseOnly)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadManifest)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterOtherWriter)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterImage)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePrepend)->Arg(10'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoals();
    return 0;
}
