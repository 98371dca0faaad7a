// The on-device cut-out, measured against the labelled generated scenes in tests/data/cutout
// and, apart, the real photographs in tests/data/cutout-photos: how well it finds the subject
// (mean IoU), how reliably it refuses pictures without one, how often it refuses a picture
// that has one, and how long a 1024×1024 picture takes. Each figure is printed beside its goal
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

// The goals of one set of pictures.
struct Goals {
    double meanIoU;          // over the subject pictures
    double maxRefused;       // share of the subject pictures refused
    bool refusalsScoreZero;  // whether a refused subject picture counts as IoU 0 in the mean
};

// The generated scenes: every subject found, refusals counted at IoU 0.
constexpr Goals kGeneratedGoals{0.85, 0.1, true};
// Real photographs: a refusal is an honest answer ("No subject found"), so the mean IoU is over
// the pictures cut out, and the refusals are held to their own goal. A false success on a
// picture without a subject is never acceptable in either set.
constexpr Goals kPhotoGoals{0.80, 0.25, false};
constexpr double kSecondsGoal = 0.5;
constexpr int kSide = 1024;

// Pictures of both sets scaled up to 1024×1024 and saved as files, as a user's picture would be.
struct LargeScenes {
    QTemporaryDir dir;
    QStringList generated, photos;
    LargeScenes() {
        for (const char* name : {"portrait-room", "cat-face-close", "three-fruit", "none-street"})
            add(test::cutoutScene(QString::fromLatin1(name)), generated);
        for (const char* name : {"coffee", "camera", "motorcycle", "grass"})
            add(test::cutoutPhoto(QString::fromLatin1(name)), photos);
    }
    void add(const std::optional<test::CutoutScene>& scene, QStringList& into) {
        if (!scene) return;
        const QString path = dir.filePath(scene->name + ".png");
        QImage(scene->picturePath)
            .scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(path, "PNG");
        into.append(path);
    }
};

const LargeScenes& large() {
    static const LargeScenes s;
    return s;
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

void reportQuality(const char* title, const QList<test::CutoutScene>& scenes, const Goals& goals,
                   const QString& dir) {
    double iouSum = 0, iouSumAll = 0;
    int subjects = 0, subjectsRefused = 0, empties = 0, emptiesKept = 0;
    std::printf("%s\n%-22s %-8s %s\n", title, "picture", "kind", "result");
    for (const test::CutoutScene& s : scenes) {
        const auto mask = BackgroundRemoval::subjectMask(QImage(s.picturePath));
        if (s.hasSubject()) {
            const double iou = mask ? test::maskIoU(*mask, s.truth) : 0.0;
            if (mask || goals.refusalsScoreZero) iouSum += iou;
            iouSumAll += iou;
            ++subjects;
            subjectsRefused += !mask;
            std::printf("%-22s %-8s %s IoU %.3f\n", qPrintable(s.name), "subject",
                        mask ? "kept   " : "REFUSED", iou);
        } else {
            ++empties;
            emptiesKept += bool(mask);
            std::printf("%-22s %-8s %s\n", qPrintable(s.name), "none",
                        mask ? "KEPT (a false success)" : "refused");
        }
    }
    if (subjects == 0 || empties == 0) {
        std::printf("the set in %s could not be read\n\n", qPrintable(dir));
        return;
    }
    const int scored = goals.refusalsScoreZero ? subjects : subjects - subjectsRefused;
    const double meanIoU = scored ? iouSum / scored : 0.0;
    const double refusedShare = double(subjectsRefused) / subjects;
    std::printf("\nmean IoU over %d %s: %.3f   goal >= %.2f   %s\n", scored,
                goals.refusalsScoreZero ? "subject pictures (refused = 0)"
                                        : "subject pictures cut out",
                meanIoU, goals.meanIoU, verdict(scored > 0 && meanIoU >= goals.meanIoU));
    if (!goals.refusalsScoreZero)
        std::printf(
            "  (the %d refused are left out of this mean and counted as refused below; "
            "with each refused one as IoU 0 the mean over all %d would be %.3f)\n",
            subjectsRefused, subjects, iouSumAll / subjects);
    std::printf("false successes on pictures without a subject: %d of %d   goal 0   %s\n",
                emptiesKept, empties, verdict(emptiesKept == 0));
    std::printf("subject pictures refused: %d of %d (%.0f %%)   goal <= %.0f %%   %s\n\n",
                subjectsRefused, subjects, 100.0 * refusedShare, 100.0 * goals.maxRefused,
                verdict(refusedShare <= goals.maxRefused));
}

// Wall time of the cut-out of each 1024² file, several rounds after one warm-up round, and of a
// plain OpenCV decode of the same files taking turns with it (what any tool reading the picture
// pays); the medians and the slowest cut-out are printed, with the cut-out's time beside its
// goal and as a multiple of the plain decode.
void reportSpeed(const char* title, const QStringList& paths) {
    if (paths.isEmpty()) return;
    for (const QString& p : paths) benchmark::DoNotOptimize(BackgroundRemoval::cutout(p));
    std::vector<double> seconds, decodes;
    for (int round = 0; round < 3; ++round)
        for (const QString& p : paths) {
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(BackgroundRemoval::cutout(p));
            seconds.push_back(double(t.nsecsElapsed()) / 1e9);
            t.start();
            benchmark::DoNotOptimize(cv::imread(p.toStdString(), cv::IMREAD_COLOR));
            decodes.push_back(double(t.nsecsElapsed()) / 1e9);
        }
    std::sort(seconds.begin(), seconds.end());
    std::sort(decodes.begin(), decodes.end());
    const double median = seconds[seconds.size() / 2];
    const double decode = decodes[decodes.size() / 2];
    std::printf(
        "%s: cut-out of a %d² file, median of %zu runs: %.3f s (slowest %.3f s), %.1fx a plain "
        "decode of the file (%.1f ms)   goal <= %.1f s   %s\n\n",
        title, kSide, seconds.size(), median, seconds.back(), median / std::max(decode, 1e-6),
        decode * 1e3, kSecondsGoal, verdict(median <= kSecondsGoal));
}

QString firstPath() {
    return large().generated.value(0);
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
    reportQuality("Generated scenes", test::cutoutScenes(), kGeneratedGoals,
                  test::cutoutScenesDir());
    reportQuality("Real photographs", test::cutoutPhotos(), kPhotoGoals, test::cutoutPhotosDir());
    reportSpeed("Generated scenes", large().generated);
    reportSpeed("Real photographs", large().photos);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
