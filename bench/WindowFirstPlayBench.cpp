// The first Play in the audio studio: how long the window's thread is held by the click that
// starts the first clip of a run of the studio, and how long until that clip sounds (its
// player's position moving), in the real window (KelmoraApp, every area registered) at
// 1080 × 720, on a project of 500 clips. Its baseline is a bare player: a plain window of the
// same size whose button makes the studio's player over Qt Multimedia and plays the same clip,
// timed the same way. A later Play of another clip (playback already loaded) is timed too.
//
// Each round is a fresh process for each side (playback is set up once per process), the bare
// player and the studio turn about. The studio's side opens the audio studio, waits as a user
// would before clicking (600 ms, through which the window's longest stall is taken, so work
// moved from the click to the opening shows), then times the first Play and, after stopping it,
// a second clip's Play; the bare side shows its window, waits the same 600 ms and times its
// first Play. After each click the window's longest stall over the next 200 ms is taken too, so
// work moved from the click to the events after it shows as well. The medians of the rounds are
// compared. GStreamer's plugin registry is kept in one file across the rounds, as a user's is
// across runs (it is still checked in each round, and rewritten: one of its plugins depends on
// HOME, which each round has of its own).
//
// Goals: the first Play's clip sounds within 1.5× the bare player's first Play; the first
// Play's click holds the window no more than 50 ms and no more than 1.5× a later one's; no stall
// over 50 ms while the studio opens and readies playback, nor in the 200 ms after either click.
//
//     bench_windowfirstplaybench [rounds]      (default 7)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>

#include "StudioWindowBench.h"
#include "app/audio/AudioClipRow.h"
#include "app/audio/AudioStudio.h"
#include "app/audio/AudioView.h"
#include "app/design/SymbolButton.h"
#include "app/video/MediaPlayer.h"
#include "tests/app/audio/SilentWav.h"

using namespace kelmora;

namespace {

constexpr double kGoalRatio = 1.5;
constexpr double kGoalStallMs = 50;

constexpr int kClips = 500;

struct Play {
    double click = 0;   // ms the click on the clip's play button holds the window's thread
    double after = 0;   // the window's longest stall from the click through the next 200 ms
    double sounds = 0;  // ms from the click until a player's position moves
};

// Whether one of the players under `owner` has begun to sound.
bool sounding(const QObject* owner) {
    for (const MediaPlayer* player : owner->findChildren<MediaPlayer*>())
        if (player->playbackState() == MediaPlayer::PlayingState && player->position() > 0)
            return true;
    return false;
}

Play clickPlay(QAbstractButton* button, const QObject* owner) {
    Play play;
    QElapsedTimer since;
    play.after = bench::longestStall(
                     [&] {
                         since.start();
                         QElapsedTimer t;
                         t.start();
                         button->click();
                         play.click = bench::msSince(t);
                     },
                     [&] {
                         if (play.sounds == 0 && sounding(owner))
                             play.sounds = bench::msSince(since);
                         return since.elapsed() >= 200 &&
                                (play.sounds > 0 || since.elapsed() >= 10'000);
                     })
                     .gap;
    return play;
}

// The clips of a round: `count` seconds-long silent clips, the first two named first and second.
bool writeClips(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString name = i == 0   ? QStringLiteral("first.wav")
                             : i == 1 ? QStringLiteral("second.wav")
                                      : QStringLiteral("clip-%1.wav").arg(i, 4, 10, QLatin1Char('0'));
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(test::silentWav(2));
    }
    return true;
}

// One round of the studio in this process: prints "<longest stall while opening, ms> <first
// play ms> <later play ms> <longest stall after the first play ms> <... after the later play
// ms> <first play sounds, ms>".
int studioRound(int argc, char** argv) {
    bench::ScratchHome home;
    QApplication qt(argc, argv);
    bench::StudioUnderTest studio(home.projectsRoot());
    const QString folder = QDir(home.projectsRoot()).filePath(studio.model().selectedProject());
    if (!writeClips(folder, kClips)) return 1;
    QElapsedTimer open;
    const bench::Stall stall = bench::longestStall(
        [&] {
            open.start();
            studio.view().state().workspace().setAppMode(AppMode::audio);
        },
        [&] { return open.elapsed() >= 600; });
    auto* audio = studio.view().findChild<AudioView*>();
    if (!audio || audio->rows().size() < 2) return 1;
    const QList<AudioClipRow*> rows = audio->rows();
    // The studio's players belong to its sound player.
    const QObject* players = &audio->studio().player();
    const Play first = clickPlay(rows[0]->playButton(), players);
    rows[0]->playButton()->click();  // stop
    bench::pump(100);
    const Play later = clickPlay(rows[1]->playButton(), players);
    rows[1]->playButton()->click();
    std::printf("%.3f %.3f %.3f %.3f %.3f %.3f\n", stall.gap, first.click, later.click,
                first.after, later.after, first.sounds);
    return 0;
}

// One round of the bare player: a plain window whose button plays the first clip with the
// studio's player; prints "<first play ms> <longest stall after it ms> <sounds, ms>".
int bareRound(int argc, char** argv) {
    bench::ScratchHome home;
    QApplication qt(argc, argv);
    const QString folder = QDir(home.projectsRoot()).filePath(QStringLiteral("Clips"));
    if (!writeClips(folder, kClips)) return 1;
    QWidget window;
    window.resize(1080, 720);
    auto* button = new QPushButton(QStringLiteral("Play"), &window);
    MediaPlayer* player = nullptr;
    QObject::connect(button, &QPushButton::clicked, &window, [&] {
        player = new MediaPlayer(MediaPlayer::Audio, &window);
        player->setSource(QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("first.wav"))));
        player->play();
    });
    window.show();
    bench::pump(600);
    const Play first = clickPlay(button, &window);
    if (player) player->stop();
    std::printf("%.3f %.3f %.3f\n", first.click, first.after, first.sounds);
    return 0;
}

// Every round has a home of its own, and GStreamer scans again, in a helper process it forks,
// each plugin whose registry entry depends on the home folder. A user's home stays put, so once
// the uncounted round has written the registry the counted rounds take it as it stands.
void keepRegistry() {
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY_UPDATE"))
        qputenv("GST_REGISTRY_UPDATE", QByteArrayLiteral("no"));
}

std::optional<QList<QByteArray>> runRound(const char* self, const QString& kind, int values) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--round"), kind});
    if (!child.waitForFinished(120'000) || child.exitCode() != 0) return std::nullopt;
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
    if (out.size() != values) return std::nullopt;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && QByteArray(argv[1]) == "--round")
        return QByteArray(argv[2]) == "bare" ? bareRound(argc, argv) : studioRound(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    QTemporaryDir registry;
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY"))
        qputenv("GST_REGISTRY",
                registry.filePath(QStringLiteral("gst-registry.bin")).toLocal8Bit());
    std::vector<double> opens, firsts, laters, firstsAfter, latersAfter, sounds;
    std::vector<double> bareFirsts, bareAfter, bareSounds;
    // Round 0 builds the registry and is not counted.
    for (int i = -1; i < rounds; ++i) {
        const auto bare = runRound(argv[0], QStringLiteral("bare"), 3);
        const auto values = runRound(argv[0], QStringLiteral("studio"), 6);
        if (!bare || !values) {
            std::fprintf(stderr, "round %d failed\n", i + 1);
            return 1;
        }
        if (i < 0) {
            keepRegistry();
            continue;
        }
        opens.push_back(values->at(0).toDouble());
        firsts.push_back(values->at(1).toDouble());
        laters.push_back(values->at(2).toDouble());
        firstsAfter.push_back(values->at(3).toDouble());
        latersAfter.push_back(values->at(4).toDouble());
        sounds.push_back(values->at(5).toDouble());
        bareFirsts.push_back(bare->at(0).toDouble());
        bareAfter.push_back(bare->at(1).toDouble());
        bareSounds.push_back(bare->at(2).toDouble());
        std::fprintf(stderr,
                     "round %d: bare player: Play %s, sounds at %s ms; studio: opening %s, first "
                     "Play %s, sounds at %s, later Play %s, after them %s, %s ms\n",
                     i + 1, bare->at(0).constData(), bare->at(2).constData(),
                     values->at(0).constData(), values->at(1).constData(),
                     values->at(5).constData(), values->at(2).constData(),
                     values->at(3).constData(), values->at(4).constData());
    }
    const double open = bench::median(opens), first = bench::median(firsts),
                 later = bench::median(laters), firstAfter = bench::median(firstsAfter),
                 laterAfter = bench::median(latersAfter), sound = bench::median(sounds),
                 bareSound = bench::median(bareSounds);
    const double ratio = later > 0 ? first / later : 0;
    const double soundRatio = bareSound > 0 ? sound / bareSound : 0;
    std::printf("audio studio of %d clips beside a bare player, medians of %d rounds\n", kClips,
                rounds);
    std::printf("first Play sounds after %.1f ms, the bare player's after %.1f ms (its click "
                "%.1f ms, stall after it %.1f ms): %.2fx (goal <= %.1fx)%s\n",
                sound, bareSound, bench::median(bareFirsts), bench::median(bareAfter),
                soundRatio, kGoalRatio, soundRatio > 0 && soundRatio <= kGoalRatio ? "" : "  MISSED");
    std::printf(
        "longest stall while the studio opens and readies playback: %.1f ms (goal <= %.0f "
        "ms)%s\n",
        open, kGoalStallMs, open <= kGoalStallMs ? "" : "  MISSED");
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
