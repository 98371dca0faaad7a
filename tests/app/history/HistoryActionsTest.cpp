// Stepping through the history and deleting images through the engine.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "HistoryFixture.h"
#include "LoopbackServer.h"
#include "StandinEngine.h"
#include "engine/installer/EngineProcess.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

QStringList historyIds(StudioModel& m) {
    QStringList out;
    for (const auto& g : m.history()) out.append(g.id);
    return out;
}

}  // namespace

TEST(NavigateHistory, StartsFromTheNewestAndHoldsAtBothEnds) {
    HistoryFixture f(closedPortBase());
    f.history->navigateHistory(1);  // an empty history: nothing
    EXPECT_EQ(f.canvas().featuredID(), std::nullopt);

    f.seed({f.image("newest"), f.image("middle"), f.image("oldest")});
    const QStringList ids = historyIds(f.model());
    ASSERT_EQ(ids.size(), 3);

    struct Step {
        std::optional<QString> from;
        int delta;
        QString to;
    } steps[] = {
        {std::nullopt, 1, ids[1]},            // nothing featured counts as the newest
        {std::nullopt, -1, ids[0]},           // already the newest: stays
        {QStringLiteral("gone"), 1, ids[1]},  // an id no longer listed counts as the newest
        {ids[1], 1, ids[2]},
        {ids[2], 1, ids[2]},  // the oldest: stays
        {ids[2], -1, ids[1]},
        {ids[0], -1, ids[0]},
        {ids[0], 5, ids[2]},
    };
    for (const auto& s : steps) {
        f.canvas().setFeaturedID(s.from);
        f.history->navigateHistory(s.delta);
        EXPECT_EQ(f.canvas().featuredID(), s.to)
            << s.from.value_or("none").toStdString() << " " << s.delta;
    }
}

// Offline, nothing is deleted and the engine is not started. With an engine installed a toast
// says it is offline; with none installed the install sheet opens, as it does for Generate.
TEST(DeleteGen, OfflineSendsNothingAndOffersTheInstallWhenNoEngineIsThere) {
    LoopbackServer server;
    server.reply("POST", "/api/delete", {.body = "{}"});
    HistoryFixture f(QUrl(server.baseUrl()));
    f.seed({f.image("keep me")});
    const StoredGeneration item = f.model().history().first();
    f.canvas().setFeaturedID(item.id);
    ASSERT_FALSE(f.app.engine().online());
    QSignalSpy installer(&f.process, &EngineProcess::installerRequested);

    // No start script was ever installed here.
    run(f.history->deleteTask(item));
    EXPECT_EQ(installer.count(), 1);
    EXPECT_TRUE(f.toasts.shown.isEmpty());

    // An installed engine that is not running: said, not started.
    QTemporaryDir scripts;
    const QString script = scripts.filePath(QStringLiteral("start-engine.sh"));
    ASSERT_TRUE(QFile(script).open(QIODevice::WriteOnly));
    QSettings().setValue(EngineProcess::engineScriptPathKey, script);
    run(f.history->deleteTask(item));
    EXPECT_EQ(installer.count(), 1);
    EXPECT_EQ(
        f.toasts.shown,
        QStringList{QStringLiteral("The engine is offline — start it from the banner on Home.")});

    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(f.canvas().featuredID(), item.id);
    EXPECT_EQ(f.model().history().size(), 1);
}

TEST(DeleteGen, RemovesTheImageAndLeavesTheCanvasOnlyWhenItShowedIt) {
    StandinEngine engine;
    HistoryFixture f(QUrl(engine.baseUrl()));
    f.seed({f.image("a"), f.image("b"), f.image("c")});
    f.connect();
    ASSERT_TRUE(f.app.engine().online());
    const QList<StoredGeneration> before = f.model().history();

    // Another image than the one on the canvas: the canvas stays.
    f.canvas().setFeaturedID(before[1].id);
    run(f.history->deleteTask(before[2]));
    EXPECT_EQ(historyIds(f.model()), QStringList({before[0].id, before[1].id}));
    EXPECT_FALSE(QFile::exists(f.model().imageURL(before[2]).value()));
    EXPECT_EQ(f.canvas().featuredID(), before[1].id);

    // The image on the canvas: the canvas falls back to the newest.
    run(f.history->deleteTask(before[1]));
    EXPECT_EQ(historyIds(f.model()), QStringList({before[0].id}));
    EXPECT_EQ(f.canvas().featuredID(), std::nullopt);
    EXPECT_TRUE(f.toasts.shown.isEmpty());
}

// A delete the engine refused (a project folder it may not change, a history it cannot read)
// leaves the image in the history: the canvas keeps showing it and the toast says it was not
// deleted, rather than the canvas moving on as if it had gone.
TEST(DeleteGen, AnImageTheEngineKeptStaysOnTheCanvasAndTheToastSaysSo) {
    LoopbackServer server;
    server.reply("GET", "/api/status", {.body = R"({"status": "ok"})"});
    server.reply("POST", "/api/delete",
                 {.status = 500, .body = R"({"detail": "Cannot write the project's history."})"});
    HistoryFixture f(QUrl(server.baseUrl()));
    f.seed({f.image("a"), f.image("b")});
    ASSERT_TRUE(run(f.app.engine().ping()));
    const QList<StoredGeneration> before = f.model().history();
    f.canvas().setFeaturedID(before[1].id);

    run(f.history->deleteTask(before[1]));
    EXPECT_EQ(historyIds(f.model()), QStringList({before[0].id, before[1].id}));
    EXPECT_EQ(f.canvas().featuredID(), before[1].id);
    EXPECT_EQ(f.toasts.shown,
              QStringList{"Delete failed: the image is still in its project's history."});
    EXPECT_TRUE(f.app.engine().online());
}

TEST(DeleteGen, NamesOnlyBareFilesToTheEngine) {
    LoopbackServer server;
    server.reply("GET", "/api/status", {.body = R"({"status": "ok"})"});
    server.reply("POST", "/api/delete", {.body = "{}"});
    HistoryFixture f(QUrl(server.baseUrl()));
    f.seed({f.image("a")});
    ASSERT_TRUE(run(f.app.engine().ping()));
    server.clearRequests();

    StoredGeneration outside = f.model().history().first();
    outside.file = QStringLiteral("../other/manifest.json");
    run(f.history->deleteTask(outside));
    StoredGeneration hidden = outside;
    hidden.file = QStringLiteral("manifest.json");
    run(f.history->deleteTask(hidden));
    for (const RecordedRequest& r : server.requests())
        EXPECT_NE(r.path, QStringLiteral("/api/delete"));

    run(f.history->deleteTask(f.model().history().first()));
    int deletes = 0;
    for (const RecordedRequest& r : server.requests()) deletes += r.path == "/api/delete";
    EXPECT_EQ(deletes, 1);
}

TEST(DeleteGen, TheHookRunsFromTheWindowsDeleteDialogPath) {
    StandinEngine engine;
    HistoryFixture f(QUrl(engine.baseUrl()));
    f.seed({f.image("a"), f.image("b")});
    f.connect();
    const StoredGeneration newest = f.model().history().first();
    WindowActions::call(f.actions.deleteGen, newest);
    ASSERT_TRUE(waitUntil([&] { return f.model().history().size() == 1; }));
    EXPECT_NE(f.model().history().first().id, newest.id);
}
