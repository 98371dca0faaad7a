#pragma once
// What the two project-switch benchmarks (bench_windowstallbench, bench_historygridbench) share.
// Every measurement runs in a process of its own, so no decoded picture, parsed manifest or
// warmed allocator of an earlier turn helps the next; the window is the studio's own
// (KelmoraApp, every area) at its default size under X, with pictures the size the studio makes
// (1024 px, the fine grain of a photograph, so each PNG is as slow to decode as a generated
// one). Without DISPLAY the benchmark starts an Xvfb of its own for the run.
//
//     int main(int argc, char** argv) {
//         if (isSwitchChild(argc, argv)) return switchChild(argc, argv);   // first of all
//         ScratchDisplay display;
//         ScratchHome home;
//         QApplication qt(argc, argv);
//         writePhotoProject(home.projectsRoot(), "Big", 10'000);
//         const auto figures = runSwitch(home.projectsRoot(), "Big", 10'000);
//     }

#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

#include "StudioWindowBench.h"
#include "app/design/ImageCache.h"
#include "kit/HeapWarmUp.h"

namespace kelmora::bench {

// The project a child opens first, before the timed switch, unless told another: a small one.
inline const QString kSwitchStart = QStringLiteral("Start");
inline constexpr int kSwitchStartSize = 3;
// The project a new user's studio opens on: an empty one, the history grid not yet shown.
inline const QString kSwitchStartEmpty = QStringLiteral("StartEmpty");

// An X server for the children: the one in DISPLAY, else an Xvfb of this run's own.
class ScratchDisplay {
public:
    ScratchDisplay() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            // A display number unlikely to be taken: from the process id.
            const QString display = QStringLiteral(":%1").arg(700 + getpid() % 300);
            m_xvfb.start(QStringLiteral("Xvfb"),
                         {display, QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
            if (!m_xvfb.waitForStarted(5000)) {
                std::printf("Xvfb did not start.\n");
                std::exit(1);
            }
            ::usleep(500'000);
            qputenv("DISPLAY", display.toLocal8Bit());
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    ~ScratchDisplay() {
        if (m_xvfb.state() == QProcess::NotRunning) return;
        m_xvfb.terminate();
        m_xvfb.waitForFinished(3000);
    }
    ScratchDisplay(const ScratchDisplay&) = delete;
    ScratchDisplay& operator=(const ScratchDisplay&) = delete;

private:
    QProcess m_xvfb;
};

// A 1024-px picture: a sky gradient with shapes, and a grain of ±6 levels on every pixel, so its
// PNG holds about as many bytes as a generated image's. `variant` changes the colours.
inline QImage photoPicture(int variant, int side = 1024) {
    QImage img(side, side, QImage::Format_RGB32);
    {
        QPainter p(&img);
        QLinearGradient sky(0, 0, 0, side);
        sky.setColorAt(0, QColor::fromHsv((200 + variant * 40) % 360, 140, 110));
        sky.setColorAt(1, QColor::fromHsv((20 + variant * 40) % 360, 120, 230));
        p.fillRect(img.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 60; ++i) {
            p.setBrush(QColor::fromHsv((i * 37 + variant * 11) % 360, 110, 190));
            p.drawEllipse(QRectF((i * 173) % side, (i * 311) % side, 30 + i % 90, 20 + i % 70));
        }
    }
    QRandomGenerator grain(quint32(variant + 1));
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int d = int(grain.bounded(13u)) - 6;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                           std::clamp(qBlue(c) + d, 0, 255));
        }
    }
    return img;
}

// A project folder with `count` entries, newest first, each naming a 1024-px PNG (eight
// different pictures, hard-linked under every entry's name). Returns the manifest's path.
inline QString writePhotoProject(const QString& root, const QString& name, int count) {
    constexpr int variants = 8;
    for (int v = 0; v < variants; ++v) {
        const QString seed = QDir(root).filePath(QStringLiteral(".photo-%1.png").arg(v));
        if (!QFile::exists(seed)) photoPicture(v).save(seed);
    }
    const QString dir = QDir(root).filePath(name);
    QDir().mkpath(dir);
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-60);
    QList<StoredGeneration> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        list.append(benchEntry(name, i, newest));
        const QString seed = QDir(root).filePath(QStringLiteral(".photo-%1.png").arg(i % variants));
        const QByteArray target = QFile::encodeName(QDir(dir).filePath(list.last().file));
        if (::link(QFile::encodeName(seed).constData(), target.constData()) != 0)
            QFile::copy(seed, QFile::decodeName(target));
    }
    const QString manifest = QDir(dir).filePath(QStringLiteral("manifest.json"));
    QSaveFile f(manifest);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(GenerationStore::encodeManifest(list));
        f.commit();
    }
    return manifest;
}

// What one child measured on choosing a project.
struct SwitchFigures {
    double stall = 0;        // longest gap between two ticks of a 2 ms timer, ms
    double busy = 0;         // how much of that gap the window's thread was working, ms
    double queued = 0;       // how much of it the thread waited for a CPU, ms
    double firstScreen = 0;  // choosing → the first screen of its thumbnails painted, ms
    double residentMB = 0;   // resident memory half a second after, MB
    int tiles = 0;           // thumbnails on the first screen
    int pictured = 0;        // of them, those showing their picture when it was painted
};

inline bool isSwitchChild(int argc, char** argv) {
    return (argc == 5 || argc == 7) && QByteArray(argv[1]) == "--switch";
}

// The child: starts the studio on the start project (the small one, or the one named with its
// number of entries), then chooses `project` in the project menu and prints its figures on one
// line.
//     <program> --switch <projects root> <project> <entries> [<start project> <entries>]
inline int switchChild(int argc, char** argv) {
    // What the studio's main() does first.
    HeapWarmUp::keepLargeBlocksApart();
    EventLog qt(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[2]);
    const QString project = QString::fromLocal8Bit(argv[3]);
    const int count = std::atoi(argv[4]);
    const QString start = argc == 7 ? QString::fromLocal8Bit(argv[5]) : kSwitchStart;
    const int startCount = argc == 7 ? std::atoi(argv[6]) : kSwitchStartSize;
    StudioUnderTest studio(root, StudioWindow::defaultSize);
    studio.openProject(start, startCount, true);
    pump(300);
    ThumbnailGrid* tiles = studio.thumbnails();
    if (!tiles) {
        std::printf("The version history is not showing.\n");
        return 1;
    }
    QElapsedTimer clock;
    double firstScreen = 0;
    // The first screen is the chosen project's newest tiles painted with their pictures, the
    // rest of its history possibly still being read (the start project has fewer tiles).
    const qsizetype firstTiles = std::min<qsizetype>(count, HistoryRules::maxShown);
    int pictured = 0;
    QObject::connect(tiles, &ThumbnailGrid::visibleThumbnailsPainted, tiles, [&] {
        if (firstScreen != 0 || count <= startCount || tiles->ids().size() != firstTiles)
            return;
        firstScreen = msSince(clock);
        const QRectF seen(tiles->visibleRegion().boundingRect());
        for (const QString& id : tiles->ids())
            if (seen.intersects(QRectF(tiles->cellRect(id))) && tiles->hasImage(id)) ++pictured;
    });
    const Stall stall = longestStall(
        [&] {
            clock.start();
            if (qEnvironmentVariableIsSet("KELMORA_BENCH_EVENTS")) {
                qt.epoch.start();
                qt.recording = true;
            }
            studio.chooseProject(project);
        },
        [&] {
            return studio.model().history().size() == count && (count == 0 || firstScreen > 0);
        });
    qt.recording = false;
    if (count == 0) firstScreen = 0;
    int shown = 0;
    const QRectF visible(tiles->visibleRegion().boundingRect());
    for (const QString& id : tiles->ids())
        if (visible.intersects(QRectF(tiles->cellRect(id)))) ++shown;
    pump(500);
    std::printf("figures stall=%.2f busy=%.2f queued=%.2f first=%.2f rss=%.1f tiles=%d "
                "pictured=%d\n",
                stall.gap, stall.busy, stall.queued, firstScreen, residentMB(),
                count == 0 ? 0 : shown, pictured);
    std::fflush(stdout);
    return 0;
}

// Runs the child for one project (from the small start project, or from `start`, which holds
// `startCount` entries); nothing when it failed.
inline std::optional<SwitchFigures> runSwitch(const QString& root, const QString& project,
                                              int count, const QString& start = {},
                                              int startCount = 0) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments = {QStringLiteral("--switch"), root, project, QString::number(count)};
    if (!start.isEmpty()) arguments << start << QString::number(startCount);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(300'000)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("figures ")) continue;
        SwitchFigures f;
        for (const QByteArray& field : line.mid(8).split(' ')) {
            const int eq = field.indexOf('=');
            const QByteArray key = field.left(eq);
            const double value = field.mid(eq + 1).toDouble();
            if (key == "stall") f.stall = value;
            if (key == "busy") f.busy = value;
            if (key == "queued") f.queued = value;
            if (key == "first") f.firstScreen = value;
            if (key == "rss") f.residentMB = value;
            if (key == "tiles") f.tiles = int(value);
            if (key == "pictured") f.pictured = int(value);
        }
        return f;
    }
    const QList<QByteArray> errors = child.readAllStandardError().trimmed().split('\n');
    std::printf("(a child for %s printed no figures: exit %d, %s)\n", qPrintable(project),
                child.exitCode(), errors.last().constData());
    return std::nullopt;
}

}  // namespace kelmora::bench
