// Scrubbing the timeline in the studio's own window (every area registered, 1080 × 720): the
// timeline editor open on 20 different clips of 3 s (1280 × 720, 24 fps, H.264 with a key frame
// every 2 s and sound, as a camera or an encoder with its usual settings writes them), the pointer held on
// the ruler and moved a quarter of a second at a time, forward over the first half and back to
// the start, as a user drags to find a moment. For each step it times the mouse move until the
// preview has painted the frame at the new time, and it keeps the longest gap of a 2 ms timer on
// the window's thread (a stall). The baseline is the bare work: a widget of the preview's size
// beside the window, the same clips each kept open with a libav reader, and for every step a
// seek, a decode and a paint of the picture, on the window's thread. The two run turn about; the
// medians of the rounds are printed, the ratio of the mean steps beside its goal (at most 1.5×)
// and the window's longest stall (the longest gap between two ticks of its timer) beside one
// frame at 30 fps, with "MISSED" where a goal is missed; the window thread's longest own work
// between two ticks is printed beside it.
//
//     bench_timelinescrubbench [rounds]
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QTimer>
#include <cstdlib>

#include "StudioWindowBench.h"
#include "app/timeline/PreviewSurface.h"
#include "app/timeline/TimelineCanvas.h"
#include "app/timeline/TimelineEditor.h"
#include "app/timeline/TimelineLayer.h"
#include "app/timeline/TimelinePreview.h"
#include "app/timeline/TimelineState.h"
#include "app/video/VideoFrames.h"
#include "app/window/OverlayState.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowState.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

constexpr int kScrubClips = 20;
constexpr double kClipSeconds = 3.0;
constexpr double kScrubStep = 0.25;
constexpr double kFrameBudgetMs = 1000.0 / 30.0;
constexpr double kRatioGoal = 1.5;

// Every clip is a picture and a tone of its own (its colours turned by the clip's number), so a
// frame of a wrong clip would show as such.
bool writeScrubClips(const QString& folder, QStringList& files) {
    for (int i = 0; i < kScrubClips; ++i) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("clip_%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
        // 24 fps with a key frame every 48 frames: 2 s of pictures between key frames.
        const QStringList args = {
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-y"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=1280x720:rate=24:duration=%1,hue=h=%2")
                .arg(kClipSeconds)
                .arg(i * 360 / kScrubClips),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:duration=%2").arg(220 + 40 * i).arg(kClipSeconds),
            QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-preset"),
            QStringLiteral("veryfast"),
            QStringLiteral("-g"),
            QStringLiteral("48"),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"),
            QStringLiteral("-c:a"),
            QStringLiteral("aac"),
            QStringLiteral("-shortest"),
            path};
        if (QProcess::execute(QStringLiteral("ffmpeg"), args) != 0) return false;
        files.append(path);
    }
    return true;
}

// Forward over the first half, then back to the start.
std::vector<double> scrubTimes(double total) {
    std::vector<double> times;
    for (double t = kScrubStep; t < total / 2; t += kScrubStep) times.push_back(t);
    for (double t = total / 2; t > 0; t -= kScrubStep) times.push_back(t);
    return times;
}

double percentileOf(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The longest gap between two ticks of a 2 ms timer on the window's thread while it runs.
class StallWatch : public QObject {
public:
    StallWatch() {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(2);
        connect(&m_ticks, &QTimer::timeout, this, [this] { tick(); });
    }
    void start() {
        m_longest = {};
        m_longestWork = 0;
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuMs();
        m_ticks.start();
    }
    void stop() { m_ticks.stop(); }
    // The longest gap, and how much of it the thread spent working (the rest it waited for a
    // core on a busy machine).
    Stall longest() const { return m_longest; }
    // The most the thread worked between two ticks: the longest it could not answer because of
    // its own work.
    double longestWork() const { return m_longestWork; }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        const double gap = double(now - m_last) / 1e6;
        if (gap > m_longest.gap) m_longest = {gap, cpu - m_lastCpu};
        m_longestWork = std::max(m_longestWork, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }
    QTimer m_ticks;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_lastCpu = 0;
    Stall m_longest;
    double m_longestWork = 0;
};

// Sets `painted` once a paint of `widget` showing a picture other than the last one painted
// has reached the window's backing store.
class NewPicturePainted : public QObject {
public:
    NewPicturePainted(QWidget* widget, std::function<qint64()> pictureKey)
        : m_widget(widget), m_key(std::move(pictureKey)) {
        widget->installEventFilter(this);
    }
    bool painted = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != m_widget || event->type() != QEvent::Paint) return false;
        const qint64 key = m_key();
        if (key == m_lastKey) return false;
        m_lastKey = key;
        static_cast<QObject*>(m_widget)->event(event);
        // After the paint cycle has ended.
        QTimer::singleShot(0, this, [this] { painted = true; });
        return true;
    }

private:
    QWidget* m_widget;
    std::function<qint64()> m_key;
    qint64 m_lastKey = 0;
};

// The bare work: the picture at a time read with a kept-open libav reader and painted letterboxed.
class BarePreview : public QWidget {
public:
    explicit BarePreview(const QStringList& files) {
        for (const QString& f : files)
            m_readers.push_back(std::make_unique<VideoFrames::Reader>(f));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void showTime(double t) {
        const int clip = std::min(int(t / kClipSeconds), int(m_readers.size()) - 1);
        m_frame = m_readers[size_t(clip)]->at(t - clip * kClipSeconds);
        update();
    }
    const QImage& frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_frame.isNull()) return;
        const QSizeF fit = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(),
                           fit.height()),
                    m_frame);
    }

private:
    std::vector<std::unique_ptr<VideoFrames::Reader>> m_readers;
    QImage m_frame;
};

struct Sweep {
    std::vector<double> steps;
    std::vector<double> arrivals;  // until the picture reached the window's thread
    Stall stall;
    double work = 0;
    int late = 0;  // steps whose picture never came within the limit
};

constexpr int kStepLimitMs = 3000;

Sweep sweepEditor(TimelineEditor& editor, StallWatch& watch) {
    TimelineCanvas* canvas = editor.canvas();
    PreviewSurface* surface = editor.preview();
    NewPicturePainted probe(surface, [surface] { return surface->frame().cacheKey(); });
    const double pps = editor.state().pps();
    const auto send = [&](QEvent::Type type, double t) {
        const QPointF at(t * pps, 6);
        QMouseEvent e(type, at, canvas->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    // The pointer goes down on the ruler at the start and its picture settles first.
    send(QEvent::MouseButtonPress, 0);
    pumpUntil([&] { return editor.state().preview()->pictureSettled(); }, kStepLimitMs);
    pump(50);
    Sweep sweep;
    watch.start();
    for (double t : scrubTimes(editor.state().total())) {
        probe.painted = false;
        QElapsedTimer step;
        step.start();
        double arrived = -1;
        const auto c = QObject::connect(editor.state().preview(), &TimelinePreview::frameChanged,
                                        [&] { arrived = msSince(step); });
        send(QEvent::MouseMove, t);
        if (!pumpUntil([&] { return probe.painted; }, kStepLimitMs)) ++sweep.late;
        sweep.steps.push_back(msSince(step));
        sweep.arrivals.push_back(arrived);
        QObject::disconnect(c);
    }
    watch.stop();
    sweep.stall = watch.longest();
    sweep.work = watch.longestWork();
    send(QEvent::MouseButtonRelease, 0);
    pump(50);
    return sweep;
}

Sweep sweepBare(BarePreview& bare, double total, StallWatch& watch) {
    NewPicturePainted probe(&bare, [&bare] { return bare.frame().cacheKey(); });
    bare.showTime(0);
    pump(50);
    Sweep sweep;
    watch.start();
    for (double t : scrubTimes(total)) {
        probe.painted = false;
        QElapsedTimer step;
        step.start();
        bare.showTime(t);
        if (!pumpUntil([&] { return probe.painted; }, kStepLimitMs)) ++sweep.late;
        sweep.steps.push_back(msSince(step));
    }
    watch.stop();
    sweep.stall = watch.longest();
    sweep.work = watch.longestWork();
    return sweep;
}

}  // namespace

int main(int argc, char** argv) {
    ScratchHome home;
    QApplication qt(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 5;

    StudioUnderTest studio(home.projectsRoot());
    const QString project = studio.model().selectedProject();
    const QString folder = QDir(home.projectsRoot()).filePath(project);
    QDir().mkpath(folder);
    QStringList files;
    if (!writeScrubClips(folder, files)) {
        std::fprintf(stderr, "ffmpeg could not write the clips\n");
        return 1;
    }

    OverlayState& overlays = studio.view().state().overlays();
    overlays.setTimelineAvailable(files);
    overlays.setTimelineInitial(files);
    overlays.setShowTimeline(true);
    auto* layer =
        qobject_cast<TimelineLayer*>(studio.view().overlays(OverlayLevel::timeline).value(0));
    if (layer) layer->settle();
    TimelineEditor* editor = layer ? layer->editor() : nullptr;
    if (!editor || !pumpUntil([&] { return editor->state().items().size() == kScrubClips; })) {
        std::fprintf(stderr, "the timeline editor did not open with the clips\n");
        return 1;
    }
    pump(500);

    BarePreview bare(files);
    bare.resize(editor->preview()->size());
    bare.move(studio.view().window()->geometry().topRight() + QPoint(20, 0));
    bare.show();
    pump(200);

    StallWatch watch;
    // Per round: the mean step (the whole scrub's wait over its steps), the medians of the
    // forward steps (decoding on) and of the backward ones (a seek to the key frame before and
    // decoding up to the time), the 95th percentile and the window thread's longest work.
    struct Figures {
        std::vector<double> mean, forward, backward, p95, arrival, work, gap;
        void add(const Sweep& s, size_t forwardSteps) {
            double sum = 0;
            for (double v : s.steps) sum += v;
            mean.push_back(sum / double(s.steps.size()));
            forward.push_back(percentileOf({s.steps.begin(), s.steps.begin() + forwardSteps}, 0.5));
            backward.push_back(percentileOf({s.steps.begin() + forwardSteps, s.steps.end()}, 0.5));
            p95.push_back(percentileOf(s.steps, 0.95));
            if (!s.arrivals.empty()) arrival.push_back(percentileOf(s.arrivals, 0.5));
            work.push_back(s.work);
            gap.push_back(s.stall.gap);
        }
    };
    Figures inEditor, inBare;
    int late = 0;
    const double total = editor->state().total();
    size_t forwardSteps = 0;
    for (double t = kScrubStep; t < total / 2; t += kScrubStep) ++forwardSteps;
    for (int round = 0; round < rounds; ++round) {
        const auto runEditor = [&] {
            const Sweep s = sweepEditor(*editor, watch);
            inEditor.add(s, forwardSteps);
            late += s.late;
        };
        const auto runBare = [&] { inBare.add(sweepBare(bare, total, watch), forwardSteps); };
        if (round % 2 == 0)
            runBare(), runEditor();
        else
            runEditor(), runBare();
        std::printf(
            "round %d: editor mean %.1f ms (forward %.1f, back %.1f, longest work %.1f)   "
            "bare mean %.1f ms (forward %.1f, back %.1f)\n",
            round + 1, inEditor.mean.back(), inEditor.forward.back(), inEditor.backward.back(),
            inEditor.work.back(), inBare.mean.back(), inBare.forward.back(),
            inBare.backward.back());
        std::fflush(stdout);
    }

    const double ratio = median(inEditor.mean) / median(inBare.mean);
    const double stall = median(inEditor.gap);
    std::printf(
        "\nScrub step until the new frame is painted: %d clips of %.0f s, 1280 x 720, "
        "steps of %.2f s, %zu steps a round (%zu forward, then back), %d rounds (medians of the "
        "rounds)\n",
        kScrubClips, kClipSeconds, kScrubStep, scrubTimes(total).size(), forwardSteps, rounds);
    std::printf("%-34s %9s %9s %9s %9s %13s %12s\n", "", "mean", "forward", "back", "p95",
                "longest work", "longest gap");
    const auto row = [](const char* name, const Figures& f) {
        std::printf("%-34s %6.1f ms %6.1f ms %6.1f ms %6.1f ms %10.1f ms %9.1f ms\n", name,
                    median(f.mean), median(f.forward), median(f.backward), median(f.p95),
                    median(f.work), median(f.gap));
    };
    row("timeline editor in the window", inEditor);
    row("bare libav seek + decode + paint", inBare);
    std::printf("%-34s %6.1f ms (median step)\n", "editor: until the picture arrives",
                median(inEditor.arrival));
    std::printf("%-34s %6.2fx  (goal <= %.1fx) %s\n", "ratio of the mean steps", ratio, kRatioGoal,
                ratio <= kRatioGoal ? "holds" : "MISSED");
    // A stall is what the user sees: the longest gap between two ticks of the window's clock,
    // whatever held it (its own work, a wait, a core given to others on a busy machine).
    std::printf("%-34s %6.1f ms (goal <= %.1f ms) %s\n", "stall of the window's thread", stall,
                kFrameBudgetMs, stall <= kFrameBudgetMs ? "holds" : "MISSED");
    if (late > 0)
        std::printf("%d steps had no new picture within %d ms: MISSED\n", late, kStepLimitMs);
    return 0;
}
