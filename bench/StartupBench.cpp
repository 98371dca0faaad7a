// Start-up: the time from starting the process to the first frame of its window painted, for
// the studio (its own window, every area, for a returning user with an empty projects folder,
// on a closed engine port) beside a bare QMainWindow filling the same screen, both under the same X server. The bare
// window is a program of its own (bench_startupbarewindow) that links Qt Widgets only, so the
// libraries the studio loads at start count against it. The two are started turn about, so a
// busy machine weighs on both alike. Goal: the studio within 1.5× the bare window.
//
// Without DISPLAY the benchmark starts an Xvfb of its own (1280 × 800) for the run.
//
//     bench_startupbench [turns]
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>

#include "FirstPaintProbe.h"
#include "StudioWindowBench.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

int studioChild(int argc, char** argv) {
    StartMarks& marks = StartMarks::instance();
    marks.mark("main");
    Fonts::warmUp();
    // The home, its settings and projects folder are the benchmark's (see main): a returning
    // user's, read as the studio reads them, with nothing written by the benchmark in the
    // timed start.
    QApplication qt(argc, argv);
    marks.mark("qapp");
    AppPaths::setUpApplicationIdentity();
    Theme::apply(qt);
    marks.mark("theme");
    KelmoraApp::Options options;
    options.engineBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    options.updateHTTP = std::make_shared<NoUpdates>();
    options.version = QStringLiteral("0.1.0");
    KelmoraApp studio(options);
    marks.mark("built");
    FirstPaintProbe probe(&studio.window());
    studio.show();
    marks.mark("shown");
    return qt.exec();
}

// One child's marks: step name → milliseconds from its start.
using Marks = std::vector<std::pair<QByteArray, double>>;

Marks parseMarks(const QByteArray& output) {
    Marks marks;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith("marks ")) continue;
        for (const QByteArray& field : line.mid(6).split(' ')) {
            const int eq = field.indexOf('=');
            if (eq > 0) marks.emplace_back(field.left(eq), field.mid(eq + 1).toDouble());
        }
    }
    return marks;
}

// The median time of each step over the turns, in the order the children reached them.
void printMarks(const char* title, const std::vector<Marks>& turns) {
    if (turns.empty() || turns.front().empty()) return;
    std::printf("  %s:", title);
    for (const auto& [step, unused] : turns.front()) {
        std::vector<double> at;
        for (const Marks& marks : turns)
            for (const auto& [name, ms] : marks)
                if (name == step) at.push_back(ms);
        std::printf(" %s %.1f", step.constData(), median(at));
    }
    std::printf(" ms\n");
}

// Milliseconds from starting the program to its "painted" line; 0 when it never came. The
// child's marks on the way go to *marks.
double startChild(const QString& program, const QStringList& arguments, Marks* marks = nullptr) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELMORA_BENCH_T0"), QString::number(monotonicNs()));
    child.setProcessEnvironment(environment);
    QElapsedTimer t;
    t.start();
    child.start(program, arguments);
    QByteArray output;
    while (child.state() != QProcess::NotRunning || child.bytesAvailable()) {
        child.waitForReadyRead(50);
        output += child.readAllStandardOutput();
        if (output.contains("painted")) {
            const double ms = msSince(t);
            if (marks) *marks = parseMarks(output);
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
    // One home for every child (its environment passes on): a returning user who has been
    // through the tour, with an empty projects folder.
    ScratchHome home;
    QCoreApplication app(argc, argv);
    AppPaths::setUpApplicationIdentity();
    {
        QSettings settings;
        settings.setValue(QStringLiteral("outputRoot"), home.projectsRoot());
        settings.setValue(QStringLiteral("didOnboardV1"), true);
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString bareWindow =
        QFileInfo(self).dir().filePath(QStringLiteral("bench_startupbarewindow"));
    if (!QFileInfo(bareWindow).isExecutable()) {
        std::printf("%s is missing: build the bench_startupbarewindow target.\n",
                    qPrintable(bareWindow));
        return 1;
    }
    const QStringList studioArgs{QStringLiteral("--studio")};
    startChild(bareWindow, {});  // warms the page cache
    startChild(self, studioArgs);
    std::vector<double> bare, studio, ratios;
    std::vector<Marks> bareMarks, studioMarks;
    for (int i = 0; i < turns; ++i) {
        const double b = startChild(bareWindow, {}, &bareMarks.emplace_back());
        const double s = startChild(self, studioArgs, &studioMarks.emplace_back());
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
    std::printf("Steps, milliseconds from the start of the child (medians):\n");
    printMarks("bare", bareMarks);
    printMarks("studio", studioMarks);
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    }
    return 0;
}
