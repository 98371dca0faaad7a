// Checkpoints, LoRAs, downloads with their speed texts, and speed tiers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>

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

const QString kSd15 = "sd_v1.5_f16.ckpt";  // 2048 MB in the stand-in, a quarter per list read

// Returns a copy of the first row whose ckpt matches, taken from the client's current checkpoint
// list, or nullopt when the list has no such row; tests assert on it before dereferencing.
std::optional<DTModel> row(const EngineClient& client, const QString& ckpt) {
    for (const DTModel& m : client.dtModels())
        if (m.ckpt == ckpt) return m;
    return std::nullopt;
}

struct Library : ::testing::Test {
    test::StandinEngine engine;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    EngineClient client{QUrl(engine.baseUrl()), clock};
    QTemporaryDir files;
};

// The fixture points the client at a loopback server whose replies are scripted per method and
// path, so the tests can feed exact bodies, statuses and delays.
struct ScriptedLibrary : ::testing::Test {
    LoopbackServer server;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    EngineClient client{QUrl(server.baseUrl()), clock};

    // Builds a one-row checkpoint list for a.ckpt that is still downloading, with the given
    // size_mb against a fixed total of 4000 MB, so each refresh acts as one progress sample.
    QByteArray rowsJson(int size) {
        return QStringLiteral(R"([{"ckpt":"a.ckpt","label":"A","family":"F","downloaded":false,)"
                              R"("status":"downloading","size_mb":%1,"total_mb":4000}])")
            .arg(size)
            .toUtf8();
    }
    // Advancing the clock before the refresh makes the gap the time between this sample and the
    // previous one.
    void refreshAfter(std::chrono::milliseconds gap, int size) {
        clock->advance(gap);
        server.reply("GET", "/api/dt/models", {.body = rowsJson(size)});
        test::run(client.refreshDTModels());
    }
    // Returns nullopt when a.ckpt has no entry at all, so that an absent text is kept distinct
    // from an empty one.
    std::optional<QString> speedText() const {
        auto it = client.downloadStats().constFind("a.ckpt");
        if (it == client.downloadStats().cend()) return std::nullopt;
        return *it;
    }
};

}  // namespace

// The download is watched by polling until done. One speed text is collected from each
// downloadStatsChanged signal.
TEST_F(Library, DownloadIsWatchedUntilDoneWithSpeedTexts) {
    test::run(client.refreshDTModels());
    ASSERT_EQ(client.dtModels().size(), 14);
    EXPECT_FALSE(client.lastError());

    QStringList texts;
    QObject::connect(&client, &EngineClient::downloadStatsChanged,
                     [&] { texts.append(client.downloadStats().value(kSd15)); });
    // A successful call answers nullopt; failures answer a message string, as in the next test.
    EXPECT_EQ(test::run(client.downloadDTModel(kSd15)), std::nullopt);
    // The list was read again before the call returned, already showing the download.
    ASSERT_TRUE(row(client, kSd15));
    EXPECT_EQ(row(client, kSd15)->status, "downloading");
    // 512 of 2048 MB gives 25 percent.
    EXPECT_EQ(row(client, kSd15)->downloadPercent(), 25);

    test::run(client.pollWhileDownloading());
    // The reads follow at 50, 75 and 100 percent, each preceded by one 2500 ms sleep, and polling
    // stops once nothing is downloading.
    EXPECT_EQ(clock->sleeps(), (QList<std::chrono::milliseconds>{2500ms, 2500ms, 2500ms}));
    EXPECT_TRUE(client.online());
    EXPECT_TRUE(row(client, kSd15)->downloaded);
    // 512 MB every 2.5 s; the text goes away when the row stops downloading.
    EXPECT_EQ(texts, (QStringList{"204.8 MB/s · ~5 s left", "204.8 MB/s · ~2 s left", ""}));
    EXPECT_TRUE(client.downloadStats().isEmpty());
}

TEST_F(Library, BrokenCancelledAndRejectedDownloads) {
    const QString broken = "broken_mirror.ckpt";
    // The broken mirror is accepted at first and only turns into an error row while polling.
    EXPECT_EQ(test::run(client.downloadDTModel(broken)), std::nullopt);
    test::run(client.pollWhileDownloading());
    EXPECT_EQ(row(client, broken)->status, "error");
    EXPECT_TRUE(row(client, broken)->error);
    EXPECT_FALSE(row(client, broken)->downloaded);

    EXPECT_EQ(test::run(client.downloadDTModel(kSd15)), std::nullopt);
    EXPECT_EQ(test::run(client.cancelDTModelDownload(kSd15)), std::nullopt);
    // A cancelled download leaves the row with no status at all rather than a status string.
    EXPECT_FALSE(row(client, kSd15)->status);
    // A second cancel finds nothing running and answers with a message instead of succeeding
    // quietly.
    EXPECT_EQ(test::run(client.cancelDTModelDownload(kSd15)),
              "No download is running for sd_v1.5_f16.ckpt.");
    EXPECT_EQ(test::run(client.deleteDTModel(kSd15)), "sd_v1.5_f16.ckpt is not downloaded.");
    EXPECT_EQ(test::run(client.downloadDTModel("nope.ckpt")), "Unknown model: nope.ckpt");

    test::run(client.downloadDTModel(kSd15));
    test::run(client.pollWhileDownloading());
    ASSERT_TRUE(row(client, kSd15)->downloaded);
    EXPECT_EQ(test::run(client.deleteDTModel(kSd15)), std::nullopt);
    EXPECT_FALSE(row(client, kSd15)->downloaded);
}

// With no row downloading, the poll neither sleeps nor touches the online state.
TEST_F(Library, PollWithoutDownloadsReturnsAtOnce) {
    test::run(client.refreshDTModels());
    test::SignalCounter onlineChanges(&client, &EngineClient::onlineChanged);
    test::run(client.pollWhileDownloading());
    EXPECT_TRUE(clock->sleeps().isEmpty());
    EXPECT_EQ(onlineChanges.count(), 0);
}

TEST_F(Library, PollEndsWhenTheEngineGoesAway) {
    test::run(client.downloadDTModel(kSd15));
    // Setting online first makes the later drop to offline observable.
    client.setOnline(true);
    // The engine stops during the first sleep, so the next list read fails.
    clock->onSleep = [&](auto) { engine.stop(); };
    test::run(client.pollWhileDownloading());
    EXPECT_FALSE(client.online());
    EXPECT_EQ(clock->sleeps().size(), 1);
    // The row keeps its last known status, because the failed read does not replace the list.
    EXPECT_EQ(row(client, kSd15)->status, "downloading");
}

TEST_F(Library, LorasAreImportedAndDeletedWithTheListReadAgain) {
    // A successful import answers the detected base. Here it is SDXL, and it is "?" when the
    // engine reports none.
    EXPECT_EQ(test::run(client.importLoRA(test::writeFileIn(files.path(), "neon_sdxl_style.safetensors"))),
              "SDXL");
    EXPECT_EQ(test::run(client.importLoRA(test::writeFileIn(files.path(), "plain.safetensors"))), "?");
    // A missing file and a non-safetensors file both fail with nullopt and add no rows.
    EXPECT_EQ(test::run(client.importLoRA(files.filePath("missing.safetensors"))), std::nullopt);
    EXPECT_EQ(test::run(client.importLoRA(test::writeFileIn(files.path(), "notes.txt"))), std::nullopt);
    ASSERT_EQ(client.loras().size(), 2);
    EXPECT_EQ(client.loras()[0], (LoRAFile{"neon_sdxl_style.safetensors", 1, QString("SDXL")}));
    // The stored row has no base even though the import answered "?".
    EXPECT_EQ(client.loras()[1].base, std::nullopt);

    EXPECT_EQ(test::run(client.deleteLoRA("plain.safetensors")), std::nullopt);
    EXPECT_EQ(client.loras().size(), 1);
    EXPECT_EQ(test::run(client.deleteLoRA("plain.safetensors")),
              "LoRA not found: plain.safetensors");
    // A name that climbs out of the LoRA folder is refused before anything is deleted.
    EXPECT_EQ(test::run(client.deleteLoRA("../../etc/passwd")), "Invalid file name.");
    EXPECT_EQ(client.loras().size(), 1);
}

TEST_F(Library, StarterDownloadsAndSpeedTiers) {
    const auto catalog = test::run(client.modelCatalog());
    ASSERT_EQ(catalog.size(), 2);
    EXPECT_FALSE(catalog[0].downloaded);
    const QString id = catalog[0].id;

    // Before any start, the status is idle with 0 MB and no error.
    EXPECT_EQ(test::run(client.modelDownloadStatus(id)), (StarterDownloadStatus{"idle", 0, {}}));
    test::run(client.startModelDownload(id));
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        const auto s = test::run(client.modelDownloadStatus(id));
        ASSERT_TRUE(s);
        seen.append(QStringLiteral("%1 %2").arg(s->status).arg(s->mb));
        if (s->status == "done") break;
    }
    EXPECT_EQ(seen, (QStringList{"downloading 2048", "downloading 4096", "done 6144"}));
    EXPECT_TRUE(test::run(client.modelCatalog())[0].downloaded);
    // An unknown id gives nullopt rather than an error status.
    EXPECT_EQ(test::run(client.modelDownloadStatus("no-such-model")), std::nullopt);

    auto tiers = test::run(client.fastStatus());
    ASSERT_EQ(tiers.keys(), (QStringList{"fast", "turbo"}));
    EXPECT_FALSE(tiers["turbo"].installed);
    EXPECT_EQ(test::run(client.ensureFast("turbo")), std::nullopt);
    EXPECT_TRUE(test::run(client.fastStatus())["turbo"].installed);
    EXPECT_EQ(test::run(client.ensureFast("warp")), "Unknown accelerator: warp");

    // With the engine gone, ensureFast answers a connection message, while the reading calls
    // return empty results instead of failing.
    engine.stop();
    EXPECT_EQ(test::run(client.ensureFast("fast")),
              "Accelerator download failed — check your connection.");
    EXPECT_TRUE(test::run(client.fastStatus()).isEmpty());
    EXPECT_TRUE(test::run(client.modelCatalog()).isEmpty());
}

TEST_F(ScriptedLibrary, AFailedCheckpointRefreshKeepsTheListAndSaysOffline) {
    server.reply("GET", "/api/dt/models", {.body = rowsJson(100)});
    test::run(client.refreshDTModels());
    ASSERT_EQ(client.dtModels().size(), 1);
    // Each bad body is one of three kinds: a second row without "family", a JSON null, or a body
    // that is not JSON.
    for (const QByteArray& bad :
         {QByteArray(R"([{"ckpt":"a.ckpt","label":"A","family":"F","downloaded":false},)"
                     R"({"ckpt":"b.ckpt","label":"B","downloaded":false}])"),
          QByteArray("null"), QByteArray("<html>")}) {
        server.reply("GET", "/api/dt/models", {.body = bad});
        test::run(client.refreshDTModels());
        // Every bad answer keeps the last good list and reports the engine as offline.
        EXPECT_EQ(client.lastError(), "Engine offline (port 8765)");
        EXPECT_EQ(client.dtModels().size(), 1);
    }
    // An empty array is a valid answer. It clears the error and empties the list.
    server.reply("GET", "/api/dt/models", {.body = "[]"});
    test::run(client.refreshDTModels());
    EXPECT_FALSE(client.lastError());
    EXPECT_TRUE(client.dtModels().isEmpty());
}

TEST_F(ScriptedLibrary, SpeedTextsFollowTheSamples) {
    refreshAfter(0ms, 100);  // first sample: no text yet
    EXPECT_EQ(speedText(), std::nullopt);
    // 250 MB grew in 2.5 s, which is 100 MB/s. The remaining 3650 MB take 36.5 s, shown as ~36.
    refreshAfter(2500ms, 350);
    EXPECT_EQ(speedText(), "100.0 MB/s · ~36 s left");
    refreshAfter(2500ms, 350);  // no growth: the text stays
    EXPECT_EQ(speedText(), "100.0 MB/s · ~36 s left");
    refreshAfter(25000ms, 351);  // 0.04 MB/s: too slow to promise anything
    EXPECT_EQ(speedText(), std::nullopt);
    // 500 MB grew in 2.5 s, which is 200 MB/s. The remaining 3149 MB take 15.7 s, shown as ~15, so
    // seconds are rounded down.
    refreshAfter(2500ms, 851);
    EXPECT_EQ(speedText(), "200.0 MB/s · ~15 s left");
    refreshAfter(300ms, 900);  // too close to the last sample
    EXPECT_EQ(speedText(), std::nullopt);
    // This sample sits 2.5 s after the 300 ms one and serves as the base for the next gap.
    refreshAfter(2500ms, 1000);
    // A 70 s gap gives no usable speed, and the a.ckpt entry is dropped entirely.
    refreshAfter(70000ms, 3000);  // too far apart
    EXPECT_TRUE(client.downloadStats().isEmpty());
}

// Every LoRA import, whether it succeeds, lacks fields or fails, is followed by one reread of the
// LoRA list.
TEST_F(ScriptedLibrary, LoraCallsReadTheListAgainWhateverHappened) {
    server.reply("GET", "/api/dt/loras", {.body = R"([{"file":"x.safetensors","size_mb":5}])"});
    struct Case {
        ScriptedReply reply;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {{.body = R"({"file":"x.safetensors"})"}, QString("?")},
        {{.body = R"({"file":"x.safetensors","base":"SDXL"})"}, QString("SDXL")},
        {{.body = R"({"base":"SDXL"})"}, QString("?")},
        {{.status = 500, .body = R"({"detail":"bad file"})"}, std::nullopt},
    };
    for (const Case& c : cases) {
        server.reply("POST", "/api/dt/loras/import", c.reply);
        server.clearRequests();
        EXPECT_EQ(test::run(client.importLoRA("/tmp/x.safetensors")), c.expected);
        const auto requests = server.requests();
        // Exactly two requests are made, the import and then the list reread.
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[1].path, "/api/dt/loras");
    }
    EXPECT_EQ(client.loras().size(), 1);

    server.reply("POST", "/api/dt/loras/delete", {.status = 409, .body = R"({"detail":"In use"})"});
    server.reply("GET", "/api/dt/loras", {.body = R"([{"file":"x.safetensors"}])"});
    test::SignalCounter changes(&client, &EngineClient::lorasChanged);
    server.clearRequests();
    // The 409 detail text becomes the returned error, and the list is still read again afterwards.
    EXPECT_EQ(test::run(client.deleteLoRA("x.safetensors")), "In use");
    EXPECT_EQ(server.requests().last().path, "/api/dt/loras");
    // A row without "size_mb" fails the whole list quietly.
    EXPECT_EQ(client.loras().size(), 1);
    // The rejected list leaves the old one in place, so lorasChanged is not emitted.
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ScriptedLibrary, StarterStatusIgnoresTheHttpStatusAndEscapesTheId) {
    // A body that carries a status is used even under HTTP 500, and its error text becomes part of
    // the result.
    server.reply("GET", "/api/model/download/status",
                 {.status = 500, .body = R"({"status":"error","error":"Disk full"})"});
    EXPECT_EQ(test::run(client.modelDownloadStatus("a&b+c #d")),
              (StarterDownloadStatus{"error", 0, QString("Disk full")}));
    // The id is percent-encoded, so &, +, space and # do not split or end the query.
    EXPECT_EQ(server.requests().last().query, "model=a%26b%2Bc%20%23d");
    // A body without a status field gives nullopt, whatever the HTTP code.
    server.reply("GET", "/api/model/download/status", {.status = 404, .body = R"({"detail":"x"})"});
    EXPECT_EQ(test::run(client.modelDownloadStatus("a")), std::nullopt);
}

// Two reads of one list overlap and the older answer comes back last: the newer list stays.
TEST_F(ScriptedLibrary, AnOlderListAnsweredLastNeverReplacesANewerOne) {
    // Builds one downloaded checkpoint row whose label equals its name.
    const auto ckpt = [](const char* name) {
        return QStringLiteral(R"({"ckpt":"%1","label":"%1","family":"F","downloaded":true})")
            .arg(QLatin1String(name));
    };
    // Projects one member, given as a pointer to member, out of each row into a string list.
    const auto names = [](const auto& rows, auto field) {
        QStringList out;
        for (const auto& r : rows) out.append(r.*field);
        return out;
    };
    struct Case {
        const char* name;
        QString path;
        QByteArray older;
        QByteArray newer;
        // Performs one read of the list and returns the names it then holds.
        std::function<QCoro::Task<QStringList>()> read;
    };
    const QList<Case> cases{
        {"checkpoints", "/api/dt/models", ("[" + ckpt("a.ckpt") + "]").toUtf8(),
         ("[" + ckpt("a.ckpt") + "," + ckpt("b.ckpt") + "]").toUtf8(),
         [&]() -> QCoro::Task<QStringList> {
             co_await client.refreshDTModels();
             co_return names(client.dtModels(), &DTModel::ckpt);
         }},
        {"LoRAs", "/api/dt/loras", R"([{"file":"a.ckpt","size_mb":1}])",
         R"([{"file":"a.ckpt","size_mb":1},{"file":"b.ckpt","size_mb":1}])",
         [&]() -> QCoro::Task<QStringList> {
             co_await client.refreshLoras();
             co_return names(client.loras(), &LoRAFile::file);
         }},
        {"image models", "/api/config", R"({"models":[{"id":"a.ckpt","label":"A"}]})",
         R"({"models":[{"id":"a.ckpt","label":"A"},{"id":"b.ckpt","label":"B"}]})",
         [&]() -> QCoro::Task<QStringList> {
             // localModels returns its list instead of storing it, which is why an overtaken
             // answer shows up as empty here.
             const QList<ModelInfo> models = co_await client.localModels();
             co_return names(models, &ModelInfo::id);
         }},
    };
    const QStringList newer{"a.ckpt", "b.ckpt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> asked = 0;
        // The request count is atomic because waitUntil reads it while requests are being handled.
        server.handle("GET", c.path, [&](const test::RecordedRequest&) {
            // The first read is answered late, with the list as it was when it was asked.
            if (asked++ == 0) return ScriptedReply{.body = c.older, .delay = 400ms};
            return ScriptedReply{.body = c.newer};
        });
        // The first read is started but not awaited. The wait makes sure its request has reached
        // the server before the second read begins.
        QCoro::Task<QStringList> first = c.read();
        ASSERT_TRUE(test::waitUntil([&] { return asked == 1; }));
        // The second read is answered at once and installs the newer list.
        EXPECT_EQ(test::run(c.read()), newer);
        // The delayed first read is only finished now, so its older answer is the last one to
        // arrive.
        const QStringList afterOlder = test::run(std::move(first));
        if (c.path == "/api/config")
            EXPECT_TRUE(afterOlder.isEmpty()) << "an overtaken answer must read as nothing new";
        else
            EXPECT_EQ(afterOlder, newer) << "the older answer put back the old list";
    }
}
