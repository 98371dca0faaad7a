// Start-up: the time from starting the process to the first frame of its window painted, for
// the studio (its own window, every area, on an empty projects folder and a closed engine port)
// beside a bare QMainWindow filling the same screen, both under the same X server. The two are
// started turn about, so a busy machine weighs on both alike. Goal: the studio within 1.5× the
// bare window.
//
// Without DISPLAY the benchmark starts an Xvfb of its own (1280 × 800) for the run.
//
//     bench_startupbench [turns]
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <cstdlib>

#include "StudioWindowBench.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

// Prints one line once the window has painted for the first time, then quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == m_window) {
            m_seen = true;
            // After this paint has reached the screen.
            QTimer::singleShot(0, [] {
                std::printf("painted\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_seen = false;
};

int bareChild(int argc, char** argv) {
    QApplication qt(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.setGeometry(qt.primaryScreen()->availableGeometry());
    FirstPaint probe(&window);
    window.showMaximized();
    return qt.exec();
}

int studioChild(int argc, char** argv) {
    ScratchHome home;
    QApplication qt(argc, argv);
    AppPaths::setUpApplicationIdentity();
    QSettings().setValue(QStringLiteral("outputRoot"), home.projectsRoot());
    QSettings().setValue(QStringLiteral("didOnboardV1"), true);
    Theme::apply(qt);
    KelmoraApp::Options options;
    options.engineBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    options.updateHTTP = std::make_shared<NoUpdates>();
    options.version = QStringLiteral("0.1.0");
    KelmoraApp studio(options);
    FirstPaint probe(&studio.window());
    studio.show();
    return qt.exec();
}

// Milliseconds from starting the child to its "painted" line; 0 when it never came.
double startChild(const QString& self, const QString& kind) {
    QProcess child;
    QElapsedTimer t;
    t.start();
    child.start(self, {kind});
    while (child.state() != QProcess::NotRunning || child.bytesAvailable()) {
        child.waitForReadyRead(50);
        if (child.readAllStandardOutput().contains("painted")) {
            const double ms = msSince(t);
            child.waitForFinished(10'000);
            return ms;
        }
        if (t.elapsed() > 60'000) break;
    }
    child.kill();
    child.waitForFinished();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && QByteArray(argv[1]) == "--bare") return bareChild(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--studio") return studioChild(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    QProcess xvfb;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // A display number unlikely to be taken: from the process id.
        const QString display = QStringLiteral(":%1").arg(200 + getpid() % 500);
        xvfb.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1280x800x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(5000)) {
            std::printf("Xvfb did not start.\n");
            return 1;
        }
        ::usleep(500'000);
        qputenv("DISPLAY", display.toLocal8Bit());
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    startChild(self, QStringLiteral("--bare"));  // warms the page cache
    startChild(self, QStringLiteral("--studio"));
    std::vector<double> bare, studio, ratios;
    for (int i = 0; i < turns; ++i) {
        const double b = startChild(self, QStringLiteral("--bare"));
        const double s = startChild(self, QStringLiteral("--studio"));
        bare.push_back(b);
        studio.push_back(s);
        if (b > 0) ratios.push_back(s / b);
    }
    std::printf("Start to the first painted frame under X (medians of %d turns about)\n", turns);
    std::printf("%-26s %8.1f ms\n", "bare QMainWindow", median(bare));
    std::printf("%-26s %8.1f ms\n", "studio window", median(studio));
    const double r = median(ratios);
    std::printf("%-26s %8.2fx   <=1.5x %s\n", "ratio (median of turns)", r,
                r <= 1.5 ? "holds" : "MISSED");
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    }
    return 0;
}
