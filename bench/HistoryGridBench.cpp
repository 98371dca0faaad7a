// Opening a big project in the studio's window: the time from choosing the project in the
// project menu to the version history's first screen painted with its thumbnails, for 10,000
// and 100,000 images, beside a bare JSON parse of the same manifest (read from disk and parsed
// with QJsonDocument) measured in the same turn. Goal: the first screen within 150 ms for
// 10,000 images, warm (the files in the page cache; the thumbnails not yet decoded).
//
// The window is the studio's own (ContentView with every area), 1080 × 720, on the photo
// workspace. Before every turn a small project is opened, untimed. The pictures are one small
// PNG hard-linked under every entry's name.
//
//     bench_historygridbench [turns]
#include <QJsonDocument>
#include <cstdlib>

#include "StudioWindowBench.h"
#include "app/design/ImageCache.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

struct Turn {
    double open = 0;   // choosing the project → first screen painted with its thumbnails
    double parse = 0;  // reading the manifest and QJsonDocument::fromJson
};

double bareParse(const QString& manifest) {
    QElapsedTimer t;
    t.start();
    QFile f(manifest);
    f.open(QIODevice::ReadOnly);
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isArray()) std::printf("(the manifest did not parse)\n");
    return msSince(t);
}

Turn measure(StudioUnderTest& studio, const QString& name, int count, const QString& manifest) {
    Turn turn;
    turn.parse = bareParse(manifest);
    studio.openProject(QStringLiteral("Start"), 3, true);
    // Thumbnails not decoded yet: a fresh cache for the turn. It lives to the end of the run:
    // decodes it started may still finish after the turn and land in it.
    static std::vector<std::unique_ptr<ImageCache>> caches;
    ImageCache& cache = *caches.emplace_back(std::make_unique<ImageCache>());
    ThumbnailGrid* tiles = studio.thumbnails();
    if (tiles) tiles->setCache(&cache);
    pump(50);
    turn.open = studio.openProject(name, count, true);
    if (tiles) tiles->setCache(&ImageCache::shared());
    return turn;
}

}  // namespace

int main(int argc, char** argv) {
    ScratchHome home;
    QApplication qt(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const QString root = home.projectsRoot();
    writeProject(root, QStringLiteral("Start"), 3);
    StudioUnderTest studio(root);
    if (!studio.thumbnails()) {
        std::printf("The version history is not showing.\n");
        return 1;
    }

    std::printf(
        "First screen of the version history after choosing a project, in the window "
        "(medians, warm)\n");
    std::printf("%10s %14s %16s %8s  %s\n", "entries", "first screen", "bare JSON parse", "ratio",
                "goal");
    for (int count : {10'000, 100'000}) {
        const QString name = QStringLiteral("Big%1").arg(count);
        const QString manifest = writeProject(root, name, count);
        measure(studio, name, count, manifest);  // warms the page cache
        std::vector<double> open, parse;
        const int n = count >= 100'000 ? std::max(1, turns / 2) : turns;
        for (int i = 0; i < n; ++i) {
            const Turn t = measure(studio, name, count, manifest);
            open.push_back(t.open);
            parse.push_back(t.parse);
        }
        const double o = median(open), b = median(parse);
        const char* goal =
            count == 10'000 ? (o < 150 ? "<150 ms holds" : "<150 ms MISSED") : "(measured)";
        std::printf("%10d %11.1f ms %13.1f ms %7.2fx  %s\n", count, o, b, o / b, goal);
    }
    return 0;
}
