// How long the window's thread stops answering while the studio model loads a project: the
// longest gap between the ticks of a 2 ms timer on the main thread, during the start-up
// refresh and during a generation (the image saved and the history refreshed), for a project
// of 10,000 images beside an empty project. For contrast it also measures the same read done on
// the main thread, as the studio did before reading moved to a worker (with today's decoder).
//
// Beside each stall, in brackets, is how much of it the main thread spent working (its own CPU
// time); the rest is the thread waiting to be scheduled, which a busy machine adds to any
// figure.
//
//     bench_studiomodelstallbench [rounds]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <time.h>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "kit/InMemoryKeyStore.h"
#include "kit/StudioModel.h"

using namespace kelmora;

namespace {

// A cloud provider that answers at once with a few bytes, so a run is all store work.
class InstantProvider : public ImageProvider {
public:
    QString id() const override { return "bench"; }
    QString displayName() const override { return "Bench"; }
    bool requiresAPIKey() const override { return false; }
    QList<ModelInfo> models() const override {
        return {{"bench/fast", "bench", "Fast", ModelKind::cloud, {}, std::nullopt}};
    }
    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         std::optional<QString>) override {
        GeneratedImage image;
        image.data = QByteArray("\x89PNG\r\n\x1a\nbench", 13);
        image.modelID = request.modelID;
        image.providerID = id();
        image.seed = 7;
        image.createdAt = QDateTime::currentDateTimeUtc();
        image.request = request;
        co_return image;
    }
};

StoredGeneration entry(int i) {
    StoredGeneration g;
    g.id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 10, QLatin1Char('0'));
    g.file = QStringLiteral("20250601-140327_flux-dev_seed%1.png").arg(i);
    g.project = "Genel";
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

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Stall {
    double gap = 0;   // ms between two ticks
    double busy = 0;  // ms of that the main thread was running
};

// The longest gap between two ticks of a 2 ms timer while `work` runs in the event loop.
Stall longestStall(const std::function<QCoro::Task<>()>& work) {
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(2);
    QElapsedTimer clock;
    qint64 last = 0;
    double lastCpu = 0;
    Stall longest;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        const double gap = double(now - last) / 1e6;
        if (gap > longest.gap) longest = {gap, cpu - lastCpu};
        last = now;
        lastCpu = cpu;
    });
    ticks.start();
    clock.start();
    // Let the timer settle into its rhythm first.
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(20)));
    longest = {};
    last = clock.nsecsElapsed();
    lastCpu = threadCpuMs();
    QCoro::waitFor(work());
    // One more tick, so a stall at the very end counts.
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(4)));
    return longest;
}

struct Project {
    QTemporaryDir root;
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();

    explicit Project(int entries) {
        if (entries == 0) return;
        QList<StoredGeneration> list;
        list.reserve(entries);
        for (int i = entries - 1; i >= 0; --i) list.append(entry(i));
        QDir().mkpath(root.filePath("Genel"));
        QSaveFile f(root.filePath("Genel/manifest.json"));
        f.open(QIODevice::WriteOnly);
        f.write(GenerationStore::encodeManifest(list));
        f.commit();
    }
    std::unique_ptr<StudioModel> model() {
        auto registry = std::make_shared<ProviderRegistry>(
            QList<std::shared_ptr<ImageProvider>>{std::make_shared<InstantProvider>()}, keys);
        return std::make_unique<StudioModel>(
            GenerationService(registry, GenerationStore(root.path())), keys);
    }
};

struct Stalls {
    Stall startUp, generation, onMainThread;
};

Stalls measure(int entries) {
    Project project(entries);
    Stalls s{};
    {
        auto model = project.model();
        s.startUp = longestStall([&] { return model->refresh(); });
        model->setPrompt("bench");
        s.generation = longestStall([&] { return model->generate(); });
    }
    {
        // The refresh as it was: the manifest read and decoded on the main thread.
        auto model = project.model();
        s.onMainThread = longestStall([&]() -> QCoro::Task<> {
            model->setHistory(model->service().history(model->selectedProject()));
            co_return;
        });
    }
    return s;
}

// The round with the median gap.
Stall median(std::vector<Stall> v) {
    std::sort(v.begin(), v.end(), [](const Stall& a, const Stall& b) { return a.gap < b.gap; });
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<Stall> emptyStart, emptyGen, emptyMain, bigStart, bigGen, bigMain;
    for (int r = 0; r < rounds; ++r) {
        const Stalls e = measure(0);
        const Stalls b = measure(10'000);
        emptyStart.push_back(e.startUp);
        emptyGen.push_back(e.generation);
        emptyMain.push_back(e.onMainThread);
        bigStart.push_back(b.startUp);
        bigGen.push_back(b.generation);
        bigMain.push_back(b.onMainThread);
    }
    std::printf("Longest main-thread stall (2 ms timer; medians of %d rounds)\n", rounds);
    std::printf("%-40s %20s %20s %7s  %s\n", "", "empty project", "10,000 images", "ratio", "goal");
    auto row = [](const char* name, const std::vector<Stall>& empty, const std::vector<Stall>& big,
                  bool goal) {
        const Stall e = median(empty), b = median(big);
        std::printf("%-40s %8.2f ms (%5.2f ms) %8.2f ms (%5.2f ms) %6.2fx  %s\n", name, e.gap,
                    e.busy, b.gap, b.busy, b.gap / e.gap,
                    goal ? (b.gap / e.gap <= 2.0 ? "<=2x holds" : "<=2x MISSED") : "(contrast)");
    };
    row("start-up refresh", emptyStart, bigStart, true);
    row("generation and its refresh", emptyGen, bigGen, true);
    row("read on the main thread (for contrast)", emptyMain, bigMain, false);
    std::printf("(in brackets: of that stall, the time the main thread was working)\n");
    return 0;
}
