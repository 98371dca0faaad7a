// The model panels as the user meets them: a window with the library registered, shown offscreen
// on the stand-in engine or a scripted one, driven by real clicks and keys.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include "Coro.h"
#include "Gibibytes.h"
#include "LoopbackServer.h"
#include "StandinEngine.h"
#include "TestEnv.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Theme.h"
#include "app/library/LibraryArea.h"
#include "app/library/ModelLibraryActions.h"
#include "app/library/ModelListView.h"
#include "app/library/ModelRowView.h"
#include "app/library/ModelsPanel.h"
#include "app/library/ModelsPanelParts.h"
#include "app/library/PanelHeader.h"
#include "app/library/VideoModelsPanel.h"
#include "app/rail/RailColumn.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using test::LoopbackServer;
using test::ScriptedReply;

namespace {

// The checkpoints of the row items in display order, skipping section headers and notes.
QStringList rowCkpts(const ModelListView* list) {
    QStringList out;
    for (const LibraryListItem& item : list->items())
        if (item.kind == LibraryListItem::Kind::row) out.append(item.model.ckpt);
    return out;
}

// The titles of the section items in display order, formatted as an upper-case family, then "  ·
// " and the count.
QStringList sectionTitles(const ModelListView* list) {
    QStringList out;
    for (const LibraryListItem& item : list->items())
        if (item.kind == LibraryListItem::Kind::section) out.append(item.text);
    return out;
}

// A window with only the library and the rail, its models panel open.
struct PanelWindow {
    // The app takes this clock through its options instead of the system clock.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::unique_ptr<KelmoraApp> app;
    std::unique_ptr<ContentView> view;
    std::unique_ptr<test::ToastRecorder> toasts;

    explicit PanelWindow(const QUrl& engineBase, AppMode mode = AppMode::photo) {
        // A static flag, so the theme is applied to the application only once per process, however
        // many windows the tests create.
        static bool look = false;
        if (!look) {
            look = true;
            Theme::apply(*qApp);
        }
        KelmoraApp::Options options;
        options.engineBase = engineBase;
        options.clock = clock;
        options.version = u"0.1.0"_qs;
        app = std::make_unique<KelmoraApp>(options);
        // Registers only the library and rail views, so the window holds just what these tests
        // drive.
        view = std::make_unique<ContentView>(app->context(), [](ViewRegistry& r) {
            registerLibrary(r);
            registerRail(r);
        });
        toasts = std::make_unique<test::ToastRecorder>(view->state().toast());
        // Fixes the fit at 64 GiB, so status lines and badges do not depend on the computer's RAM
        // and no row carries the "more than your" warning.
        library().setFit(ModelFit(64 * GiB));
        WorkspaceState& workspace = view->state().workspace();
        // Opens the models panel: sets the mode, hides home, selects the models left panel and
        // shows it.
        workspace.setAppMode(mode);
        workspace.setShowHome(false);
        workspace.setLeftPanel(LeftPanel::models);
        workspace.setShowLeftPanel(true);
        view->resize(1280, 940);
        view->show();
        settle();
    }
    // Handles pending events, lets the panel host finish its own transitions, then runs four more
    // rounds for the work those steps queue.
    void settle() {
        QCoreApplication::processEvents();
        view->leftModule()->panelHost()->settle();
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    EngineClient& engine() { return view->engine(); }
    // findChild is dereferenced directly, so every window built here must contain the actions
    // object.
    ModelLibraryActions& library() { return *view->findChild<ModelLibraryActions*>(); }
    ModelsPanel* panel() { return view->findChild<ModelsPanel*>(); }
    VideoModelsPanel* videoPanel() { return view->findChild<VideoModelsPanel*>(); }
    ModelListView* list() { return panel()->list(); }
};

// Builds a JSON array of count models; families[i * 5 / count] splits them into five equal bands
// (for 300: rows 0–59 Z-Image, 60–119 FLUX.1, 120–179 SDXL, 180–239 Community, 240–299 Homebrew),
// and every row with i % 3 == 0 is downloaded.
QByteArray manyRows(int count) {
    const char* families[] = {"Z-Image", "FLUX.1", "SDXL", "Community", "Homebrew"};
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i) out += ",";
        out += QStringLiteral(R"({"ckpt":"m%1.ckpt","label":"Model %1","family":"%2",)"
                              R"("downloaded":%3})")
                   .arg(i)
                   .arg(QString::fromLatin1(families[i * 5 / count]))
                   .arg(i % 3 == 0 ? u"true"_qs : u"false"_qs)
                   .toUtf8();
    }
    return out + "]";
}

}  // namespace

TEST(ModelsPanel, ListsTheCheckpointsAndDownloadsFromTheRow) {
    test::StandinEngine engine;
    PanelWindow w(QUrl(engine.baseUrl()));
    ASSERT_TRUE(w.panel());
    // The window's engine check finds the engine online, and the panel loads the list.
    ASSERT_TRUE(test::waitUntil([&] { return !w.list()->items().isEmpty(); }, 10000));
    // The header counts all 14 models, while each section title carries the count for its own
    // family.
    EXPECT_EQ(w.panel()->header()->countText(), u"14"_qs);
    EXPECT_EQ(sectionTitles(w.list()),
              (QStringList{u"Z-IMAGE  ·  1"_qs, u"QWEN  ·  1"_qs, u"SDXL  ·  3"_qs,
                           u"OFFICIAL  ·  3"_qs, u"FLUX  ·  3"_qs, u"SD1.5  ·  3"_qs}));
    EXPECT_FALSE(w.panel()->errorLine()->isVisible());

    const QString sdxl = u"sdxl_base_1.0.safetensors"_qs;
    ModelRowView* row = w.list()->rowFor(sdxl);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->downloadButton()->isVisible());
    // The row of a model that is not downloaded shows its estimate line, which the fixed 64 GiB
    // fit keeps free of the "more than your" warning.
    EXPECT_EQ(row->statusLabel()->text(), u"~3.2 GB · ≥8 GB RAM · not downloaded"_qs);

    QStringList seen;
    // Records the row's status at each model-list change; progress and "Cancel" are added only
    // while the cancel button and the spinner are both shown.
    QObject::connect(&w.engine(), &EngineClient::dtModelsChanged, [&] {
        ModelRowView* r = w.list()->rowFor(sdxl);
        if (!r) return;
        QString line = r->statusLabel()->text();
        if (r->cancelButton()->isVisible() && r->spinner()->isVisible())
            line += u" | "_qs + r->progressLabel()->text() + u" | Cancel"_qs;
        seen.append(line);
    });
    QTest::mouseClick(row->downloadButton(), Qt::LeftButton);
    // The download is treated as finished once the downloaded model becomes the selected model.
    ASSERT_TRUE(test::waitUntil([&] { return w.view->model().selectedModelID() == sdxl; }, 10000));
    // The first recorded state shows progress at 25%, and the last shows the final size with
    // "downloaded".
    EXPECT_EQ(seen.first(), u"downloading… 809 MB | 25% · 809 MB / 3.2 GB | Cancel"_qs);
    EXPECT_EQ(seen.last(), u"3236 MB · downloaded"_qs);
    row = w.list()->rowFor(sdxl);
    EXPECT_TRUE(row->nsfwButton()->isVisible());
    EXPECT_TRUE(row->deleteButton()->isVisible());
    EXPECT_FALSE(row->downloadButton()->isVisible());
}

TEST(ModelsPanel, ARunningDownloadSaysWhenTheEngineIsGone) {
    // Uses the full window fixture instead of PanelWindow, with its own engine and every view
    // registered.
    test::WindowFixture w;
    WorkspaceState& workspace = w.state().workspace();
    workspace.setShowHome(false);
    workspace.setLeftPanel(LeftPanel::models);
    workspace.setShowLeftPanel(true);
    w.app->window().resize(1280, 900);
    w.app->window().show();
    auto* panel = w.view().findChild<ModelsPanel*>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(test::waitUntil([&] { return !panel->list()->items().isEmpty(); }, 10000));
    // The engine takes a download, then stops answering before it ends.
    const QString flux = u"flux_1_schnell_q8p.ckpt"_qs;
    // Starts the download through the engine client directly, not through the row, so the row must
    // pick up the running download from the engine.
    ASSERT_FALSE(test::run(w.view().engine().downloadDTModel(flux)));
    ModelRowView* row = panel->list()->rowFor(flux);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->cancelButton()->isVisible());
    // While offline, the row replaces its progress with engineOfflineText and hides cancel,
    // spinner and progress.
    w.view().engine().setOnline(false);
    row = panel->list()->rowFor(flux);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->statusLabel()->text(), ModelRowRules::engineOfflineText);
    EXPECT_FALSE(row->cancelButton()->isVisible());
    EXPECT_FALSE(row->spinner()->isVisible());
    EXPECT_FALSE(row->progressLabel()->isVisible());
    // Back online, the row follows the engine's list again.
    w.view().engine().setOnline(true);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return panel->list()->rowFor(flux) &&
                   panel->list()->rowFor(flux)->statusLabel()->text() !=
                       ModelRowRules::engineOfflineText;
        },
        10000));
}

TEST(ModelsPanel, SearchChipsAndClearFilterTheListButNotTheCount) {
    test::StandinEngine engine;
    PanelWindow w(QUrl(engine.baseUrl()));
    ASSERT_TRUE(test::waitUntil([&] { return !w.list()->items().isEmpty(); }, 10000));
    LibrarySearchField* search = w.panel()->searchField();
    EXPECT_FALSE(search->clearButton()->isVisible());

    // keyClicks types one character at a time, and the list filters as the text changes.
    QTest::keyClicks(search->edit(), u"flux"_qs);
    EXPECT_EQ(rowCkpts(w.list()),
              (QStringList{u"flux_1_schnell_q8p.ckpt"_qs, u"flux_1_canny_dev_q5p.ckpt"_qs,
                           u"flux_1_dev_q8p.ckpt"_qs}));
    EXPECT_TRUE(search->clearButton()->isVisible());
    // The typed text is appended, making the search "fluxzzz", which matches nothing.
    QTest::keyClicks(search->edit(), u"zzz"_qs);
    EXPECT_TRUE(w.list()->items().isEmpty());
    // The header count ignores the search and stays at the 14 visible models.
    EXPECT_EQ(w.panel()->header()->countText(), u"14"_qs);
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(search->edit()->text().isEmpty());
    EXPECT_FALSE(search->clearButton()->isVisible());
    EXPECT_EQ(rowCkpts(w.list()).size(), 14);

    CategoryChipStrip* chips = w.panel()->chips();
    ASSERT_EQ(chips->chips().size(), 10);
    EXPECT_TRUE(chips->chip(u"All"_qs)->isSelected());
    // The chip click writes the category into the library state, which the list then follows.
    QTest::mouseClick(chips->chip(u"Video"_qs), Qt::LeftButton);
    EXPECT_EQ(w.view->state().library().modelCategory(), u"Video"_qs);
    EXPECT_EQ(rowCkpts(w.list()),
              (QStringList{u"wan_v2.1_1.3b_480p_q8p.ckpt"_qs, u"ltx_2_19b_distilled_q6p.ckpt"_qs,
                           u"wan_v2.2_5b_ti2v_q8p.ckpt"_qs}));
    // Clicking the selected chip keeps it selected.
    QTest::mouseClick(chips->chip(u"Video"_qs), Qt::LeftButton);
    EXPECT_TRUE(chips->chip(u"Video"_qs)->isSelected());
    EXPECT_FALSE(chips->chip(u"All"_qs)->isSelected());
    QTest::mouseClick(chips->chip(u"All"_qs), Qt::LeftButton);
    EXPECT_EQ(rowCkpts(w.list()).size(), 14);
}

TEST(ModelsPanel, OfflineLineUntilAFetchSucceeds) {
    LoopbackServer server;
    // The first GET fails with 500 and the second returns five models, so two refreshes see both
    // outcomes in turn.
    server.replies("GET", "/api/dt/models", {{.status = 500, .body = "{}"}, {.body = manyRows(5)}});
    PanelWindow w(QUrl(server.baseUrl()));
    QTest::mouseClick(w.panel()->header()->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return w.panel()->errorLine()->isVisible(); }, 10000));
    EXPECT_EQ(w.panel()->errorLabel()->text(), u"Engine offline (port 8765)"_qs);
    // After a failed fetch the count is 0 and the list is empty.
    EXPECT_EQ(w.panel()->header()->countText(), u"0"_qs);
    EXPECT_TRUE(w.list()->items().isEmpty());

    QTest::mouseClick(w.panel()->header()->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !w.panel()->errorLine()->isVisible(); }, 10000));
    EXPECT_EQ(w.panel()->header()->countText(), u"5"_qs);
}

TEST(ModelsPanel, ALongLibraryBuildsOnlyTheRowsInViewAndPinsItsHeader) {
    LoopbackServer server;
    // One reply that answers every GET of the model list.
    server.reply("GET", "/api/dt/models", {.body = manyRows(300)});
    PanelWindow w(QUrl(server.baseUrl()));
    // Waits for the refresh directly instead of polling the list.
    test::run(w.library().refreshTask());
    ModelListView* list = w.list();
    ASSERT_EQ(rowCkpts(list).size(), 300);
    // Only rows near the viewport exist as widgets: fewer than 30 are built for 300 items.
    EXPECT_LT(list->builtRowCount(), 30);
    EXPECT_TRUE(list->pinnedTitle().isEmpty());
    ASSERT_TRUE(list->rowFor(u"m0.ckpt"_qs));

    // Half-way down: the rows there exist, still no more than a screenful, and the header of
    // the section under the top edge is pinned.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    // Lets the list rebuild its rows for the new scroll position.
    QCoreApplication::processEvents();
    EXPECT_LT(list->builtRowCount(), 30);
    EXPECT_FALSE(list->rowFor(u"m0.ckpt"_qs));
    // Halfway down is around row 150, inside the SDXL band of rows 120–179, so the SDXL header is
    // pinned at the top.
    EXPECT_EQ(list->pinnedTitle(), u"SDXL  ·  60"_qs);
    EXPECT_TRUE(list->pinnedHeader()->isVisible());
    EXPECT_EQ(list->pinnedHeader()->y(), 0);

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ModelRowView* last = list->rowFor(u"m299.ckpt"_qs);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->model().label, u"Model 299"_qs);
    // The last row lies fully inside the viewport when scrolled to the end.
    EXPECT_LE(last->geometry().bottom(), list->viewport()->height());
    EXPECT_EQ(list->pinnedTitle(), u"HOMEBREW  ·  60"_qs);
    EXPECT_LT(list->builtRowCount(), 30);
}

TEST(ModelsPanel, NSFWMarkAndDeleteFromADownloadedRow) {
    test::StandinEngine engine;
    PanelWindow w(QUrl(engine.baseUrl()));
    const QString sd15 = u"sd_v1.5_f16.ckpt"_qs;
    // Downloads through the library actions, then scrolls to the end, because the SD 1.5 section
    // is last and rows are built only when in view.
    test::run(w.library().downloadTask(sd15));
    w.list()->verticalScrollBar()->setValue(w.list()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ModelRowView* row = w.list()->rowFor(sd15);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nsfwButton()->toolTip(), u"Mark as NSFW"_qs);

    QTest::mouseClick(row->nsfwButton(), Qt::LeftButton);
    row = w.list()->rowFor(sd15);
    // Marking adds the "18+" badge first and flips the button's tooltip.
    EXPECT_EQ(row->badges().value(0).text, u"18+"_qs);
    EXPECT_EQ(row->nsfwButton()->toolTip(), u"Remove NSFW mark"_qs);
    // The mark is stored in QSettings under "nsfwModels".
    EXPECT_TRUE(QSettings().value(u"nsfwModels"_qs).toStringList().contains(sd15));

    // With a private-mode password and the lock closed, the marked row and its count go.
    w.view->state().settings().setPassHash(u"x"_qs);
    EXPECT_FALSE(rowCkpts(w.list()).contains(sd15));
    // With the lock closed, the count drops as well, from 14 to 13.
    EXPECT_EQ(w.panel()->header()->countText(), u"13"_qs);
    w.view->state().privacy().setUnlocked(true);
    EXPECT_TRUE(rowCkpts(w.list()).contains(sd15));
    // Clears the password again so later tests start without a private-mode lock.
    w.view->state().settings().setPassHash(QString());

    row = w.list()->rowFor(sd15);
    // Deleting returns the row to its download state and shows no toast.
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return w.list()->rowFor(sd15) && w.list()->rowFor(sd15)->downloadButton()->isVisible();
        },
        10000));
    EXPECT_TRUE(w.toasts->shown.isEmpty());
}

TEST(ModelsPanel, ImportBlockFollowsTheImportJob) {
    LoopbackServer server;
    // The log holds 300 characters before "END", longer than the tail the block shows.
    const QString longLog = QString(300, u'x') + u"END"_qs;
    server.replies(
        "GET", "/api/dt/models/import/status",
        {{.body = R"({"status":"running"})"},
         {.body = QStringLiteral(R"({"status":"error","log":"%1"})").arg(longLog).toUtf8()},
         {.body = R"({"status":"error"})"},
         {.body = R"({"status":"done"})"}});
    PanelWindow w(QUrl(server.baseUrl()));
    ModelImportBlock* block = w.panel()->importBlock();
    EXPECT_TRUE(block->importButton()->isVisible());
    EXPECT_FALSE(block->doneLabel()->isVisible());
    EXPECT_FALSE(block->errorBlock()->isVisible());

    // Each refreshImportStatus uses the next scripted reply in turn: running, error with a log,
    // error without a log, and done.
    test::run(w.engine().refreshImportStatus());
    EXPECT_TRUE(block->runningRow()->isVisible());
    EXPECT_FALSE(block->importButton()->isVisible());

    test::run(w.engine().refreshImportStatus());
    EXPECT_TRUE(block->errorBlock()->isVisible());
    // Only the last logTailLength characters of the log are shown, so the "END" suffix stays
    // visible.
    EXPECT_EQ(block->logLabel()->text().size(), ModelImportBlock::logTailLength);
    EXPECT_TRUE(block->logLabel()->text().endsWith(u"END"_qs));
    test::run(w.engine().refreshImportStatus());
    EXPECT_TRUE(block->errorBlock()->isVisible());
    // An error without a log keeps the error block but hides the log label.
    EXPECT_FALSE(block->logLabel()->isVisible());

    test::run(w.engine().refreshImportStatus());
    EXPECT_TRUE(block->doneLabel()->isVisible());
    EXPECT_TRUE(block->importButton()->isVisible());
    EXPECT_FALSE(block->errorBlock()->isVisible());

    QTest::mouseClick(block->importButton(), Qt::LeftButton);
    // The import button opens the model import overlay; the kind is reset afterwards so the open
    // overlay does not linger.
    EXPECT_EQ(w.view->state().overlays().importKind(), ImportKind::model);
    w.view->state().overlays().setImportKind(std::nullopt);
}

TEST(VideoModelsPanel, ShowsTheRecommendedVideoCheckpointsUnderTheNote) {
    test::StandinEngine engine;
    PanelWindow w(QUrl(engine.baseUrl()), AppMode::video);
    ASSERT_TRUE(w.videoPanel());
    // In video mode the video panel is created in place of the models panel.
    EXPECT_FALSE(w.panel());
    ModelListView* list = w.videoPanel()->list();
    ASSERT_FALSE(list->items().isEmpty());
    EXPECT_EQ(list->items().at(0).text, VideoModelsPanel::note);
    // Before any load, the list holds only the note, as its first item.
    EXPECT_EQ(list->items().size(), 1);  // nothing loaded yet: only the note

    // The refresh loads the recommended video checkpoints, which appear below the note in this
    // order.
    QTest::mouseClick(w.videoPanel()->header()->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return rowCkpts(list) ==
                   (QStringList{u"wan_v2.1_1.3b_480p_q8p.ckpt"_qs, u"wan_v2.2_5b_ti2v_q8p.ckpt"_qs,
                                u"ltx_2_19b_distilled_q6p.ckpt"_qs});
        },
        10000))
        << rowCkpts(list).join(u", "_qs).toStdString();
    ModelRowView* wan = list->rowFor(u"wan_v2.1_1.3b_480p_q8p.ckpt"_qs);
    ASSERT_TRUE(wan);
    // Downloading from the row ends with the row showing its delete button.
    QTest::mouseClick(wan->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return list->rowFor(u"wan_v2.1_1.3b_480p_q8p.ckpt"_qs)->deleteButton()->isVisible();
        },
        10000));
}
