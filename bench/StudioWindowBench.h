#pragma once
// What the window benchmarks share: a scratch home made before Qt starts, projects of many
// images written straight to disk, and the studio's own window (KelmoraApp, so ContentView with
// every area registered) at 1080 × 720 on a closed engine port, on the photo workspace with the
// tools panel and its version history showing.
//
//     int main(int argc, char** argv) {
//         bench::ScratchHome home;              // before QApplication
//         QApplication qt(argc, argv);
//         bench::StudioUnderTest studio(home.projectsRoot());
//         bench::writeProject(home.projectsRoot(), "Big", 10'000);
//         studio.openProject("Big");
//         ...
//     }

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "app/design/Fonts.h"
#include "app/design/Theme.h"
#include "app/history/ThumbnailGrid.h"
#include "app/history/VersionGrid.h"
#include "app/root/ContentView.h"
#include "app/shell/KelmoraApp.h"
#include "app/shell/StudioWindow.h"
#include "app/tools/ToolsPanel.h"
#include "app/window/RightModule.h"
#include "app/window/WorkspaceArea.h"
#include "kit/AppPaths.h"
#include "kit/GenerationStore.h"
#include "kit/http/HTTPClient.h"

namespace kelmora::bench {

inline double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The process's resident memory in MB (VmRSS).
inline double residentMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// HOME and the XDG folders in a fresh temporary folder, so the studio's settings and projects
// never touch the user's; made before the QApplication.
class ScratchHome {
public:
    ScratchHome() {
        m_dir.setAutoRemove(true);
        const QString home = m_dir.path();
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (home + "/.cache").toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QDir().mkpath(projectsRoot());
    }
    QString projectsRoot() const { return m_dir.filePath(QStringLiteral("projects")); }

private:
    QTemporaryDir m_dir;
};

// A small picture with some texture, so decoding it is real work.
inline QImage benchPicture() {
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

inline StoredGeneration benchEntry(const QString& project, int i, const QDateTime& newest) {
    StoredGeneration g;
    g.id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 10, QLatin1Char('0'));
    g.file = QStringLiteral("20250601-140327_flux-dev_seed%1.png").arg(i);
    g.project = project;
    g.prompt = QStringLiteral("a lighthouse on a cliff at dusk, volumetric light, 35mm film grain");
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
    g.createdAt = newest.addSecs(-600ll * i);
    return g;
}

// A project folder with `count` entries, newest first, each naming one small PNG hard-linked
// under its name. Returns the manifest's path.
inline QString writeProject(const QString& root, const QString& name, int count) {
    const QString dir = QDir(root).filePath(name);
    QDir().mkpath(dir);
    const QString seed = QDir(root).filePath(QStringLiteral(".bench-seed.png"));
    if (!QFile::exists(seed)) benchPicture().save(seed);
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-60);
    QList<StoredGeneration> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        list.append(benchEntry(name, i, newest));
        const QByteArray target = QDir(dir).filePath(list.last().file).toLocal8Bit();
        if (::link(QFile::encodeName(seed).constData(), target.constData()) != 0)
            QFile::copy(seed, QString::fromLocal8Bit(target));
    }
    const QString manifest = QDir(dir).filePath(QStringLiteral("manifest.json"));
    QSaveFile f(manifest);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(GenerationStore::encodeManifest(list));
        f.commit();
    }
    return manifest;
}

// An update feed that is never reachable, answered at once.
class NoUpdates : public HTTPClient {
public:
    QCoro::Task<HTTPResponse> send(QString, QUrl, HTTPHeaders, std::optional<QByteArray>,
                                   qint64) override {
        HTTPResponse none;
        none.status = 404;
        co_return none;
    }
};

inline quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The two loops below sleep between events, as the studio's own event loop does. A loop that
// asks for events again and again keeps a core busy that the studio's workers would have had.
// (`processEvents` with a time limit never waits, whatever its flags say.)

// Runs the event loop until `done` or `limitMs` passed; false on the limit. `done` is asked
// after each round of events and at least every 5 ms.
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 30'000) {
    QElapsedTimer t;
    t.start();
    QTimer wake;  // also ends a wait that no event would
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(5);
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for `ms` (to within 5 ms).
inline void pump(int ms) {
    QElapsedTimer t;
    t.start();
    pumpUntil([&t, ms] { return t.elapsed() >= ms; }, std::numeric_limits<int>::max());
}

// The studio as a user runs it, its projects in `projectsRoot`.
class StudioUnderTest {
public:
    // With no engine address, the studio talks to a closed port (no engine at all).
    explicit StudioUnderTest(const QString& projectsRoot, QSize size = QSize(1080, 720),
                             const QUrl& engine = {}) {
        AppPaths::setUpApplicationIdentity();
        QSettings().setValue(QStringLiteral("outputRoot"), projectsRoot);
        QSettings().setValue(QStringLiteral("didOnboardV1"), true);
        Theme::apply(*qApp);
        KelmoraApp::Options options;
        options.engineBase = engine.isValid()
                                 ? engine
                                 : QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        options.updateHTTP = std::make_shared<NoUpdates>();
        options.version = QStringLiteral("0.1.0");
        m_app = std::make_unique<KelmoraApp>(options);
        StudioWindow& window = m_app->window();
        window.resize(size);
        window.show();
        pump(200);
        view().state().settings().setDidOnboard(true);
        view().state().workspace().setShowHome(false);
        pump(200);
    }

    ContentView& view() const { return m_app->window().contentView(); }
    StudioModel& model() const { return view().model(); }

    // The version history of the tools panel; null while the panel is not showing.
    ThumbnailGrid* thumbnails() const {
        RightModule* module = view().workspaceArea()->rightModule();
        ToolsPanel* panel = module ? module->findChild<ToolsPanel*>() : nullptr;
        VersionGrid* grid = panel ? panel->versionGrid() : nullptr;
        return grid ? grid->thumbnails() : nullptr;
    }

    // What choosing a project in the project menu does.
    void chooseProject(const QString& name) {
        StudioModel& m = model();
        m.setSelectedProject(name);
        m.refresh();
        view().state().canvas().setFeaturedID(std::nullopt);
    }

    // Chooses the project and waits until the history shows it (and, with thumbnails, until
    // the first screen of them is painted). Returns the milliseconds it took.
    double openProject(const QString& name, int expected, bool waitForThumbnails) {
        ThumbnailGrid* tiles = thumbnails();
        bool painted = false;
        QMetaObject::Connection c;
        if (tiles && waitForThumbnails)
            c = QObject::connect(tiles, &ThumbnailGrid::visibleThumbnailsPainted, tiles,
                                 [&] { painted = true; });
        QElapsedTimer t;
        t.start();
        chooseProject(name);
        pumpUntil([&] {
            if (model().history().size() != expected) return false;
            return !waitForThumbnails || !tiles || expected == 0 || painted;
        });
        const double ms = msSince(t);
        QObject::disconnect(c);
        return ms;
    }

private:
    std::unique_ptr<KelmoraApp> m_app;
};

// The window's thread's time on a CPU and waiting in the run queue for one, in ms
// (/proc/thread-self/schedstat); zeros where the kernel keeps no such count.
struct ThreadTimes {
    double running = 0;
    double queued = 0;
};

inline ThreadTimes threadTimes() {
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
    if (fields.size() < 2) return {};
    return {fields[0].toDouble() / 1e6, fields[1].toDouble() / 1e6};
}

// While `recording` (a benchmark sets it with KELMORA_BENCH_EVENTS), lists on standard error the
// window thread's events of 2 ms or more (their class, event type, start, wall and working
// time; with KELMORA_BENCH_EVENTS=2, the number and time of the paints inside them), in order;
// with KELMORA_BENCH_EVENTS=2, also each paint inside them of 0.5 ms or more.
class EventLog : public QApplication {
public:
    using QApplication::QApplication;
    bool recording = false;
    QElapsedTimer epoch;

    bool notify(QObject* receiver, QEvent* event) override {
        if (recording && m_depth > 0 && event->type() == QEvent::Paint &&
            qEnvironmentVariable("KELMORA_BENCH_EVENTS") == QLatin1String("2")) {
            // The paints inside an event, each with its widget's class and name.
            QElapsedTimer t;
            t.start();
            const bool result = QApplication::notify(receiver, event);
            m_paints += 1;
            m_paintMs += msSince(t);
            if (msSince(t) >= 0.5)
                std::fprintf(stderr, "    paint %.1f ms %s %s\n", msSince(t),
                             receiver->metaObject()->className(),
                             qPrintable(receiver->objectName()));
            return result;
        }
        if (!recording || m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        m_paints = 0;
        m_paintMs = 0;
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        const QByteArray what = QByteArray(receiver->metaObject()->className()) + ":" +
                                QByteArray::number(int(event->type()));
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = msSince(t);
        if (ms >= 2)
            std::fprintf(stderr, "@%.1f %.1f ms %s (working %.1f; %d paints, %.1f ms)\n",
                         double(epoch.nsecsElapsed()) / 1e6 - ms, ms, what.constData(),
                         threadCpuMs() - cpu, m_paints, m_paintMs);
        return result;
    }

private:
    int m_depth = 0;
    int m_paints = 0;
    double m_paintMs = 0;
};

// The longest gap between the ticks of a 2 ms timer on the window's thread from `start` until
// `done`, and how it was spent: working (`busy`), waiting for a CPU on a busy machine
// (`queued`), the rest blocked (on a lock, another thread, the X server).
struct Stall {
    double gap = 0;
    double busy = 0;
    double queued = 0;
};

inline Stall longestStall(const std::function<void()>& start, const std::function<bool()>& done) {
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(2);
    QElapsedTimer clock;
    qint64 last = 0;
    double lastCpu = 0;
    double lastQueued = 0;
    Stall longest;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        const double queued = threadTimes().queued;
        const double gap = double(now - last) / 1e6;
        if (gap > longest.gap) longest = {gap, cpu - lastCpu, queued - lastQueued};
        last = now;
        lastCpu = cpu;
        lastQueued = queued;
    });
    ticks.start();
    clock.start();
    pump(20);  // the timer settles into its rhythm
    longest = {};
    last = clock.nsecsElapsed();
    lastCpu = threadCpuMs();
    lastQueued = threadTimes().queued;
    start();
    pumpUntil(done);
    pump(40);  // a stall at the very end (the paint after the last change) counts too
    return longest;
}

}  // namespace kelmora::bench
