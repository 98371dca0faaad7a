// The library's engine actions on the stand-in engine and scripted servers: the download task
// from the button to the selection (a video checkpoint leaving the photo model alone), its
// refusals and warnings, several downloads at once, cancel and delete, the NSFW marks and the
// panel's loading rule.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

#include "Coro.h"
#include "Gibibytes.h"
#include "LibraryWindow.h"
#include "LoopbackServer.h"
#include "StandinEngine.h"
#include "TestEnv.h"
#include "app/generate/CapsuleButton.h"
#include "app/generate/PromptBar.h"
#include "app/generate/PromptField.h"
#include "app/library/ModelListView.h"
#include "app/library/ModelRowView.h"
#include "app/library/PanelHeader.h"
#include "app/library/VideoModelsPanel.h"
#include "app/window/WindowDialogs.h"

using namespace kelmora;
using namespace std::chrono_literals;
using test::LoopbackServer;
using test::ScriptedReply;

namespace {

const QString kSd15 = u"sd_v1.5_f16.ckpt"_qs;           // 2048 MB: four list reads in the stand-in
const QString kSdxl = u"sdxl_base_1.0.safetensors"_qs;  // 6940 MB: four list reads too

QUrl closedAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QUrl(u"http://127.0.0.1:%1"_qs.arg(probe.serverPort()));
}

struct OnStandin : ::testing::Test {
    test::StandinEngine engine;
    test::LibraryWindow w{QUrl(engine.baseUrl())};
    void SetUp() override {
        w.library().setFit(ModelFit(64 * GiB));
        test::run(w.engine().refreshDTModels());
    }
};

ModelInfo engineModel(const QString& id) {
    ModelInfo m;
    m.id = id;
    m.providerID = u"local"_qs;
    m.displayName = id;
    m.kind = ModelKind::local;
    return m;
}

}  // namespace

TEST_F(OnStandin, DownloadIsFollowedToTheEndThenSelected) {
    test::run(w.library().downloadTask(kSd15));
    // The list read by the request shows a quarter; three polls bring the rest.
    EXPECT_EQ(w.clock->sleeps(), (QList<std::chrono::milliseconds>{2500ms, 2500ms, 2500ms}));
    ASSERT_TRUE(w.row(kSd15));
    EXPECT_TRUE(w.row(kSd15)->downloaded);
    EXPECT_EQ(w.model().selectedModelID(), kSd15);
    EXPECT_FALSE(w.model().engineModels().isEmpty());
    // Success speaks through the list, not a toast.
    EXPECT_TRUE(w.toasts->shown.isEmpty());
}

// A control model guides the tools that ask for it; finishing its download leaves the model
// the user generates with as it was.
TEST_F(OnStandin, AFinishedControlModelIsNotSelected) {
    const QString canny = u"flux_1_canny_dev_q5p.ckpt"_qs;
    const QString before = w.model().selectedModelID();
    ASSERT_NE(before, canny);
    test::run(w.library().downloadTask(canny));
    ASSERT_TRUE(w.row(canny));
    EXPECT_TRUE(w.row(canny)->downloaded);
    EXPECT_EQ(w.model().selectedModelID(), before);
}

// The engine serves a video checkpoint to the video studio, not as an image model: downloading
// one from the Video Models panel leaves the photo studio's model, its name in the prompt bar and
// its negative field as they were.
TEST(LibraryActionsWindow, AVideoDownloadLeavesThePhotoModelAsChosen) {
    test::WindowFixture w;
    w.app->window().resize(1280, 940);
    w.app->window().show();
    w.state().workspace().setShowHome(false);
    QCoreApplication::processEvents();
    test::run(w.view().autoStartEngineOnce());
    ASSERT_TRUE(test::waitUntil(
        [&] { return w.view().engine().online() && !w.view().model().engineModels().isEmpty(); }));
    auto* bar = w.view().findChild<PromptBar*>();
    ASSERT_TRUE(bar);
    const auto expectPhotoModelAsChosen = [&] {
        EXPECT_EQ(w.view().model().selectedModelID(), u"z-image-turbo"_qs);
        EXPECT_EQ(bar->modelButton()->title(), u"Z-Image Turbo"_qs);
        EXPECT_TRUE(bar->negativeField()->isEnabled());
        EXPECT_EQ(bar->negativeField()->placeholderText(), u"Add a negative prompt…"_qs);
    };
    expectPhotoModelAsChosen();

    w.view().findChild<ModelLibraryActions*>()->setFit(ModelFit(64 * GiB));
    WorkspaceState& workspace = w.state().workspace();
    workspace.setAppMode(AppMode::video);
    workspace.setLeftPanel(LeftPanel::models);
    workspace.setShowLeftPanel(true);
    ASSERT_TRUE(test::waitForStudio(w.view()));
    w.view().leftModule()->panelHost()->settle();
    auto* panel = w.view().findChild<VideoModelsPanel*>();
    ASSERT_TRUE(panel);
    QTest::mouseClick(panel->header()->refreshButton(), Qt::LeftButton);
    const QString wan = u"wan_v2.1_1.3b_480p_q8p.ckpt"_qs;
    ASSERT_TRUE(test::waitUntil([&] { return panel->list()->rowFor(wan) != nullptr; }, 10000));

    QSignalSpy reloaded(&w.app->context(), &AppContext::modelListsRefreshed);
    QTest::mouseClick(panel->list()->rowFor(wan)->downloadButton(), Qt::LeftButton);
    // The download task ends by reloading the engine's models, then choosing what to select.
    ASSERT_TRUE(!reloaded.isEmpty() || reloaded.wait(10000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(test::waitUntil(
        [&] { return panel->list()->rowFor(wan)->deleteButton()->isVisible(); }, 10000));

    workspace.setAppMode(AppMode::photo);
    ASSERT_TRUE(test::waitForStudio(w.view()));
    expectPhotoModelAsChosen();
}

TEST_F(OnStandin, RefusedDownloadIsAToastWithoutPolling) {
    const QString before = w.model().selectedModelID();
    test::run(w.library().downloadTask(u"nope.ckpt"_qs));
    EXPECT_EQ(w.toasts->shown,
              QStringList{u"Download couldn't start: Unknown model: nope.ckpt"_qs});
    // (The toast's own 4 s wait is on the clock too.)
    EXPECT_FALSE(w.clock->sleeps().contains(2500ms));
    EXPECT_EQ(w.model().selectedModelID(), before);
}

TEST(LibraryActionsOffline, DownloadSaysTheEngineIsOffline) {
    test::LibraryWindow w(closedAddress());
    test::run(w.library().downloadTask(kSd15));
    EXPECT_EQ(w.toasts->shown,
              QStringList{u"Download couldn't start: Engine is offline (port 8765)."_qs});
    EXPECT_FALSE(w.clock->sleeps().contains(2500ms));
}

TEST_F(OnStandin, RestrictedOrHeavyModelsAskBeforeDownloading) {
    w.library().setFit(ModelFit(8 * GiB));
    const DTModel light = *w.row(kSd15);
    const DTModel restricted = *w.row(u"flux_1_dev_q8p.ckpt"_qs);
    const DTModel heavy = *w.row(u"ltx_2_19b_distilled_q6p.ckpt"_qs);

    w.library().requestDownload(heavy);
    EXPECT_EQ(w.state().overlays().confirmNCModel(), heavy);
    w.state().overlays().setConfirmNCModel(std::nullopt);

    w.library().requestDownload(restricted);
    EXPECT_EQ(w.state().overlays().confirmNCModel(), restricted);
    QMessageBox* box = w.view().dialogs()->beforeDownloadDialog();
    ASSERT_TRUE(box);
    // Nothing was asked of the engine yet.
    test::run(w.engine().refreshDTModels());
    EXPECT_FALSE(w.row(restricted.ckpt)->isDownloading());

    // "Download anyway" starts the same download task as the row's button.
    QPushButton* anyway = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == u"Download anyway"_qs) anyway = qobject_cast<QPushButton*>(b);
    ASSERT_TRUE(anyway);
    QTest::mouseClick(anyway, Qt::LeftButton);
    EXPECT_FALSE(w.state().overlays().confirmNCModel());
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return w.row(restricted.ckpt)->downloaded &&
                   w.model().selectedModelID() == restricted.ckpt;
        },
        10000));

    // A model that fits and is free to use starts at once.
    w.library().requestDownload(light);
    EXPECT_FALSE(w.state().overlays().confirmNCModel());
    ASSERT_TRUE(test::waitUntil([&] { return w.model().selectedModelID() == kSd15; }, 10000));
}

TEST_F(OnStandin, TwoDownloadsSelectOnlyAfterBothEnded) {
    QStringList stillDownloadingAtSelection;
    QObject::connect(&w.model(), &StudioModel::selectedModelIDChanged, [&] {
        for (const QString& ckpt : {kSd15, kSdxl})
            if (w.row(ckpt)->isDownloading()) stillDownloadingAtSelection.append(ckpt);
    });
    auto both = [&]() -> QCoro::Task<> {
        QCoro::Task<> first = w.library().downloadTask(kSd15);
        QCoro::Task<> second = w.library().downloadTask(kSdxl);
        co_await std::move(first);
        co_await std::move(second);
    };
    test::run(both());
    EXPECT_TRUE(w.row(kSd15)->downloaded);
    EXPECT_TRUE(w.row(kSdxl)->downloaded);
    EXPECT_TRUE(stillDownloadingAtSelection.isEmpty())
        << stillDownloadingAtSelection.join(u", "_qs).toStdString();
    EXPECT_TRUE(w.model().selectedModelID() == kSd15 || w.model().selectedModelID() == kSdxl);
}

TEST_F(OnStandin, CancelledDownloadSelectsNothing) {
    const QString before = w.model().selectedModelID();
    // The user cancels while the download is being followed.
    w.clock->onSleep = [&](auto) {
        w.clock->onSleep = nullptr;
        test::run(w.library().cancelTask(kSdxl));
    };
    test::run(w.library().downloadTask(kSdxl));
    EXPECT_FALSE(w.row(kSdxl)->downloaded);
    EXPECT_FALSE(w.row(kSdxl)->isDownloading());
    EXPECT_EQ(w.model().selectedModelID(), before);
    EXPECT_TRUE(w.toasts->shown.isEmpty());
}

TEST_F(OnStandin, CancelAndDeleteFailuresAreToasts) {
    test::run(w.library().cancelTask(kSd15));
    test::run(w.library().deleteTask(kSd15));
    EXPECT_EQ(w.toasts->shown,
              (QStringList{u"Cancel failed: No download is running for sd_v1.5_f16.ckpt."_qs,
                           u"Delete failed: sd_v1.5_f16.ckpt is not downloaded."_qs}));
}

TEST_F(OnStandin, DeletingTheSelectedModelLeavesAnotherSelected) {
    test::run(w.library().downloadTask(kSd15));
    ASSERT_EQ(w.model().selectedModelID(), kSd15);
    test::run(w.library().deleteTask(kSd15));
    EXPECT_FALSE(w.row(kSd15)->downloaded);
    EXPECT_NE(w.model().selectedModelID(), kSd15);
    EXPECT_FALSE(w.model().selectedModelID().isEmpty());
    EXPECT_TRUE(w.toasts->shown.isEmpty());
}

TEST(LibraryActionsScripted, AFailedModelFetchKeepsTheStudioModels) {
    LoopbackServer server;
    server.reply("POST", "/api/dt/models/download", {.body = R"({"ok":true})"});
    server.reply("GET", "/api/dt/models",
                 {.body = R"([{"ckpt":"a.ckpt","label":"A","family":"F","downloaded":true}])"});
    server.reply("GET", "/api/config", {.status = 500, .body = R"({"detail":"broken"})"});
    test::LibraryWindow w(QUrl(server.baseUrl()));
    w.model().setEngineModels({engineModel(u"kept"_qs)});
    ASSERT_EQ(w.model().selectedModelID(), u"kept"_qs);

    test::run(w.library().downloadTask(u"a.ckpt"_qs));
    ASSERT_EQ(w.model().engineModels().size(), 1);
    EXPECT_EQ(w.model().engineModels().at(0).id, u"kept"_qs);
    // The new checkpoint isn't among the models the studio knows yet, so the selection the
    // studio can show stays.
    EXPECT_EQ(w.model().selectedModelID(), u"kept"_qs);
}

TEST(LibraryActionsScripted, FetchesOnlyWhenOnlineAndEmptyOrFailed) {
    struct Case {
        bool online, empty, failed, load;
    };
    const Case table[] = {
        {false, true, true, false},   {false, true, false, false}, {false, false, true, false},
        {false, false, false, false}, {true, true, false, true},   {true, false, true, true},
        {true, true, true, true},     {true, false, false, false},
    };
    for (const Case& c : table)
        EXPECT_EQ(ModelLibraryActions::shouldLoad(c.online, c.empty, c.failed), c.load)
            << c.online << c.empty << c.failed;

    LoopbackServer server;
    const QByteArray rows = R"([{"ckpt":"a.ckpt","label":"A","family":"F","downloaded":false}])";
    server.replies("GET", "/api/dt/models",
                   {{.body = rows}, {.status = 500, .body = "{}"}, {.body = rows}});
    test::LibraryWindow w(QUrl(server.baseUrl()));
    auto listReads = [&] {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == u"/api/dt/models"_qs;
        return n;
    };
    EXPECT_FALSE(test::run(w.library().loadIfNeeded()));  // offline
    w.engine().setOnline(true);
    EXPECT_TRUE(test::run(w.library().loadIfNeeded()));   // empty
    EXPECT_FALSE(test::run(w.library().loadIfNeeded()));  // loaded, no error
    EXPECT_EQ(listReads(), 1);
    test::run(w.library().refreshTask());  // fails: the list stays, the error shows
    EXPECT_EQ(w.engine().lastError(), u"Engine offline (port 8765)"_qs);
    EXPECT_EQ(w.engine().dtModels().size(), 1);
    EXPECT_TRUE(test::run(w.library().loadIfNeeded()));  // failed before
    EXPECT_FALSE(w.engine().lastError());
    EXPECT_EQ(listReads(), 3);
}

TEST_F(OnStandin, NSFWToggleStartsFromTheStoredList) {
    // A mark written elsewhere after the window read its copy.
    QSettings().setValue(u"nsfwModels"_qs, QStringList{u"lora_a.safetensors"_qs});
    EXPECT_TRUE(w.state().library().nsfwModels().isEmpty());

    WindowActions::call(w.context().actions.toggleNSFW, kSd15);
    const NameSet both{u"lora_a.safetensors"_qs, kSd15};
    EXPECT_EQ(w.state().library().nsfwModels(), both);
    EXPECT_EQ(PrivateLock::readMarks(QSettings()), both);

    w.library().toggleNSFW(u"lora_a.safetensors"_qs);
    EXPECT_EQ(w.state().library().nsfwModels(), NameSet{kSd15});
    // A list of one name survives the settings file and a new window.
    QSettings().sync();
    EXPECT_EQ(LibraryState().nsfwModels(), NameSet{kSd15});
    w.library().toggleNSFW(kSd15);
    EXPECT_TRUE(LibraryState().nsfwModels().isEmpty());
}
