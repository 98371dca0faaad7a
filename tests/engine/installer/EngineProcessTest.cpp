// Engine process control without a window: finding the start script, launching it with its log
// and process id, waiting for the engine, and stopping it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include "Coro.h"
#include "InstallerTestSupport.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "engine/installer/EngineProcess.h"
#include "kit/AppPaths.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

namespace {

// Writes to both streams, then runs until the termination signal.
const QByteArray kFixtureScript =
    "#!/bin/sh\n"
    "echo \"launched $$\"\n"
    "echo \"engine warning\" >&2\n"
    "trap 'kill $child 2>/dev/null; exit 0' TERM\n"
    "sleep 20 & child=$!\n"
    "wait $child\n";

// The toast each startEngine call shows while a wait is under way; the launch test expects it
// twice because a second call during the wait repeats it without launching anything.
const QString kStarting = "Starting engine… (first launch may take a few seconds)";
// The folder named is where engine.log is, so the user can find it without the studio's help.
QString gaveUp(const QString& supportFolder) {
    // Built from the folder passed in, so the expected text follows whatever support folder the
    // fixture uses; tests compare the last toast to it exactly.
    return "Engine still isn't responding — check engine.log in the app's data folder (Storage → "
           "reveal). Data folder: " +
           supportFolder;
}

// Binds an ephemeral loopback port, reads its number and closes the server again, so the fixture's
// default engine URL names a port nothing listens on and every status check fails.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Each test gets a fresh temporary root holding the support folder, a manual clock that records
// sleeps, and recorders for the three signals; TearDown kills every spawned process and the one
// named in engine.pid, so a failed assertion leaves no script running.
struct ProcessTest : ::testing::Test {
    QTemporaryDir root;
    // A "." in the folder name: the stop's pattern must not read it as "any character".
    QString support = QDir(root.path()).filePath("kelmora.support");
    // Created once per test and handed to every client useEngineAt builds, so sleeps() keeps
    // growing across rebuilds; that is why tests snapshot its size before a start or stop.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<EngineClient> client;
    std::unique_ptr<EngineProcess> process;
    QStringList toasts;
    int installerRequests = 0;
    // One entry per readinessEnded: true when the wait connected, false when it gave up; an entry
    // appearing marks the end of a start.
    QList<bool> readiness;
    QList<qint64> spawned;

    void SetUp() override {
        QDir().mkpath(support);
        // A stored script path would win over every other candidate, so it is cleared before and
        // after each test.
        QSettings().remove(EngineProcess::engineScriptPathKey);
        useEngineAt(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
    }
    void TearDown() override {
        for (qint64 pid : spawned) killIfAlive(pid);
        // startEngine launches the engine itself, so its id is only known from engine.pid, not
        // from spawned.
        if (auto pid = recordedPid()) killIfAlive(*pid);
        QSettings().remove(EngineProcess::engineScriptPathKey);
    }
    void useEngineAt(const QUrl& base) {
        // The old EngineProcess holds a reference to the old client, so it is destroyed before
        // that client is replaced.
        process.reset();
        client = std::make_unique<EngineClient>(base, clock);
        // Only the last two fields are set: the support folder and the temporary root; the first
        // four stay default-constructed.
        EngineInstaller::Config config{{}, {}, {}, {}, support, root.path()};
        process = std::make_unique<EngineProcess>(*client, config);
        QObject::connect(process.get(), &EngineProcess::toast,
                         [this](const QString& t) { toasts.append(t); });
        QObject::connect(process.get(), &EngineProcess::installerRequested,
                         [this] { ++installerRequests; });
        QObject::connect(process.get(), &EngineProcess::readinessEnded,
                         [this](bool connected) { readiness.append(connected); });
    }
    QString path(const QString& rel) { return QDir(support).filePath(rel); }
    std::optional<int> recordedPid() {
        return EngineProcess::parsePid(readFile(path("engine.pid")));
    }
    qint64 spawn(const QString& program, const QStringList& arguments = {}) {
        const qint64 pid = startDetached(program, arguments);
        // Recorded before returning so TearDown kills it even if the test stops midway.
        spawned.append(pid);
        return pid;
    }
    bool waitForReadiness() {
        return waitUntil([this] { return !readiness.isEmpty(); });
    }
};

}  // namespace

TEST_F(ProcessTest, ResolvedEnginePathPrefersTheSettingThenTheInstalledThenTheLooseScript) {
    const QString installed = path("engine/start-engine.sh");
    const QString loose = path("start-engine.sh");
    const QString own = path("mine/run-engine.sh");
    // Reading the rows: a setting naming an existing file wins even without the executable bit; a
    // setting naming a missing file falls through; the installed script wins when executable;
    // otherwise the loose script is used if present, and failing that the installed path is still
    // returned.
    const struct {
        const char* what;
        QString setting;
        bool ownExists, installedExists, installedExecutable, looseExists;
        QString expected;
    } cases[] = {
        {"nothing anywhere", "", false, false, false, false, installed},
        {"setting to a missing file", own, false, true, true, false, installed},
        {"setting wins, even not executable", own, true, true, true, true, own},
        {"installed and executable", "", false, true, true, true, installed},
        {"installed not executable, loose exists", "", false, true, false, true, loose},
        {"installed not executable, nothing else", "", false, true, false, false, installed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from no candidate files, so nothing from the previous row changes the
        // result.
        for (const QString& f : {installed, loose, own}) QFile::remove(f);
        QSettings().setValue(EngineProcess::engineScriptPathKey, c.setting);
        if (c.ownExists) writeFile(own, "#!/bin/sh\n");
        if (c.installedExists) {
            if (c.installedExecutable)
                writeScript(installed, "#!/bin/sh\n");
            else
                writeFile(installed, "#!/bin/sh\n");
        }
        if (c.looseExists) writeFile(loose, "#!/bin/sh\n");
        EXPECT_EQ(process->resolvedEnginePath(), c.expected);
    }
}

// With no script anywhere, startEngine only asks for the installer: no toast, no log, no pid file,
// and no wait begins.
TEST_F(ProcessTest, WithoutAStartScriptTheInstallerIsAskedForAndNothingIsWritten) {
    process->startEngine();
    EXPECT_EQ(installerRequests, 1);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("engine.log")));
    EXPECT_FALSE(QFileInfo::exists(path("engine.pid")));
    EXPECT_FALSE(process->isStarting());
}

// The last row of the resolution table: a non-executable installed script is still chosen, so the
// launch itself fails and the toast carries the system's reason after the prefix.
TEST_F(ProcessTest, AScriptThatCannotRunFailsWithTheReason) {
    writeFile(path("engine/start-engine.sh"), kFixtureScript);  // not executable
    ASSERT_EQ(process->resolvedEnginePath(), path("engine/start-engine.sh"));
    process->startEngine();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].startsWith("Couldn't start the engine: "));
    // Longer than the prefix alone, so some reason text follows it.
    EXPECT_GT(toasts[0].size(), QString("Couldn't start the engine: ").size());
    EXPECT_EQ(installerRequests, 0);
    EXPECT_FALSE(QFileInfo::exists(path("engine.pid")));
    EXPECT_FALSE(process->isStarting());
    EXPECT_TRUE(readiness.isEmpty());
}

TEST_F(ProcessTest, LaunchLogsBothStreamsRecordsThePidAndGivesUpAfterFortyAttempts) {
    writeScript(path("engine/start-engine.sh"), kFixtureScript);
    // Stale content whose absence later shows the launch replaces the log rather than appending to
    // it.
    writeFile(path("engine.log"), "output of the previous run\n");

    process->startEngine();
    EXPECT_TRUE(process->isStarting());
    // A second start while the first waits launches nothing.
    process->startEngine();
    EXPECT_EQ(toasts, (QStringList{kStarting, kStarting}));

    ASSERT_TRUE(waitForReadiness());
    EXPECT_EQ(readiness, QList<bool>{false});
    EXPECT_EQ(toasts.last(), gaveUp(support));
    EXPECT_TRUE(QFileInfo(QDir(support).filePath("engine.log")).isFile());
    // Every status check hits the closed port, so the wait makes forty attempts with a one-second
    // sleep recorded for each.
    EXPECT_EQ(clock->sleeps(), QList<std::chrono::milliseconds>(40, 1000ms));
    EXPECT_FALSE(client->online());
    EXPECT_FALSE(process->isStarting());

    const auto pid = recordedPid();
    ASSERT_TRUE(pid);
    EXPECT_FALSE(readFile(path("engine.pid")).endsWith('\n'));
    // The script writes to the log on its own schedule, so the test polls until both streams'
    // lines appear.
    ASSERT_TRUE(waitUntil([&] {
        const QByteArray log = readFile(path("engine.log"));
        return log.contains("launched") && log.contains("engine warning");
    }));
    const QByteArray log = readFile(path("engine.log"));
    EXPECT_FALSE(log.contains("previous run"));
    EXPECT_EQ(log.count("launched"), 1);
    // The script echoes $$, its own process id, which ties the recorded id to the launched shell.
    EXPECT_TRUE(log.contains("launched " + QByteArray::number(*pid)));
    // The engine keeps running after the wait gave up.
    EXPECT_TRUE(isAlive(*pid));
    EXPECT_TRUE(EngineProcess::commandLine(*pid).contains("start-engine"));
}

TEST_F(ProcessTest, TheFortiethAttemptStillConnectsAndTellsTheEngineTheProjectsRoot) {
    writeScript(path("engine/start-engine.sh"), kFixtureScript);
    // With 39 failing replies the fortieth check gets "ok"; with 40, all forty checks fail. Both
    // runs expect forty sleeps.
    for (int failures : {39, 40}) {
        SCOPED_TRACE(failures);
        LoopbackServer server;
        QList<ScriptedReply> status(failures, ScriptedReply{.status = 503, .body = "{}"});
        status.append(ScriptedReply{.body = "{\"status\":\"ok\"}"});
        server.replies("GET", "/api/status", status);
        server.reply("POST", "/api/config/output", {.body = "{\"path\":\"x\"}"});
        server.reply("GET", "/api/config",
                     {.body = R"({"models":[{"id":"sdxl","label":"SDXL","negative":true,)"
                              R"("use_guidance":true}]})"});
        server.reply("GET", "/api/dt/models", {.body = "[]"});
        server.reply("GET", "/api/dt/loras", {.body = "[]"});
        server.reply("GET", "/api/fast/status",
                     {.body = R"({"turbo":{"installed":true,"size_mb":12,"file":"t.safetensors",)"
                              R"("steps":4,"cfg":1.5,"weight":1.0}})"});
        // Rebuilds client and process against this iteration's server; recorders from the earlier
        // process are dropped, so the lists are cleared and reconnected.
        useEngineAt(QUrl(server.baseUrl()));
        toasts.clear();
        readiness.clear();
        QList<QList<ModelInfo>> loaded;
        QObject::connect(process.get(), &EngineProcess::engineModelsLoaded,
                         [&](const QList<ModelInfo>& m) { loaded.append(m); });
        const int sleepsBefore = clock->sleeps().size();

        process->startEngine();
        ASSERT_TRUE(waitForReadiness());
        // The launched script keeps running, so its id joins spawned for TearDown.
        if (auto pid = recordedPid()) spawned.append(*pid);
        EXPECT_EQ(clock->sleeps().size() - sleepsBefore, 40);

        if (failures == 39) {
            EXPECT_EQ(readiness, QList<bool>{true});
            EXPECT_EQ(toasts, (QStringList{kStarting, "✓ Engine connected"}));
            EXPECT_TRUE(client->online());
            ASSERT_EQ(loaded.size(), 1);
            ASSERT_EQ(loaded[0].size(), 1);
            EXPECT_EQ(loaded[0][0].id, "sdxl");
            EXPECT_EQ(process->fastTiers().value("turbo").steps, 4);
            const auto requests = server.requests();
            const auto told = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
                return r.method == "POST" && r.path == "/api/config/output";
            });
            ASSERT_NE(told, requests.end());
            // On connecting, the process posts the projects root as the engine's output path.
            EXPECT_EQ(json::Object(json::parse(told->body)).req<QString>("path"),
                      AppPaths::projectsRoot());
        } else {
            EXPECT_EQ(readiness, QList<bool>{false});
            EXPECT_EQ(toasts.last(), gaveUp(support));
            EXPECT_TRUE(loaded.isEmpty());
            // It answers later; a later status check finds it.
            EXPECT_TRUE(run(client->ping()));
        }
        // Killed per iteration so the second run starts with no engine left from the first.
        killIfAlive(recordedPid().value_or(0));
    }
}

// Surrounding whitespace and a sign are accepted and zero and negatives parse; trailing letters,
// empty text and values past 2147483647 give no id.
TEST(EngineProcessPid, PidTextIsAWhole32BitNumber) {
    const struct {
        QByteArray text;
        std::optional<int> pid;
    } cases[] = {
        {" 4242\n", 4242}, {"1", 1}, {"0", 0},    {"+7", 7},          {"-5", -5},
        {"abc", {}},       {"", {}}, {"12a", {}}, {"2147483648", {}}, {"2147483647", 2147483647},
        {"\xff", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(EngineProcess::parsePid(c.text), c.pid) << c.text.toStdString();
}

// Each regex metacharacter, backslash included, gets a backslash, and the pattern requires a
// slash, space or line end after the folder, so a sibling like "engine-old" does not match.
TEST(EngineProcessPattern, EveryPatternCharacterOfTheFolderIsEscaped) {
    EXPECT_EQ(EngineProcess::folderPattern("/a.b/c+d (e)/[f]*?^$|{g}\\/engine"),
              "/a\\.b/c\\+d \\(e\\)/\\[f\\]\\*\\?\\^\\$\\|\\{g\\}\\\\/engine(/| |$)");
}

TEST_F(ProcessTest, StopSignalsOnlyTheRecordedEngineElseMatchesTheEngineFolder) {
    // Scripts whose command lines name the engine folder, a folder beside it, and a folder whose
    // name differs only where the support folder has a ".".
    const QString decoyRoot = QDir(root.path()).filePath("kelmoraXsupport");
    // Only a recorded id that is the engine is signalled directly and skips the pattern; a
    // recorded stranger loses its file but is spared; ids 0 and 1 and non-numeric text keep the
    // file; every case but the first falls back to the pattern.
    const struct {
        const char* what;
        QByteArray pidText;  // "ENGINE" / "OTHER": the id of that process
        bool engineSignalled;
        bool pidFileStays;
        bool patternRuns;
    } cases[] = {
        {"recorded engine", "ENGINE", true, false, false},
        {"recorded stranger", "OTHER", false, false, true},
        {"pid 1", "1", false, true, true},
        {"pid 0", "0", false, true, true},
        {"letters", "engine", false, true, true},
        {"no file", QByteArray(), false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeScript(path("engine/start-engine.sh"), kFixtureScript);
        writeScript(path("engine/helper.sh"), kFixtureScript);
        writeScript(path("engine-old/start-engine.sh"), kFixtureScript);
        writeScript(QDir(decoyRoot).filePath("engine/start-engine.sh"), kFixtureScript);
        const qint64 engine = spawn(path("engine/start-engine.sh"));
        const qint64 helper = spawn(path("engine/helper.sh"));
        const qint64 beside = spawn(path("engine-old/start-engine.sh"));
        const qint64 decoy = spawn(QDir(decoyRoot).filePath("engine/start-engine.sh"));
        const qint64 other = spawn("/bin/sleep", {"20"});
        // Stopping before the shells show their script names could let the pattern miss them.
        ASSERT_TRUE(waitUntil([&] {
            return EngineProcess::commandLine(int(engine)).contains("start-engine") &&
                   EngineProcess::commandLine(int(helper)).contains("helper");
        }));

        QFile::remove(path("engine.pid"));
        QByteArray text = c.pidText;
        if (text == "ENGINE") text = QByteArray::number(engine);
        if (text == "OTHER") text = QByteArray::number(other);
        // A null array marks the "no file" row, so no pid file is written for it.
        if (!text.isNull()) writeFile(path("engine.pid"), text);
        const int sleepsBefore = clock->sleeps().size();

        run(process->stopEngineProcess());

        EXPECT_EQ(QFileInfo::exists(path("engine.pid")), c.pidFileStays);
        // Each stop, whichever path it takes, sleeps exactly one second.
        EXPECT_EQ(clock->sleeps().mid(sleepsBefore), QList<std::chrono::milliseconds>{1000ms});
        if (c.engineSignalled || c.patternRuns) {
            EXPECT_TRUE(waitUntil([&] { return !isAlive(engine); }));
        }
        // The pattern reaches every process started from the engine folder, and nothing else.
        if (c.patternRuns)
            EXPECT_TRUE(waitUntil([&] { return !isAlive(helper); }));
        else
            EXPECT_TRUE(isAlive(helper));
        // Processes outside the engine folder survive every row.
        EXPECT_TRUE(isAlive(beside));
        EXPECT_TRUE(isAlive(decoy));
        EXPECT_TRUE(isAlive(other));
        for (qint64 pid : {engine, helper, beside, decoy, other}) killIfAlive(pid);
    }
}

TEST_F(ProcessTest, AnEngineWhosePortIsTakenIsReportedAndTheStrangerOnItIsNotUsed) {
    // Another program answers on the engine's port, as an engine would.
    LoopbackServer stranger;
    stranger.reply("GET", "/api/status", {.body = "{\"status\":\"ok\"}"});
    stranger.reply("POST", "/api/config/output", {.body = "{\"path\":\"x\"}"});
    useEngineAt(QUrl(stranger.baseUrl()));
    const QByteArray refusal = "port " + QByteArray::number(stranger.port()) + " is in use";
    // The script reports the taken port on stderr and exits with failure.
    writeScript(path("engine/start-engine.sh"), "#!/bin/sh\necho '" + refusal + "' >&2\nexit 1\n");

    // The first wait lasts until the engine has had its say, as the real second does.
    clock->onSleep = [this, refusal](std::chrono::milliseconds) {
        waitUntil([&] { return readFile(path("engine.log")).contains(refusal); }, 10000);
    };

    process->startEngine();
    ASSERT_TRUE(waitForReadiness());
    EXPECT_EQ(readiness, QList<bool>{false});
    // The refusal text from the log becomes the failure toast, even though the stranger answers
    // status checks as an engine would.
    EXPECT_EQ(toasts,
              (QStringList{kStarting, "Couldn't start the engine: " + QString::fromUtf8(refusal)}));
    EXPECT_FALSE(process->isStarting());
    // The stranger answered status checks, yet it must never receive the output path.
    for (const auto& request : stranger.requests())
        EXPECT_NE(request.path, "/api/config/output") << "the projects root went to a stranger";
}
