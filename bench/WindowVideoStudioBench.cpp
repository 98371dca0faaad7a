// Opening the video studio on a project of many clips, in the studio's own window (every area
// registered, 1920 × 1080, on an engine that lists three video models), beside a bare grid of
// the same clips' first frames read with libav and painted in widgets of the same size and
// places. Both open in a window already on screen (the bare grid's window shows empty first, the
// studio switches to its page from another): for each, the time from asking for the grid until
// every tile in view has painted its picture, the longest stall of the window's thread meanwhile
// (the gap between two ticks of a 2 ms timer), and the process's resident memory and thread
// count once the pictures show. The studio runs
// with 200 and with 20 clips: its threads must not grow with the number of clips. Each figure
// comes from a process of its own, the bare grid and the studio turn about in every round, and
// the medians are printed with their ratios and goals ("MISSED" where a goal is missed). With
// KELMORA_BENCH_EVENTS set, each studio round also prints where its first opening's longest
// stall went: the switch itself and the window thread's longest events after it; set to 2, also
// every event of 1 ms or more inside that stall, in order (3: in the whole opening). With
// KELMORA_BENCH_PERF_CTL naming the control fifo of a `perf record --control=fifo:...
// --delay=-1` run on one child (`--child studio <root> <clips>`), the recording runs through
// the first opening only. With KELMORA_BENCH_MEMORY set, each child prints where its resident
// memory is when it is measured (malloc's heaps, then the largest mappings) on standard error.
//
// After the openings, each studio round plays the first clip (a click on its tile, which opens
// the player sheet) and then another: how long each click holds the window's thread, and the
// longest stall from it until the clip's first picture has shown (500 ms at least). Goal: the first
// Play stalls the window no more than 50 ms. GStreamer's plugin registry is kept in one file across
// the rounds, as a user's is across runs (an uncounted studio round writes it first, and the
// counted rounds don't check it again).
//
//     bench_windowvideostudiobench [rounds]
#include <malloc.h>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <QtConcurrent>
#include <cstdlib>
#include <tuple>

#include "StudioWindowBench.h"
#include "app/design/ImageCache.h"
#include "app/video/PlayerView.h"
#include "app/video/VideoClipTile.h"
#include "app/video/VideoFrames.h"
#include "app/video/VideoView.h"
#include "app/window/WorkspaceState.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

const QString kProject = QStringLiteral("Clips");
constexpr QSize kWindow(1920, 1080);
constexpr int kTileHeight = 150, kPad = 22, kGap = 14, kMinColumn = 240, kMaxColumn = 360;

int threadCount() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return 0;
}

// Where the resident memory is, for KELMORA_BENCH_MEMORY: the malloc heaps (in use and free),
// then the resident size of the largest mappings by kind, on standard error.
void printMemory() {
    const struct mallinfo2 mi = mallinfo2();
    constexpr double MB = 1024.0 * 1024.0;
    std::fprintf(stderr, "malloc: heaps %.1f MB (in use %.1f, free %.1f), mapped blocks %.1f MB\n",
                 double(mi.arena) / MB, double(mi.uordblks) / MB, double(mi.fordblks) / MB,
                 double(mi.hblkhd) / MB);
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return;
    QMap<QByteArray, double> byKind;
    QByteArray kind;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        const QByteArray first = line.left(line.indexOf(' '));
        if (!first.endsWith(':')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            kind = parts.size() >= 6 ? parts.mid(5).join(' ') : QByteArrayLiteral("[anon]");
            const qsizetype slash = kind.lastIndexOf('/');
            if (slash >= 0) kind = kind.mid(slash + 1);
            continue;
        }
        if (line.startsWith("Rss:"))
            byKind[kind] += line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    QList<std::pair<double, QByteArray>> sorted;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype i = 0; i < std::min<qsizetype>(20, sorted.size()); ++i)
        std::fprintf(stderr, "  %7.1f MB %s\n", sorted[i].first, sorted[i].second.constData());
}

// `count` clips in <root>/Clips, copies of six clips of the size a local model makes (832 × 448,
// 49 frames at 16 fps), each a file of its own with its own date, the newest first.
bool writeClips(const QString& root, int count) {
    const QString folder = QDir(root).filePath(kProject);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QStringList sources = {QStringLiteral("testsrc2"),  QStringLiteral("mandelbrot"),
                                 QStringLiteral("smptebars"), QStringLiteral("gradients"),
                                 QStringLiteral("cellauto"),  QStringLiteral("life")};
    QStringList seeds;
    for (const QString& source : sources) {
        const QString seed = QDir(root).filePath(QStringLiteral(".seed-%1.mp4").arg(source));
        if (!QFile::exists(seed) &&
            QProcess::execute(
                QStringLiteral("ffmpeg"),
                {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 source + QStringLiteral("=size=832x448:rate=16"), QStringLiteral("-frames:v"),
                 QStringLiteral("49"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                 seed}) != 0)
            return false;
        seeds.append(seed);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("video_%1.mp4").arg(i, 4, 10, QLatin1Char('0')));
        if (!QFile::copy(seeds[i % seeds.size()], path)) return false;
        QFile f(path);
        if (f.open(QIODevice::Append))
            f.setFileTime(now.addSecs(-i), QFileDevice::FileModificationTime);
    }
    return true;
}

// An engine that answers what the video studio asks when it opens: three downloaded video
// models, no cloud keys, the smoothing tool missing. It runs on a thread of its own, so its
// answers take nothing from the window's thread.
class CannedEngine : public QThread {
public:
    CannedEngine() {
        moveToThread(this);
        start();
        while (m_port == 0) QThread::msleep(1);
    }
    ~CannedEngine() override {
        quit();
        wait();
    }
    quint16 port() const { return m_port; }

protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const QByteArray head = buffer->left(end);
                    qsizetype length = 0;
                    for (const QByteArray& line : head.split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    if (buffer->size() < end + 4 + length) return;
                    const QByteArray path = head.split(' ').value(1).split('?').value(0);
                    const auto [status, body] = answer(path);
                    buffer->remove(0, end + 4 + length);
                    socket->write("HTTP/1.1 " + status +
                                  "\r\nContent-Type: application/json\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_port = server.serverPort();
        exec();
    }

private:
    static std::pair<QByteArray, QByteArray> answer(const QByteArray& path) {
        if (path == "/api/dt/models")
            return {"200 OK", R"([
 {"ckpt":"wan_v2.1_1.3b_480p_q8p.ckpt","label":"Wan 2.1 T2V 1.3B 480p","family":"Official","downloaded":true},
 {"ckpt":"ltx_2_19b_distilled_q6p.ckpt","label":"LTX-2 19B Distilled","family":"Official","downloaded":true},
 {"ckpt":"wan_v2.2_5b_ti2v_q8p.ckpt","label":"Wan 2.2 TI2V 5B","family":"Official","downloaded":true}])"};
        if (path == "/api/config/keys")
            return {"200 OK", R"({"fal":false,"elevenlabs":false,"hf":false})"};
        if (path == "/api/video/rife") return {"200 OK", R"({"installed":false})"};
        if (path == "/api/status") return {"200 OK", R"({"ok":true})"};
        return {"404 Not Found", R"({"detail":"not here"})"};
    }

    std::atomic<quint16> m_port{0};
};

// Tells a perf recording started with --control to run or stop (see the top).
void perfControl(const char* command) {
    static FILE* control = [] {
        const char* path = std::getenv("KELMORA_BENCH_PERF_CTL");
        return path ? std::fopen(path, "w") : nullptr;
    }();
    if (!control) return;
    std::fprintf(control, "%s\n", command);
    std::fflush(control);
}

// The window thread's longest events (each event handed out by the event loop, with what it
// set off inside it), recorded while `recording` is set: where a stall's time went.
class EventClock : public QApplication {
public:
    using QApplication::QApplication;
    bool recording = false;
    struct Event {
        double ms = 0;
        QByteArray what;
    };
    std::vector<Event> longest;
    // Every event of 1 ms or more and every tick of the stall's timer, in order, with its start
    // (ms since `epoch`): the events inside the longest gap between two ticks.
    struct Step {
        double at = 0, ms = 0, cpu = 0;
        QByteArray what;
        bool tick = false;
    };
    std::vector<Step> steps;
    QElapsedTimer epoch;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!recording || m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        // Read before: the event may delete its receiver.
        const QByteArray what = QByteArray(receiver->metaObject()->className()) + ":" +
                                QByteArray::number(int(event->type()));
        const bool tick = event->type() == QEvent::Timer && receiver->inherits("QTimer") &&
                          static_cast<QTimer*>(receiver)->interval() == 2;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = msSince(t);
        if (ms >= 1 || tick)
            steps.push_back(
                {double(epoch.nsecsElapsed()) / 1e6 - ms, ms, threadCpuMs() - cpu, what, tick});
        if (ms >= 5) {
            longest.push_back(
                {ms, what + " (working " + QByteArray::number(threadCpuMs() - cpu, 'f', 1) + ")"});
            std::sort(longest.begin(), longest.end(),
                      [](const Event& a, const Event& b) { return a.ms > b.ms; });
            if (longest.size() > 3) longest.resize(3);
        }
        return result;
    }

private:
    int m_depth = 0;
};

// What one process measured.
struct Figures {
    double paintMs = 0;
    double stallMs = 0;
    double residentMB = 0;
    int threads = 0;
    // The studio opened a second time (its page and glass already drawn once).
    double againPaintMs = 0;
    double againStallMs = 0;
    // The first clip played (a click on the first tile, which opens the player sheet): how long
    // the click holds the window's thread and the longest stall from it until the clip's first
    // picture has shown; then the same for a later clip, with playback loaded.
    double firstPlayMs = 0;
    double firstPlayStallMs = 0;
    double laterPlayMs = 0;
    double laterPlayStallMs = 0;
    // The first opening's longest events, for reading ("12.3 ms QWidget:77 ...").
    QByteArray events;
    // The studio's gallery as it opened (its scroll area's viewport), which the bare grid is
    // given: both show the same tiles.
    QSize gallery;
};

void print(const Figures& f) {
    if (!f.events.isEmpty()) std::printf("events %s\n", f.events.constData());
    if (f.gallery.isValid())
        std::printf("gallery %d %d\n", f.gallery.width(), f.gallery.height());
    std::printf("%.2f %.2f %.1f %d %.2f %.2f %.2f %.2f %.2f %.2f\n", f.paintMs, f.stallMs,
                f.residentMB, f.threads, f.againPaintMs, f.againStallMs, f.firstPlayMs,
                f.firstPlayStallMs, f.laterPlayMs, f.laterPlayStallMs);
}

// Counts the pictures painted: `tilePainted` tells whether a paint event on a widget is a tile's
// paint with its picture, and which tile that is.
class PaintWatch : public QObject {
public:
    using Tile = std::function<QWidget*(QObject* painted)>;
    explicit PaintWatch(Tile tile) : m_tile(std::move(tile)) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    const QSet<QWidget*>& painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (QWidget* tile = m_tile(watched)) m_painted.insert(tile);
        return false;
    }

private:
    Tile m_tile;
    QSet<QWidget*> m_painted;
};

// The tiles lying in the scroll area's viewport.
template <class T>
QList<T*> inView(QScrollArea* scroll, const QList<T*>& tiles) {
    QList<T*> out;
    const QRect view = scroll->viewport()->rect();
    for (T* tile : tiles)
        if (view.intersects(QRect(tile->mapTo(scroll->viewport(), QPoint(0, 0)), tile->size())))
            out.append(tile);
    return out;
}

// ---- the bare grid: libav first frames painted in plain widgets
// ----------------------------------

class BareTile : public QWidget {
public:
    using QWidget::QWidget;
    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(30, 30, 36));
        if (picture.isNull()) return;
        const QSizeF fill =
            QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF((width() - fill.width()) / 2, (height() - fill.height()) / 2,
                           fill.width(), fill.height()),
                    picture);
    }
};

Figures bareChild(const QString& root, int count, QSize gallery) {
    QStringList clips;
    for (int i = 0; i < count; ++i)
        clips.append(QDir(root).filePath(
            kProject + QStringLiteral("/video_%1.mp4").arg(i, 4, 10, QLatin1Char('0'))));
    // FFmpeg's libraries are in memory before the grid is asked for, as in a program that links
    // them (the studio loads them once its window has settled).
    VideoFrames::loadLibraries();
    // The window is on screen first, with nothing in it, as the studio's is when the video page
    // is asked for: what is timed is the grid opened in it.
    QWidget window;
    window.resize(kWindow);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.show();
    pumpUntil([&] { return window.isVisible() && window.windowHandle() &&
                           window.windowHandle()->isExposed(); },
              10'000);
    pump(300);

    // The frames are read on a pool of their own, one thread a core: on Qt's global pool the
    // window's paints (the raster engine hands large fills to it) would queue behind them.
    QThreadPool decoders;
    decoders.setMaxThreadCount(QThread::idealThreadCount());
    PaintWatch watch([](QObject* w) -> QWidget* {
        auto* tile = dynamic_cast<BareTile*>(w);
        return tile && !tile->picture.isNull() ? tile : nullptr;
    });
    Figures f;
    QElapsedTimer t;
    QList<BareTile*> tiles;
    QList<BareTile*> visible;
    const Stall stall = longestStall(
        [&] {
            t.start();
            auto* scroll = new QScrollArea(&window);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            auto* grid = new QWidget;
            for (int i = 0; i < count; ++i) tiles.append(new BareTile(grid));
            scroll->setWidget(grid);
            // The studio gallery's size and geometry: adaptive columns 240–360 wide, centred,
            // 150 high, 14 apart.
            const int width = gallery.width();
            const int inner = std::max(kMinColumn, width - 2 * kPad);
            const int columns = std::max(1, (inner + kGap) / (kMinColumn + kGap));
            const int tileWidth = std::min(kMaxColumn, (inner - kGap * (columns - 1)) / columns);
            const int left = std::max(kPad, (width - columns * tileWidth - kGap * (columns - 1)) / 2);
            const int rows = (count + columns - 1) / columns;
            for (int i = 0; i < count; ++i)
                tiles[i]->setGeometry(left + (i % columns) * (tileWidth + kGap),
                                      kPad + (i / columns) * (kTileHeight + kGap), tileWidth,
                                      kTileHeight);
            grid->setFixedSize(width, 2 * kPad + rows * kTileHeight + (rows - 1) * kGap);
            scroll->setFixedSize(width + scroll->verticalScrollBar()->sizeHint().width(),
                                 gallery.height());
            column->addWidget(scroll, 0, Qt::AlignLeft | Qt::AlignTop);
            scroll->show();
            column->activate();
            visible = inView(scroll, tiles);
            const int side = ImageCache::bucketFor(std::max(tileWidth, kTileHeight));
            for (BareTile* tile : visible) {
                const QString path = clips[tiles.indexOf(tile)];
                QPointer<BareTile> guard(tile);
                auto future = QtConcurrent::run(&decoders, [path, side] {
                    const std::optional<QImage> first = VideoFrames::read(path, 0);
                    return first ? first->scaled(side, side, Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation)
                                 : QImage();
                });
                auto* watcher = new QFutureWatcher<QImage>(tile);
                QObject::connect(watcher, &QFutureWatcher<QImage>::finished, tile,
                                 [watcher, guard] {
                                     if (!guard) return;
                                     guard->picture = watcher->result();
                                     guard->update();
                                 });
                watcher->setFuture(future);
            }
        },
        [&] {
            if (visible.isEmpty()) return false;
            for (BareTile* tile : visible)
                if (!watch.painted().contains(tile)) return false;
            f.paintMs = msSince(t);
            return true;
        });
    f.stallMs = stall.gap;
    pump(500);
    f.residentMB = residentMB();
    if (qEnvironmentVariableIsSet("KELMORA_BENCH_MEMORY")) printMemory();
    f.threads = threadCount();
    return f;
}

// ---- the studio
// ----------------------------------------------------------------------------------

Figures studioChild(const QString& root) {
    CannedEngine engine;
    AppPaths::setUpApplicationIdentity();
    QSettings().setValue(QStringLiteral("outputRoot"), root);
    QSettings().setValue(QStringLiteral("didOnboardV1"), true);
    Theme::apply(*qApp);
    KelmoraApp::Options options;
    options.engineBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(engine.port()));
    options.updateHTTP = std::make_shared<NoUpdates>();
    options.version = QStringLiteral("0.1.0");
    KelmoraApp app(options);
    StudioWindow& window = app.window();
    window.resize(kWindow);
    window.show();
    ContentView& view = window.contentView();
    view.state().settings().setDidOnboard(true);
    view.state().workspace().setShowHome(false);
    view.model().setSelectedProject(kProject);
    // The engine's model list, as the window's start asks for it.
    pumpUntil([&] { return !view.windowContext().engine().dtModels().isEmpty(); }, 10'000);
    pump(300);

    const PaintWatch::Tile tileOfScreen = [](QObject* w) -> QWidget* {
        auto* screen = qobject_cast<QWidget*>(w);
        if (!screen || screen->objectName() != QLatin1String("playerScreen")) return nullptr;
        auto* still = qobject_cast<PlayerView*>(screen->parentWidget());
        if (!still || still->poster().isNull()) return nullptr;
        return still->parentWidget();  // the tile
    };
    // Opens the studio; the time until every tile in view has painted its picture, and the
    // longest stall meanwhile.
    Stall first;
    double switchMs = 0, switchCpu = 0;
    const auto open = [&](double& paintMs, double& stallMs) {
        auto watch = std::make_unique<PaintWatch>(tileOfScreen);
        QElapsedTimer t;
        VideoView* video = nullptr;
        // The tiles in view, found again only when the tiles (their number, the first and the
        // last), the view's size or its scrolling change: finding them maps every tile into the
        // view, and done() runs after every event (it took about half the window thread's time
        // in the first opening).
        using Key = std::tuple<qsizetype, const void*, const void*, QSize, int>;
        QList<VideoClipTile*> visible;
        Key visibleFor{-1, nullptr, nullptr, {}, 0};
        const Stall stall = longestStall(
            [&] {
                if (first.gap == 0) perfControl("enable");
                t.start();
                const double cpu = threadCpuMs();
                view.state().workspace().setAppMode(AppMode::video);
                switchMs = msSince(t);
                switchCpu = threadCpuMs() - cpu;
            },
            [&] {
                if (!video) video = view.findChild<VideoView*>();
                if (!video || !video->isVisible() || video->tiles().isEmpty()) return false;
                QScrollArea* scroll = video->galleryScroll();
                const QList<VideoClipTile*>& tiles = video->tiles();
                const Key now{tiles.size(), tiles.first(), tiles.last(), scroll->viewport()->size(),
                              scroll->verticalScrollBar()->value()};
                if (now != visibleFor) {
                    visible = inView(scroll, tiles);
                    visibleFor = now;
                }
                if (visible.isEmpty()) return false;
                for (VideoClipTile* tile : visible)
                    if (!watch->painted().contains(tile)) return false;
                paintMs = msSince(t);
                return true;
            });
        stallMs = stall.gap;
        if (first.gap == 0) {
            perfControl("disable");
            first = stall;
        }
    };
    Figures f;
    auto* clock = dynamic_cast<EventClock*>(qApp);
    if (clock) {
        clock->epoch.start();
        clock->recording = true;
    }
    open(f.paintMs, f.stallMs);
    if (clock) {
        clock->recording = false;
        f.events = "stall " + QByteArray::number(first.gap, 'f', 1) + " ms (working " +
                   QByteArray::number(first.busy, 'f', 1) + ", queued " +
                   QByteArray::number(first.queued, 'f', 1) + "); the switch " +
                   QByteArray::number(switchMs, 'f', 1) + " ms (working " +
                   QByteArray::number(switchCpu, 'f', 1) + "); ";
        for (const EventClock::Event& e : clock->longest)
            f.events += QByteArray::number(e.ms, 'f', 1) + " ms " + e.what + "  ";
        const QString detail = qEnvironmentVariable("KELMORA_BENCH_EVENTS");
        if (detail == QLatin1String("2") || detail == QLatin1String("3")) {
            // The events between the two ticks furthest apart ("2"), or all of them with the
            // ticks marked "T" ("3"), each with its start in ms.
            const auto& steps = clock->steps;
            size_t from = 0, to = 0;
            double widest = 0;
            for (size_t i = 0, last = 0; i < steps.size(); ++i)
                if (steps[i].tick) {
                    if (steps[i].at - steps[last].at > widest) {
                        widest = steps[i].at - steps[last].at;
                        from = last;
                        to = i;
                    }
                    last = i;
                }
            if (detail == QLatin1String("3")) {
                from = 0;
                to = steps.size();
                f.events += "| all:";
            } else {
                f.events += "| in it:";
            }
            for (size_t i = from + 1; i < to; ++i)
                f.events += " @" + QByteArray::number(steps[i].at - steps[from].at, 'f', 1) + " " +
                            QByteArray::number(steps[i].ms, 'f', 1) + " ms " + steps[i].what +
                            " (" + QByteArray::number(steps[i].cpu, 'f', 1) + ")" +
                            (steps[i].tick ? "T" : "");
        }
    }
    if (auto* video = view.findChild<VideoView*>())
        f.gallery = video->galleryScroll()->viewport()->size();
    pump(500);
    f.residentMB = residentMB();
    if (qEnvironmentVariableIsSet("KELMORA_BENCH_MEMORY")) printMemory();
    f.threads = threadCount();
    view.state().workspace().setAppMode(AppMode::photo);
    pump(800);
    open(f.againPaintMs, f.againStallMs);
    // A user looks at the clips a moment, then plays one; the sheet is closed after a second.
    pump(600);
    auto* video = view.findChild<VideoView*>();
    const auto play = [&](int index, double& clickMs, double& stallMs) {
        if (!video || video->tiles().size() <= index) return;
        VideoClipTile* tile = video->tiles()[index];
        QElapsedTimer since;
        if (clock && index == 0) {
            clock->longest.clear();
            clock->recording = true;
        }
        const Stall stall = longestStall(
                      [&] {
                          since.start();
                          QElapsedTimer t;
                          t.start();
                          tile->click();
                          clickMs = msSince(t);
                      },
                      [&] {
                          // Until the clip's first picture has shown, and 500 ms at least.
                          PlayerView* sheet = video->sheetPlayer();
                          return since.elapsed() >= 5000 ||
                                 (since.elapsed() >= 500 && sheet && !sheet->frame().isNull());
                      });
        stallMs = stall.gap;
        if (clock && index == 0) {
            clock->recording = false;
            f.events += "| first Play: stall " + QByteArray::number(stall.gap, 'f', 1) +
                        " ms (working " + QByteArray::number(stall.busy, 'f', 1) + ", queued " +
                        QByteArray::number(stall.queued, 'f', 1) + "); ";
            for (const EventClock::Event& e : clock->longest)
                f.events += QByteArray::number(e.ms, 'f', 1) + " ms " + e.what + "  ";
        }
        pump(500);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("videoPlayerSheet") && top->isVisible())
                static_cast<QDialog*>(top)->reject();
        pump(300);
    };
    play(0, f.firstPlayMs, f.firstPlayStallMs);
    play(1, f.laterPlayMs, f.laterPlayStallMs);
    return f;
}

Figures runChild(const QString& self, const QString& kind, const QString& root, int count,
                 QSize gallery = {}) {
    QProcess child;
    child.setProcessChannelMode(qEnvironmentVariableIsSet("KELMORA_BENCH_MEMORY")
                                    ? QProcess::ForwardedErrorChannel
                                    : QProcess::SeparateChannels);
    QStringList arguments = {QStringLiteral("--child"), kind, root, QString::number(count)};
    if (gallery.isValid())
        arguments << QString::number(gallery.width()) << QString::number(gallery.height());
    child.start(self, arguments);
    Figures f;
    if (!child.waitForFinished(300'000)) return f;
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> v = lines.last().split(' ');
    QSize measured;
    for (const QByteArray& line : lines)
        if (line.startsWith("gallery ")) {
            const QList<QByteArray> size = line.split(' ');
            measured = QSize(size.value(1).toInt(), size.value(2).toInt());
        }
    for (const QByteArray& line : lines)
        if (line.startsWith("events ") && qEnvironmentVariableIsSet("KELMORA_BENCH_EVENTS"))
            std::printf("%s, %d clips, first opening: %s\n", qPrintable(kind), count,
                        line.mid(7).constData());
    if (v.size() == 10)
        f = {v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toInt(),
             v[4].toDouble(), v[5].toDouble(), v[6].toDouble(), v[7].toDouble(),
             v[8].toDouble(), v[9].toDouble(), {}, measured};
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    ScratchHome home;
    EventClock qt(argc, argv);
    if (argc >= 5 && QByteArray(argv[1]) == "--child") {
        const QString kind = QString::fromLocal8Bit(argv[2]);
        const QString root = QString::fromLocal8Bit(argv[3]);
        const int count = std::atoi(argv[4]);
        const QSize gallery = argc == 7 ? QSize(std::atoi(argv[5]), std::atoi(argv[6]))
                                        : QSize(kWindow.width() - 16, kWindow.height());
        print(kind == QLatin1String("bare") ? bareChild(root, count, gallery)
                                            : studioChild(root));
        return 0;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir registry;
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY"))
        qputenv("GST_REGISTRY",
                registry.filePath(QStringLiteral("gst-registry.bin")).toLocal8Bit());

    struct Series {
        QString name;
        QString kind;
        int clips;
        std::vector<double> paint{}, stall{}, memory{}, threads{}, againPaint{}, againStall{};
        std::vector<double> firstPlay{}, firstPlayStall{}, laterPlay{}, laterPlayStall{};
    };
    QList<Series> series;
    series.append({QStringLiteral("bare grid, 200 clips"), QStringLiteral("bare"), 200});
    series.append({QStringLiteral("studio, 200 clips"), QStringLiteral("studio"), 200});
    series.append({QStringLiteral("studio, 20 clips"), QStringLiteral("studio"), 20});
    // One projects root per clip count, written once.
    QHash<int, QString> roots;
    for (const Series& s : series) {
        if (roots.contains(s.clips)) continue;
        const QString root = QDir(home.projectsRoot()).filePath(QString::number(s.clips));
        if (!writeClips(root, s.clips)) {
            std::printf("could not write the clips (is ffmpeg installed?)\n");
            return 1;
        }
        roots.insert(s.clips, root);
    }
    // Writes the registry, and tells the size of the studio's gallery, which the bare grid takes.
    const QSize gallery = runChild(self, QStringLiteral("studio"), roots.value(200), 200).gallery;
    if (!gallery.isValid()) {
        std::printf("the studio's gallery did not open\n");
        return 1;
    }
    // Every child has a home of its own, and GStreamer scans again, in a helper process it
    // forks, each plugin whose registry entry depends on the home folder. A user's home stays
    // put, so the counted rounds take the registry as it stands.
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY_UPDATE"))
        qputenv("GST_REGISTRY_UPDATE", QByteArrayLiteral("no"));
    for (int r = 0; r < rounds; ++r)
        for (Series& s : series) {
            const Figures f = runChild(self, s.kind, roots.value(s.clips), s.clips,
                                       s.kind == QLatin1String("bare") ? gallery : QSize());
            s.paint.push_back(f.paintMs);
            s.stall.push_back(f.stallMs);
            s.memory.push_back(f.residentMB);
            s.threads.push_back(f.threads);
            s.againPaint.push_back(f.againPaintMs);
            s.againStall.push_back(f.againStallMs);
            s.firstPlay.push_back(f.firstPlayMs);
            s.firstPlayStall.push_back(f.firstPlayStallMs);
            s.laterPlay.push_back(f.laterPlayMs);
            s.laterPlayStall.push_back(f.laterPlayStallMs);
            if (s.kind == QLatin1String("studio"))
                std::fprintf(stderr,
                             "round %d, %s: opening stall %.1f ms, again %.1f ms; first Play "
                             "%.1f ms (stall %.1f), later Play %.1f ms (stall %.1f)\n",
                             r + 1, qPrintable(s.name), f.stallMs, f.againStallMs, f.firstPlayMs,
                             f.firstPlayStallMs, f.laterPlayMs, f.laterPlayStallMs);
        }

    std::printf("video studio, %dx%d, median of %d rounds\n", kWindow.width(), kWindow.height(),
                rounds);
    std::printf("%-22s %12s %12s %12s %8s\n", "", "painted ms", "stall ms", "memory MB", "threads");
    for (const Series& s : series)
        std::printf("%-22s %12.1f %12.1f %12.1f %8.0f\n", qPrintable(s.name), median(s.paint),
                    median(s.stall), median(s.memory), median(s.threads));
    for (const Series& s : series)
        if (s.kind == QLatin1String("studio"))
            std::printf("%-22s %12.1f %12.1f   (opened again)\n", qPrintable(s.name),
                        median(s.againPaint), median(s.againStall));
    for (const Series& s : series)
        if (s.kind == QLatin1String("studio"))
            std::printf("%-22s first Play %.1f ms (stall %.1f), later Play %.1f ms (stall %.1f)\n",
                        qPrintable(s.name), median(s.firstPlay), median(s.firstPlayStall),
                        median(s.laterPlay), median(s.laterPlayStall));
    const Series& bare = series[0];
    const Series& big = series[1];
    const Series& small = series[2];
    const double paintRatio = median(big.paint) / std::max(1.0, median(bare.paint));
    const double memoryRatio = median(big.memory) / std::max(1.0, median(bare.memory));
    const double stall = median(big.stall);
    const double threadGrowth = median(big.threads) - median(small.threads);
    auto verdict = [](bool ok) { return ok ? "" : "  MISSED"; };
    std::printf("tiles painted: %.2fx the bare grid (goal <= 1.5x)%s\n", paintRatio,
                verdict(paintRatio <= 1.5));
    std::printf("memory: %.2fx the bare grid (goal <= 2x)%s\n", memoryRatio,
                verdict(memoryRatio <= 2.0));
    const double againStall = median(big.againStall);
    std::printf("longest stall opening: %.1f ms, opened again: %.1f ms (goal <= 50 ms)%s\n", stall,
                againStall, verdict(stall <= 50 && againStall <= 50));
    const double firstPlay = std::max(median(big.firstPlay), median(big.firstPlayStall));
    std::printf("first Play with 200 clips: click %.1f ms, longest stall %.1f ms (goal <= 50 ms)%s\n",
                median(big.firstPlay), median(big.firstPlayStall), verdict(firstPlay <= 50));
    std::printf("threads with 200 clips vs 20: %+.0f (goal: independent of the clips, <= 2)%s\n",
                threadGrowth, verdict(threadGrowth <= 2));
    return 0;
}
