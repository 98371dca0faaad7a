// Civitai through the engine: the search address, what a search leaves behind, the key, and
// the download status texts; then a whole download against the stand-in engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>

#include "../core/SignalCounter.h"
#include "Coro.h"
#include "LoopbackServer.h"
#include "MediaFixtures.h"
#include "StandinEngine.h"
#include "engine/media/EngineCivitai.h"

using namespace kelmora;
using test::LoopbackServer;
using test::ScriptedReply;
using namespace std::chrono_literals;

namespace {

// Two search records: the first has one version with one file carrying format and precision, and
// the second has a base but no versions. Tests derive a broken copy by replacing the second
// record's filename.
const QByteArray kTwoModels = R"([
  {"id": 1, "name": "Dream", "type": "Checkpoint", "size_mb": 2034,
   "download_url": "https://example.invalid/1", "filename": "dream.safetensors",
   "nsfw": false, "versions": [{"id": 11, "name": "v1", "files": [
     {"name": "dream.safetensors", "size_mb": 2034, "fp": "fp16", "precision": "pruned",
      "download_url": "https://example.invalid/1"}]}]},
  {"id": 2, "name": "Grain", "type": "LORA", "base": "SDXL 1.0", "size_mb": 218,
   "download_url": "https://example.invalid/2", "filename": "grain.safetensors"}
])";

// Each test gets its own loopback server. civitai comes after client because it is built from the
// client, and members are constructed in declaration order.
struct CivitaiOnLoopback : ::testing::Test {
    LoopbackServer server;
    EngineClient client{QUrl(server.baseUrl())};
    EngineCivitai civitai{client};

    // Uses a fixed query with NSFW off; the test must script the search reply before calling it.
    void search() { test::run(civitai.civitaiSearch("dream", "Checkpoint", false)); }
    // Scripts one status reply with `body`, then refreshes the download status once.
    void status(QByteArray body) {
        server.reply("GET", "/api/civitai/download/status", {.body = body});
        test::run(civitai.refreshCivitaiDownload());
    }
};

}  // namespace

TEST_F(CivitaiOnLoopback, SearchAddressEncodesSpacesAsPercentTwentyAndKeepsPlus) {
    server.reply("GET", "/api/civitai/search", {.body = "[]"});
    test::run(civitai.civitaiSearch("anime girl+style & more#1", "LORA", false));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    // Spaces become %20, '+' stays literal, and '&' and '#' are percent-encoded so they neither
    // split the query nor start a fragment. The parameters always come in the order query, type,
    // nsfw.
    EXPECT_EQ(requests[0].query, "query=anime%20girl+style%20%26%20more%231&type=LORA&nsfw=false");
    // Clearing the log makes at(0) the second search's request.
    server.clearRequests();
    test::run(civitai.civitaiSearch("x", "Checkpoint", true));
    EXPECT_EQ(server.requests().at(0).query, "query=x&type=Checkpoint&nsfw=true");
}

TEST_F(CivitaiOnLoopback, SearchStoresResultsAndEmptiesThemOnAnyFailure) {
    server.reply("GET", "/api/civitai/search", {.body = kTwoModels});
    search();
    ASSERT_EQ(civitai.civitaiResults().size(), 2);
    EXPECT_EQ(civitai.civitaiResults()[1].base, QString("SDXL 1.0"));
    EXPECT_EQ(civitai.civitaiResults()[0].versions->at(0).files.at(0).menuLabel(),
              "fp16 · pruned · 2034 MB");

    // Swapping the filename key for a thumb key leaves the second record without a filename, which
    // must empty the whole list and not just drop that record.
    QByteArray missingFilename = kTwoModels;
    missingFilename.replace(R"("filename": "grain.safetensors")", R"("thumb": "t.png")");
    // Three kinds of failure: a record missing a required field, an HTTP error carrying a detail,
    // and a body that is not JSON.
    const ScriptedReply failures[] = {
        {.body = missingFilename},
        {.status = 500, .body = R"({"detail":"Civitai is down"})"},
        {.body = "not json"},
    };
    // Each round refills the list first, so an empty list afterwards proves the failure cleared
    // it.
    for (const ScriptedReply& failure : failures) {
        server.reply("GET", "/api/civitai/search", {.body = kTwoModels});
        search();
        ASSERT_EQ(civitai.civitaiResults().size(), 2);
        server.reply("GET", "/api/civitai/search", failure);
        search();
        EXPECT_TRUE(civitai.civitaiResults().isEmpty()) << failure.body.toStdString();
        EXPECT_FALSE(civitai.civitaiSearching());
    }

    // Nothing listens on the closed port, so the request fails to connect. The searching flag must
    // still turn on and then off.
    EngineClient down(test::closedPortBase());
    EngineCivitai offline(down);
    test::SignalCounter searching(&offline, &EngineCivitai::civitaiSearchingChanged);
    test::run(offline.civitaiSearch("dream", "Checkpoint", false));
    EXPECT_TRUE(offline.civitaiResults().isEmpty());
    EXPECT_FALSE(offline.civitaiSearching());
    EXPECT_EQ(searching.count(), 2);  // on, then off
}

TEST(CivitaiRecords, MenuLabelTakesFormatAndPrecisionWhenPresent) {
    struct Case {
        std::optional<QString> fp, precision;
        QString expected;
    };
    const Case cases[] = {
        {"fp16", "pruned", "fp16 · pruned · 2034 MB"},
        {std::nullopt, std::nullopt, "2034 MB"},
        {"fp8", std::nullopt, "fp8 · 2034 MB"},
        {QString(""), std::nullopt, " · 2034 MB"},  // present but empty still takes its place
    };
    for (const Case& c : cases) {
        CivitaiFile f;
        f.sizeMB = 2034;
        f.fp = c.fp;
        f.precision = c.precision;
        EXPECT_EQ(f.menuLabel(), c.expected);
    }
}

TEST_F(CivitaiOnLoopback, DownloadStatusTexts) {
    struct Case {
        QByteArray reply;
        QString status;
        std::optional<QString> log;
        std::optional<QString> produced;
    };
    // A missing done_mb counts as 0, a missing file leaves produced unset, an error status uses
    // the log text as it is, and an empty object reads as idle.
    const Case cases[] = {
        {R"({"status":"downloading","done_mb":100,"total_mb":400,"file":"a.safetensors"})",
         "downloading", "100/400 MB", "a.safetensors"},
        {R"({"status":"downloading","total_mb":400})", "downloading", "0/400 MB", std::nullopt},
        {R"({"status":"error","done_mb":5,"log":"Checksum mismatch"})", "error",
         "Checksum mismatch", std::nullopt},
        {R"({})", "idle", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        status(c.reply);
        ASSERT_TRUE(civitai.civitaiDownload());
        EXPECT_EQ(civitai.civitaiDownload()->status, c.status);
        EXPECT_EQ(civitai.civitaiDownload()->log, c.log);
        EXPECT_EQ(civitai.civitaiDownload()->produced, c.produced);
        EXPECT_FALSE(civitai.civitaiDownload()->returncode);
    }

    // Null and failures change nothing.
    status("null");
    EXPECT_EQ(civitai.civitaiDownload()->status, "idle");
    server.reply("GET", "/api/civitai/download/status", {.status = 500, .body = "{}"});
    test::run(civitai.refreshCivitaiDownload());
    EXPECT_EQ(civitai.civitaiDownload()->status, "idle");

    // Every read announces itself, even with the same values.
    test::SignalCounter spy(&civitai, &EngineCivitai::civitaiDownloadChanged);
    status("{}");
    status("{}");
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(CivitaiOnLoopback, DoneKeepsTheKindItStartedWithUnlessTheEngineNamesOne) {
    server.reply("POST", "/api/civitai/download", {.body = R"({"status":"downloading"})"});
    server.reply("GET", "/api/civitai/download/status",
                 {.body = R"({"status":"downloading","done_mb":0,"total_mb":10})"});
    // The unset sha256 and base are sent as empty strings, and the kind given to the start is
    // stored as the result kind before any status arrives.
    const auto error = test::run(civitai.startCivitaiDownload(
        "https://x.invalid/1", "a.safetensors", std::nullopt, std::nullopt, "lora", false));
    EXPECT_FALSE(error);
    const auto body = json::parse(server.requests().at(0).body).toObject();
    EXPECT_EQ(body, (QJsonObject{{"download_url", "https://x.invalid/1"},
                                 {"filename", "a.safetensors"},
                                 {"kind", "lora"},
                                 {"nsfw", false},
                                 {"base", ""},
                                 {"sha256", ""}}));
    EXPECT_EQ(civitai.civitaiResultKind(), QString("lora"));

    // A status without "status" never publishes results, whatever it carries.
    status(R"({"produced_ckpt":"x.ckpt","base":"SDXL"})");
    EXPECT_FALSE(civitai.civitaiProducedCkpt());
    // A done status without a kind keeps "lora" from the start but takes the base it carries.
    status(R"({"status":"done","base":"SDXL 1.0"})");
    EXPECT_EQ(civitai.civitaiResultKind(), QString("lora"));
    EXPECT_EQ(civitai.civitaiResultBase(), QString("SDXL 1.0"));
    EXPECT_FALSE(civitai.civitaiProducedCkpt());
    // A done status naming a kind replaces it. Its missing base clears the earlier one, so each
    // done status sets base and checkpoint afresh.
    status(R"({"status":"done","kind":"checkpoint","produced_ckpt":"dream_f16.ckpt"})");
    EXPECT_EQ(civitai.civitaiResultKind(), QString("checkpoint"));
    EXPECT_EQ(civitai.civitaiProducedCkpt(), QString("dream_f16.ckpt"));
    EXPECT_FALSE(civitai.civitaiResultBase());

    // A start that the engine refuses returns its detail and leaves the results cleared.
    server.reply("GET", "/api/civitai/download/status", {.body = R"({"status":"error"})"});
    // The 409 reply's detail text is what startCivitaiDownload returns, and the earlier produced
    // checkpoint stays cleared.
    server.reply("POST", "/api/civitai/download",
                 {.status = 409, .body = R"({"detail":"A Civitai download is already running."})"});
    EXPECT_EQ(test::run(civitai.startCivitaiDownload("u", "b.ckpt", QString("ab"), QString("SD"),
                                                     "checkpoint", true)),
              QString("A Civitai download is already running."));
    EXPECT_FALSE(civitai.civitaiProducedCkpt());
}

TEST_F(CivitaiOnLoopback, TokenFlagIsWhatTheEngineReportsAfterwards) {
    server.reply("POST", "/api/civitai/token", {.status = 400, .body = R"({"detail":"bad key"})"});
    server.reply("GET", "/api/civitai/token", {.body = R"({"set":true})"});
    // The POST is refused, so the call returns false, but the flag follows the GET reply that
    // follows and reads true.
    EXPECT_FALSE(test::run(civitai.setCivitaiToken("k-123")));  // the engine did not take it
    EXPECT_TRUE(civitai.civitaiHasToken());
    server.reply("POST", "/api/civitai/token", {.body = R"({"set":true})"});
    EXPECT_TRUE(test::run(civitai.setCivitaiToken("k-456")));
    // A "null" token reply leaves the flag as it was; only an explicit false clears it.
    server.reply("GET", "/api/civitai/token", {.body = "null"});
    test::run(civitai.refreshCivitaiToken());
    EXPECT_TRUE(civitai.civitaiHasToken());  // no answer changes nothing
    server.reply("GET", "/api/civitai/token", {.body = R"({"set":false})"});
    test::run(civitai.refreshCivitaiToken());
    EXPECT_FALSE(civitai.civitaiHasToken());
}

TEST(CivitaiOnStandin, SearchFiltersByKindQueryAndNsfw) {
    test::StandinEngine engine;
    EngineClient client{QUrl(engine.baseUrl())};
    EngineCivitai civitai{client};
    auto names = [&] {
        QStringList out;
        for (const auto& m : civitai.civitaiResults()) out << m.name;
        return out;
    };
    test::run(civitai.civitaiSearch("", "LORA", false));
    EXPECT_FALSE(names().isEmpty());
    for (const auto& m : civitai.civitaiResults()) {
        EXPECT_EQ(m.type, "LORA");
        EXPECT_FALSE(m.nsfw.value_or(false));
        ASSERT_TRUE(m.versions && !m.versions->isEmpty());
    }
    const qsizetype safe = names().size();
    test::run(civitai.civitaiSearch("", "LORA", true));
    EXPECT_GT(names().size(), safe);
    test::run(civitai.civitaiSearch("juggernaut xl", "Checkpoint", false));
    EXPECT_EQ(names(), QStringList{"Juggernaut XL"});
}

TEST(CivitaiOnStandin, DownloadReportsProgressThenSavesTheModelAndCancelStopsIt) {
    test::StandinEngine engine;
    EngineClient client{QUrl(engine.baseUrl())};
    EngineCivitai civitai{client};
    test::run(civitai.setCivitaiToken("secret-key"));
    EXPECT_TRUE(civitai.civitaiHasToken());

    test::run(civitai.civitaiSearch("dreamshaper", "Checkpoint", false));
    ASSERT_EQ(civitai.civitaiResults().size(), 1);
    const CivitaiModel model = civitai.civitaiResults().first();
    // A falsy result means the start was accepted.
    ASSERT_FALSE(test::run(civitai.startCivitaiDownload(
        model.downloadUrl, model.filename, model.sha256, model.base, "checkpoint", false)));
    QStringList seen;
    int polls = 0;
    // Polls at most ten times, so a download that never leaves "downloading" cannot hang the test.
    // Each poll records the log text before refreshing; the first must end with the model's total,
    // 2034 MB.
    while (civitai.civitaiDownload()->status == "downloading" && polls++ < 10) {
        seen << civitai.civitaiDownload()->log.value_or("");
        test::run(civitai.refreshCivitaiDownload());
    }
    EXPECT_EQ(civitai.civitaiDownload()->status, "done");
    EXPECT_GE(seen.size(), 2);
    EXPECT_TRUE(seen.first().endsWith("/2034 MB")) << seen.first().toStdString();
    EXPECT_EQ(civitai.civitaiProducedCkpt(), model.filename);
    EXPECT_EQ(civitai.civitaiResultKind(), QString("checkpoint"));
    EXPECT_EQ(civitai.civitaiResultBase(), model.base);
    EXPECT_TRUE(
        QFile::exists(QDir(engine.dataDir()).filePath("models/checkpoints/" + model.filename)));

    // An NSFW model needs the permission; a second download waits for the first.
    test::run(civitai.civitaiSearch("boudoir", "LORA", true));
    ASSERT_EQ(civitai.civitaiResults().size(), 1);
    const CivitaiModel lora = civitai.civitaiResults().first();
    EXPECT_TRUE(test::run(civitai.startCivitaiDownload(lora.downloadUrl, lora.filename,
                                                       std::nullopt, lora.base, "lora", false)));
    ASSERT_FALSE(test::run(civitai.startCivitaiDownload(lora.downloadUrl, lora.filename,
                                                        std::nullopt, lora.base, "lora", true)));
    EXPECT_EQ(test::run(civitai.startCivitaiDownload(lora.downloadUrl, lora.filename, std::nullopt,
                                                     lora.base, "lora", true)),
              QString("A Civitai download is already running."));
    // Cancelling reports "cancelled" with its log text and leaves no partial LoRA file behind.
    test::run(civitai.cancelCivitaiDownload());
    EXPECT_EQ(civitai.civitaiDownload()->status, "cancelled");
    EXPECT_EQ(civitai.civitaiDownload()->log, QString("Download cancelled."));
    EXPECT_FALSE(QFile::exists(QDir(engine.dataDir()).filePath("models/loras/" + lora.filename)));
    // The key is never echoed in what the engine says.
    EXPECT_FALSE(engine.log().contains("secret-key"));
}

// The Civitai sheet may be closed while a search is still out; the answer must not reach it.
TEST_F(CivitaiOnLoopback, ASearchWhoseOwnerIsGoneEndsQuietly) {
    // The 50 ms delay makes the answer arrive after the sheet is deleted. The task is created
    // first, and the searching flag is already on, so the request is out before the delete.
    // Running the task afterwards must finish without touching the deleted object, having sent one
    // request.
    server.reply("GET", "/api/civitai/search", {.body = kTwoModels, .delay = 50ms});
    auto* sheet = new EngineCivitai(client);
    QCoro::Task<> search = sheet->civitaiSearch("dream", "Checkpoint", false);
    EXPECT_TRUE(sheet->civitaiSearching());
    delete sheet;
    test::run(std::move(search));
    EXPECT_EQ(server.requestCount(), 1);
}

// Searches may overlap (the kind changed, Search pressed again): the list shows the newest
// search's answer, whichever answer comes first, and the spinner stops with it.
TEST_F(CivitaiOnLoopback, TheNewestSearchsAnswerIsShownWhicheverComesFirst) {
    struct Case {
        const char* name;
        ScriptedReply older, newer;
        int rows;
    };
    // Each case gives the older (Checkpoint) search and the newer (LORA) search different replies,
    // and `rows` is what the list must show at the end.
    const Case cases[] = {
        {"results, then a failure", {.body = kTwoModels}, {.status = 502, .body = "{}"}, 0},
        {"a failure, then results", {.status = 502, .body = "{}"}, {.body = kTwoModels}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSemaphore olderMayAnswer;
        // The handler tells the searches apart by type. The older one's reply waits on the
        // semaphore, so the newer search always gets its answer first.
        server.handle("GET", "/api/civitai/search", [&](const test::RecordedRequest& r) {
            if (r.query.contains("type=LORA")) return c.newer;
            olderMayAnswer.acquire();
            return c.older;
        });
        // The older search is started but not awaited; the newer one runs to completion while the
        // older reply is held.
        QCoro::Task<> older = civitai.civitaiSearch("dream", "Checkpoint", false);
        test::run(civitai.civitaiSearch("dream", "LORA", false));
        EXPECT_EQ(civitai.civitaiResults().size(), c.rows);
        EXPECT_FALSE(civitai.civitaiSearching());
        // The older answer comes last and changes nothing.
        olderMayAnswer.release();
        test::run(std::move(older));
        EXPECT_EQ(civitai.civitaiResults().size(), c.rows);
        EXPECT_FALSE(civitai.civitaiSearching());
    }
}
