// The first Play in the audio studio: how long the window's thread is held by the click that
// starts the first clip of a run of the studio, against a later Play of another clip (playback
// already loaded), in the real window (KelmoraApp, every area registered) at 1080 × 720.
//
// Each round is a fresh process (playback is set up once per process): it opens the audio
// studio, waits as a user would before clicking (600 ms, through which the window's longest
// stall is taken, so work moved from the click to the opening shows), then times the first
// Play's click and, after stopping it, a second clip's Play. The two are measured turn about in
// every round; the medians of the rounds are compared. After each click the window's longest
// stall over the next 200 ms is taken too, so work moved from the click to the events after it
// shows as well. GStreamer's plugin registry is kept in one file across the rounds, as a user's
// is across runs (it is still checked in each round, and rewritten: one of its plugins depends
// on HOME, which each round has of its own).
//
// Goals: the first Play's click holds the window no more than 50 ms and no more than 1.5× a
// later one's; no stall over 50 ms while the studio opens and readies playback, nor in the
// 200 ms after either click.
//
//     bench_windowfirstplaybench [rounds]      (default 7)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "StudioWindowBench.h"
#include "app/audio/AudioClipRow.h"
#include "app/audio/AudioView.h"
#include "app/design/SymbolButton.h"
#include "tests/app/audio/SilentWav.h"

using namespace kelmora;

namespace {

constexpr double kGoalRatio = 1.5;
constexpr double kGoalStallMs = 50;

struct Play {
    double click = 0;  // ms the click on the clip's play button holds the window's thread
    double after = 0;  // the window's longest stall from the click through the next 200 ms
};

Play clickPlay(AudioClipRow* row) {
    Play play;
    QElapsedTimer since;
    play.after = bench::longestStall(
                     [&] {
                         since.start();
                         QElapsedTimer t;
                         t.start();
                         row->playButton()->click();
                         play.click = bench::msSince(t);
                     },
                     [&] { return since.elapsed() >= 200; })
                     .gap;
    return play;
}

// One round in this process: prints "<longest stall while opening, ms> <first play ms> <later
// play ms> <longest stall after the first play ms> <... after the later play ms>".
int round(int argc, char** argv) {
    bench::ScratchHome home;
    QApplication qt(argc, argv);
    bench::StudioUnderTest studio(home.projectsRoot());
    const QString folder = QDir(home.projectsRoot()).filePath(studio.model().selectedProject());
    QDir().mkpath(folder);
    for (const char* name : {"first.wav", "second.wav"}) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(test::silentWav(2));
    }
    QElapsedTimer open;
    const bench::Stall stall = bench::longestStall(
        [&] {
            open.start();
            studio.view().state().workspace().setAppMode(AppMode::audio);
        },
        [&] { return open.elapsed() >= 600; });
    auto* audio = studio.view().findChild<AudioView*>();
    if (!audio || audio->rows().size() != 2) return 1;
    const QList<AudioClipRow*> rows = audio->rows();
    const Play first = clickPlay(rows[0]);
    rows[0]->playButton()->click();  // stop
    bench::pump(100);
    const Play later = clickPlay(rows[1]);
    rows[1]->playButton()->click();
    std::printf("%.3f %.3f %.3f %.3f %.3f\n", stall.gap, first.click, later.click, first.after,
                later.after);
    return 0;
}

// Every round has a home of its own, and GStreamer scans again, in a helper process it forks,
// each plugin whose registry entry depends on the home folder. A user's home stays put, so once
// the uncounted round has written the registry the counted rounds take it as it stands.
void keepRegistry() {
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY_UPDATE"))
        qputenv("GST_REGISTRY_UPDATE", QByteArrayLiteral("no"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--round") return round(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    QTemporaryDir registry;
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY"))
        qputenv("GST_REGISTRY",
                registry.filePath(QStringLiteral("gst-registry.bin")).toLocal8Bit());
    std::vector<double> opens, firsts, laters, firstsAfter, latersAfter;
    // Round 0 builds the registry and is not counted.
    for (int i = -1; i < rounds; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--round")});
        if (!child.waitForFinished(120'000) || child.exitCode() != 0) {
            std::fprintf(stderr, "round %d failed\n", i + 1);
            return 1;
        }
        const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
        if (values.size() != 5) return 1;
        if (i < 0) {
            keepRegistry();
            continue;
        }
        opens.push_back(values[0].toDouble());
        firsts.push_back(values[1].toDouble());
        laters.push_back(values[2].toDouble());
        firstsAfter.push_back(values[3].toDouble());
        latersAfter.push_back(values[4].toDouble());
        std::fprintf(stderr,
                     "round %d: opening %s, first Play %s, later Play %s, after them %s, %s ms\n",
                     i + 1, values[0].constData(), values[1].constData(), values[2].constData(),
                     values[3].constData(), values[4].constData());
    }
    const double open = bench::median(opens), first = bench::median(firsts),
                 later = bench::median(laters), firstAfter = bench::median(firstsAfter),
                 laterAfter = bench::median(latersAfter);
    const double ratio = later > 0 ? first / later : 0;
    std::printf(
        "longest stall while the studio opens and readies playback: %.1f ms (median of "
        "%d; goal <= %.0f ms)%s\n",
        open, rounds, kGoalStallMs, open <= kGoalStallMs ? "" : "  MISSED");
    std::printf("first Play holds the window %.1f ms, a later Play %.1f ms\n", first, later);
    std::printf("first Play / later Play: %.2fx (goal <= %.1fx)%s\n", ratio, kGoalRatio,
                ratio <= kGoalRatio ? "" : "  MISSED");
    std::printf("first Play stall: %.1f ms (goal <= %.0f ms)%s\n", first, kGoalStallMs,
                first <= kGoalStallMs ? "" : "  MISSED");
    std::printf(
        "longest stall in the 200 ms from the first Play's click: %.1f ms, from a later "
        "Play's: %.1f ms (goal <= %.0f ms)%s\n",
        firstAfter, laterAfter, kGoalStallMs,
        std::max(firstAfter, laterAfter) <= kGoalStallMs ? "" : "  MISSED");
    return 0;
}
