// The speed tiers and the edit model: switching a tier, its one-time accelerator download (with
// the long session's patience), and setting up instruction editing for an image.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTest>
#include <vector>

#include "Coro.h"
#include "LibraryWindow.h"
#include "LoopbackServer.h"
#include "StandinEngine.h"
#include "TestEnv.h"
#include "app/generate/GenerationRules.h"
#include "app/generate/GenerationState.h"
#include "engine/installer/EngineProcess.h"

using namespace kelmora;
using namespace std::chrono_literals;
using test::LoopbackServer;
using test::ScriptedReply;

namespace {

// Listens on a port the system picks, reads that port and returns its URL. The QTcpServer is
// destroyed on return, which closes the port, so the window gets an engine address where nothing
// answers.
QUrl closedTierAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QUrl(u"http://127.0.0.1:%1"_qs.arg(probe.serverPort()));
}

// The tier table the scripted status endpoint returns: "fast" is installed and "turbo" is not.
// Once this table has been read, the turbo start toast quotes turbo's 390 MB.
const QByteArray kTiers =
    R"({"fast":{"installed":true,"size_mb":380,"file":"f.safetensors","steps":8,"cfg":2,"weight":1},)"
    R"("turbo":{"installed":false,"size_mb":390,"file":"t.safetensors","steps":4,"cfg":1,"weight":1}})";

// A stored image in project "Trip". The edit-model test expects the init image path to end in
// "/Trip/portrait.png", built from these two fields.
StoredGeneration image() {
    StoredGeneration g;
    g.id = u"img"_qs;
    g.file = u"portrait.png"_qs;
    g.project = u"Trip"_qs;
    return g;
}

// Builds the expected start toast from the tier's display title and its size. For example,
// ("Turbo", 390) gives "Downloading the Turbo accelerator (~390 MB, one time)…".
QString startToast(const char* title, int mb) {
    return u"Downloading the %1 accelerator (~%2 MB, one time)… The ⚡ icon shows progress."_qs
        .arg(QString::fromUtf8(title))
        .arg(mb);
}

}  // namespace

// Picking "off" is handled locally: the mode is set with no request, no pending confirmation and
// no toast, even when a tier was on before.
TEST(SpeedTiers, OffNeverAsksTheEngine) {
    LoopbackServer server;
    test::LibraryWindow w(QUrl(server.baseUrl()));
    w.state().settings().setFastMode(u"fast"_qs);
    WindowActions::call(w.context().actions.selectFastMode, u"off"_qs);
    EXPECT_EQ(w.state().settings().fastMode(), u"off"_qs);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(w.state().generation().confirmFastTier());
    EXPECT_TRUE(w.toasts->shown.isEmpty());
}

// The engine's table decides the outcome. "fast" is installed, so the mode switches at once and
// nothing is asked. "turbo" is not installed, so the mode stays "fast", confirmFastTier holds
// "turbo" and no toast is shown yet.
TEST(SpeedTiers, InstalledTierSwitchesAtOnceOtherwiseTheDownloadIsOffered) {
    LoopbackServer server;
    server.reply("GET", "/api/fast/status", {.body = kTiers});
    test::LibraryWindow w(QUrl(server.baseUrl()));

    test::run(w.speed().selectFastModeTask(u"fast"_qs));
    EXPECT_EQ(w.state().settings().fastMode(), u"fast"_qs);
    EXPECT_FALSE(w.state().generation().confirmFastTier());
    // The status reply is cached on the engine process, one entry per tier in kTiers.
    EXPECT_EQ(w.view().engineProcess().fastTiers().size(), 2);

    test::run(w.speed().selectFastModeTask(u"turbo"_qs));
    EXPECT_EQ(w.state().settings().fastMode(), u"fast"_qs);
    EXPECT_EQ(w.state().generation().confirmFastTier(), u"turbo"_qs);
    EXPECT_TRUE(w.toasts->shown.isEmpty());
}

// With no engine, the status cannot be read, so the table stays empty and the pick falls through
// to the download confirmation. The later download quotes 700 MB because no table names a size,
// then fails and leaves the mode off and the downloading flag cleared.
TEST(SpeedTiers, OfflineEngineLeadsToTheConfirmationAndAFailedDownload) {
    test::LibraryWindow w(closedTierAddress());
    w.state().settings().setFastMode(u"off"_qs);
    test::run(w.speed().selectFastModeTask(u"fast"_qs));
    EXPECT_EQ(w.state().generation().confirmFastTier(), u"fast"_qs);
    EXPECT_TRUE(w.view().engineProcess().fastTiers().isEmpty());
    EXPECT_EQ(w.state().settings().fastMode(), u"off"_qs);

    test::run(w.speed().downloadFastTierTask(u"fast"_qs));
    EXPECT_EQ(w.toasts->shown,
              (QStringList{startToast("Fast", 700),
                           u"Accelerator download failed — check your connection."_qs}));
    EXPECT_EQ(w.state().settings().fastMode(), u"off"_qs);
    EXPECT_FALSE(w.state().generation().fastDownloading());
}

TEST(SpeedTiers, DownloadNamesTheSizeShowsProgressAndSwitchesOn) {
    test::StandinEngine engine;
    test::LibraryWindow w(QUrl(engine.baseUrl()));
    QList<std::optional<QString>> downloading;
    QObject::connect(&w.state().generation(), &GenerationState::fastDownloadingChanged,
                     [&] { downloading.append(w.state().generation().fastDownloading()); });

    // The table is not known yet: 700 MB.
    WindowActions::call(w.context().actions.downloadFastTier, u"fast"_qs);
    // The flag is set synchronously by the action call, before any reply arrives.
    EXPECT_EQ(w.state().generation().fastDownloading(), u"fast"_qs);
    // The state the composer's speed icon, the Generate control and the run read.
    EXPECT_EQ(GenerationRules::fastIconName(w.context()), u"arrow.down.circle.dotted"_qs);
    // Polls for up to 10000 ms until the download finishes and the flag clears.
    ASSERT_TRUE(test::waitUntil([&] { return !w.state().generation().fastDownloading(); }, 10000));
    EXPECT_EQ(w.state().settings().fastMode(), u"fast"_qs);
    EXPECT_TRUE(w.view().engineProcess().fastTiers().value(u"fast"_qs).installed);
    // Exactly two signals fire: one when the download starts and one when it ends.
    EXPECT_EQ(downloading, (QList<std::optional<QString>>{u"fast"_qs, std::nullopt}));

    // Now the table names the turbo tier's own size.
    test::run(w.speed().downloadFastTierTask(u"turbo"_qs));
    // The first pair quotes 700 MB because the table was unknown; the second pair quotes turbo's
    // own 390 MB, read after the first install.
    EXPECT_EQ(w.toasts->shown,
              (QStringList{
                  startToast("Fast", 700), u"✓ Fast mode is on — next generations use it"_qs,
                  startToast("Turbo", 390), u"✓ Turbo mode is on — next generations use it"_qs}));
    EXPECT_EQ(w.state().settings().fastMode(), u"turbo"_qs);
}

// A tier picked from the speed menu while the engine still answers about one picked before: the
// later pick stands, and the earlier answer neither switches its tier on nor asks to download
// it. ("fast" is installed, "turbo" is not.)
TEST(SpeedTiers, APickMadeWhileTheEngineAnswersAnEarlierOneStands) {
    // The picks are made in order. The mode and the pending confirmation are the outcomes expected
    // after every task has run.
    struct Case {
        const char* name;
        QStringList picks;
        QString mode;
        std::optional<QString> confirm;
    };
    // In the last case, the "fast" answer arrives after "turbo" was picked, so it does not switch
    // fast on, and the mode stays off. "turbo" is the later pick and is not installed, so its
    // confirmation is raised. In the third case, the later "fast" is installed, so it switches on
    // with no confirmation.
    const QList<Case> cases{
        {"fast, then off", {u"fast"_qs, u"off"_qs}, u"off"_qs, std::nullopt},
        {"turbo, then off", {u"turbo"_qs, u"off"_qs}, u"off"_qs, std::nullopt},
        {"turbo, then fast", {u"turbo"_qs, u"fast"_qs}, u"fast"_qs, std::nullopt},
        {"fast, then turbo", {u"fast"_qs, u"turbo"_qs}, u"off"_qs, u"turbo"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        server.reply("GET", "/api/fast/status", {.body = kTiers});
        test::LibraryWindow w(QUrl(server.baseUrl()));
        w.state().settings().setFastMode(u"off"_qs);
        // Each pick as the menu makes it, the next before the engine has answered.
        std::vector<QCoro::Task<>> asking;
        for (const QString& tier : c.picks) {
            // "off" goes through the synchronous menu action. Each other pick creates a task that
            // is kept and only awaited after all picks are made, so its request is still open when
            // the next pick lands.
            if (tier == u"off"_qs)
                WindowActions::call(w.context().actions.selectFastMode, tier);
            else
                asking.push_back(w.speed().selectFastModeTask(tier));
        }
        // The tasks run in pick order; the window's rules must let the latest pick win regardless.
        for (QCoro::Task<>& task : asking) test::run(std::move(task));
        EXPECT_EQ(w.state().generation().confirmFastTier(), c.confirm);
        // The engine's table is taken whichever pick it answered.
        EXPECT_EQ(w.view().engineProcess().fastTiers().size(), 2);
        EXPECT_EQ(w.state().settings().fastMode(), c.mode);
    }
}

// The ensure call fails with 507 and a detail. The detail text becomes the second toast, and the
// mode and the cached table must match the snapshot taken before the attempt.
TEST(SpeedTiers, RefusedDownloadKeepsModeAndTable) {
    LoopbackServer server;
    server.reply("GET", "/api/fast/status", {.body = kTiers});
    server.reply("POST", "/api/fast/ensure", {.status = 507, .body = R"({"detail":"Disk full."})"});
    test::LibraryWindow w(QUrl(server.baseUrl()));
    w.state().settings().setFastMode(u"off"_qs);
    test::run(w.speed().selectFastModeTask(u"turbo"_qs));
    // The snapshot is taken after the status reply has filled the table, so the comparison checks
    // that the failed download did not clear it.
    const FastTiers before = w.view().engineProcess().fastTiers();

    test::run(w.speed().downloadFastTierTask(u"turbo"_qs));
    EXPECT_EQ(w.toasts->shown, (QStringList{startToast("Turbo", 390), u"Disk full."_qs}));
    EXPECT_EQ(w.state().settings().fastMode(), u"off"_qs);
    EXPECT_EQ(w.view().engineProcess().fastTiers(), before);
    EXPECT_FALSE(w.state().generation().fastDownloading());
}

// The install reply takes 800 ms. That is longer than every quick-call limit set below, so success
// shows the install uses the longer-lived session's limits.
TEST(SpeedTiers, AcceleratorDownloadWaitsLongerThanQuickCalls) {
    LoopbackServer server;
    server.reply("POST", "/api/fast/ensure", {.body = R"({"installed":true})", .delay = 800ms});
    // The status after the install fails: the tier is switched on all the same.
    server.reply("GET", "/api/fast/status", {.status = 500, .body = "{}"});
    test::LibraryWindow w(QUrl(server.baseUrl()));
    // Quick calls give up long before the engine answers; the install must not.
    w.engine().session().setLimits({200ms, 200ms, 300ms});

    test::run(w.speed().downloadFastTierTask(u"fast"_qs));
    // value(1) yields an empty string when there is no second toast, so the check fails instead of
    // indexing out of range.
    EXPECT_EQ(w.toasts->shown.value(1), u"✓ Fast mode is on — next generations use it"_qs);
    EXPECT_EQ(w.state().settings().fastMode(), u"fast"_qs);
    // The status call after the install returned 500, so the table stays empty even though the
    // mode switched.
    EXPECT_TRUE(w.view().engineProcess().fastTiers().isEmpty());
}

// After the edit checkpoint downloads, it becomes the selected model and the chosen image becomes
// its init image. The wait ends once both the start toast and the ready toast have been shown.
TEST(EditModel, DownloadSelectsItWithTheImageAsInitImage) {
    test::StandinEngine engine;
    test::LibraryWindow w(QUrl(engine.baseUrl()));
    const StoredGeneration item = image();
    WindowActions::call(w.context().actions.downloadEditModel, item);
    ASSERT_TRUE(test::waitUntil([&] { return w.toasts->shown.size() == 2; }, 10000));
    EXPECT_EQ(
        w.toasts->shown,
        (QStringList{
            u"Downloading Qwen-Image-Edit (~15 GB, one time)… progress in Models."_qs,
            u"✓ Edit ready — write an instruction (e.g. \"make the eyes blue\") → Edit."_qs}));
    EXPECT_EQ(w.model().selectedModelID(), SpeedTierActions::editCheckpoint);
    ASSERT_TRUE(w.model().initImagePath());
    // The init image path is the model's own URL for this stored item, not one built by the test.
    EXPECT_EQ(w.model().initImagePath(), w.model().imageURL(item));
    EXPECT_TRUE(w.model().initImagePath()->endsWith(u"/Trip/portrait.png"_qs));
    // The window's clock records its waits, and a 2500 ms sleep is expected among them.
    EXPECT_TRUE(w.clock->sleeps().contains(2500ms));
}

TEST(EditModel, OfflineOrUnfinishedDownloadChangesNothing) {
    {
        // The first block runs against a closed port: the failure toast names the offline engine
        // and no init image is set.
        test::LibraryWindow w(closedTierAddress());
        test::run(w.speed().downloadEditModelTask(image()));
        EXPECT_EQ(w.toasts->shown.value(1),
                  u"Edit model download failed: Engine is offline (port 8765)."_qs);
        EXPECT_FALSE(w.model().initImagePath());
    }
    LoopbackServer server;
    // A one-row model list whose status is filled in per reply. Each reply copies row before
    // replace, because QByteArray::replace changes the array it is called on.
    const QByteArray row =
        R"([{"ckpt":"qwen_image_edit_2511_q6p.ckpt","label":"Q","family":"Qwen",)"
        R"("downloaded":false,"status":"%1"}])";
    server.reply("POST", "/api/dt/models/download", {.body = R"({"ok":true})"});
    // The list is scripted as a sequence: first "downloading", then "error", so the download is
    // seen to stop without finishing.
    server.replies("GET", "/api/dt/models",
                   {{.body = QByteArray(row).replace("%1", "downloading")},
                    {.body = QByteArray(row).replace("%1", "error")}});
    server.reply("GET", "/api/status", {.body = R"({"status":"ok"})"});
    server.reply("GET", "/api/config", {.body = R"({"models":[]})"});
    test::LibraryWindow w(QUrl(server.baseUrl()));
    const QString before = w.model().selectedModelID();
    test::run(w.speed().downloadEditModelTask(image()));
    EXPECT_EQ(w.toasts->shown.value(1),
              u"The edit model didn't finish downloading — see Models."_qs);
    // The failed run leaves the selected model as it was before the download and sets no init
    // image.
    EXPECT_EQ(w.model().selectedModelID(), before);
    EXPECT_FALSE(w.model().initImagePath());
}
