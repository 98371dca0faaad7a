// Opening a big project: the time from choosing the project to the version history's first
// screen painted with its thumbnails, for 10,000 and 100,000 images, beside a bare JSON parse
// of the same manifest (read from disk and parsed with QJsonDocument) in the same turn. Goal:
// the first screen within 150 ms for 10,000 images, warm (the files already in the page cache;
// the studio model, its manifest reader and the thumbnail cache fresh for every turn).
//
// The grid sits in a panel-sized scrolling column, as in the tools panel. The pictures are one
// small PNG hard-linked under every entry's name.
//
//     bench_historygridbench                           # Google Benchmark cases, then the goals
//     bench_historygridbench --benchmark_filter=none   # only the goals
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QSaveFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include "app/design/ImageCache.h"
#include "app/history/ThumbnailGrid.h"
#include "app/history/VersionGrid.h"
#include "app/shell/AppContext.h"
#include "app/window/WindowContext.h"
#include "engine/installer/EngineProcess.h"
#include "kit/ProviderRegistry.h"

using namespace kelmora;

namespace {

const QString kProject = QStringLiteral("Bench");

// A small picture with some texture, so decoding it is real work.
QImage picture() {
    QImage img(320, 320, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor(40, 52, 96));
    sky.setColorAt(1, QColor(230, 140, 100));
    p.fillRect(img.rect(), sky);
    for (int i = 0; i < 400; ++i)
        p.fillRect(QRect((i * 73) % 320, (i * 151) % 320, 6, 6),
                   QColor::fromHsv((i * 37) % 360, 120, 200));
    return img;
}

struct Project {
    QTemporaryDir root;
    QString manifest;
    int entries;

    explicit Project(int count) : entries(count) {
        const QString dir = root.filePath(kProject);
        QDir().mkpath(dir);
        const QString seed = root.filePath("seed.png");
        picture().save(seed);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<StoredGeneration> list;
        list.reserve(count);
        for (int i = 0; i < count; ++i) {
            StoredGeneration g;
            g.id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 10, QLatin1Char('0'));
            g.file = QStringLiteral("20250601-140327_flux-dev_seed%1.png").arg(i);
            g.project = kProject;
            g.prompt = QStringLiteral("a lighthouse on a cliff at dusk, volumetric light, 35mm");
            g.negativePrompt = QStringLiteral("blurry");
            g.width = 1024;
            g.height = 1024;
            g.steps = 28;
            g.guidance = 3.5;
            g.seed = 1000 + i;
            g.modelID = QStringLiteral("flux/dev");
            g.providerID = QStringLiteral("local");
            g.elapsed = 12.5;
            // Newest first, an image every ten minutes.
            g.createdAt = now.addSecs(-600ll * i);
            list.append(g);
            const QByteArray target = QDir(dir).filePath(g.file).toLocal8Bit();
            if (::link(seed.toLocal8Bit().constData(), target.constData()) != 0)
                QFile::copy(seed, QString::fromLocal8Bit(target));
        }
        manifest = QDir(dir).filePath(QStringLiteral("manifest.json"));
        QSaveFile f(manifest);
        f.open(QIODevice::WriteOnly);
        f.write(GenerationStore::encodeManifest(list));
        f.commit();
    }
};

// The projects and panels made so far; released before the application object goes.
std::map<int, std::unique_ptr<Project>>& projects() {
    static std::map<int, std::unique_ptr<Project>> made;
    return made;
}

Project& project(int count) {
    auto& p = projects()[count];
    if (!p) {
        QElapsedTimer t;
        t.start();
        p = std::make_unique<Project>(count);
        std::fprintf(stderr, "made a project of %d images in %.0f ms\n", count,
                     double(t.elapsed()));
    }
    return *p;
}

std::shared_ptr<StudioModel> modelOn(const QString& root) {
    return std::make_shared<StudioModel>(
        GenerationService(
            std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{}, nullptr),
            GenerationStore(root)),
        nullptr);
}

// A window's worth of state around one version history in a panel-sized scrolling column.
struct Panel {
    std::shared_ptr<Clock> clock = Clock::system();
    AppContext app;
    WindowState state{clock};
    EngineProcess process{app.engine()};
    WindowActions actions;
    WindowContext context{app, state, process, actions};
    QScrollArea scroll;
    VersionGrid* grid;

    explicit Panel(const QString& root)
        : app(std::make_unique<EngineClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), clock),
              modelOn(root), clock) {
        scroll.setWidgetResizable(true);
        scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid = new VersionGrid(context, nullptr);
        scroll.setWidget(grid);
        scroll.resize(252, 820);
        scroll.show();
        QCoreApplication::processEvents();
    }
};

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

struct Turn {
    double open = 0;   // choosing the project → first screen painted with its thumbnails
    double parse = 0;  // reading the manifest and QJsonDocument::fromJson
};

Turn measure(Project& p, Panel& panel) {
    Turn turn;
    {
        QElapsedTimer t;
        t.start();
        QFile f(p.manifest);
        f.open(QIODevice::ReadOnly);
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        benchmark::DoNotOptimize(doc.isArray());
        turn.parse = msSince(t);
    }
    // A fresh model (and so a fresh manifest reader) and a fresh thumbnail cache each turn.
    auto model = modelOn(p.root.path());
    panel.app.setModel(model);
    ImageCache cache;
    ThumbnailGrid* tiles = panel.grid->thumbnails();
    tiles->setCache(&cache);
    QCoreApplication::processEvents();
    bool painted = false;
    const auto c = QObject::connect(tiles, &ThumbnailGrid::visibleThumbnailsPainted, tiles,
                                    [&] { painted = true; });

    QElapsedTimer t;
    t.start();
    model->setSelectedProject(kProject);
    model->refresh();
    while (!painted && t.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // A turn that never painted its thumbnails counts as the 20 s it waited.
    turn.open = msSince(t);
    QObject::disconnect(c);
    tiles->setCache(nullptr);
    // Back to an empty project, untimed.
    panel.app.setModel(modelOn(p.root.path()));
    QCoreApplication::processEvents();
    return turn;
}

std::map<Project*, std::unique_ptr<Panel>>& panels() {
    static std::map<Project*, std::unique_ptr<Panel>> made;
    return made;
}

Panel& panelFor(Project& p) {
    auto& panel = panels()[&p];
    if (!panel) panel = std::make_unique<Panel>(p.root.path());
    return *panel;
}

void BM_OpenProjectFirstScreen(benchmark::State& state) {
    Project& p = project(int(state.range(0)));
    Panel& panel = panelFor(p);
    measure(p, panel);  // warms the page cache
    for (auto _ : state) state.SetIterationTime(measure(p, panel).open / 1000.0);
}

void BM_BareManifestParse(benchmark::State& state) {
    Project& p = project(int(state.range(0)));
    for (auto _ : state) {
        QFile f(p.manifest);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(QJsonDocument::fromJson(f.readAll()).isArray());
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void printGoals() {
    std::printf("\nFirst screen of the version history after choosing a project (medians, warm)\n");
    std::printf("%10s %14s %16s %8s  %s\n", "entries", "first screen", "bare JSON parse", "ratio",
                "goal");
    for (int count : {10'000, 100'000}) {
        Project& p = project(count);
        Panel& panel = panelFor(p);
        measure(p, panel);
        const int turns = count >= 100'000 ? 5 : 11;
        std::vector<double> open, parse;
        for (int i = 0; i < turns; ++i) {
            const Turn t = measure(p, panel);
            open.push_back(t.open);
            parse.push_back(t.parse);
        }
        const double o = median(open), b = median(parse);
        const char* goal =
            count == 10'000 ? (o <= 150 ? "<=150 ms holds" : "<=150 ms MISSED") : "(measured)";
        std::printf("%10d %11.1f ms %13.1f ms %7.2fx  %s\n", count, o, b, o / b, goal);
    }
}

}  // namespace

BENCHMARK(BM_OpenProjectFirstScreen)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_BareManifestParse)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoals();
    panels().clear();
    projects().clear();
    return 0;
}
