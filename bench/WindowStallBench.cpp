// Opening a big project in the studio's window: the longest stall of the window's thread (the
// gap between two ticks of a 2 ms timer) from choosing the project in the project menu until
// its history and the first screen of thumbnails show, for 10,000 and 100,000 images beside an
// empty project; and the studio's resident memory with the 100,000-image project open beside
// the empty one (each in a process of its own). The window is the studio's own, 1080 × 720, on
// the photo workspace with the version history showing. The empty and the big projects are
// measured turn about in every round, so a busy machine weighs on both alike.
//
//     bench_windowstallbench [rounds]
#include <QProcess>
#include <cstdlib>

#include "StudioWindowBench.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

const QString kStart = QStringLiteral("Start");
const QString kEmpty = QStringLiteral("Empty");
const QString k10k = QStringLiteral("Big10k");
const QString k100k = QStringLiteral("Big100k");

int sizeOf(const QString& name) {
    if (name == k10k) return 10'000;
    if (name == k100k) return 100'000;
    if (name == kStart) return 3;
    return 0;
}

// The child process of the memory figure: opens one project and prints its resident memory.
int residentChild(const QString& root, const QString& project) {
    StudioUnderTest studio(root);
    studio.openProject(project, sizeOf(project), true);
    pump(500);
    std::printf("%.1f\n", residentMB());
    return 0;
}

double childResident(const QString& self, const QString& root, const QString& project) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(self, {QStringLiteral("--resident"), root, project});
    if (!child.waitForFinished(300'000)) return 0;
    return child.readAllStandardOutput().trimmed().split('\n').last().toDouble();
}

}  // namespace

int main(int argc, char** argv) {
    ScratchHome home;
    QApplication qt(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--resident")
        return residentChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    const QString root = home.projectsRoot();
    for (const QString& name : {kStart, kEmpty, k10k, k100k})
        writeProject(root, name, sizeOf(name));

    StudioUnderTest studio(root);
    std::vector<double> empty, big10, big100, empty10, empty100;
    std::vector<Stall> stalls10, stalls100;
    auto stallOf = [&](const QString& name) {
        studio.openProject(kStart, sizeOf(kStart), true);
        pump(100);
        return longestStall([&] { studio.chooseProject(name); },
                            [&] {
                                ThumbnailGrid* tiles = studio.thumbnails();
                                return studio.model().history().size() == sizeOf(name) &&
                                       (sizeOf(name) == 0 || !tiles || tiles->visibleReady());
                            });
    };
    stallOf(k10k);  // warms the page cache
    stallOf(k100k);
    for (int r = 0; r < rounds; ++r) {
        const Stall e1 = stallOf(kEmpty);
        const Stall b1 = stallOf(k10k);
        const Stall e2 = stallOf(kEmpty);
        const Stall b2 = stallOf(k100k);
        empty.push_back(e1.gap);
        empty.push_back(e2.gap);
        big10.push_back(b1.gap);
        big100.push_back(b2.gap);
        stalls10.push_back(b1);
        stalls100.push_back(b2);
    }
    const double e = median(empty);
    std::printf(
        "Longest stall of the window's thread on choosing a project (2 ms timer, "
        "medians of %d rounds)\n",
        rounds);
    std::printf("%-22s %10s %8s  %s\n", "project", "stall", "ratio", "goal");
    std::printf("%-22s %7.1f ms %8s\n", "empty", e, "");
    auto row = [&](const char* name, double ms, double goal) {
        const double ratio = ms / e;
        std::printf("%-22s %7.1f ms %7.2fx  <=%.0fx %s\n", name, ms, ratio, goal,
                    ratio <= goal ? "holds" : "MISSED");
    };
    row("10,000 images", median(big10), 2);
    row("100,000 images", median(big100), 3);

    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> memEmpty, memBig;
    for (int r = 0; r < 3; ++r) {
        memEmpty.push_back(childResident(self, root, kEmpty));
        memBig.push_back(childResident(self, root, k100k));
    }
    const double me = median(memEmpty), mb = median(memBig);
    std::printf("\nResident memory of the studio with the project open (medians of 3 processes)\n");
    std::printf("%-22s %7.0f MB\n", "empty", me);
    std::printf("%-22s %7.0f MB %7.2fx  <=2x %s\n", "100,000 images", mb, me > 0 ? mb / me : 0,
                me > 0 && mb / me <= 2 ? "holds" : "MISSED");
    return 0;
}
