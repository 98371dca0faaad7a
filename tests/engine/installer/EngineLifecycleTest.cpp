// The whole road with the real stand-in archive that the build packs: install, start, connected,
// found again at the next launch, restarted by a code update, stopped.
#include <gtest/gtest.h>

#include <QDir>
#include <QTcpServer>
#include <QThread>

#include "StandinEngine.h"
#include "Coro.h"
#include "InstallerTestSupport.h"
#include "ManualClock.h"
#include "engine/installer/EngineProcess.h"
#include "kit/AppPaths.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

struct Window {
    std::unique_ptr<EngineProcess> process;
    QStringList toasts;
    QList<bool> readiness;

    explicit Window(EngineClient& client) : process(std::make_unique<EngineProcess>(client)) {
        QObject::connect(process.get(), &EngineProcess::toast,
                         [this](const QString& t) { toasts.append(t); });
        QObject::connect(process.get(), &EngineProcess::readinessEnded,
                         [this](bool c) { readiness.append(c); });
    }
    bool connected() {
        return waitUntil([this] { return !readiness.isEmpty(); }, 30000) &&
               readiness == QList<bool>{true};
    }
};

}  // namespace

TEST(EngineLifecycle, InstallStartConnectRestartAndStopTheStandinEngine) {
    // The start script reads the port from the environment it inherits, so this engine does
    // not meet any other on 8765.
    const quint16 port = test::freePort();
    qputenv("KELMORA_ENGINE_PORT", QByteArray::number(port));
    // Waits pass at a quarter of their real length: the engine is a real process that needs
    // real time to come up and to let go of its port.
    auto clock = std::make_shared<ManualClock>();
    clock->onSleep = [](std::chrono::milliseconds d) { QThread::msleep(ulong(d.count() / 4)); };
    EngineClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), clock);
    const QString support = AppPaths::supportDir();
    const QString pidFile = QDir(support).filePath("engine.pid");
    auto pid = [&] { return EngineProcess::parsePid(readFile(pidFile)).value_or(0); };
    std::vector<int> started;
    struct Cleanup {
        std::vector<int>& pids;
        ~Cleanup() {
            for (int p : pids) killIfAlive(p);
        }
    } cleanup{started};

    // A fresh machine: no engine, so a start asks for the install sheet.
    Window first(client);
    int installerRequests = 0;
    QObject::connect(first.process.get(), &EngineProcess::installerRequested,
                     [&] { ++installerRequests; });
    first.process->startEngine();
    ASSERT_EQ(installerRequests, 1);

    EngineInstaller installer;
    installer.start();
    ASSERT_TRUE(waitUntil([&] { return !installer.phase().isBusy(); }, 60000));
    ASSERT_EQ(installer.phase(), EngineInstaller::Phase::done())
        << installer.statusLine().toStdString();
    EXPECT_EQ(EngineInstaller::installedCodeVersion(), EngineInstaller::targetCodeVersion);

    first.process->startEngine();
    started.push_back(pid());
    ASSERT_TRUE(first.connected()) << readFile(QDir(support).filePath("engine.log")).toStdString();
    EXPECT_TRUE(first.toasts.contains("✓ Engine connected"));
    EXPECT_TRUE(client.online());
    EXPECT_TRUE(EngineProcess::commandLine(pid()).contains("start-engine"));
    EXPECT_TRUE(readFile(QDir(support).filePath("engine.log")).contains("listening"));

    // The next launch finds the running engine and leaves it alone.
    const int running = pid();
    Window second(client);
    run(second.process->autoStartEngineOnce());
    EXPECT_TRUE(second.process->didAutoStartEngine());
    EXPECT_TRUE(second.toasts.isEmpty());
    EXPECT_EQ(pid(), running);
    EXPECT_TRUE(isAlive(running));

    // Older code on disk: the launch brings the code up to date and restarts the engine.
    writeFile(QDir(support).filePath("engine/.code-version"), "34");
    Window third(client);
    run(third.process->autoStartEngineOnce());
    started.push_back(pid());
    ASSERT_TRUE(third.connected());
    EXPECT_NE(pid(), running);
    EXPECT_TRUE(waitUntil([&] { return !isAlive(running); }));
    EXPECT_EQ(readFile(QDir(support).filePath("engine/.code-version")), "35");

    // Stopped, it is gone; the next launch starts it again.
    const int restarted = pid();
    run(third.process->stopEngineProcess());
    EXPECT_TRUE(waitUntil([&] { return !isAlive(restarted); }));
    EXPECT_FALSE(QFile::exists(pidFile));
    EXPECT_FALSE(run(client.ping()));

    Window fourth(client);
    run(fourth.process->autoStartEngineOnce());
    started.push_back(pid());
    ASSERT_TRUE(fourth.connected());
    run(fourth.process->stopEngineProcess());
    EXPECT_TRUE(waitUntil([&] { return !isAlive(started.back()); }));
}
