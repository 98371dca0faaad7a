// Model import and LoRA training: start, follow every 3 s until the engine stops reporting
// "running", then the list the job changed is read again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <qcoro/qcorosignal.h>

#include "Coro.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "SignalCounter.h"
#include "StandinEngine.h"
#include "TestEnv.h"
#include "engine/core/EngineClient.h"

using namespace kelmora;
using namespace std::chrono_literals;
using test::LoopbackServer;
using test::ScriptedReply;

namespace {

// True only for a row with exactly this checkpoint name that is also marked downloaded, so a model
// that is listed but not downloaded does not count.
bool hasCheckpoint(const EngineClient& client, const QString& ckpt) {
    for (const DTModel& m : client.dtModels())
        if (m.ckpt == ckpt && m.downloaded) return true;
    return false;
}

struct Jobs : ::testing::Test {
    test::StandinEngine engine;
    // The client receives only this clock, so the test can read back through sleeps() each wait
    // that a poll asked for.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    // Member order matters here: engine and clock are declared above, so both exist before this
    // client takes the engine's address and the shared clock.
    EngineClient client{QUrl(engine.baseUrl()), clock};
    QTemporaryDir files;

    // A base to train on, imported so the test needs no download.
    QString importBase() {
        // Checks that the start was accepted (no refusal text), then runs the import poll to its
        // end so the base is listed as downloaded before training uses it.
        EXPECT_EQ(
            test::run(client.importModel(test::writeFileIn(files.path(), "base.safetensors", "w"), "Base")),
            std::nullopt);
        test::run(client.pollImport());
        // The returned name follows the one the import produces, as in the first test where My
        // Model became my_model.ckpt; it is not read back from the client.
        return "base.ckpt";
    }
    QString dataset(int images) {
        // Each image count gets its own folder, setN, so datasets of different sizes in one test
        // never share files; a count of 0 gives an empty folder.
        const QString dir = files.filePath(QStringLiteral("set%1").arg(images));
        QDir().mkpath(dir);
        for (int i = 0; i < images; ++i) test::writeFileIn(dir, QStringLiteral("%1.png").arg(i), "png");
        return dir;
    }
};

// Same client setup, but against a loopback server whose replies each test scripts, so status
// sequences can be fed in directly and the exact requests read back.
struct ScriptedJobs : ::testing::Test {
    LoopbackServer server;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    EngineClient client{QUrl(server.baseUrl()), clock};

    static ScriptedReply status(const char* s) {
        // Builds a status body holding only status and log; the text is inserted as given, so a
        // case such as Running reaches the client unchanged.
        return {.body = QStringLiteral(R"({"status":"%1","log":"…"})").arg(s).toUtf8()};
    }
    QStringList paths() const {
        QStringList out;
        for (const auto& r : server.requests()) out.append(r.method + " " + r.path);
        return out;
    }
};

}  // namespace

TEST_F(Jobs, ImportRunsToDoneAndTheCheckpointListShowsIt) {
    const QString file = test::writeFileIn(files.path(), "My Model.safetensors", "weights");
    // nullopt means the start was accepted; a refusal comes back as text, as the next test shows.
    EXPECT_EQ(test::run(client.importModel(file, "My Model")), std::nullopt);
    // Right after a start the client already holds a running status, before any poll.
    ASSERT_TRUE(client.importStatus());
    EXPECT_TRUE(client.importStatus()->isRunning());

    test::run(client.pollImport());
    EXPECT_EQ(clock->sleeps(), (QList<std::chrono::milliseconds>{3s, 3s}));
    ASSERT_TRUE(client.importStatus());
    EXPECT_EQ(client.importStatus()->status, "done");
    EXPECT_EQ(client.importStatus()->produced, "my_model.ckpt");
    // The import poll also refreshes the model list, which is how the new checkpoint shows up as
    // downloaded.
    EXPECT_TRUE(hasCheckpoint(client, "my_model.ckpt"));
}

TEST_F(Jobs, ImportsThatCannotStartOrThatFail) {
    // One refusal text covers both an unsupported extension and a file that does not exist.
    const QString refusal = "Could not start the import (check the file/format).";
    EXPECT_EQ(test::run(client.importModel(test::writeFileIn(files.path(), "notes.txt", "x"))), refusal);
    EXPECT_EQ(test::run(client.importModel(files.filePath("missing.ckpt"))), refusal);
    EXPECT_FALSE(client.importStatus());  // untouched by a refused start

    // An empty checkpoint is accepted at start and only fails while running: the poll ends with
    // error, return code 1, and no checkpoint listed.
    EXPECT_EQ(test::run(client.importModel(test::writeFileIn(files.path(), "empty.ckpt", ""))),
              std::nullopt);
    test::run(client.pollImport());
    ASSERT_TRUE(client.importStatus());
    EXPECT_EQ(client.importStatus()->status, "error");
    EXPECT_EQ(client.importStatus()->returncode, 1);
    EXPECT_FALSE(hasCheckpoint(client, "empty.ckpt"));
}

TEST_F(Jobs, TrainingMakesALoraAndEveryStatusWriteIsAnnounced) {
    const QString base = importBase();
    // A fresh clock and a second client, so sleeps() and the signal counter see only the training,
    // not the polling that importBase did through the fixture's client.
    clock = std::make_shared<test::ManualClock>();
    EngineClient trainer(QUrl(engine.baseUrl()), clock);
    test::SignalCounter writes(&trainer, &EngineClient::trainChanged);

    // Arguments are base, dataset folder, name, steps, rank and dry run; their JSON keys are
    // checked in RequestBodies.
    test::run(trainer.startTrain(base, dataset(3), "neon", 500, 16, false));
    ASSERT_TRUE(trainer.train());
    EXPECT_TRUE(trainer.train()->isRunning());
    test::run(trainer.pollTrain());
    // The same two 3 s waits as the import: one running status, then done.
    EXPECT_EQ(clock->sleeps(), (QList<std::chrono::milliseconds>{3s, 3s}));
    // Start, then two polls: "running" twice in a row still told observers twice.
    EXPECT_EQ(writes.count(), 3);
    EXPECT_EQ(trainer.train()->status, "done");
    // The output file is the name argument plus .safetensors, and the LoRA list read after the job
    // shows it.
    EXPECT_EQ(trainer.train()->produced, "neon.safetensors");
    ASSERT_EQ(trainer.loras().size(), 1);
    EXPECT_EQ(trainer.loras()[0].file, "neon.safetensors");
}

TEST_F(Jobs, TrainingRefusalsFailuresAndCancel) {
    // A base missing from the downloaded list is refused with an EngineError that carries the
    // detail text, and train() stays empty.
    try {
        test::run(client.startTrain("sd_v1.5_f16.ckpt", dataset(2), "x", 100, 8, false));
        FAIL() << "a base that is not downloaded must be refused";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.detail(), "Base model not downloaded: sd_v1.5_f16.ckpt");
    }
    EXPECT_FALSE(client.train());

    const QString base = importBase();
    // An empty dataset starts but ends in error, with the reason in the log and no LoRA added.
    test::run(client.startTrain(base, dataset(0), "empty", 100, 8, false));
    test::run(client.pollTrain());
    EXPECT_EQ(client.train()->status, "error");
    EXPECT_TRUE(client.train()->log->contains("no images"));
    EXPECT_TRUE(client.loras().isEmpty());

    // A second start before this job has been polled to its end throws EngineError; cancelTrain
    // then leaves the status as cancelled.
    test::run(client.startTrain(base, dataset(1), "stop", 100, 8, true));
    EXPECT_THROW(test::run(client.startTrain(base, dataset(1), "again", 100, 8, true)),
                 EngineError);
    test::run(client.cancelTrain());
    EXPECT_EQ(client.train()->status, "cancelled");
}

TEST_F(ScriptedJobs, PollTrainAsksEvery3SecondsUntilNotRunningThenReadsLoras) {
    // The poll reads statuses until the first one that is not running, and only then asks for the
    // LoRA list, once.
    server.replies("GET", "/api/dt/train/status",
                   {status("running"), status("running"), status("done")});
    server.reply("GET", "/api/dt/loras", {.body = "[]"});
    test::run(client.pollTrain());
    // Three sleeps for three reads: the wait comes before each status request, including the
    // first.
    EXPECT_EQ(clock->sleeps(), (QList<std::chrono::milliseconds>{3s, 3s, 3s}));
    EXPECT_EQ(paths(), (QStringList{"GET /api/dt/train/status", "GET /api/dt/train/status",
                                    "GET /api/dt/train/status", "GET /api/dt/loras"}));
    EXPECT_EQ(client.train()->status, "done");
}

TEST_F(ScriptedJobs, ALoopStopsOnAnyOtherStatusOrFailure) {
    // The match is exact: Running with a capital letter is not running, so the loop stops after
    // the second read and keeps that status as it came.
    server.replies("GET", "/api/dt/models/import/status", {status("running"), status("Running")});
    server.reply("GET", "/api/dt/models", {.body = "[]"});
    test::run(client.pollImport());
    EXPECT_EQ(clock->sleeps().size(), 2);
    EXPECT_EQ(client.importStatus()->status, "Running");

    server.clearRequests();
    // A null body clears the import status, and the model list is still refreshed afterwards.
    server.reply("GET", "/api/dt/models/import/status", {.body = "null"});
    test::run(client.pollImport());
    EXPECT_FALSE(client.importStatus());
    EXPECT_EQ(paths().last(), "GET /api/dt/models");
}

TEST(JobsOffline, PollImportEndsAfterTheFirstFailureAndStillRefreshes) {
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing it again leaves an address where nothing
    // listens, so connections are refused.
    probe.listen(QHostAddress::LocalHost, 0);
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
    probe.close();
    auto clock = std::make_shared<test::ManualClock>();
    EngineClient client(base, clock);
    test::run(client.pollImport());
    // One sleep, then the first status request fails and the loop ends without retrying.
    EXPECT_EQ(clock->sleeps().size(), 1);
    EXPECT_FALSE(client.importStatus());
    // The poll records the failure as lastError instead of throwing, while startTrain below throws
    // EngineTransportError and leaves train() empty.
    EXPECT_EQ(client.lastError(), "Engine offline (port 8765)");
    EXPECT_THROW(test::run(client.startTrain("b", "/d", "n", 1, 1, false)), EngineTransportError);
    EXPECT_FALSE(client.train());
}

TEST_F(ScriptedJobs, RequestBodies) {
    server.reply("POST", "/api/dt/models/import", {.body = "{}"});
    server.reply("GET", "/api/dt/models/import/status", {.body = "null"});
    server.reply("POST", "/api/dt/train/start", {.body = "{}"});
    server.reply("GET", "/api/dt/train/status", {.body = "null"});
    // An empty display name is left out of the body, so only path is sent.
    EXPECT_EQ(test::run(client.importModel("/m/a.ckpt", "")), std::nullopt);
    EXPECT_EQ(json::parse(server.requests()[0].body).toObject(),
              (QJsonObject{{"path", "/m/a.ckpt"}}));
    test::run(client.startTrain("b.ckpt", "/d", "n", 300, 16, true));
    // The train start body is at index 2, after the import POST and one further request; dry_run
    // goes out as a JSON boolean, and steps and rank as numbers.
    EXPECT_EQ(json::parse(server.requests()[2].body).toObject(), (QJsonObject{{"base", "b.ckpt"},
                                                                              {"dataset", "/d"},
                                                                              {"name", "n"},
                                                                              {"steps", 300},
                                                                              {"rank", 16},
                                                                              {"dry_run", true}}));
}

namespace {

// A clock whose waits end only when the test opens the gate, so a test can act while a poll is
// asleep.
class GatedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::fromSecsSinceEpoch(1'750'000'000); }
    QCoro::Task<> sleep(std::chrono::milliseconds) override {
        // Counts the wait before suspending, so the test can see that a poll has reached its
        // sleep.
        ++waiting;
        // Resumes only when the gate object's name changes.
        co_await qCoro(&gate, &QObject::objectNameChanged);
    }
    // Appends a character so the name always differs; setting an equal name emits no change
    // signal, and the sleeper would not wake.
    void open() { gate.setObjectName(gate.objectName() + QLatin1Char('x')); }

    QObject gate;
    int waiting = 0;
};

}  // namespace

// The window may drop the client while a poll sleeps; the poll must end without using it.
TEST(JobsLifetime, APollWhoseClientIsGoneEndsQuietlyWhenItWakes) {
    using Poll = QCoro::Task<> (EngineClient::*)();
    // Each poll is reached through a member pointer, so one loop body covers all three.
    const struct {
        const char* name;
        Poll poll;
    } cases[] = {{"import", &EngineClient::pollImport},
                 {"train", &EngineClient::pollTrain},
                 {"downloads", &EngineClient::pollWhileDownloading}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        // One model still downloading, so pollWhileDownloading has something to wait for; the
        // import and train polls sleep before their first read anyway.
        server.reply("GET", "/api/dt/models",
                     {.body = R"([{"ckpt":"a.ckpt","label":"A","family":"flux","downloaded":false,)"
                              R"("status":"downloading","size_mb":1,"total_mb":10}])"});
        auto clock = std::make_shared<GatedClock>();
        // Made with new so the test can delete the client while its poll is suspended.
        auto* client = new EngineClient(QUrl(server.baseUrl()), clock);
        test::run(client->refreshDTModels());
        ASSERT_FALSE(client->dtModels().isEmpty());
        // Drops the refresh request, so any request recorded later can only come from the woken
        // poll.
        server.clearRequests();

        // The task runs at once up to its first sleep, which the waiting count confirms before the
        // client is deleted.
        QCoro::Task<> poll = (client->*c.poll)();
        ASSERT_EQ(clock->waiting, 1);
        delete client;
        clock->open();
        // Runs the woken poll to its end; it must finish without sending any request for the
        // deleted client.
        test::run(std::move(poll));
        EXPECT_TRUE(server.requests().isEmpty());
    }
}
