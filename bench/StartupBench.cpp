// Start-up: the time from starting the process to what the user sees of its window, for the
// studio (its own window, every area, for a returning user with an empty projects folder, on a
// closed engine port) beside a bare QMainWindow filling the same screen, both under the same X
// server. Two moments are timed: the first painted frame (the child says when), and the home
// page's content on screen with its pixels settled: the benchmark reads the screen after the
// first frame until it stops changing, and takes the first moment the screen showed that final
// picture (for the studio, a picture whose workspace shows more than the window's background). The
// bare window is a program of its own (bench_startupbarewindow) that links Qt Widgets only, so the
// libraries the studio loads at start count against it. The two are started turn about, so a
// busy machine weighs on both alike. Goals: the first frame within 1.5× the bare window's, the
// home page's content within 2× the bare window's settled screen.
//
// Without DISPLAY the benchmark starts an Xvfb of its own (1280 × 800) for the run and reads its
// screen from the memory the server draws into (Xvfb's -fbdir), without asking the server. A
// grab is a request the server works through between the studio's own: it held up the studio's
// round trips after its first frame (the bare window makes none by then), and it is timed from
// when it was asked for, not from when the server looked, so it saw a picture on screen too
// early or, a grab later, too late. Given a DISPLAY, it grabs the screen through that server.
// Without a session bus it starts a bus of its own (as a desktop session has one): with none, each
// child's accessibility bridge would start a bus through dbus-launch, two more processes in every
// timed start. Beside the times, it prints the processor time each child had spent by its first
// frame (its window's thread, and all its threads), which a busy machine sways far less. To pin it
// to cores, start it under taskset: the children inherit it. For the studio it also prints the
// steps after its first frame: its content made, shown and painted, and the home page's posters
// painted.
//
//     bench_startupbench [turns]
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "FirstPaintProbe.h"
#include "StudioWindowBench.h"
#include "app/design/DT.h"
#include "app/home/PosterDeck.h"
#include "kit/HeapWarmUp.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

// The steps after the first frame, for the studio: its content made ("made"), shown ("shown"),
// its first paint done ("painted") and the home page's posters painted ("posters"), each timed
// as the first frame's steps are, printed as "latermarks ..." and "latercpumarks ..." once the
// posters are painted.
class ContentSteps : public QObject {
public:
    explicit ContentSteps(StudioWindow& window) {
        QObject::connect(&window, &StudioWindow::contentMade, this, [this](ContentView& content) {
            m_marks.mark("made");
            QObject::connect(&content, &ContentView::firstShown, this,
                             [this] { m_marks.mark("shown"); });
            m_content = &content;
            if (auto* deck = content.findChild<PosterDeck*>()) {
                QObject::connect(deck, &PosterDeck::picturesOnScreen, this, [this] {
                    m_marks.mark("posters");
                    std::printf("later%s\nlater%s\n", m_marks.line().constData(),
                                m_marks.cpuLine().constData());
                    std::fflush(stdout);
                });
            }
            qApp->installEventFilter(this);
        });
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_painted && object->isWidgetType() && m_content &&
            m_content->isAncestorOf(static_cast<QWidget*>(object))) {
            m_painted = true;
            qApp->removeEventFilter(this);
            m_marks.mark("paint");
            QTimer::singleShot(0, this, [this] { m_marks.mark("painted"); });
        }
        return false;
    }

private:
    QPointer<ContentView> m_content;
    StartMarks m_marks;
    bool m_painted = false;
};

int studioChild(int argc, char** argv) {
    StartMarks& marks = StartMarks::instance();
    marks.mark("main");
    HeapWarmUp::keepLargeBlocksApart();
    HeapWarmUp::start();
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
    ContentSteps steps(studio.window());
    studio.show();
    marks.mark("shown");
    return qt.exec();
}

// One child's marks: step name → milliseconds from its start.
using Marks = std::vector<std::pair<QByteArray, double>>;

Marks parseMarks(const QByteArray& output, const QByteArray& prefix = "marks ") {
    Marks marks;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith(prefix)) continue;
        for (const QByteArray& field : line.mid(prefix.size()).split(' ')) {
            const int eq = field.indexOf('=');
            if (eq > 0) marks.emplace_back(field.left(eq), field.mid(eq + 1).toDouble());
        }
    }
    return marks;
}

// The machine's load (/proc/loadavg), printed with the figures.
QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return "unknown";
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2] : "unknown";
}

bool isProcessorTime(const QByteArray& step) {
    return step == "cpu" || step == "allcpu";
}

// The median of one mark over the turns; 0 when no turn has it.
double medianMark(const std::vector<Marks>& turns, const QByteArray& step) {
    std::vector<double> at;
    for (const Marks& marks : turns)
        for (const auto& [name, ms] : marks)
            if (name == step) at.push_back(ms);
    return at.empty() ? 0 : median(at);
}

// The median time of each step over the turns, in the order the children reached them.
void printMarks(const char* title, const std::vector<Marks>& turns) {
    if (turns.empty() || turns.front().empty()) return;
    std::printf("  %s:", title);
    for (const auto& [step, unused] : turns.front()) {
        if (isProcessorTime(step)) continue;
        std::vector<double> at;
        for (const Marks& marks : turns)
            for (const auto& [name, ms] : marks)
                if (name == step) at.push_back(ms);
        std::printf(" %s %.1f", step.constData(), median(at));
    }
    std::printf(" ms\n");
}

// How much of a screen grab differs visibly between two pictures (a channel by more than 16 of
// 255: a picture redrawn a shade finer is the same picture), counted on a grid of every 4th
// pixel: a caret's blink is a handful of these, a fade or a page many thousands. Only the screen
// right of the studio's rail counts (its right 85 %): the home page, not the focus ring the rail's
// mode button takes when the window is activated.
int difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return std::numeric_limits<int>::max();
    int differ = 0;
    for (int y = 0; y < a.height(); y += 4) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = a.width() * 3 / 20; x < a.width(); x += 4)
            differ += std::abs(qRed(ra[x]) - qRed(rb[x])) > 16 ||
                      std::abs(qGreen(ra[x]) - qGreen(rb[x])) > 16 ||
                      std::abs(qBlue(ra[x]) - qBlue(rb[x])) > 16;
    }
    return differ;
}

// The share of the screen right of the rail and panels (its right 60 %) that shows anything but
// the window's background: the home page's content.
double contentShare(const QImage& shot) {
    int foreign = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 8) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = shot.width() * 2 / 5; x < shot.width(); x += 8) {
            ++all;
            foreign += std::abs(qRed(row[x]) - DT::bg.red()) +
                           std::abs(qGreen(row[x]) - DT::bg.green()) +
                           std::abs(qBlue(row[x]) - DT::bg.blue()) >
                       12;
        }
    }
    return all ? double(foreign) / all : 0;
}

// The screen of the benchmark's own Xvfb, read from the file the server keeps its screen in
// (-fbdir: an XWD header, then the pixels, mapped into both processes).
class XvfbScreen {
public:
    bool open(const QString& path) {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly)) return false;
        uchar* at = m_file.map(0, m_file.size());
        if (!at || m_file.size() < 100) return false;
        // The header's fields are 32-bit, most significant byte first.
        const auto field = [at](int i) { return qFromBigEndian<quint32>(at + 4 * i); };
        const quint32 headerSize = field(0), depth = field(3), width = field(4), height = field(5),
                      byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                      redMask = field(14), colours = field(19);
        const qint64 offset = qint64(headerSize) + qint64(colours) * 12;
        // Only the server's 24-bit screen in 32-bit pixels, least significant byte first: the
        // pixels of a QImage::Format_RGB32.
        if (depth != 24 || bitsPerPixel != 32 || byteOrder != 0 || redMask != 0xff0000 ||
            offset + qint64(bytesPerLine) * height > m_file.size())
            return false;
        m_pixels = at + offset;
        m_size = QSize(int(width), int(height));
        m_bytesPerLine = int(bytesPerLine);
        return true;
    }
    bool isOpen() const { return m_pixels != nullptr; }
    // What the screen shows, read in place: the picture changes under it as the server draws.
    QImage live() const {
        return QImage(m_pixels, m_size.width(), m_size.height(), m_bytesPerLine,
                      QImage::Format_RGB32);
    }
    // A copy of what the screen shows now, written into *into when it already has the screen's
    // size (a picture of the screen's size in fresh memory costs a page fault every 4 KiB).
    void copyInto(QImage* into) const {
        if (into->size() != m_size || into->format() != QImage::Format_RGB32) {
            *into = live().copy();
            return;
        }
        const int rowBytes = m_size.width() * 4;
        for (int y = 0; y < m_size.height(); ++y)
            std::memcpy(into->scanLine(y), m_pixels + qsizetype(y) * m_bytesPerLine, rowBytes);
    }

private:
    QFile m_file;
    const uchar* m_pixels = nullptr;
    QSize m_size;
    int m_bytesPerLine = 0;
};

XvfbScreen& xvfbScreen() {
    static XvfbScreen screen;
    return screen;
}

struct Start {
    double painted = 0;  // to the child's first frame; 0 when it never came
    double settled = 0;  // to the first grab of the screen's settled picture; 0 when never
};

// Starts the program and times its first frame and its settled screen, both in milliseconds
// from the start on the monotonic clock the child's marks use. The first frame is the child's
// own "painted" mark. From then on the screen is grabbed over and over: the settled moment is
// the start of the first grab that showed the picture the screen then kept (a few pixels aside)
// for `kSettleMs`; with `needsContent`, only a picture with the home page's content counts. The
// child's marks go to *marks, its window's thread's processor time at each step to *cpuMarks.
Start startChild(const QString& program, const QStringList& arguments, bool needsContent,
                 Marks* marks = nullptr, Marks* cpuMarks = nullptr, Marks* laterMarks = nullptr,
                 Marks* laterCpuMarks = nullptr) {
    constexpr double kSettleMs = 500, kGiveUpMs = 15'000;
    constexpr int kCaret = 24;
    QScreen* screen = QGuiApplication::primaryScreen();
    // Whether the screen now differs visibly from the candidate (a caret's blink aside); if so,
    // the candidate becomes what it shows. The Xvfb's screen is compared in place and copied only
    // when it changed, into memory kept from one look to the next: the benchmark runs on the
    // children's cores, and a fresh copy of the whole screen at every look took about a quarter
    // of a core from the studio while it settled (the bare window settles within a few looks).
    QImage candidate;
    bool held = false;  // whether candidate holds a look at this child's screen
    const auto changed = [screen, &candidate, &held] {
        const bool first = !std::exchange(held, true);
        if (xvfbScreen().isOpen()) {
            if (!first && difference(candidate, xvfbScreen().live()) <= kCaret) return false;
            xvfbScreen().copyInto(&candidate);
            return true;
        }
        QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (!first && difference(candidate, shot) <= kCaret) return false;
        candidate = std::move(shot);
        return true;
    };
    // The grabbing's own first-use costs stay out of the timed start.
    changed();
    held = false;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const qint64 t0 = monotonicNs();
    const auto now = [t0] { return double(monotonicNs() - t0) / 1e6; };
    environment.insert(QStringLiteral("KELMORA_BENCH_T0"), QString::number(t0));
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    Start start;
    QByteArray output;
    bool painted = false;
    double since = 0;
    while (now() < kGiveUpMs && child.state() != QProcess::NotRunning) {
        if (!painted) {
            // Nothing is grabbed before the first frame: the grabs would slow the start.
            child.waitForReadyRead(2);
            output += child.readAllStandardOutput();
            if (output.contains("painted\n")) {
                painted = true;
                const Marks got = parseMarks(output);
                for (const auto& [step, ms] : got)
                    if (step == "painted") start.painted = ms;
                if (start.painted <= 0) start.painted = now();
                if (marks) *marks = got;
                if (cpuMarks) *cpuMarks = parseMarks(output, "cpumarks ");
            }
            if (!painted) continue;
        }
        output += child.readAllStandardOutput();
        const double at = now();
        if (changed()) {
            since = at;
        } else if (painted && now() - since >= kSettleMs &&
                   (!needsContent || contentShare(candidate) > 0.05)) {
            start.settled = since;
            break;
        }
        // Read from memory, the screen can be looked at often; a grab through the server is
        // spaced out, as each takes the server from the studio's requests.
        ::usleep(xvfbScreen().isOpen() ? 2'000 : 6'000);
    }
    child.kill();
    child.waitForFinished();
    output += child.readAllStandardOutput();
    if (laterMarks) *laterMarks = parseMarks(output, "latermarks ");
    if (laterCpuMarks) *laterCpuMarks = parseMarks(output, "latercpumarks ");
    return start;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && QByteArray(argv[1]) == "--studio") return studioChild(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    QProcess xvfb;
    // Where the benchmark's own Xvfb keeps its screen: in memory where the system has a place
    // for it.
    QTemporaryDir screenDir(QDir(QStringLiteral("/dev/shm")).exists()
                                ? QStringLiteral("/dev/shm/kelmora-startup-XXXXXX")
                                : QDir::temp().filePath(QStringLiteral("kelmora-startup-XXXXXX")));
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // A display number unlikely to be taken: from the process id.
        const QString display = QStringLiteral(":%1").arg(200 + getpid() % 500);
        QStringList arguments{display,
                              QStringLiteral("-screen"),
                              QStringLiteral("0"),
                              QStringLiteral("1280x800x24"),
                              QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")};
        if (screenDir.isValid()) arguments << QStringLiteral("-fbdir") << screenDir.path();
        xvfb.start(QStringLiteral("Xvfb"), arguments);
        if (!xvfb.waitForStarted(5000)) {
            std::printf("Xvfb did not start.\n");
            return 1;
        }
        ::usleep(500'000);
        qputenv("DISPLAY", display.toLocal8Bit());
        if (screenDir.isValid())
            xvfbScreen().open(QDir(screenDir.path()).filePath(QStringLiteral("Xvfb_screen0")));
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QProcess bus;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
        if (bus.waitForStarted(5000) && bus.waitForReadyRead(5000)) {
            const QByteArray address = bus.readLine().trimmed();
            if (!address.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        }
    }
    // One home for every child (its environment passes on): a returning user who has been
    // through the tour, with an empty projects folder.
    ScratchHome home;
    QGuiApplication app(argc, argv);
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
    const QByteArray loadAtStart = loadAverage();
    const QStringList studioArgs{QStringLiteral("--studio")};
    startChild(bareWindow, {}, false);  // warms the page cache
    startChild(self, studioArgs, true);
    std::vector<double> bare, studio, ratios, bareSettled, studioSettled, settledRatios;
    std::vector<Marks> bareMarks, studioMarks, bareCpuMarks, studioCpuMarks, laterMarks,
        laterCpuMarks;
    for (int i = 0; i < turns; ++i) {
        const Start b = startChild(bareWindow, {}, false, &bareMarks.emplace_back(),
                                   &bareCpuMarks.emplace_back());
        const Start s = startChild(self, studioArgs, true, &studioMarks.emplace_back(),
                                   &studioCpuMarks.emplace_back(), &laterMarks.emplace_back(),
                                   &laterCpuMarks.emplace_back());
        bare.push_back(b.painted);
        studio.push_back(s.painted);
        bareSettled.push_back(b.settled);
        studioSettled.push_back(s.settled);
        if (b.painted > 0 && s.painted > 0) ratios.push_back(s.painted / b.painted);
        // A studio whose page never settled counts as infinitely slow.
        if (b.settled > 0) settledRatios.push_back(s.settled > 0 ? s.settled / b.settled : 1e9);
    }
    std::printf(
        "Start to the first painted frame, and to the home page's content on screen with "
        "its pixels settled, under X (medians of %d turns about)\n",
        turns);
    std::printf("%-26s %10s %10s\n", "", "first frame", "settled");
    std::printf("%-26s %8.1f ms %8.1f ms\n", "bare QMainWindow", median(bare), median(bareSettled));
    std::printf("%-26s %8.1f ms %8.1f ms\n", "studio window", median(studio),
                median(studioSettled));
    const double r = median(ratios);
    std::printf("%-26s %8.2fx   <=1.5x %s\n", "first frame (ratio)", r,
                r > 0 && r <= 1.5 ? "holds" : "MISSED");
    const double rs = median(settledRatios);
    std::printf("%-26s %8.2fx   <=2x %s\n", "home content (ratio)", rs,
                rs > 0 && rs <= 2 ? "holds" : "MISSED");
    std::printf("Steps, milliseconds from the start of the child (medians):\n");
    printMarks("bare", bareMarks);
    printMarks("studio", studioMarks);
    printMarks("studio content", laterMarks);
    std::printf("The window's thread's processor time at each step (medians):\n");
    printMarks("bare", bareCpuMarks);
    printMarks("studio", studioCpuMarks);
    printMarks("studio content", laterCpuMarks);
    const double bareCpu = medianMark(bareMarks, "cpu"), studioCpu = medianMark(studioMarks, "cpu");
    std::printf(
        "Processor time to the first frame (medians): window's thread %.1f ms bare, %.1f ms "
        "studio (%.2fx); all threads %.1f ms bare, %.1f ms studio\n",
        bareCpu, studioCpu, bareCpu > 0 ? studioCpu / bareCpu : 0.0,
        medianMark(bareMarks, "allcpu"), medianMark(studioMarks, "allcpu"));
    std::printf("Load average at the start: %s, at the end: %s\n", loadAtStart.constData(),
                loadAverage().constData());
    std::printf("The screen %s\n", xvfbScreen().isOpen()
                                       ? "read from the memory of the benchmark's own Xvfb"
                                       : "grabbed through the X server");
    if (bus.state() != QProcess::NotRunning) {
        bus.terminate();
        bus.waitForFinished(3000);
    }
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    }
    return 0;
}
