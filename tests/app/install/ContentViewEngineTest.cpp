// The window's engine members on a fresh machine: a start without an engine opens the install
// sheet, the sheet installs the stand-in engine from the archive the build packed, "Start the
// engine" starts it and the window reports it connected.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>

#include "StandinEngine.h"
#include "Coro.h"
#include "ManualClock.h"
#include "app/install/EngineInstallSheet.h"
#include "app/shell/KelmoraApp.h"
#include "app/shell/StudioWindow.h"
#include "app/root/ContentView.h"
#include "kit/AppPaths.h"
#include "tests/engine/installer/InstallerTestSupport.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

namespace {

}  // namespace

// The tips' timer wakes the studio every 4.5 s only while a sheet is there to show them: each way
// of closing the sheet leaves it stopped, and the next sheet starts it again.
TEST(ContentViewEngine, TheTipTimerStopsWhenTheInstallSheetCloses) {
    qputenv("KELMORA_ENGINE_PORT", QByteArray::number(test::freePort()));
    KelmoraApp::Options options;
    options.engineBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::freePort()));
    options.clock = std::make_shared<ManualClock>();
    options.version = QStringLiteral("0.1.0");
    KelmoraApp app(options);
    app.window().resize(1080, 720);
    app.window().show();
    ContentView& view = app.window().contentView();
    ASSERT_FALSE(QFile::exists(view.resolvedEnginePath()));

    const struct {
        const char* how;
        std::function<void(EngineInstallSheet&)> close;
    } closings[] = {
        {"Later",
         [](EngineInstallSheet& sheet) {
             QPushButton* later = sheet.cancelButton();
             ASSERT_TRUE(later && later->text() == "Later");
             QTest::mouseClick(later, Qt::LeftButton);
         }},
        {"Escape", [](EngineInstallSheet& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }},
        {"the window's frame", [](EngineInstallSheet& sheet) { sheet.close(); }},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.how);
        view.startEngine();  // no engine installed: the install sheet
        EngineInstallSheet* sheet = view.installSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        EXPECT_TRUE(EngineInstallSheet::tipTimer()->isActive());

        closing.close(*sheet);
        EXPECT_FALSE(view.showInstaller());
        ASSERT_TRUE(waitUntil([&] { return !view.installSheet(); }));
        EXPECT_FALSE(EngineInstallSheet::tipTimer()->isActive());
    }
}

TEST(ContentViewEngine, FreshMachineInstallsStartsAndConnects) {
    const quint16 port = test::freePort();
    qputenv("KELMORA_ENGINE_PORT", QByteArray::number(port));
    // Readiness waits pass at a quarter of their length (the engine is a real process); the
    // toast timers pass at once.
    auto clock = std::make_shared<ManualClock>();
    clock->onSleep = [](std::chrono::milliseconds d) {
        if (d == EngineProcess::readinessInterval || d == EngineProcess::stopSettle)
            QThread::msleep(ulong(d.count() / 4));
    };
    KelmoraApp::Options options;
    options.engineBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    options.clock = clock;
    options.version = QStringLiteral("0.1.0");
    KelmoraApp app(options);
    ContentView& view = app.window().contentView();
    QStringList toasts;
    QObject::connect(&view, &ContentView::toastChanged, [&] {
        if (view.toast()) toasts.append(*view.toast());
    });

    // The start-up decision on a machine without an engine does nothing.
    run(view.autoStartEngineOnce());
    EXPECT_TRUE(view.didAutoStartEngine());
    EXPECT_FALSE(view.showInstaller());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(QFile::exists(view.resolvedEnginePath()));

    view.startEngine();
    ASSERT_TRUE(view.showInstaller());
    EngineInstallSheet* sheet = view.installSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->tipIndex(), 0);

    sheet->defaultButton()->click();  // "Install"
    ASSERT_TRUE(waitUntil(
        [&] { return view.engineInstaller().phase() == EngineInstaller::Phase::done(); }, 60000))
        << view.engineInstaller().statusLine().toStdString();
    ASSERT_EQ(sheet->defaultButton()->text(), "Start the engine");
    sheet->defaultButton()->click();
    EXPECT_FALSE(view.showInstaller());
    EXPECT_TRUE(waitUntil([&] { return !view.installSheet(); }));

    ASSERT_TRUE(waitUntil([&] { return toasts.contains("✓ Engine connected"); }, 30000))
        << toasts.join(" | ").toStdString();
    EXPECT_EQ(toasts.first(), "Starting engine… (first launch may take a few seconds)");
    EXPECT_TRUE(view.engine().online());
    // The engine's models reach the studio model once the wait ends.
    EXPECT_TRUE(waitUntil([&] { return !view.engineProcess().isStarting(); }));
    EXPECT_FALSE(view.model().engineModels().isEmpty());
    EXPECT_FALSE(view.fastTiers().isEmpty());

    // "Later" closes the sheet and leaves the installer as it stood.
    view.setShowInstaller(true);
    EXPECT_EQ(view.installSheet()->visibleButtons().size(), 1);  // done: "Start the engine"
    view.setShowInstaller(false);
    EXPECT_EQ(view.engineInstaller().phase(), EngineInstaller::Phase::done());

    // Installed again while it runs: "Start the engine" stops the engine the install replaced
    // and starts the new one, which connects.
    const auto replaced =
        EngineProcess::parsePid(readFile(QDir(AppPaths::supportDir()).filePath("engine.pid")));
    ASSERT_TRUE(replaced);
    view.engineInstaller().start();
    ASSERT_TRUE(waitUntil(
        [&] { return view.engineInstaller().phase() == EngineInstaller::Phase::done(); }, 60000))
        << view.engineInstaller().statusLine().toStdString();
    toasts.clear();
    view.setShowInstaller(true);
    ASSERT_EQ(view.installSheet()->defaultButton()->text(), "Start the engine");
    view.installSheet()->defaultButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("✓ Engine connected"); }, 30000))
        << toasts.join(" | ").toStdString();
    for (const QString& toast : toasts) EXPECT_FALSE(toast.startsWith("Couldn't start"));
    EXPECT_TRUE(waitUntil([&] { return !isAlive(*replaced); }));
    killIfAlive(*replaced);

    const auto pid =
        EngineProcess::parsePid(readFile(QDir(AppPaths::supportDir()).filePath("engine.pid")));
    EXPECT_NE(pid, replaced);
    run(view.engineProcess().stopEngineProcess());
    if (pid) {
        EXPECT_TRUE(waitUntil([&] { return !isAlive(*pid); }));
        killIfAlive(*pid);
    }
}
