// Choosing a big project in the studio's window: the time from choosing it in the project menu
// to the version history's first screen painted with its newest thumbnails (the rest of its
// history may still be being read), for 10,000 and 100,000 images. Goal: under 150 ms for 10,000 images. Beside it, in turns, a bare program's way to the
// same pixels: read and parse the manifest (QJsonDocument), then decode the first screen's
// pictures at thumbnail size, four at a time, as the history does.
//
// Every measurement is a fresh process (see ProjectSwitchBench.h): the studio starts on a small
// project, then the big one is chosen; no thumbnail is decoded beforehand. The files are in the
// page cache (a first run reads them).
//
//     bench_historygridbench [turns]
#include <cstdlib>

#include "ProjectSwitchBench.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

// The bare program: prints "bare=<ms>".
//     <program> --bare <manifest> <tiles>
int bareChild(int argc, char** argv) {
    QGuiApplication qt(argc, argv);
    const QString manifest = QString::fromLocal8Bit(argv[2]);
    const int tiles = std::atoi(argv[3]);
    QElapsedTimer t;
    t.start();
    QFile f(manifest);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QJsonArray entries = QJsonDocument::fromJson(f.readAll()).array();
    const double parsed = msSince(t);
    QThreadPool pool;
    pool.setMaxThreadCount(ThumbnailGrid::decodesAtOnce);
    QList<QFuture<QImage>> decodes;
    const QDir dir = QFileInfo(manifest).dir();
    for (int i = 0; i < std::min<int>(tiles, int(entries.size())); ++i) {
        const QString path = dir.filePath(entries.at(i).toObject().value("file").toString());
        decodes.append(QtConcurrent::run(&pool, [path] {
            QImageReader reader(path);
            reader.setScaledSize(QSize(256, 256));
            return reader.read();
        }));
    }
    for (QFuture<QImage>& d : decodes) d.waitForFinished();
    std::printf("bare=%.2f parse=%.2f\n", msSince(t), parsed);
    return 0;
}

struct Bare {
    double total = 0;  // manifest parsed and the first screen's pictures decoded, ms
    double parse = 0;  // the manifest read and parsed, ms
};

Bare runBare(const QString& manifest, int tiles) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--bare"), manifest, QString::number(tiles)});
    if (!child.waitForFinished(120'000)) return {};
    Bare bare;
    for (const QByteArray& field : child.readAllStandardOutput().trimmed().split(' ')) {
        if (field.startsWith("bare=")) bare.total = field.mid(5).toDouble();
        if (field.startsWith("parse=")) bare.parse = field.mid(6).toDouble();
    }
    return bare;
}

}  // namespace

int main(int argc, char** argv) {
    if (isSwitchChild(argc, argv)) return switchChild(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--bare") return bareChild(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    ScratchDisplay display;
    ScratchHome home;
    QCoreApplication qt(argc, argv);
    const QString root = home.projectsRoot();
    writePhotoProject(root, kSwitchStart, kSwitchStartSize);

    std::printf(
        "First screen of the version history after choosing a project (a fresh studio process "
        "each, 1024-px pictures, window %dx%d; medians of %d turns)\n",
        StudioWindow::defaultSize.width(), StudioWindow::defaultSize.height(), turns);
    std::printf("%10s %14s %6s %12s %11s %8s  %s\n", "entries", "first screen", "tiles", "bare",
                "of it parse", "ratio", "goal");
    for (int count : {10'000, 100'000}) {
        const QString name = QStringLiteral("Big%1").arg(count);
        const QString manifest = writePhotoProject(root, name, count);
        const auto warm = runSwitch(root, name, count);  // brings the files into the page cache
        const int tiles = warm ? warm->tiles : 0;
        std::vector<double> open, bare, parse;
        int unpictured = 0;
        for (int i = 0; i < turns; ++i) {
            const Bare b = runBare(manifest, tiles);
            bare.push_back(b.total);
            parse.push_back(b.parse);
            if (const auto f = runSwitch(root, name, count)) {
                open.push_back(f->firstScreen);
                unpictured = std::max(unpictured, f->tiles - f->pictured);
            }
        }
        // A first screen counts only with every tile in view showing its picture.
        if (unpictured > 0)
            std::printf("(%d tiles in view were painted without their picture)\n", unpictured);
        const double o = median(open), b = median(bare);
        std::printf("%10d %11.1f ms %6d %9.1f ms %8.1f ms %7.2fx  ", count, o, tiles, b,
                    median(parse), b > 0 ? o / b : 0);
        if (count == 10'000)
            std::printf("<150 ms %s\n", o > 0 && o < 150 ? "holds" : "MISSED");
        else
            std::printf("(measured)\n");
    }
    return 0;
}
