// The engine install sheet, rendered offscreen: what each phase shows, its keys and buttons, and
// the rotating tips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "LoopbackServer.h"
#include "app/design/DT.h"
#include "app/design/PhyllotaxisView.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/install/EngineInstallSheet.h"
#include "tests/engine/installer/InstallerTestSupport.h"

using namespace kelmora;
using namespace kelmora::test;
using Phase = EngineInstaller::Phase;
using Kind = EngineInstaller::Phase::Kind;

namespace {

// What the sheet shows, read back from its widgets.
struct Shown {
    // check and spiral are the visibility of the check mark and the spiral. spiralProgress and
    // barValue are read even while their widgets are hidden, so the idle sheet compares with its
    // bar hidden yet at 1000.
    bool check = false;
    bool spiral = false;
    double spiralProgress = 0;
    bool bar = false;
    int barValue = 0;
    QString status;
    // True only when the status label's text colour is exactly DT::orange. The failed phase's
    // message is the one case the tests expect it.
    bool orange = false;
    // Reads the tip label's parent, so the whole tip area counts as shown or hidden, not just the
    // label.
    bool tip = false;
    QStringList buttons;
    // The defaulted comparison checks every field, so one EXPECT_EQ on a whole Shown catches a
    // single wrong widget.
    bool operator==(const Shown&) const = default;
};

// gtest finds this overload by argument-dependent lookup, since it sits in Shown's namespace.
// Failed comparisons then print the fields instead of raw bytes.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{check " << s.check << ", spiral " << s.spiral << " @" << s.spiralProgress << ", bar "
        << s.bar << " @" << s.barValue << ", \"" << s.status.toStdString() << "\" orange "
        << s.orange << ", tip " << s.tip << ", [" << s.buttons.join(", ").toStdString() << "]}";
}

// One tick of the shared tip timer, without waiting 4.5 s for it.
void fireTipTimer() {
    // Emits the timer's timeout signal by name. The sheet's handler has run when this returns, so
    // tipIndex can be read at once.
    QMetaObject::invokeMethod(EngineInstallSheet::tipTimer(), "timeout", Qt::DirectConnection);
}

Shown shown(const EngineInstallSheet& sheet) {
    Shown s;
    s.check = sheet.checkMark()->isVisibleTo(&sheet);
    s.spiral = sheet.spiral()->isVisibleTo(&sheet);
    s.spiralProgress = sheet.spiral()->progress();
    s.bar = sheet.progressBar()->isVisibleTo(&sheet);
    s.barValue = sheet.progressBar()->value();
    s.status = sheet.statusLabel()->text();
    // A colour comparison, not a style check: any shade other than DT::orange reads as false.
    s.orange = sheet.statusLabel()->palette().color(QPalette::WindowText) == DT::orange;
    s.tip = sheet.tipLabel()->parentWidget()->isVisibleTo(&sheet);
    // Button texts keep the order visibleButtons gives, so expected lists such as {"Install",
    // "Later"} are order-sensitive.
    for (QPushButton* b : sheet.visibleButtons()) s.buttons.append(b->text());
    return s;
}

struct SheetTest : ::testing::Test {
    // Applies the theme to the application once, before any sheet in the suite is built.
    static void SetUpTestSuite() { Theme::apply(*qApp); }

    QTemporaryDir support;
    QTemporaryDir temp;
    // Holds the archives the installer reads, apart from the support and temp directories it
    // writes into.
    QTemporaryDir archives;
    // Counts calls of the sheet's two callbacks: the first callback bumps closes, the second bumps
    // installs.
    int closes = 0;
    int installs = 0;

    EngineInstaller::Config config(const QUrl& url, const QString& digest) {
        // Points the installer's support and temp paths at this test's own temporary directories,
        // leaving the third and fourth fields default-constructed.
        return {url, digest, {}, {}, support.path(), temp.path()};
    }
    EngineInstaller::Config goodArchive() {
        const QString path = QDir(archives.path()).filePath("engine.tar.gz");
        writeTarGz(path, releaseEntries());
        // The digest is computed from the file just written, so verification always passes for
        // this archive.
        return config(QUrl::fromLocalFile(path), EngineInstaller::sha256Hex(path));
    }
    std::unique_ptr<EngineInstallSheet> sheetFor(EngineInstaller& installer) {
        auto sheet = std::make_unique<EngineInstallSheet>(
            installer, [this] { ++closes; }, [this] { ++installs; });
        // Shown at once: the visibility reads and the shared tip timer both depend on the sheet
        // being on screen.
        sheet->show();
        return sheet;
    }
    // Every picture the sheet shows is a real one: rendered, of the sheet's width, not blank.
    void expectRenders(EngineInstallSheet& sheet, const QString& name) {
        const QImage image = sheet.grab().toImage();
        EXPECT_EQ(image.width(), 430);
        EXPECT_GT(image.height(), 200);
        const QString out = qEnvironmentVariable("KELMORA_SHEET_PNG_DIR");
        // Pictures are saved only when KELMORA_SHEET_PNG_DIR is set; otherwise only the size
        // checks run.
        if (!out.isEmpty()) image.save(QDir(out).filePath(name + ".png"));
    }
};

}  // namespace

TEST_F(SheetTest, EachPhaseShowsItsIconBarStatusTipAndButtons) {
    EngineInstaller installer(goodArchive());
    auto sheet = sheetFor(installer);
    const QStringList installLater{"Install", "Later"};
    const QStringList cancel{"Cancel"};

    QMap<Kind, Shown> seen;
    QObject::connect(&installer, &EngineInstaller::phaseChanged, [&] {
        const Phase p = installer.phase();
        // phaseChanged fires many times while downloading; only the first report of each kind is
        // kept, which is why downloading is expected at 0%.
        if (!seen.contains(p.kind)) {
            seen.insert(p.kind, shown(*sheet));
            expectRenders(*sheet, QString::number(int(p.kind)));
        }
    });
    // Idle shows the spiral full and the bar hidden, with no tip.
    EXPECT_EQ(shown(*sheet), (Shown{false, true, 1.0, false, 1000, "Ready to install the engine.",
                                    false, false, installLater}));
    expectRenders(*sheet, "idle");

    sheet->defaultButton()->click();
    ASSERT_TRUE(waitUntil([&] { return installer.phase() == Phase::done(); }));

    const struct {
        Kind kind;
        Shown expected;
    } rows[] = {
        {Kind::downloading,
         {false, true, 0.0, true, 0, "Downloading the engine… 0%", false, true, cancel}},
        {Kind::verifying, {false, true, 0.98, true, 980, "Verifying…", false, true, cancel}},
        {Kind::unpacking, {false, true, 1.0, true, 1000, "Installing…", false, true, cancel}},
        {Kind::done,
         {true, false, 1.0, false, 1000, "Engine installed.", false, false, {"Start the engine"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.kind));
        // ASSERT first, so a phase that never occurred fails here rather than comparing against a
        // default Shown.
        ASSERT_TRUE(seen.contains(row.kind));
        EXPECT_EQ(seen.value(row.kind), row.expected);
    }

    // Failed: the message in orange, "Try again" and "Later".
    EngineInstaller failing(
        config(QUrl::fromLocalFile(archives.path() + "/engine.tar.gz"), QString(64, 'a')));
    // Reuses the archive goodArchive wrote above, but with 64 'a' characters as digest. That is
    // the length of a SHA-256 hex string but not this file's, so the run ends failed with the
    // checksum message.
    auto failedSheet = sheetFor(failing);
    failing.start();
    ASSERT_TRUE(waitUntil([&] { return failing.phase().kind == Kind::failed; }));
    EXPECT_EQ(shown(*failedSheet),
              (Shown{false,
                     true,
                     1.0,
                     false,
                     1000,
                     "Checksum mismatch — the download may be corrupt. Try again.",
                     true,
                     false,
                     {"Try again", "Later"}}));
    expectRenders(*failedSheet, "failed");
}

TEST_F(SheetTest, DownloadProgressMovesTheBarTheSpiralAndThePercentage) {
    // Incompressible content, so the download arrives over the loopback server in steps.
    QByteArray noise;
    quint32 x = 7;
    // A fixed-seed linear congruential step, keeping the top byte of each value, gives 3 MiB that
    // gzip cannot shrink. The bytes are the same on every run.
    for (int i = 0; i < 3 * 1024 * 1024; ++i) noise += char((x = x * 1103515245u + 12345u) >> 24);
    const QString path = QDir(archives.path()).filePath("big.tar.gz");
    writeTarGz(path, releaseEntries() + QList<TarEntry>{{"engine/blob.bin", noise}});
    LoopbackServer server;
    server.reply("GET", "/engine.tar.gz",
                 {.body = readFile(path), .contentType = "application/octet-stream"});
    EngineInstaller installer(
        config(server.url("/engine.tar.gz"), EngineInstaller::sha256Hex(path)));
    auto sheet = sheetFor(installer);
    // Progress reports come straight from the installer; the sheet follows each one.
    QList<Shown> during;
    QObject::connect(&installer, &EngineInstaller::phaseChanged, [&] {
        // Records the sheet after every downloading report, not just the first, so the start and
        // end of the download can be compared.
        if (installer.phase().kind == Kind::downloading) during.append(shown(*sheet));
    });
    installer.start();
    ASSERT_TRUE(waitUntil([&] { return installer.phase() == Phase::done(); }));
    // At least two reports are needed for first and last to be different moments.
    ASSERT_GE(during.size(), 2);
    EXPECT_EQ(during.first().barValue, 0);
    EXPECT_EQ(during.last().barValue, 1000);
    EXPECT_EQ(during.last().spiralProgress, 1.0);
    EXPECT_EQ(during.last().status, "Downloading the engine… 100%");
    // A downloading phase's value is its fraction unchanged: 0.37 in, 0.37 out.
    EXPECT_EQ(EngineInstallSheet::progressValue(Phase::downloading(0.37)), 0.37);
}

TEST_F(SheetTest, ReturnAndEscapePressThePhasesButtons) {
    // Idle: Return installs; done: Return starts the engine through the window.
    EngineInstaller installer(goodArchive());
    auto sheet = sheetFor(installer);
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return installer.phase() == Phase::done(); }));
    // Return in idle starts the installer itself; the install callback is not involved, so
    // installs is still 0.
    EXPECT_EQ(installs, 0);
    // Return in done goes through the install callback, which is the window's start-the-engine
    // path.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(closes, 0);

    // Failed: Return tries again from the start.
    EngineInstaller failing(
        config(QUrl::fromLocalFile(archives.path() + "/engine.tar.gz"), QString(64, 'a')));
    auto failedSheet = sheetFor(failing);
    int downloads = 0;
    QObject::connect(&failing, &EngineInstaller::phaseChanged, [&] {
        // Counts entries into downloading at 0. The first start plus the retry that Return
        // triggers makes two.
        if (failing.phase() == Phase::downloading(0)) ++downloads;
    });
    failing.start();
    ASSERT_TRUE(waitUntil([&] { return failing.phase().kind == Kind::failed; }));
    QTest::keyClick(failedSheet.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return failing.phase().kind == Kind::failed && downloads == 2; }));
    // Escape is "Later": the sheet is closed and the installer keeps its failure.
    QTest::keyClick(failedSheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(failing.phase().kind, Kind::failed);
}

TEST_F(SheetTest, CancelDuringADownloadBringsBackInstallAndLater) {
    LoopbackServer server;
    // A 20 s delay keeps the download in flight, so the Cancel state can be inspected. The "ab"
    // digest is never reached.
    server.reply("GET", "/slow.tar.gz", {.body = "late", .delay = std::chrono::seconds(20)});
    EngineInstaller installer(config(server.url("/slow.tar.gz"), "ab"));
    auto sheet = sheetFor(installer);
    sheet->defaultButton()->click();
    // Waits until the request has reached the server, so Escape cancels a running download rather
    // than a starting one.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(shown(*sheet).buttons, QStringList{"Cancel"});

    // Escape while downloading means Cancel: the installer returns to idle and the sheet stays
    // open, so closes stays 0.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(installer.phase(), Phase::idle());
    EXPECT_EQ(shown(*sheet), (Shown{false,
                                    true,
                                    1.0,
                                    false,
                                    1000,
                                    "Ready to install the engine.",
                                    false,
                                    false,
                                    {"Install", "Later"}}));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(SheetTest, TipsRotateEveryFourAndAHalfSecondsOnlyWhileWorkIsUnderWay) {
    EXPECT_EQ(EngineInstallSheet::tipTimer()->interval(), 4500);
    EXPECT_EQ(EngineInstallSheet::tips().size(), 5);
    for (const QString& tip : EngineInstallSheet::tips()) EXPECT_FALSE(tip.contains("Mac"));

    LoopbackServer server;
    server.reply("GET", "/slow.tar.gz", {.body = "late", .delay = std::chrono::seconds(20)});
    EngineInstaller installer(config(server.url("/slow.tar.gz"), "ab"));
    auto sheet = sheetFor(installer);
    // It ticks while a sheet is on screen.
    EXPECT_TRUE(EngineInstallSheet::tipTimer()->isActive());

    // Idle: no tip on screen, nothing moves.
    fireTipTimer();
    EXPECT_EQ(sheet->tipIndex(), 0);

    installer.start();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(sheet->tipLabel()->text(), EngineInstallSheet::tips().at(0));
    QList<int> order;
    for (int i = 0; i < 6; ++i) {
        fireTipTimer();
        order.append(sheet->tipIndex());
    }
    // Five tips wrap around: after tick n the index is n mod 5, giving 1, 2, 3, 4, 0, 1.
    EXPECT_EQ(order, (QList<int>{1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(sheet->tipLabel()->text(), EngineInstallSheet::tips().at(1));
    // Each change fades the new tip in over 0.4 s, easing in and out.
    EXPECT_EQ(sheet->tipFade()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(sheet->tipFade()->duration(), 400);
    EXPECT_EQ(sheet->tipFade()->easingCurve().type(), QEasingCurve::InOutQuad);

    // The index survives a cancel, but stands still while the tip is hidden.
    installer.cancel();
    fireTipTimer();
    // Cancel returns to idle and hides the tip, so the extra tick leaves the index where it was.
    EXPECT_EQ(sheet->tipIndex(), 1);
}

// The tip timer ticks while any sheet is on screen: a second sheet keeps it going after the first
// is hidden, and it stops once the last one is hidden or destroyed, however often each was shown.
TEST_F(SheetTest, TheTipTimerTicksWhileAnySheetIsOnScreen) {
    EngineInstaller installer(goodArchive());
    QTimer* timer = EngineInstallSheet::tipTimer();
    // The timer is shared and static; it starts inactive because the earlier tests destroyed their
    // sheets.
    EXPECT_FALSE(timer->isActive());

    auto first = sheetFor(installer);
    auto second = sheetFor(installer);
    EXPECT_TRUE(timer->isActive());
    first->hide();
    EXPECT_TRUE(timer->isActive()) << "the second sheet is still on screen";
    first->show();
    first->hide();
    // Showing a sheet that is already on screen is not counted twice, so destroying it below stops
    // the timer.
    second->show();  // shown again while on screen: still one sheet
    EXPECT_TRUE(timer->isActive());

    second.reset();  // destroyed while on screen
    EXPECT_FALSE(timer->isActive());
    // Stopping does not replace the timer: the same object serves later sheets.
    EXPECT_EQ(EngineInstallSheet::tipTimer(), timer);

    first->show();
    EXPECT_TRUE(timer->isActive());
    first.reset();
    EXPECT_FALSE(timer->isActive());
}
