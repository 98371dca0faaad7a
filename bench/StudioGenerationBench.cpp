// One local generation in the real window, as the user waits for it: the studio's window
// (every area registered) at 1080 × 720 on the photo workspace with its version history
// showing, a local model of the stand-in engine selected at 1024 × 1024, Generate clicked, and
// the time taken until the new image's pixels are painted on the canvas (the end of the window
// thread's event that painted them, its copy to the screen included; the canvas may show the
// run's image before the history lists it, and the history, the canvas's file and the pixels
// painted are checked once the run is done). Its baseline is a bare
// QNetworkAccessManager POST /api/generate and GET of the image it names, the same request to
// the same stand-in, with the same seed: the stand-in's picture (and so its work) depends on
// the seed, so each turn gives the window and the bare calls a seed of its own. Both take
// turns, so a busy machine weighs on both alike, in projects of no images, of 10,000 and (with
// "all") of 100,000. What a run leaves to workers afterwards is
// waited for outside the timings; while a turn waits, the window's thread runs an event loop
// that sleeps when there is nothing to do, as the studio's own loop does. Goal: the window
// within 1.2× the bare calls. KELMORA_BENCH_POLL set, a turn waits polling the event loop
// instead (as the benchmark once did), to compare with builds of that time. With
// KELMORA_BENCH_STEPS set, each turn's steps go to the error output: when the engine named the
// image, when its bytes arrived, when the history changed, when the image was painted, and the
// window thread's CPU time and the engine's (working, and waiting for a processor) meanwhile,
// and the page faults the engine took (memory it touched for the first time);
// with KELMORA_BENCH_EVENTS set too, every event of the window's thread from the engine's answer
// (from the click with =click) to the paint that took 0.5 ms or more. With KELMORA_BENCH_PERF_CTL
// naming the control fifo of a `perf record --control=fifo:...
// --delay=-1`, the recording runs from each turn's answer to its paint;
// KELMORA_BENCH_PERF_FROM=click records from the click to the answer instead, =arrival from the
// image's bytes arriving to the paint, =history from the history's change to the paint.
//
// Beside the goal it prints a reference that any window showing the result must pay: the bare
// calls, then the returned PNG decoded with QImage and painted, scaled to fit with smooth
// scaling, into a plain widget of the canvas's size (a window of its own), until that paint is
// on screen. It takes its turn with the other two, and the window's time is printed against it
// too, so what stands between the studio and the least a window must do shows apart from the
// decode and paint themselves.
//
//     bench_studiogenerationbench [turns] [all]
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "BenchEngine.h"
#include "StudioWindowBench.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/CanvasImage.h"
#include "app/canvas/CanvasStage.h"
#include "app/canvas/ZoomableCanvas.h"
#include "app/generate/GenerateControl.h"
#include "app/history/GridPlaceholder.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"
#include "kit/WorkPool.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

constexpr int kSide = 1024;

// The engine's threads' processor time and time waiting for a processor, in ms, summed.
struct EngineTimes {
    double cpu = 0, queued = 0;
    // Page faults of the whole engine process.
    double faults = 0;
};
qint64 g_enginePid = 0;
EngineTimes engineTimes() {
    EngineTimes sum;
    if (!g_enginePid) return sum;
    QFile procStat(QStringLiteral("/proc/%1/stat").arg(g_enginePid));
    if (procStat.open(QIODevice::ReadOnly)) {
        // After the command's closing parenthesis: minflt is the 10th field, the 8th after it.
        const QByteArray line = procStat.readAll();
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 7) sum.faults = after[7].toDouble();
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(g_enginePid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
        if (fields.size() < 2) continue;
        sum.cpu += fields[0].toDouble() / 1e6;
        sum.queued += fields[1].toDouble() / 1e6;
    }
    return sum;
}

// Whether the perf recording starts at `step` (see the top).
bool perfFrom(const char* step) {
    const char* from = getenv("KELMORA_BENCH_PERF_FROM");
    return qstrcmp(from ? from : "answer", step) == 0;
}

// Tells a perf recording started with --control to run or stop (see the top).
void perfControl(const char* command) {
    static FILE* control = [] {
        const char* path = getenv("KELMORA_BENCH_PERF_CTL");
        return path ? std::fopen(path, "w") : nullptr;
    }();
    if (!control) return;
    std::fprintf(control, "%s\n", command);
    std::fflush(control);
}

// The window thread's events while `recording` is set (each as the event loop hands it out,
// with what it set off inside it): where the time between the engine's answer and the paint
// went.
class EventClock : public QApplication {
public:
    using QApplication::QApplication;
    bool recording = false;
    struct Step {
        double at = 0, ms = 0, cpu = 0;
        QByteArray what;
    };
    std::vector<Step> steps;
    QElapsedTimer epoch;

    // Called after each event the window thread's loop hands out, with what it set off.
    std::function<void()> afterEvent;

    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (!recording) {
            ++m_depth;
            const bool result = QApplication::notify(receiver, event);
            --m_depth;
            if (afterEvent) afterEvent();
            return result;
        }
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        // Read before: the event may delete its receiver.
        QByteArray what = QByteArray(receiver->metaObject()->className()) + ":" +
                          QByteArray::number(int(event->type()));
        if (!receiver->objectName().isEmpty()) what += " " + receiver->objectName().toUtf8();
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = msSince(t);
        if (ms >= 0.5)
            steps.push_back({double(epoch.nsecsElapsed()) / 1e6 - ms, ms, threadCpuMs() - cpu,
                             std::move(what)});
        if (afterEvent) afterEvent();
        return result;
    }

private:
    int m_depth = 0;
};
const QString kPrompt = QStringLiteral("a lighthouse at dusk");

// Runs an event loop until `painted` holds at the end of one of the window thread's events: the
// event that painted, its copy to the screen included, but not the events queued behind it in
// the same pass of the loop. The ms since `t` then, or -1 when nothing painted within 30 s.
double untilPainted(const std::function<bool()>& painted, const QElapsedTimer& t,
                    bool polling = false) {
    auto* app = static_cast<EventClock*>(qApp);
    double at = -1;
    QEventLoop loop;
    app->afterEvent = [&] {
        if (at < 0 && painted()) {
            at = msSince(t);
            loop.quit();
        }
    };
    if (polling) {
        // As builds before the window's own loop waited, to compare with them.
        pumpUntil([&] { return at >= 0; });
    } else if (painted()) {
        at = msSince(t);
    } else {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(30'000);
        loop.exec();
    }
    app->afterEvent = nullptr;
    return at;
}

QByteArray waitFor(QNetworkReply* reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const QByteArray body = reply->readAll();
    const bool failed = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    if (failed) throw std::runtime_error("a bare call failed");
    return body;
}

// The request the studio sends, then the image it names; `posted` gets when the engine
// answered, in ms since `t` started.
QByteArray postAndFetch(QNetworkAccessManager& nam, const QUrl& base, const QString& model,
                        const QString& project, qint64 seed, const QElapsedTimer& t,
                        double* posted = nullptr) {
    QNetworkRequest post(base.resolved(QUrl(QStringLiteral("/api/generate"))));
    post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{"prompt", kPrompt}, {"model", model}, {"width", kSide},
                           {"height", kSide},   {"steps", 8},     {"project", project},
                           {"seed", seed}};
    const QByteArray reply =
        waitFor(nam.post(post, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    if (posted) *posted = msSince(t);
    const QString url = QJsonDocument::fromJson(reply).object().value("url").toString();
    return waitFor(nam.get(QNetworkRequest(base.resolved(QUrl(url)))));
}

double bareGeneration(QNetworkAccessManager& nam, const QUrl& base, const QString& model,
                      const QString& project, qint64 seed) {
    QElapsedTimer t;
    t.start();
    const QByteArray image = postAndFetch(nam, base, model, project, seed, t);
    if (image.size() < 1000) throw std::runtime_error("the bare call got no image");
    return msSince(t);
}

// A plain window that shows one picture scaled to fit, as the least a program showing the
// result must do.
class PlainPicture : public QWidget {
public:
    void showPicture(QImage image) {
        m_image = std::move(image);
        m_painted = false;
        update();
    }
    bool painted() const { return m_painted; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (m_image.isNull()) return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fit = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit),
                    m_image);
        m_painted = true;
    }

private:
    QImage m_image;
    bool m_painted = false;
};

// The bare calls, then their PNG decoded and painted into `picture`, until that paint is done.
double bareShown(QNetworkAccessManager& nam, const QUrl& base, const QString& model,
                 const QString& project, qint64 seed, PlainPicture& picture) {
    QElapsedTimer t;
    const EngineTimes engineBefore = engineTimes();
    t.start();
    double posted = 0;
    const QByteArray bytes = postAndFetch(nam, base, model, project, seed, t, &posted);
    const double fetched = msSince(t);
    QImage image;
    if (!image.loadFromData(bytes, "PNG") || image.width() != kSide)
        throw std::runtime_error("the bare call's image did not decode");
    const double decoded = msSince(t);
    picture.showPicture(std::move(image));
    const double ms = untilPainted([&picture] { return picture.painted(); }, t);
    if (ms < 0) throw std::runtime_error("the plain window never painted");
    if (getenv("KELMORA_BENCH_STEPS"))
        std::fprintf(stderr,
                     "reference: answered %.1f, fetched %.1f, decoded %.1f, painted %.1f ms; "
                     "engine working %.1f, waiting %.1f ms, %.0f page faults\n",
                     posted, fetched, decoded, ms, engineTimes().cpu - engineBefore.cpu,
                     engineTimes().queued - engineBefore.queued,
                     engineTimes().faults - engineBefore.faults);
    return ms;
}

// Notes the first paint of the canvas that shows a prepared view once `ready` holds (the canvas
// was handed the new image's file, so it has let go of the old one), and keeps that view.
class PaintWatch : public QObject {
public:
    PaintWatch(ZoomableCanvas* canvas, std::function<bool()> ready)
        : m_canvas(canvas), m_ready(std::move(ready)) {
        canvas->installEventFilter(this);
    }
    ~PaintWatch() override { m_canvas->removeEventFilter(this); }
    bool painted() const { return m_painted; }
    const CanvasView& view() const { return m_view; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == m_canvas && event->type() == QEvent::Paint && !m_painted && m_ready() &&
            !m_canvas->preparedView().isNull()) {
            m_painted = true;
            m_view = m_canvas->preparedView();
        }
        return false;
    }

private:
    ZoomableCanvas* m_canvas;
    std::function<bool()> m_ready;
    bool m_painted = false;
    CanvasView m_view;
};

// Notes whether a widget was shown.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(QWidget* widget) : m_widget(widget) {
        m_shown = widget->isVisible();
        widget->installEventFilter(this);
    }
    ~ShowWatch() override { m_widget->removeEventFilter(this); }
    bool shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == m_widget && event->type() == QEvent::Show) m_shown = true;
        return false;
    }

private:
    QWidget* m_widget;
    bool m_shown = false;
};

class Window {
public:
    Window(const QString& root, const QUrl& engine) : m_window(root, QSize(1080, 720), engine) {
        if (!pumpUntil([this] {
                return view().windowContext().engine().online() &&
                       !model().engineModels().isEmpty();
            }))
            throw std::runtime_error("the window never saw the engine or its models");
        for (const ModelInfo& m : model().engineModels())
            if (m.kind == ModelKind::local) {
                m_model = m.id;
                break;
            }
        if (m_model.isEmpty()) throw std::runtime_error("the engine lists no local model");
        model().setSelectedModelID(m_model);
        pump(100);
        m_button = view().findChild<GenerateButton*>();
        auto* area = qobject_cast<CanvasArea*>(view().workspaceArea()->canvasArea());
        m_canvas = area ? area->stage()->canvas() : nullptr;
        m_placeholder = view().findChild<GridPlaceholder*>();
        if (!m_button || !m_canvas || !m_placeholder)
            throw std::runtime_error("no Generate button, canvas or history placeholder");
    }
    ContentView& view() const { return m_window.view(); }
    StudioModel& model() const { return view().model(); }
    const QString& modelID() const { return m_model; }
    QSize canvasSize() const { return m_canvas->size(); }
    QRect frame() const { return m_canvas->window()->frameGeometry(); }

    void openProject(const QString& project) {
        model().setSelectedProject(project);
        QCoro::waitFor(model().refresh());
        view().state().canvas().setFeaturedID(std::nullopt);
        pump(100);
    }

    // Generate clicked; the milliseconds until the new image's pixels are painted on the
    // canvas, the run asking for `seed`. `spinnerSeen` tells whether the history's busy tile
    // showed meanwhile.
    double generation(qint64 seed, bool* spinnerSeen = nullptr) {
        StudioModel& m = model();
        m.setPrompt(kPrompt);
        m.setWidth(kSide);
        m.setHeight(kSide);
        m.setSteps(8);
        m.setSeedText(QString::number(seed));
        pump(20);
        if (!m_button->isVisible() || !m_button->isEnabled())
            throw std::runtime_error("Generate is not there to click");
        const qsizetype before = m.history().size();
        // The file the engine names for the run: once the canvas has it (with the history or
        // before), a paint with a prepared view is of the new image's pixels (checked below).
        QString named;
        PaintWatch watch(m_canvas, [this, &named] {
            return !named.isEmpty() && m_canvas->imagePath() == named;
        });
        ShowWatch busy(m_placeholder);
        QElapsedTimer t;
        double namedAt = 0, arrivedAt = 0, historyAt = 0;
        bool decodedAtArrival = false, decodedAtHistory = false;
        auto* clock = getenv("KELMORA_BENCH_EVENTS") ? static_cast<EventClock*>(qApp) : nullptr;
        if (clock) clock->steps.clear();
        const QMetaObject::Connection naming =
            QObject::connect(&m, &StudioModel::imageNamed, [&](const QString& path) {
                named = path;
                namedAt = msSince(t);
                if (perfFrom("answer")) perfControl("enable");
                if (perfFrom("click")) perfControl("disable");
                if (clock) {
                    clock->epoch = t;
                    clock->recording = true;
                }
            });
        const QMetaObject::Connection arrival =
            QObject::connect(&m, &StudioModel::imageArrived, [&] {
                arrivedAt = msSince(t);
                if (perfFrom("arrival")) perfControl("enable");
                decodedAtArrival = m_canvas->isDecodedAhead();
            });
        const QMetaObject::Connection history =
            QObject::connect(&m, &StudioModel::historyChanged, [&] {
                historyAt = msSince(t);
                if (perfFrom("history")) perfControl("enable");
                decodedAtHistory = m_canvas->isDecodedAhead();
            });
        const double cpuBefore = threadCpuMs();
        const EngineTimes engineBefore = engineTimes();
        t.start();
        if (perfFrom("click")) perfControl("enable");
        if (clock && qstrcmp(getenv("KELMORA_BENCH_EVENTS"), "click") == 0) {
            clock->epoch = t;
            clock->recording = true;
        }
        m_button->click();
        // The window's own event loop, which sleeps while there is nothing to do (a loop that
        // polls would take a core from the engine and the decode the bare calls don't share).
        const double paintedAt = untilPainted([&watch] { return watch.painted(); }, t,
                                              getenv("KELMORA_BENCH_POLL") != nullptr);
        const bool painted = paintedAt >= 0;
        const double ms = painted ? paintedAt : msSince(t);
        perfControl("disable");
        if (clock) {
            clock->recording = false;
            for (const EventClock::Step& s : clock->steps)
                std::fprintf(stderr, "  at %6.1f  %5.1f ms (cpu %5.1f)  %s\n", s.at, s.ms, s.cpu,
                             s.what.constData());
        }
        QObject::disconnect(naming);
        QObject::disconnect(arrival);
        QObject::disconnect(history);
        if (getenv("KELMORA_BENCH_STEPS"))
            std::fprintf(stderr,
                         "steps: image named %.1f, arrived %.1f (decoded: %s), "
                         "history %.1f (decoded: %s), painted %.1f ms; window thread busy %.1f "
                         "ms; engine working %.1f, waiting %.1f ms, %.0f page faults\n",
                         namedAt, arrivedAt, decodedAtArrival ? "yes" : "no", historyAt,
                         decodedAtHistory ? "yes" : "no", ms, threadCpuMs() - cpuBefore,
                         engineTimes().cpu - engineBefore.cpu,
                         engineTimes().queued - engineBefore.queued,
                         engineTimes().faults - engineBefore.faults);
        if (!painted)
            throw std::runtime_error(
                "the new image never reached the canvas: " +
                m.lastError().value_or(QStringLiteral("no error")).toStdString());
        // What the run does after the paint, and what it left to workers, outside the time.
        pumpUntil(
            [&] { return !m.isGenerating() && !view().state().generation().generateArmed(); });
        workPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        pump(30);
        if (m.lastError()) throw std::runtime_error(m.lastError()->toStdString());
        if (m.history().size() != before + 1 || m.history().constFirst().prompt != kPrompt ||
            m.history().constFirst().width != kSide)
            throw std::runtime_error("the new image is not the history's newest");
        // What was painted is the newest image's pixels, as its file decodes.
        const std::optional<QString> path = m.imageURL(m.history().constFirst());
        if (path != named || m_canvas->imagePath() != named)
            throw std::runtime_error("the history's or the canvas's newest is another file");
        const CanvasView& seen = watch.view();
        const CanvasView file =
            path ? CanvasView::render(CanvasImage::load(*path), seen.scale, seen.region)
                 : CanvasView();
        if (file.isNull() || file.pixels.convertToFormat(QImage::Format_RGB32) !=
                                 seen.pixels.convertToFormat(QImage::Format_RGB32))
            throw std::runtime_error("the canvas painted another image than the newest");
        if (spinnerSeen) *spinnerSeen = busy.shown();
        if (m_placeholder->isVisible()) throw std::runtime_error("the busy tile stayed");
        return ms;
    }

private:
    StudioUnderTest m_window;
    QString m_model;
    GenerateButton* m_button = nullptr;
    ZoomableCanvas* m_canvas = nullptr;
    GridPlaceholder* m_placeholder = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    ScratchHome home;
    EventClock qt(argc, argv);
    const int turns = argc > 1 ? std::max(5, std::atoi(argv[1])) : 9;
    const bool all = argc > 2 && std::strcmp(argv[2], "all") == 0;
    const QString root = home.projectsRoot();
    try {
        BenchEngine engine(root);
        g_enginePid = engine.pid();
        QNetworkAccessManager nam;
        nam.setProxy(QNetworkProxy::NoProxy);
        Window window(root, engine.base());
        PlainPicture picture;
        picture.setWindowTitle(QStringLiteral("Reference"));
        picture.resize(window.canvasSize());
        picture.move(window.frame().right() + 1, 0);
        picture.show();
        pump(200);
        std::printf(
            "One local %d² generation in the window, click to the new image on the canvas, beside "
            "a bare POST and image GET (medians of %d turns about)\n",
            kSide, turns);
        std::printf("%-16s %12s %12s %8s  %s\n", "project", "window", "bare", "ratio", "goal");
        QList<int> counts{0, 10'000};
        if (all) counts << 100'000;
        bool missed = false;
        for (int count : counts) {
            const QString project = QStringLiteral("Gen%1").arg(count);
            writeProject(root, project, count);
            window.openProject(project);
            bool spinner = false;
            window.generation(1, &spinner);  // connections open, caches warm
            if (!spinner) throw std::runtime_error("the history's busy tile never showed");
            bareGeneration(nam, engine.base(), window.modelID(), project, 1);
            bareShown(nam, engine.base(), window.modelID(), project, 1, picture);
            std::vector<double> w, b, r;
            for (int i = 0; i < turns; ++i) {
                const qint64 seed = 1000 + i;
                b.push_back(bareGeneration(nam, engine.base(), window.modelID(), project, seed));
                r.push_back(
                    bareShown(nam, engine.base(), window.modelID(), project, seed, picture));
                // The bare call's image is in the manifest: the window sees it with the run's.
                window.openProject(project);
                w.push_back(window.generation(seed));
            }
            const double mw = median(w), mb = median(b);
            const bool holds = mw / mb <= 1.2;
            missed = missed || !holds;
            std::printf("%-16s %9.1f ms %9.1f ms %7.2fx  <=1.2x %s\n",
                        count ? qPrintable(QStringLiteral("%L1 images").arg(count)) : "empty", mw,
                        mb, mw / mb, holds ? "holds" : "MISSED");
            const double mr = median(r);
            std::printf(
                "%-16s %9s    %9.1f ms %7.2fx  reference: bare + decode + paint; window "
                "÷ reference %.2fx\n",
                "", "", mr, mr / mb, mw / mr);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
