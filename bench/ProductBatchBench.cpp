// A product folder batch in the real window: 20 product photos, a scene chosen, a brand logo and
// ad text, "Also export every social size" on, the folder answered through the studio's folder
// panel and the batch button clicked, against the stand-in engine. The time runs from the click
// to the batch's success line. Its baseline is the on-device cut-out alone of the same 20 photos
// (decoded and cut out one after another), the one step no batch can skip. Baseline and batch
// take turns, each batch in a fresh project. The baseline is its quickest turn: a turn that finds
// the memory it needs handed back to the system pays for every page of it again (up to half as
// long again), which is no part of the cut-out's work and would flatter the ratio. Goal: the
// batch with its kits within 2.5× the cut-outs (and, printed beside it, the batch without kits).
// Beside it, the longest the window's thread was blocked during a batch (the longest gap between
// two ticks of a 2 ms timer; median of the batches): at most 50 ms.
//
// With KELMORA_BENCH_EVENTS set, the window thread's events of 2 ms or more during each batch
// are listed on standard error (see EventLog).
//
//     bench_productbatchbench [turns] [photos]
#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "BenchEngine.h"
#include "StudioWindowBench.h"
#include "app/product/ProductImages.h"
#include "app/product/ProductScenePresets.h"
#include "app/product/ProductStudioView.h"
#include "app/tools/BackgroundRemoval.h"
#include "engine/core/EngineClient.h"
#include "kit/WorkPool.h"
#include "tests/support/SyntheticImages.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

// A phone-sized product photo: a shaded disc of its own colour on a textured backdrop.
QImage productPhoto(int i) {
    const int w = 1600, h = 1200;
    const QColor colour = QColor::fromHsv((i * 47) % 360, 200, 190);
    return test::synthetic::discsOnTexture(
        w, h, {test::Disc{QPointF(w * (0.4 + 0.01 * i), h * 0.5), h * 0.3, colour}},
        unsigned(i + 3));
}

double cutoutsAlone(const QStringList& photos) {
    QElapsedTimer t;
    t.start();
    for (const QString& path : photos)
        if (!BackgroundRemoval::cutout(ProductImages::read(path)))
            throw std::runtime_error("no subject in a bench photo");
    return msSince(t);
}

class Window {
public:
    Window(const QString& root, const QUrl& engine) : m_window(root, QSize(1920, 1080), engine) {
        view().state().workspace().setAppMode(AppMode::product);
        if (!pumpUntil([this] { return view().windowContext().engine().online(); }))
            throw std::runtime_error("the window never saw the engine");
        m_studio = view().findChild<ProductStudioView*>();
        if (!m_studio) throw std::runtime_error("no product studio");
        m_studio->studio().update([](ProductStudio::State& s) {
            s.selectedScene = ProductScenes::all().first();
            s.adHeadline = QStringLiteral("Summer Sale");
            s.adSubtext = QStringLiteral("Now 30% off");
        });
    }
    ContentView& view() const { return m_window.view(); }

    // The longest the window's thread went without a tick of its 2 ms timer in the last batch:
    // the longest the window was blocked.
    double longestBlock() const { return m_longestBlock; }

    // One batch of the folder into a project of its own; the milliseconds from the click.
    double batch(const QString& folder, const QString& project, bool withKit, int photos) {
        StudioModel& model = view().model();
        model.setSelectedProject(project);
        QCoro::waitFor(model.refresh());
        m_studio->studio().update([withKit](ProductStudio::State& s) {
            s.batchExportKit = withKit;
            s.results.clear();
            s.status.reset();
        });
        m_studio->panels().openFolder = [folder](QWidget*, const QString&, const QString&,
                                                 FilePanels::Done done) { done(folder); };
        pump(50);
        bool ended = false;
        const QMetaObject::Connection c =
            QObject::connect(&m_studio->studio(), &ProductStudio::operationEnded,
                             &m_studio->studio(), [&ended] { ended = true; });
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(2);
        QElapsedTimer sinceTick;
        m_longestBlock = 0;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            m_longestBlock = std::max(m_longestBlock, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.start();
        });
        ticks.start();
        pump(20);  // the timer settles into its rhythm
        QElapsedTimer t;
        t.start();
        sinceTick.start();
        m_longestBlock = 0;
        auto* log = dynamic_cast<EventLog*>(qApp);
        if (log && qEnvironmentVariableIsSet("KELMORA_BENCH_EVENTS")) {
            log->epoch.start();
            log->recording = true;
        }
        m_studio->batchButton()->click();
        const bool done = pumpUntil([&ended] { return ended; }, 600'000);
        const double ms = msSince(t);
        if (log) log->recording = false;
        ticks.stop();
        m_longestBlock = std::max(m_longestBlock, double(sinceTick.nsecsElapsed()) / 1e6);
        QObject::disconnect(c);
        const QString expected = QStringLiteral("✓ %1/%1 product campaigns ready").arg(photos);
        const std::optional<QString> status = m_studio->studio().state().status;
        if (!done || !status || !status->startsWith(expected))
            throw std::runtime_error("the batch did not finish: " +
                                     status.value_or(QStringLiteral("no status")).toStdString());
        // What the batch left to workers is waited for outside the timings.
        workPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        pump(100);
        return ms;
    }

private:
    StudioUnderTest m_window;
    ProductStudioView* m_studio = nullptr;
    double m_longestBlock = 0;
};

}  // namespace

int main(int argc, char** argv) {
    ScratchHome home;
    EventLog qt(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int photos = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20;
    const QString root = home.projectsRoot();
    try {
        QTemporaryDir folder;
        QStringList paths;
        for (int i = 0; i < photos; ++i) {
            const QString path =
                folder.filePath(QStringLiteral("photo-%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            if (!productPhoto(i).save(path, "JPG", 92))
                throw std::runtime_error("photo not written");
            paths << path;
        }
        BenchEngine engine(root);
        Window window(root, engine.base());
        cutoutsAlone(paths.mid(0, 2));  // the vision module loaded, caches warm

        std::printf(
            "A product folder batch of %d photos in the window beside the cut-outs alone "
            "(medians of %d turns about)\n",
            photos, turns);
        std::vector<double> base, kit, plain, blocks;
        for (int i = 0; i < turns; ++i) {
            base.push_back(cutoutsAlone(paths));
            kit.push_back(
                window.batch(folder.path(), QStringLiteral("Kit%1").arg(i), true, photos));
            blocks.push_back(window.longestBlock());
            plain.push_back(
                window.batch(folder.path(), QStringLiteral("Plain%1").arg(i), false, photos));
            blocks.push_back(window.longestBlock());
        }
        const double b = *std::min_element(base.begin(), base.end());
        const double k = median(kit), p = median(plain);
        std::printf("%-26s %10.0f ms  (median %.0f ms)\n", "cut-outs alone, quickest", b,
                    median(base));
        std::printf("%-26s %10.0f ms %7.2fx  <=2.5x %s\n", "batch with every size", k, k / b,
                    k / b <= 2.5 ? "holds" : "MISSED");
        std::printf("%-26s %10.0f ms %7.2fx\n", "batch without the kit", p, p / b);
        // The window stays answering while the batch runs: no block over 50 ms.
        const double block = median(blocks);
        std::printf("%-26s %10.1f ms (longest of every batch: %.1f ms)  <=50 ms %s\n",
                    "longest window block", block, *std::max_element(blocks.begin(), blocks.end()),
                    block <= 50 ? "holds" : "MISSED");
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
