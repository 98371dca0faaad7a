// Choosing a big project in the studio's window: the longest stall of the window's thread (the
// gap between two ticks of a 2 ms timer) from choosing the project in the project menu until its
// history and the first screen of its thumbnails show, for 10,000 and 100,000 images beside an
// empty project; and the studio's resident memory with each open. Goals: the stall within 2× the
// empty project's (100,000 images: 3×), the memory with 100,000 images within 2× the empty
// project's.
//
// Every measurement is a fresh studio process (see ProjectSwitchBench.h). It starts on an empty
// project, as a new user's studio does (the history grid not shown yet), then the project is
// chosen, so no picture or manifest is decoded beforehand and the grid's first showing is timed.
// The empty and the big projects take turns in every round, so a busy machine weighs on both
// alike. The empty project's memory is measured in a projects root that holds nothing else (the
// big projects' folders would weigh on it), its stall beside the big ones.
//
//     bench_windowstallbench [rounds]
#include <cstdlib>

#include "ProjectSwitchBench.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

const QString kEmpty = QStringLiteral("Empty");
const QString k10k = QStringLiteral("Big10k");
const QString k100k = QStringLiteral("Big100k");

}  // namespace

int main(int argc, char** argv) {
    if (isSwitchChild(argc, argv)) return switchChild(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    ScratchDisplay display;
    ScratchHome home;
    QCoreApplication qt(argc, argv);
    // KELMORA_BENCH_ROOTS names a folder that keeps the projects for later runs and for a child
    // run by hand (`--switch <folder>/big Big10k 10000 StartEmpty 0`).
    const QString roots = qEnvironmentVariableIsEmpty("KELMORA_BENCH_ROOTS")
                              ? home.projectsRoot()
                              : qEnvironmentVariable("KELMORA_BENCH_ROOTS");
    const QString root = QDir(roots).filePath(QStringLiteral("big"));
    const QString emptyRoot = QDir(roots).filePath(QStringLiteral("empty"));
    QDir().mkpath(root);
    QDir().mkpath(emptyRoot);
    const auto write = [](const QString& in, const QString& name, int count) {
        if (!QFile::exists(QDir(in).filePath(name + QStringLiteral("/manifest.json"))))
            writePhotoProject(in, name, count);
    };
    for (const QString& r : {root, emptyRoot}) {
        write(r, kSwitchStartEmpty, 0);
        write(r, kEmpty, 0);
    }
    write(root, k10k, 10'000);
    write(root, k100k, 100'000);

    // Brings the files into the page cache.
    runSwitch(root, k100k, 100'000, kSwitchStartEmpty, 0);
    struct Row {
        std::vector<double> stall, busy, queued, memory;
    } empty, emptyAlone, big10, big100;
    auto take = [&](const QString& in, const QString& name, int count, Row& row) {
        if (const auto f = runSwitch(in, name, count, kSwitchStartEmpty, 0)) {
            row.stall.push_back(f->stall);
            row.busy.push_back(f->busy);
            row.queued.push_back(f->queued);
            row.memory.push_back(f->residentMB);
        }
    };
    for (int r = 0; r < rounds; ++r) {
        take(root, kEmpty, 0, empty);
        take(root, k10k, 10'000, big10);
        take(emptyRoot, kEmpty, 0, emptyAlone);
        take(root, kEmpty, 0, empty);
        take(root, k100k, 100'000, big100);
    }

    const double e = median(empty.stall);
    std::printf(
        "Longest stall of the window's thread on choosing a project (2 ms timer; a fresh studio "
        "process each, 1024-px pictures, window %dx%d; medians of %d rounds)\n",
        StudioWindow::defaultSize.width(), StudioWindow::defaultSize.height(), rounds);
    std::printf("%-16s %10s %10s %14s %8s  %s\n", "project", "stall", "working", "waiting a CPU",
                "ratio", "goal");
    auto row = [&](const char* name, const Row& r, double goal) {
        const double ms = median(r.stall);
        std::printf("%-16s %7.1f ms %7.1f ms %11.1f ms", name, ms, median(r.busy),
                    median(r.queued));
        if (goal == 0) {
            std::printf("\n");
            return;
        }
        const double ratio = e > 0 ? ms / e : 0;
        std::printf(" %7.2fx  <=%.0fx %s\n", ratio, goal,
                    e > 0 && ratio <= goal ? "holds" : "MISSED");
    };
    row("empty", empty, 0);
    row("10,000 images", big10, 2);
    row("100,000 images", big100, 3);

    const double me = median(emptyAlone.memory), m10 = median(big10.memory),
                 m100 = median(big100.memory);
    std::printf("\nResident memory of the studio with the project open (same processes; the empty "
                "project's in a projects root of its own)\n");
    std::printf("%-18s %7.0f MB\n", "empty", me);
    std::printf("%-18s %7.0f MB %21.2fx\n", "10,000 images", m10, me > 0 ? m10 / me : 0);
    std::printf("%-18s %7.0f MB %21.2fx  <=2x %s\n", "100,000 images", m100, me > 0 ? m100 / me : 0,
                me > 0 && m100 / me <= 2 ? "holds" : "MISSED");
    return 0;
}
