// The on-device cut-out, measured against the labelled scenes in tests/data/cutout: how well
// it finds the subject (mean IoU over the subject scenes), how reliably it refuses pictures
// without one, and how long a 1024×1024 picture takes. Each figure is printed beside its goal
// before the timed runs below (the cut-out of a 1024² file, the PNG it writes, the saliency
// centre of the social export, and a plain OpenCV decode of the same file for scale).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "app/tools/BackgroundRemoval.h"
#include "app/tools/SmartCrop.h"
#include "tests/support/CutoutScenes.h"

using namespace kelmora;

namespace {

constexpr double kIoUGoal = 0.85;
constexpr double kMaxSubjectRefusals = 0.1;
constexpr double kSecondsGoal = 0.5;
constexpr int kSide = 1024;

// Scenes scaled up to 1024×1024 and saved as files, as a user's picture would be.
struct LargeScenes {
    QTemporaryDir dir;
    QStringList paths;
    LargeScenes() {
        for (const char* name : {"portrait-room", "cat-face-close", "three-fruit", "none-street"}) {
            const auto scene = test::cutoutScene(QString::fromLatin1(name));
            if (!scene) continue;
            const QString path = dir.filePath(QString::fromLatin1(name) + ".png");
            QImage(scene->picturePath)
                .scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .save(path, "PNG");
            paths.append(path);
        }
    }
};

const LargeScenes& large() {
    static const LargeScenes s;
    return s;
}

const char* verdict(bool met) {
    return met ? "met" : "NOT MET";
}

void reportQuality() {
    const QList<test::CutoutScene> scenes = test::cutoutScenes();
    double iouSum = 0;
    int subjects = 0, subjectsRefused = 0, empties = 0, emptiesRefused = 0;
    std::printf("%-22s %-8s %s\n", "scene", "kind", "result");
    for (const test::CutoutScene& s : scenes) {
        const auto mask = BackgroundRemoval::subjectMask(QImage(s.picturePath));
        if (s.hasSubject()) {
            const double iou = mask ? test::maskIoU(*mask, s.truth) : 0.0;
            iouSum += iou;
            ++subjects;
            subjectsRefused += !mask;
            std::printf("%-22s %-8s %s IoU %.3f\n", qPrintable(s.name), "subject",
                        mask ? "kept   " : "REFUSED", iou);
        } else {
            ++empties;
            emptiesRefused += !mask;
            std::printf("%-22s %-8s %s\n", qPrintable(s.name), "none",
                        mask ? "KEPT (a subject was claimed)" : "refused");
        }
    }
    if (subjects == 0 || empties == 0) {
        std::printf("the scene set in %s could not be read\n", qPrintable(test::cutoutScenesDir()));
        return;
    }
    const double meanIoU = iouSum / subjects;
    const double refusedShare = double(subjectsRefused) / subjects;
    std::printf("\nmean IoU over %d subject scenes: %.3f   goal >= %.2f   %s\n", subjects, meanIoU,
                kIoUGoal, verdict(meanIoU >= kIoUGoal));
    std::printf("no-subject scenes refused: %d of %d   goal: all   %s\n", emptiesRefused, empties,
                verdict(emptiesRefused == empties));
    std::printf("subject scenes refused: %d of %d (%.0f %%)   goal <= %.0f %%   %s\n",
                subjectsRefused, subjects, 100.0 * refusedShare, 100.0 * kMaxSubjectRefusals,
                verdict(refusedShare <= kMaxSubjectRefusals));
}

// Wall time of the cut-out of each 1024² file, several rounds after one warm-up round; the
// median and the slowest are printed beside the goal.
void reportSpeed() {
    const QStringList& paths = large().paths;
    if (paths.isEmpty()) return;
    for (const QString& p : paths) benchmark::DoNotOptimize(BackgroundRemoval::cutout(p));
    std::vector<double> seconds;
    for (int round = 0; round < 3; ++round)
        for (const QString& p : paths) {
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(BackgroundRemoval::cutout(p));
            seconds.push_back(double(t.nsecsElapsed()) / 1e9);
        }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf(
        "cut-out of a %d² file, median of %zu runs: %.3f s (slowest %.3f s)   goal <= %.1f s"
        "   ratio %.2f   %s\n\n",
        kSide, seconds.size(), median, seconds.back(), kSecondsGoal, median / kSecondsGoal,
        verdict(median <= kSecondsGoal));
}

QString firstPath() {
    return large().paths.value(0);
}

void BM_OpenCvDecode(benchmark::State& state) {
    const std::string path = firstPath().toStdString();
    for (auto _ : state) benchmark::DoNotOptimize(cv::imread(path, cv::IMREAD_COLOR));
}

void BM_Cutout(benchmark::State& state) {
    const QString path = firstPath();
    for (auto _ : state) {
        auto cut = BackgroundRemoval::cutout(path);
        if (!cut) state.SkipWithError("no subject found");
        benchmark::DoNotOptimize(cut);
    }
}

void BM_CutoutPNG(benchmark::State& state) {
    const QString path = firstPath();
    for (auto _ : state) benchmark::DoNotOptimize(BackgroundRemoval::cutoutPNG(path));
}

void BM_SaliencyCentre(benchmark::State& state) {
    const QString path = firstPath();
    for (auto _ : state) benchmark::DoNotOptimize(SmartCrop::saliencyCenter(path));
}

}  // namespace

BENCHMARK(BM_OpenCvDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cutout)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CutoutPNG)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SaliencyCentre)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    reportQuality();
    reportSpeed();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
