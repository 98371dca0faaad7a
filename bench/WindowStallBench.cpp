// Choosing a big project in the studio's window: the longest stall of the window's thread (the
// gap between two ticks of a 2 ms timer) from choosing the project in the project menu until its
// history and the first screen of its thumbnails show, for 10,000 and 100,000 images beside an
// empty project; and the studio's resident memory with each open. Goals: the stall within 2× the
// empty project's (100,000 images: 3×), the memory with 100,000 images within 2×.
//
// Every measurement is a fresh studio process (see ProjectSwitchBench.h): it starts on a small
// project, then the project is chosen, so no picture or manifest is decoded beforehand. The
// empty and the big projects take turns in every round, so a busy machine weighs on both alike.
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
    const QString root = home.projectsRoot();
    writePhotoProject(root, kSwitchStart, kSwitchStartSize);
    writePhotoProject(root, kEmpty, 0);
    writePhotoProject(root, k10k, 10'000);
    writePhotoProject(root, k100k, 100'000);

    runSwitch(root, k100k, 100'000);  // brings the files into the page cache
    std::vector<double> empty, big10, big100, busy10, busy100, memEmpty, mem10, mem100;
    auto take = [&](const QString& name, int count, std::vector<double>& stalls,
                    std::vector<double>* busy, std::vector<double>& memory) {
        if (const auto f = runSwitch(root, name, count)) {
            stalls.push_back(f->stall);
            if (busy) busy->push_back(f->busy);
            memory.push_back(f->residentMB);
        }
    };
    for (int r = 0; r < rounds; ++r) {
        take(kEmpty, 0, empty, nullptr, memEmpty);
        take(k10k, 10'000, big10, &busy10, mem10);
        take(kEmpty, 0, empty, nullptr, memEmpty);
        take(k100k, 100'000, big100, &busy100, mem100);
    }

    const double e = median(empty);
    std::printf(
        "Longest stall of the window's thread on choosing a project (2 ms timer; a fresh studio "
        "process each, 1024-px pictures, window %dx%d; medians of %d rounds)\n",
        StudioWindow::defaultSize.width(), StudioWindow::defaultSize.height(), rounds);
    std::printf("%-18s %10s %12s %8s  %s\n", "project", "stall", "of it busy", "ratio", "goal");
    std::printf("%-18s %7.1f ms\n", "empty", e);
    auto row = [&](const char* name, double ms, double busy, double goal) {
        const double ratio = e > 0 ? ms / e : 0;
        std::printf("%-18s %7.1f ms %9.1f ms %7.2fx  <=%.0fx %s\n", name, ms, busy, ratio, goal,
                    e > 0 && ratio <= goal ? "holds" : "MISSED");
    };
    row("10,000 images", median(big10), median(busy10), 2);
    row("100,000 images", median(big100), median(busy100), 3);

    const double me = median(memEmpty), m10 = median(mem10), m100 = median(mem100);
    std::printf("\nResident memory of the studio with the project open (same processes)\n");
    std::printf("%-18s %7.0f MB\n", "empty", me);
    std::printf("%-18s %7.0f MB %21.2fx\n", "10,000 images", m10, me > 0 ? m10 / me : 0);
    std::printf("%-18s %7.0f MB %21.2fx  <=2x %s\n", "100,000 images", m100,
                me > 0 ? m100 / me : 0, me > 0 && m100 / me <= 2 ? "holds" : "MISSED");
    return 0;
}
