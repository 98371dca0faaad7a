// The photo studio in a whole window on the stand-in engine, driven through its real controls:
// Generate keeps the size on screen whatever image is shown, an engine that goes away during a
// run leaves the window offline (never "cancelled"), the Generate control says why it waits,
// the history grid brings the image on the canvas into view, and a press's request reaches the
// engine while the window's thread is still busy and before the window shows the run, and a
// run's image is on the canvas before its history is read, unless another image was chosen; an
// image or region edit made while the window moves to another output folder or project lands
// where its run started, and the window says where.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "Coro.h"
#include "LayoutChecks.h"
#include "TestEnv.h"
#include "TwoProjects.h"
#include "WindowFixture.h"
#include "app/canvas/BusyCard.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/CanvasImage.h"
#include "app/canvas/CanvasRules.h"
#include "app/canvas/CanvasStage.h"
#include "app/canvas/CanvasTopBar.h"
#include "app/canvas/CompareSlider.h"
#include "app/canvas/EmptyStateView.h"
#include "app/canvas/QuickActions.h"
#include "app/canvas/QuickActionsBar.h"
#include "app/canvas/TopIcon.h"
#include "app/canvas/ZoomControl.h"
#include "app/canvas/ZoomableCanvas.h"
#include "app/design/ToolChip.h"
#include "app/generate/BusyGate.h"
#include "app/generate/CapsuleButton.h"
#include "app/generate/GenInfoOverlay.h"
#include "app/generate/GenQueue.h"
#include "app/generate/GenerateControl.h"
#include "app/generate/GenerationRules.h"
#include "app/generate/GenerationRun.h"
#include "app/generate/IconButton.h"
#include "app/generate/PromptBar.h"
#include "app/generate/PromptField.h"
#include "app/generate/QueueOverlay.h"
#include "app/generate/SizeRules.h"
#include "app/generate/StatusSlot.h"
#include "app/history/GridPlaceholder.h"
#include "app/history/ThumbnailGrid.h"
#include "app/history/VersionGrid.h"
#include "app/inpaint/InpaintButtons.h"
#include "app/inpaint/InpaintCanvas.h"
#include "app/inpaint/InpaintLayer.h"
#include "app/inpaint/MaskPaintLayer.h"
#include "app/install/EngineInstallSheet.h"
#include "app/sketch/SketchButtons.h"
#include "app/tools/ToolsPanel.h"
#include "app/window/RightModule.h"
#include "app/window/ScreenPicture.h"
#include "app/window/EngineStopped.h"
#include "app/window/WindowDialogs.h"
#include "app/window/WorkspaceArea.h"
#include "engine/core/EngineClient.h"
#include "engine/installer/EngineProcess.h"
#include "kit/AppPaths.h"
#include "kit/GenerationService.h"
#include "kit/GenerationStore.h"
#include "kit/HistoryReader.h"
#include "kit/SettingsList.h"
#include "kit/SettingsWriter.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

const QString kModel = QStringLiteral("flux_2_klein_4b_q6p.ckpt");

// The studio window on the canvas, connected to the engine, with a local model selected.
struct Studio {
    WindowFixture w;

    explicit Studio(StandinEngine::Options engine = {}, QSize size = {1560, 940}) : w(false, engine) {
        w.app->window().resize(size);
        w.app->window().show();
        w.state().workspace().setShowHome(false);
        QCoreApplication::processEvents();
        // Showing the window connects to the engine; the models arrive with the connection.
        run(w.view().autoStartEngineOnce());
        EXPECT_TRUE(waitUntil([&] {
            return w.view().engine().online() && !model().engineModels().isEmpty();
        }));
        run(w.view().engine().refreshDTModels());
        model().setSelectedModelID(kModel);
        model().setPrompt(QStringLiteral("a lighthouse"));
    }
    StudioModel& model() { return w.view().model(); }
    CanvasArea* area() {
        return qobject_cast<CanvasArea*>(w.view().workspaceArea()->canvasArea());
    }
    GenerateButton* generateButton() { return w.view().findChild<GenerateButton*>(); }

    // One image of this size into the history, made by the engine.
    StoredGeneration make(QSize size, const QString& prompt) {
        model().setWidth(size.width());
        model().setHeight(size.height());
        model().setPrompt(prompt);
        run(model().generate());
        EXPECT_FALSE(model().lastError()) << model().lastError().value_or(QString()).toStdString();
        return model().history().first();
    }
    // Waits for the run a press started to end.
    bool runEnds() {
        return waitUntil([&] {
            return !w.state().generation().generateArmed() && !model().isGenerating();
        });
    }
    void press(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    QAbstractButton* quickAction(const QString& title) {
        for (QuickActionButton* b : area()->quickActions()->buttons())
            if (b->objectName() == title) return b;
        return nullptr;
    }
};

QSize sizeOf(const StoredGeneration& g) {
    return {g.width, g.height};
}

bool engineBusy(EngineClient& client) {
    try {
        const QByteArray body = run(client.getBytes(QStringLiteral("/api/status")));
        return QJsonDocument::fromJson(body).object().value("busy").toBool();
    } catch (const std::exception&) {
        return false;
    }
}

// Holds the history reader's threads, so a history read waits until release().
struct HeldHistoryReads {
    QSemaphore started, gate;
    bool held = false;
    HeldHistoryReads() {
        const int threads = HistoryReader::pool().maxThreadCount();
        for (int i = 0; i < threads; ++i)
            HistoryReader::pool().start([this] {
                started.release();
                gate.acquire();
            });
        held = started.tryAcquire(threads, 10'000);
    }
    void release() {
        gate.release(HistoryReader::pool().maxThreadCount());
        HistoryReader::pool().waitForDone();
    }
    ~HeldHistoryReads() {
        if (gate.available() == 0 && HistoryReader::pool().activeThreadCount() > 0) release();
    }
};

// Notes whether the canvas painted a prepared view of `path` while `when` held.
struct CanvasPaints : QObject {
    ZoomableCanvas* canvas;
    std::function<bool()> when;
    QString path;
    bool painted = false;
    CanvasPaints(ZoomableCanvas* c, std::function<bool()> w) : canvas(c), when(std::move(w)) {
        canvas->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == canvas && e->type() == QEvent::Paint && !path.isEmpty() &&
            canvas->imagePath() == path && !canvas->preparedView().isNull() && when())
            painted = true;
        return false;
    }
};

// The canvas's prepared view holds exactly the pixels of the file at `path`.
void expectCanvasShows(ZoomableCanvas* canvas, const QString& path) {
    canvas->settle();
    const CanvasView& shown = canvas->preparedView();
    ASSERT_FALSE(shown.isNull());
    const CanvasView expected =
        CanvasView::render(CanvasImage::load(path), shown.scale, shown.region);
    EXPECT_EQ(shown.pixels.convertToFormat(QImage::Format_RGB32),
              expected.pixels.convertToFormat(QImage::Format_RGB32));
}

}  // namespace

// Whatever image the canvas shows, and whichever image's settings were loaded, Generate makes
// the size the controls show; Variation of an older image keeps that image's size.
TEST(PhotoStudioWindow, GenerateMakesTheSizeOnScreenAndVariationKeepsItsImagesSize) {
    Studio s;
    const StoredGeneration older = s.make({576, 1024}, QStringLiteral("older"));
    const StoredGeneration newest = s.make({1024, 576}, QStringLiteral("newest"));
    ASSERT_EQ(sizeOf(newest), QSize(1024, 576));

    struct Case {
        const char* name;
        std::function<void()> before;  // what the user did before choosing 4:5
    };
    const std::vector<Case> cases = {
        {"older image shown", [&] { s.w.state().canvas().setFeaturedID(older.id); }},
        {"older image's settings loaded",
         [&] { WindowActions::call(s.w.view().actions().loadSettings, older); }},
        {"newest image shown", [&] { s.w.state().canvas().setFeaturedID(std::nullopt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        SizeRules::applyAspect(s.w.context(), 4, 5);
        ASSERT_EQ(QSize(s.model().width(), s.model().height()), QSize(816, 1024));
        const qsizetype count = s.model().history().size();
        s.press(s.generateButton());
        ASSERT_TRUE(s.runEnds());
        ASSERT_EQ(s.model().history().size(), count + 1);
        EXPECT_EQ(sizeOf(s.model().history().first()), QSize(816, 1024));
        EXPECT_EQ(QSize(s.model().width(), s.model().height()), QSize(816, 1024));
    }

    // Variation of the older, tall image: its own size, although the newest is square-ish.
    s.w.state().canvas().setFeaturedID(older.id);
    QCoreApplication::processEvents();
    s.press(s.quickAction(QStringLiteral("Variation")));
    ASSERT_TRUE(s.runEnds());
    EXPECT_EQ(sizeOf(s.model().history().first()), QSize(576, 1024));
}

// Variation takes the image's own settings into the composer and generates with them, whatever
// made the image: an image a tool made (a product kit's social export names the model "tool"
// and its size as its prompt) starts a run from its prompt and size, and with the engine off
// (none installed) an image of a local model fills the composer and the install sheet opens, as
// for any Generate then, with no toast past it. A project switch afterwards keeps the model and
// size shown.
TEST(PhotoStudioWindow, AVariationLoadsTheImagesSettingsAndGenerates) {
    Studio s;
    const StoredGeneration made = s.make({512, 512}, QStringLiteral("a red door"));
    const QString folder = QFileInfo(*s.model().imageURL(made)).absolutePath();
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/social_1920x1080.png")));
    const std::optional<StoredGeneration> social = run(s.model().registerDerived(
        QStringLiteral("social_1920x1080.png"), 1920, 1080, QStringLiteral("Social 1920×1080")));
    ASSERT_TRUE(social.has_value());
    auto* bar = s.w.view().findChild<PromptBar*>();
    ASSERT_NE(bar, nullptr);

    struct Case {
        const char* name;
        StoredGeneration image;
        bool engineOn;
    };
    ASSERT_FALSE(QFile::exists(s.w.view().resolvedEnginePath()));
    const QList<Case> cases{
        {"a tool's image", *social, true},
        {"a generated image, the engine off", made, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.engineOn && s.w.view().engine().online()) {
            ASSERT_TRUE(s.w.engine.stop());
            // The window learns it as it does when a request finds nobody.
            s.w.view().engine().setOnline(false);
        }
        s.w.state().canvas().setFeaturedID(c.image.id);
        QCoreApplication::processEvents();
        s.model().setPrompt(QStringLiteral("a lighthouse at dusk"));
        s.model().setWidth(1024);
        s.model().setHeight(1024);
        QCoreApplication::processEvents();
        s.w.state().generation().setGenQueue({});
        s.w.toasts->shown.clear();
        s.press(s.quickAction(QStringLiteral("Variation")));
        QCoreApplication::processEvents();
        EXPECT_EQ(s.model().prompt(), c.image.prompt);
        EXPECT_EQ(bar->promptField()->text(), c.image.prompt);
        EXPECT_EQ(QSize(s.model().width(), s.model().height()),
                  QSize(c.image.width, c.image.height));
        if (c.engineOn) {
            // The run starts (what it makes of a tool's model is the generation's to say).
            EXPECT_FALSE(s.w.state().generation().genQueue().isEmpty());
            ASSERT_TRUE(s.runEnds());
        } else {
            ASSERT_TRUE(waitUntil([&] { return s.w.view().installSheet() != nullptr; }));
            EXPECT_EQ(s.w.toasts->shown, QStringList{});
            EXPECT_TRUE(s.w.state().generation().genQueue().isEmpty());
            EXPECT_EQ(s.model().seedText(), QString());
            s.w.view().installSheet()->close();
        }
    }

    // An empty project chosen afterwards shows the same model in the picker and keeps the size.
    const QString shownModel = bar->modelButton()->title();
    const QString modelID = s.model().selectedModelID();
    const QSize size(s.model().width(), s.model().height());
    QDir(AppPaths::projectsRoot()).mkpath(QStringLiteral("Empty"));
    s.w.context().chooseProject(QStringLiteral("Empty"));
    ASSERT_TRUE(waitUntil([&] { return s.model().history().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.model().selectedModelID(), modelID);
    EXPECT_EQ(bar->modelButton()->title(), shownModel);
    EXPECT_EQ(QSize(s.model().width(), s.model().height()), size);
}

// The engine process ends while it renders: the job says the engine is offline (not that the
// user cancelled), the window asks the engine again and shows the offline state, and Generate
// names the reason.
TEST(PhotoStudioWindow, AnEngineThatStopsDuringARunLeavesTheWindowOffline) {
    Studio s(StandinEngine::Options{.workMs = 60000});
    EngineClient& client = s.w.view().engine();
    ASSERT_TRUE(client.online());
    s.press(s.generateButton());
    ASSERT_TRUE(waitUntil([&] { return engineBusy(client); }));

    EXPECT_TRUE(s.w.engine.stop());
    ASSERT_TRUE(s.runEnds());

    const QList<GenJob> jobs = s.w.state().generation().genQueue();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().status, GenJob::Status::failed);
    EXPECT_EQ(jobs.first().error, s.w.context().offlineText());
    EXPECT_FALSE(client.online());
    EXPECT_EQ(s.generateButton()->toolTip(), s.w.context().offlineText());
    EXPECT_FALSE(s.w.toasts->shown.contains(QStringLiteral("Generation cancelled.")));
}

// The engine is killed while it makes an image, and the studio starts it again at once (here
// the start script's engine is the test's, started again as the studio waits for it). The job
// card, the line under the canvas and the toast say what happened: the engine stopped, it is
// running again, generate again; never that it is offline, with no banner to start it from.
TEST(PhotoStudioWindow, AnEngineKilledDuringARunAndStartedAgainSaysSo) {
    QTemporaryDir scripts;
    const QString script = scripts.filePath(QStringLiteral("start-engine.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    Studio s(StandinEngine::Options{.workMs = 60000});
    QSettings().setValue(EngineProcess::engineScriptPathKey, script);
    bool restarted = false;
    s.w.clock->onSleep = [&](std::chrono::milliseconds interval) {
        if (interval != EngineProcess::readinessInterval || restarted) return;
        restarted = true;
        EXPECT_TRUE(s.w.engine.restart());
    };
    EngineClient& client = s.w.view().engine();
    s.press(s.generateButton());
    ASSERT_TRUE(waitUntil([&] { return engineBusy(client); }));
    s.w.toasts->shown.clear();

    s.w.engine.kill();
    ASSERT_TRUE(s.runEnds());
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(client.online());
    const QString said = EngineStopped::restartedText(EngineStopped::imageWork);
    EXPECT_EQ(said,
              "The engine stopped while this image was being made. It is running again — "
              "generate again.");
    const QList<GenJob> jobs = s.w.state().generation().genQueue();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().status, GenJob::Status::failed);
    EXPECT_EQ(jobs.first().error, said);
    QCoreApplication::processEvents();
    auto* underCanvas = s.w.view().findChild<PromptBar*>()->findChild<QLabel*>(u"lastError"_qs);
    ASSERT_NE(underCanvas, nullptr);
    EXPECT_TRUE(underCanvas->isVisible());
    EXPECT_EQ(underCanvas->text(), said);
    ASSERT_FALSE(s.w.toasts->shown.isEmpty());
    EXPECT_EQ(s.w.toasts->shown.last(), said);
    EXPECT_FALSE(s.w.toasts->shown.contains(s.w.context().offlineText()));
    // Generate is ready again.
    EXPECT_TRUE(s.generateButton()->isEnabled());
}

// The engine process is killed while the window stands still, so the window still counts it
// online. Delete (the canvas's trash, then the question's Delete) finds nobody there: the window
// says the engine is offline, each time it is tried, the image and its file stay, and from the
// first failed call the canvas's row drops the engine tools, as it does for a known offline
// engine.
TEST(PhotoStudioWindow, DeleteAfterTheEngineDiedSaysItIsOfflineAndKeepsTheImage) {
    Studio s;
    // An installed engine (Delete never starts it): known offline, Delete says so again.
    QTemporaryDir scripts;
    const QString script = scripts.filePath(QStringLiteral("start-engine.sh"));
    ASSERT_TRUE(QFile(script).open(QIODevice::WriteOnly));
    QSettings().setValue(EngineProcess::engineScriptPathKey, script);
    const StoredGeneration kept = s.make({256, 256}, QStringLiteral("kept"));
    const QString path = *s.model().imageURL(kept);
    QCoreApplication::processEvents();
    ASSERT_NE(s.quickAction(QStringLiteral("Upscale")), nullptr);
    ASSERT_NE(s.quickAction(QStringLiteral("Inpaint")), nullptr);
    EngineClient& client = s.w.view().engine();

    s.w.engine.kill();
    ASSERT_TRUE(client.online());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        s.w.toasts->shown.clear();
        s.press(s.quickAction(QStringLiteral("Delete")));
        QMessageBox* box = s.w.view().dialogs()->deleteDialog();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->text(), QStringLiteral("Delete image?"));
        QAbstractButton* confirm = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Delete")) confirm = b;
        ASSERT_NE(confirm, nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !s.w.toasts->shown.isEmpty(); }, 5000));
        EXPECT_EQ(s.w.toasts->shown, QStringList{s.w.context().offlineText()});
        EXPECT_FALSE(client.online());
        EXPECT_TRUE(QFile::exists(path));
        ASSERT_FALSE(s.model().history().isEmpty());
        EXPECT_EQ(s.model().history().first().id, kept.id);
        QCoreApplication::processEvents();
        EXPECT_EQ(s.quickAction(QStringLiteral("Upscale")), nullptr);
        EXPECT_EQ(s.quickAction(QStringLiteral("Inpaint")), nullptr);
        EXPECT_NE(s.quickAction(QStringLiteral("Variation")), nullptr);
    }
}

// With no engine installed, Delete does what Generate does: the install sheet opens and no toast
// sends the user to Home past it. Nothing is deleted either way.
TEST(PhotoStudioWindow, DeleteWithNoEngineInstalledOpensTheInstallSheetLikeGenerate) {
    Studio s;
    const StoredGeneration kept = s.make({256, 256}, QStringLiteral("kept"));
    const QString path = *s.model().imageURL(kept);
    QCoreApplication::processEvents();
    ASSERT_EQ(s.w.context().offlineText(),
              QStringLiteral(
                  "Set up the local engine first — use the banner on Home (one-time install)."));
    s.w.view().engine().setOnline(false);
    QCoreApplication::processEvents();
    s.w.toasts->shown.clear();

    // Generate, for comparison: the sheet and no toast.
    s.press(s.generateButton());
    ASSERT_TRUE(s.runEnds());
    ASSERT_NE(s.w.view().installSheet(), nullptr);
    EXPECT_TRUE(s.w.toasts->shown.isEmpty());
    s.w.view().setShowInstaller(false);
    QCoreApplication::processEvents();

    s.press(s.quickAction(QStringLiteral("Delete")));
    QMessageBox* box = s.w.view().dialogs()->deleteDialog();
    ASSERT_NE(box, nullptr);
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Delete")) confirm = b;
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return s.w.view().installSheet() != nullptr; }, 5000));
    EXPECT_TRUE(s.w.view().installSheet()->isVisible());
    EXPECT_TRUE(s.w.toasts->shown.isEmpty());
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_FALSE(s.model().history().isEmpty());
    EXPECT_EQ(s.model().history().first().id, kept.id);
}

// The first Generate after the engine process was killed does what a press with the engine
// known offline does: it says the engine is offline and starts it through its start script.
// The job that found the engine gone says so too.
TEST(PhotoStudioWindow, TheFirstGenerateAfterTheEngineDiedStartsTheEngine) {
    QTemporaryDir scripts;
    const QString started = scripts.filePath(QStringLiteral("started"));
    const QString script = scripts.filePath(QStringLiteral("start-engine.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ntouch \"" + started.toUtf8() + "\"\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    Studio s;
    QSettings().setValue(EngineProcess::engineScriptPathKey, script);
    EngineClient& client = s.w.view().engine();
    s.w.engine.kill();
    ASSERT_TRUE(client.online());
    s.w.toasts->shown.clear();

    s.press(s.generateButton());
    ASSERT_TRUE(s.runEnds());
    const QString offline =
        QStringLiteral("The engine is offline — start it from the banner on Home.");
    ASSERT_EQ(s.w.context().offlineText(), offline);
    ASSERT_FALSE(s.w.toasts->shown.isEmpty());
    // The start was waited for; it never answered, so the last word is that it is offline.
    EXPECT_EQ(s.w.toasts->shown.last(), offline);
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(started); }, 5000));
    EXPECT_FALSE(client.online());
    const QList<GenJob> jobs = s.w.state().generation().genQueue();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().error, offline);
}

// A click on Generate: the history's busy tile turns while the engine works and goes once the
// image is in, and the canvas then shows exactly the new image's pixels, taken from the bytes
// the engine sent as they arrived.
TEST(PhotoStudioWindow, AGenerationShowsTheBusyTileThenItsImageOnTheCanvas) {
    Studio s(StandinEngine::Options{.workMs = 700});
    s.model().setWidth(512);
    s.model().setHeight(512);
    auto* tile = s.w.view().findChild<GridPlaceholder*>();
    ASSERT_NE(tile, nullptr);
    ZoomableCanvas* canvas = s.area()->stage()->canvas();
    QList<QString> arrived;
    QObject::connect(&s.model(), &StudioModel::imageArrived,
                     [&arrived](const QString& path, const QByteArray&) { arrived << path; });

    s.press(s.generateButton());
    ASSERT_TRUE(waitUntil([&] { return tile->isVisible() && tile->isSpinning(); }));
    ASSERT_TRUE(s.runEnds());
    EXPECT_FALSE(tile->isVisible());
    EXPECT_FALSE(tile->isSpinning());

    const StoredGeneration made = s.model().history().first();
    const std::optional<QString> path = s.model().imageURL(made);
    ASSERT_TRUE(path);
    EXPECT_EQ(arrived, QList<QString>{*path});
    canvas->settle();
    ASSERT_EQ(canvas->imageSize(), QSize(512, 512));
    const CanvasView& shown = canvas->preparedView();
    ASSERT_FALSE(shown.isNull());
    const CanvasView expected =
        CanvasView::render(CanvasImage::load(*path), shown.scale, shown.region);
    EXPECT_EQ(shown.pixels.convertToFormat(QImage::Format_RGB32),
              expected.pixels.convertToFormat(QImage::Format_RGB32));
}

// A run's image is on the canvas as soon as its bytes are here and decoded, while its history
// is still being read (a big project's takes a while): the canvas paints it before the history
// changes, under the busy card. The history then lists it first, above every image it listed
// before, the history grid shows it first, and the canvas keeps that image.
TEST(PhotoStudioWindow, ARunsImageShowsOnTheCanvasBeforeItsHistoryIsReadAndTheHistoryFollows) {
    Studio s(StandinEngine::Options{.workMs = 100});
    s.make({256, 256}, QStringLiteral("an older image"));
    s.make({256, 256}, QStringLiteral("the newest image before"));
    const QList<StoredGeneration> before = s.model().history();
    ZoomableCanvas* canvas = s.area()->stage()->canvas();
    canvas->settle();
    ASSERT_EQ(std::optional<QString>(canvas->imagePath()), s.model().imageURL(before.first()));
    s.model().setWidth(320);
    s.model().setHeight(256);
    s.model().setPrompt(QStringLiteral("a harbour at noon"));

    HeldHistoryReads reads;
    ASSERT_TRUE(reads.held);
    CanvasPaints paints(canvas, [&] { return s.model().history() == before; });
    QObject::connect(&s.model(), &StudioModel::imageArrived,
                     [&paints](const QString& path, const QByteArray&) { paints.path = path; });
    s.press(s.generateButton());
    ASSERT_TRUE(waitUntil([&] { return paints.painted; }))
        << "the run's image waited for its history";
    EXPECT_TRUE(s.model().isGenerating());
    EXPECT_TRUE(s.area()->stage()->busyCard()->isVisible());
    EXPECT_EQ(s.model().history(), before);
    EXPECT_EQ(canvas->imageSize(), QSize(320, 256));
    expectCanvasShows(canvas, paints.path);

    reads.release();
    ASSERT_TRUE(s.runEnds());
    EXPECT_FALSE(s.model().lastError()) << s.model().lastError().value_or(QString()).toStdString();
    const QList<StoredGeneration> after = s.model().history();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(s.model().imageURL(after.first()), std::optional<QString>(paints.path));
    EXPECT_EQ(after.first().prompt, QStringLiteral("a harbour at noon"));
    EXPECT_EQ(after.mid(1), before);
    EXPECT_FALSE(s.model().arrivedImage());
    auto* grid = s.w.view().findChild<VersionGrid*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->thumbnails()->ids().value(0), after.first().id);
    EXPECT_EQ(grid->thumbnails()->featuredID(), std::optional<QString>(after.first().id));
    EXPECT_FALSE(s.area()->stage()->busyCard()->isVisible());
    EXPECT_EQ(canvas->imagePath(), paints.path);
    expectCanvasShows(canvas, paints.path);
}

// A run's image that is not ready to paint when its bytes arrive (a bigger image than the one
// shown: its view for the board is made only once it is decoded) is still painted on the canvas
// before the run's history is published: the history waits for that paint, then lists the
// image first, and the canvas keeps it.
TEST(PhotoStudioWindow, ARunsImageNotReadyWhenItArrivesPaintsBeforeItsHistoryIsPublished) {
    Studio s;
    s.make({256, 256}, QStringLiteral("the newest image before"));
    const QList<StoredGeneration> before = s.model().history();
    ZoomableCanvas* canvas = s.area()->stage()->canvas();
    canvas->settle();
    s.model().setWidth(2048);
    s.model().setHeight(2048);
    s.model().setPrompt(QStringLiteral("a harbour at night"));

    CanvasPaints paints(canvas, [&] { return s.model().history() == before; });
    QObject::connect(&s.model(), &StudioModel::imageArrived,
                     [&paints](const QString& path, const QByteArray&) { paints.path = path; });
    s.press(s.generateButton());
    ASSERT_TRUE(s.runEnds());
    EXPECT_FALSE(s.model().lastError()) << s.model().lastError().value_or(QString()).toStdString();
    ASSERT_FALSE(paints.path.isEmpty());
    EXPECT_TRUE(paints.painted) << "the history was published before the image was painted";
    const QList<StoredGeneration> after = s.model().history();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(s.model().imageURL(after.first()), std::optional<QString>(paints.path));
    EXPECT_EQ(sizeOf(after.first()), QSize(2048, 2048));
    EXPECT_EQ(after.mid(1), before);
    EXPECT_FALSE(s.model().arrivedImage());
    EXPECT_FALSE(s.model().isArrivedImageHeld());
    EXPECT_EQ(canvas->imagePath(), paints.path);
    expectCanvasShows(canvas, paints.path);
}

// The run's image takes the canvas only while the canvas is to show the run's project's newest
// image: an older image clicked in the history while the engine works stays on the canvas, and
// so does the newest image of another project chosen meanwhile; the run's history still lists
// its image first.
TEST(PhotoStudioWindow, ARunsImageLeavesTheCanvasToAnImageChosenWhileTheEngineWorked) {
    enum class Choice { olderImage, otherProject };
    for (const Choice choice : {Choice::olderImage, Choice::otherProject}) {
        SCOPED_TRACE(choice == Choice::olderImage ? "an older image" : "another project");
        Studio s(StandinEngine::Options{.workMs = 400});
        const QString project = s.model().selectedProject();
        s.w.context().chooseProject(QStringLiteral("Elsewhere"));
        ASSERT_TRUE(waitUntil([&] { return s.model().selectedProject() == "Elsewhere"; }));
        const StoredGeneration elsewhere = s.make({256, 256}, QStringLiteral("elsewhere"));
        s.w.context().chooseProject(project);
        ASSERT_TRUE(waitUntil([&] {
            const QList<StoredGeneration> h = s.model().history();
            return h.isEmpty() || h.constFirst().project == project;
        }));
        const StoredGeneration older = s.make({256, 256}, QStringLiteral("an older image"));
        s.make({256, 256}, QStringLiteral("the newest image before"));
        ZoomableCanvas* canvas = s.area()->stage()->canvas();
        auto* grid = s.w.view().findChild<VersionGrid*>();
        ASSERT_NE(grid, nullptr);
        grid->settle();

        HeldHistoryReads reads;
        ASSERT_TRUE(reads.held);
        CanvasPaints paints(canvas, [] { return true; });
        QObject::connect(&s.model(), &StudioModel::imageArrived,
                         [&paints](const QString& path, const QByteArray&) { paints.path = path; });
        s.press(s.generateButton());
        ASSERT_TRUE(s.model().isGenerating());
        StoredGeneration shown = older;
        if (choice == Choice::olderImage) {
            ThumbnailGrid* tiles = grid->thumbnails();
            const QRect tile = tiles->cellRect(older.id);
            ASSERT_FALSE(tile.isEmpty());
            QTest::mouseClick(tiles, Qt::LeftButton, {}, tile.center());
            ASSERT_EQ(s.w.state().canvas().featuredID(), std::optional<QString>(older.id));
        } else {
            s.w.context().chooseProject(QStringLiteral("Elsewhere"));
            shown = elsewhere;
        }
        ASSERT_TRUE(waitUntil([&] { return !paints.path.isEmpty(); }));
        QTest::qWait(100);
        EXPECT_FALSE(paints.painted);
        EXPECT_NE(canvas->imagePath(), paints.path);

        reads.release();
        ASSERT_TRUE(s.runEnds());
        EXPECT_FALSE(s.model().lastError())
            << s.model().lastError().value_or(QString()).toStdString();
        EXPECT_FALSE(paints.painted);
        const QList<StoredGeneration> history = s.model().history();
        ASSERT_FALSE(history.isEmpty());
        EXPECT_EQ(std::optional<QString>(canvas->imagePath()), s.model().imageURL(shown));
        expectCanvasShows(canvas, canvas->imagePath());
        if (choice == Choice::olderImage) {
            EXPECT_EQ(s.model().imageURL(history.constFirst()),
                      std::optional<QString>(paints.path));
        } else {
            EXPECT_EQ(history.constFirst(), elsewhere);
            for (const StoredGeneration& g : history)
                EXPECT_NE(s.model().imageURL(g), std::optional<QString>(paints.path));
            // The run's project lists it first when chosen again.
            s.w.context().chooseProject(project);
            ASSERT_TRUE(waitUntil([&] {
                return s.model().selectedProject() == project && !s.model().history().isEmpty() &&
                       s.model().imageURL(s.model().history().constFirst()) ==
                           std::optional<QString>(paints.path);
            }));
        }
    }
}

// Generate remembers its prompt at the press, in the composer's recent prompts, but leaves the
// settings file to a thread of its own once the press is handled: the press never waits for the
// disk. The prompt is in the file afterwards, for the next start.
TEST(PhotoStudioWindow, GenerateRemembersThePromptWithoutWritingTheSettingsFileInThePress) {
    Studio s(StandinEngine::Options{.workMs = 300});
    const QString prompt = QStringLiteral("a harbour at night");
    s.model().setPrompt(prompt);
    ASSERT_FALSE(QSettings().contains(QStringLiteral("recentPrompts")));

    s.press(s.generateButton());
    EXPECT_EQ(s.w.state().generation().recentPrompts(), QStringList{prompt});
    EXPECT_FALSE(QSettings().contains(QStringLiteral("recentPrompts")));

    ASSERT_TRUE(s.runEnds());
    SettingsWriter::waitForDone();
    EXPECT_EQ(SettingsList::read(QStringLiteral("recentPrompts")), QStringList{prompt});
}

// The press's request leaves for the engine, body and all, while the window's thread is still
// busy after the press (painting what the press changed, say): the request never waits for the
// window's event loop. Its image then arrives as usual.
TEST(PhotoStudioWindow, APressesRequestReachesTheEngineWhileTheWindowIsBusy) {
    Studio s(StandinEngine::Options{.workMs = 100});
    const QString prompt = QStringLiteral("a harbour at night");
    s.model().setPrompt(prompt);
    const QString record =
        QDir(s.w.engine.dataDir()).filePath(QStringLiteral("last-generate.json"));
    ASSERT_FALSE(QFileInfo::exists(record));

    s.press(s.generateButton());
    // The window's thread runs no events until the engine has the request.
    const QDeadlineTimer limit(10'000);
    while (!QFileInfo::exists(record) && !limit.hasExpired()) QThread::msleep(5);
    ASSERT_TRUE(QFileInfo::exists(record)) << "the request waited for the window's thread";
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("prompt").toString(), prompt);

    ASSERT_TRUE(s.runEnds());
    EXPECT_FALSE(s.model().lastError()) << s.model().lastError().value_or(QString()).toStdString();
    EXPECT_EQ(s.model().history().first().prompt, prompt);
}

// A press's request leaves before the window shows the run: while the views take the run's
// start (the busy tile, the Generate control, the canvas's card), the engine already has it. It
// is still the request the press made, and the run ends with its image as before.
TEST(PhotoStudioWindow, APressesRequestLeavesBeforeTheWindowShowsTheRun) {
    Studio s(StandinEngine::Options{.workMs = 100});
    const QString prompt = QStringLiteral("a lantern on a quay");
    s.model().setPrompt(prompt);
    s.model().setWidth(320);
    s.model().setHeight(256);
    const QString record =
        QDir(s.w.engine.dataDir()).filePath(QStringLiteral("last-generate.json"));
    ASSERT_FALSE(QFileInfo::exists(record));
    // The first view told of the run waits there, running no events, for the engine to have it.
    bool told = false, engineHadIt = false;
    QObject::connect(&s.model(), &StudioModel::isGeneratingChanged, &s.model(), [&] {
        if (told || !s.model().isGenerating()) return;
        told = true;
        const QDeadlineTimer limit(5'000);
        while (!QFileInfo::exists(record) && !limit.hasExpired()) QThread::msleep(5);
        engineHadIt = QFileInfo::exists(record);
    });

    s.press(s.generateButton());
    ASSERT_TRUE(told);
    EXPECT_TRUE(engineHadIt) << "the request waited for the views to show the run";
    EXPECT_TRUE(s.model().isGenerating());
    ASSERT_TRUE(s.runEnds());
    EXPECT_FALSE(s.model().lastError()) << s.model().lastError().value_or(QString()).toStdString();
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject sent = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(sent.value("prompt").toString(), prompt);
    EXPECT_EQ(sent.value("width").toInt(), 320);
    EXPECT_EQ(sent.value("height").toInt(), 256);
    const StoredGeneration newest = s.model().history().constFirst();
    EXPECT_EQ(newest.prompt, prompt);
    EXPECT_EQ(QSize(newest.width, newest.height), QSize(320, 256));
    EXPECT_EQ(s.w.state().generation().genQueue().size(), 1);
}

// A user's cancel still reads as one: the engine is there, so the job keeps the engine's word.
TEST(PhotoStudioWindow, AUsersCancelStillSaysCancelled) {
    Studio s(StandinEngine::Options{.workMs = 60000});
    EngineClient& client = s.w.view().engine();
    s.press(s.generateButton());
    ASSERT_TRUE(waitUntil([&] { return engineBusy(client); }));
    run(client.cancelGeneration());
    ASSERT_TRUE(s.runEnds());
    const QList<GenJob> jobs = s.w.state().generation().genQueue();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().error, QStringLiteral("Generation cancelled."));
    EXPECT_TRUE(client.online());
}

// While a tool holds the busy gate, Generate is off and says why; the keyboard's Generate (which
// reaches the run directly) says it too instead of doing nothing.
TEST(PhotoStudioWindow, GenerateNamesTheToolThatHoldsTheGate) {
    Studio s;
    GenerateButton* button = s.generateButton();
    ASSERT_TRUE(button->isEnabled());
    {
        auto lease = BusyGate::forWindow(s.w.context()).tryLease(QStringLiteral("Upscaling…"));
        ASSERT_TRUE(lease);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), QStringLiteral("Upscaling…"));
        s.w.view().menuActions().generate();
        EXPECT_EQ(s.w.toasts->shown.value(s.w.toasts->shown.size() - 1),
                  QStringLiteral("Upscaling…"));
        EXPECT_TRUE(s.w.state().generation().genQueue().isEmpty());
    }
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Generate (Ctrl+Return)"));
}

// The keyboard's Generate is the button's: with a blank prompt, which keeps the button off with
// "Write a prompt", it says so and makes no image; with a prompt it runs, and from the home page
// it leaves the page for the canvas first.
TEST(PhotoStudioWindow, TheKeyboardsGenerateWithABlankPromptMakesNoImage) {
    Studio s;
    const qsizetype before = s.model().history().size();
    for (const QString& blank : {QString(), QStringLiteral("  \t "), QStringLiteral(" \n ")}) {
        s.model().setPrompt(blank);
        EXPECT_FALSE(s.generateButton()->isEnabled());
        s.w.toasts->shown.clear();
        s.w.view().menuActions().generate();
        EXPECT_EQ(s.w.toasts->shown, QStringList{QStringLiteral("Write a prompt")});
        EXPECT_TRUE(s.w.state().generation().genQueue().isEmpty());
        EXPECT_FALSE(s.w.state().generation().generateArmed());
    }
    s.model().setPrompt(QStringLiteral("a lighthouse"));
    s.w.view().menuActions().generate();
    ASSERT_TRUE(s.runEnds());
    EXPECT_EQ(s.model().history().size(), before + 1);
    EXPECT_EQ(s.model().history().constFirst().prompt, QStringLiteral("a lighthouse"));

    // On the home page it is the composer's Return: the canvas takes the page's place and the
    // run shows there.
    s.w.state().workspace().setShowHome(true);
    s.model().setPrompt(QStringLiteral("a red fox"));
    s.w.view().menuActions().generate();
    EXPECT_FALSE(s.w.state().workspace().showHome());
    ASSERT_TRUE(s.runEnds());
    EXPECT_EQ(s.model().history().size(), before + 2);
    EXPECT_EQ(s.model().history().constFirst().prompt, QStringLiteral("a red fox"));
}

// The menu's image commands and Generate act on the photo studio's canvas. While something else
// is in its place (the home page, another studio, an editor, the timeline), Export, Copy and
// Delete Image are off and Generate is off too, except on the photo home page where it is the
// composer's Return: no key deletes or makes an image the user can't see.
TEST(PhotoStudioWindow, TheMenusImageCommandsAndGenerateActOnlyOnTheCanvasOnScreen) {
    struct Place {
        const char* name;
        std::function<void(WindowState&, const StoredGeneration&)> enter;
        bool generates;
    };
    const QList<Place> places = {
        {"the photo home page", [](WindowState& w, auto&) { w.workspace().setShowHome(true); },
         true},
        {"the audio studio",
         [](WindowState& w, auto&) { w.workspace().setAppMode(AppMode::audio); }, false},
        {"the video studio",
         [](WindowState& w, auto&) { w.workspace().setAppMode(AppMode::video); }, false},
        {"the product studio",
         [](WindowState& w, auto&) { w.workspace().setAppMode(AppMode::product); }, false},
        {"the logo studio", [](WindowState& w, auto&) { w.workspace().setAppMode(AppMode::logo); },
         false},
        {"the inpaint editor",
         [](WindowState& w, const StoredGeneration& image) {
             w.overlays().setInpaintBase(image);
             w.overlays().setShowInpaint(true);
         },
         false},
        {"the sketch editor", [](WindowState& w, auto&) { w.overlays().setShowSketch(true); },
         false},
        {"the timeline", [](WindowState& w, auto&) { w.overlays().setShowTimeline(true); }, false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        Studio s;
        const StoredGeneration image = s.make({256, 256}, QStringLiteral("kept"));
        const qsizetype made = s.model().history().size();
        const auto action = [&](const QString& text) -> QAction* {
            for (QAction* a : s.w.app->window().menuBar()->findChildren<QAction*>())
                if (a->text() == text) return a;
            return nullptr;
        };
        const QStringList imageCommands = {QStringLiteral("Export Image…"),
                                           QStringLiteral("Copy Image"),
                                           QStringLiteral("Delete Image")};
        for (const QString& text : imageCommands) {
            ASSERT_NE(action(text), nullptr) << text.toStdString();
            EXPECT_TRUE(action(text)->isEnabled()) << "on the canvas: " << text.toStdString();
        }

        place.enter(s.w.state(), image);
        QCoreApplication::processEvents();
        for (const QString& text : imageCommands)
            EXPECT_FALSE(action(text)->isEnabled()) << text.toStdString();
        EXPECT_EQ(action(QStringLiteral("Generate"))->isEnabled(), place.generates);

        // The keys reach the commands as the menu items do: nothing is asked or made.
        action(QStringLiteral("Delete Image"))->trigger();
        EXPECT_FALSE(s.w.state().overlays().confirmDelete().has_value());
        if (!place.generates) {
            s.model().setPrompt(QStringLiteral("not made"));
            action(QStringLiteral("Generate"))->trigger();
            QCoreApplication::processEvents();
            EXPECT_TRUE(s.w.state().generation().genQueue().isEmpty());
            EXPECT_FALSE(s.model().isGenerating());
        }
        EXPECT_EQ(s.model().history().size(), made);
        EXPECT_TRUE(QFileInfo::exists(s.model().imageURL(image).value_or(QString())));
    }
}

// Deleting the image on the canvas puts the next one there at its own size: the generation
// area follows it, so the next Generate makes a whole image rather than a region edit of it.
// The window's keys for the canvas and its panel act on what is on screen. While another studio
// or a full-window editor is in the canvas's place, Ctrl+] / Ctrl+[ and Ctrl+0 leave the canvas
// as the user left it (no other image waits there on return), and "Toggle Tools Panel" over an
// editor changes no panel it hides. Ctrl+, (Preferences) over the sketch editor steps it aside,
// as the palette's rows do, so the preferences come on screen; over the inpaint editor or the
// timeline, which hold their work only while open, it changes nothing beneath them.
TEST(PhotoStudioWindow, TheCanvasKeysActOnlyWhereTheCanvasIsOnScreen) {
    struct Place {
        const char* name;
        std::function<void(WindowState&, const StoredGeneration&)> enter;
        bool editor;
        bool preferencesShown;
    };
    const QList<Place> places = {
        {"the video studio",
         [](WindowState& w, auto&) { w.workspace().setAppMode(AppMode::video); }, false, true},
        {"the audio studio",
         [](WindowState& w, auto&) { w.workspace().setAppMode(AppMode::audio); }, false, true},
        {"the logo studio", [](WindowState& w, auto&) { w.workspace().setAppMode(AppMode::logo); },
         false, true},
        {"the sketch editor", [](WindowState& w, auto&) { w.overlays().setShowSketch(true); }, true,
         true},
        {"the inpaint editor",
         [](WindowState& w, const StoredGeneration& image) {
             w.overlays().setInpaintBase(image);
             w.overlays().setShowInpaint(true);
         },
         true, false},
        {"the timeline", [](WindowState& w, auto&) { w.overlays().setShowTimeline(true); }, true,
         false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        Studio s;
        s.make({256, 256}, QStringLiteral("older"));
        const StoredGeneration shown = s.make({256, 256}, QStringLiteral("newer"));
        StudioWindow& window = s.w.app->window();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        CanvasState& canvas = s.w.state().canvas();
        WorkspaceState& ws = s.w.state().workspace();
        canvas.setFeaturedID(shown.id);
        ws.setLeftPanel(LeftPanel::config);
        ws.setShowLeftPanel(true);
        const int fit = canvas.fitToken();

        place.enter(s.w.state(), shown);
        QCoreApplication::processEvents();
        QTest::keyClick(&window, Qt::Key_BracketRight, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_BracketRight, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
        EXPECT_EQ(canvas.featuredID().value_or(QString()).toStdString(), shown.id.toStdString());
        EXPECT_EQ(canvas.fitToken(), fit);
        if (place.editor) {
            for (QAction* a : window.menuBar()->findChildren<QAction*>())
                if (a->text() == QStringLiteral("Toggle Tools Panel")) a->trigger();
            EXPECT_TRUE(ws.showLeftPanel());
        }

        QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
        const bool preferences = ws.leftPanel() == LeftPanel::prefs && ws.showLeftPanel();
        EXPECT_EQ(preferences, place.preferencesShown);
        if (place.preferencesShown)
            EXPECT_FALSE(s.w.state().overlays().showSketch());
        else
            EXPECT_EQ(ws.leftPanel(), LeftPanel::config);
    }
}

TEST(PhotoStudioWindow, DeletingTheImageOnTheCanvasSizesTheAreaToTheNextOne) {
    Studio s;
    s.make({512, 512}, QStringLiteral("older and larger"));
    const StoredGeneration newest = s.make({256, 256}, QStringLiteral("newest"));
    s.w.state().canvas().setFeaturedID(std::nullopt);
    QCoreApplication::processEvents();
    ASSERT_EQ(QSize(s.model().width(), s.model().height()), QSize(256, 256));

    WindowActions::call(s.w.view().actions().deleteGen, newest);
    ASSERT_TRUE(waitUntil([&] { return s.model().history().constFirst().id != newest.id; }));
    ASSERT_TRUE(waitUntil([&] { return s.model().width() == 512; }));
    EXPECT_EQ(QSize(s.model().width(), s.model().height()), QSize(512, 512));
    QCoreApplication::processEvents();
    EXPECT_FALSE(GenerationRules::isInpaintMode(s.w.context()));
    EXPECT_EQ(s.generateButton()->label().text, QStringLiteral("Generate"));
}

// A click on the picture takes the keyboard from the prompt: Ctrl+Backspace then asks to delete
// the image, and the prompt keeps every word (in the prompt it deletes the last word, as in any
// text field).
TEST(PhotoStudioWindow, ClickingThePictureGivesTheImageKeysBackFromThePrompt) {
    Studio s;
    s.make({256, 256}, QStringLiteral("on the canvas"));
    QWidget& window = s.w.app->window();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* bar = qobject_cast<PromptBar*>(s.area()->promptBar());
    ASSERT_NE(bar, nullptr);
    s.model().setPrompt(QStringLiteral("a quiet harbour"));
    bar->promptField()->setFocus();
    ASSERT_TRUE(waitUntil([&] {
        return bar->promptField()->isAncestorOf(QApplication::focusWidget()) ||
               QApplication::focusWidget() == bar->promptField();
    }));

    ZoomableCanvas* canvas = s.area()->stage()->canvas();
    canvas->settle();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().center());
    EXPECT_EQ(QApplication::focusWidget(), canvas);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(s.w.state().overlays().confirmDelete().has_value());
    EXPECT_EQ(s.model().prompt(), QStringLiteral("a quiet harbour"));
    if (QMessageBox* box = s.w.view().dialogs()->deleteDialog()) box->reject();
}

// Generate reached with Tab and pressed with Space turns off for the run: the keys go back to
// the prompt, never on to the next control, where the next Space would press or toggle it.
TEST(PhotoStudioWindow, ARunStartedFromTheKeyboardGivesTheKeysBackToThePrompt) {
    Studio s;
    QWidget& window = s.w.app->window();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* bar = qobject_cast<PromptBar*>(s.area()->promptBar());
    ASSERT_NE(bar, nullptr);
    GenerateButton* generate = s.generateButton();
    ASSERT_TRUE(generate && generate->isEnabled());
    generate->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), generate);

    QTest::keyClick(generate, Qt::Key_Space);
    ASSERT_TRUE(s.model().isGenerating());
    EXPECT_EQ(QApplication::focusWidget(), bar->promptField());
    ASSERT_TRUE(waitUntil([&] { return !s.model().isGenerating(); }));
    EXPECT_EQ(QApplication::focusWidget(), bar->promptField());
}

// The delete question shows the picture it is about: a run that adds a newer image while it is
// open moves the canvas on to that image, and Delete still removes the one asked about, which
// is the one the question shows.
TEST(PhotoStudioWindow, TheDeleteQuestionShowsTheImageItDeletesWhenTheCanvasMovesOn) {
    Studio s;
    s.make({256, 256}, QStringLiteral("older"));
    const StoredGeneration asked = s.make({256, 256}, QStringLiteral("asked about"));
    s.w.state().canvas().setFeaturedID(std::nullopt);
    QCoreApplication::processEvents();
    QAction* remove = nullptr;
    for (QAction* a : s.w.app->window().menuBar()->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Delete Image")) remove = a;
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    QMessageBox* box = s.w.view().dialogs()->deleteDialog();
    ASSERT_NE(box, nullptr);

    const StoredGeneration newer = s.make({256, 256}, QStringLiteral("made while asked"));
    ASSERT_NE(newer.id, asked.id);
    ZoomableCanvas* canvas = s.area()->stage()->canvas();
    canvas->settle();
    EXPECT_EQ(std::optional<QString>(canvas->imagePath()), s.model().imageURL(newer));

    const int side = WindowDialogs::deletePictureSide;
    const QImage shown = box->iconPixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = QImage(*s.model().imageURL(asked))
                                .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    const QImage other = QImage(*s.model().imageURL(newer))
                             .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(side, side));
    ASSERT_NE(expected, other) << "the two runs made the same picture";
    // Scaled by the reader, not by QImage: the same picture within a few levels per pixel.
    const auto distance = [](const QImage& a, const QImage& b) {
        qint64 sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) +
                       qAbs(qBlue(p) - qBlue(q));
            }
        return double(sum) / (a.width() * a.height() * 3);
    };
    EXPECT_LT(distance(shown, expected), distance(shown, other));

    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Delete")) confirm = b;
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return s.model().history().size() == 2; }));
    QStringList ids;
    for (const StoredGeneration& g : s.model().history()) ids << g.id;
    EXPECT_FALSE(ids.contains(asked.id));
    EXPECT_TRUE(ids.contains(newer.id));
}

// Ctrl+Return while the Generate button is off for a cloud model's missing key says the
// button's reason and sends nothing.
TEST(PhotoStudioWindow, TheKeyboardsGenerateWithoutTheCloudKeyMakesNothing) {
    Studio s;
    s.model().setSelectedModelID(QStringLiteral("flux-2-pro"));
    ASSERT_TRUE(waitUntil([&] { return !s.generateButton()->isEnabled(); }));
    s.w.toasts->shown.clear();
    s.w.view().menuActions().generate();
    EXPECT_EQ(s.w.toasts->shown, QStringList{QStringLiteral("bfl key required (🔑)")});
    EXPECT_TRUE(s.w.state().generation().genQueue().isEmpty());
    EXPECT_FALSE(s.model().isGenerating());
}

// A click on an image far down the history, or history navigation to it, scrolls the tools
// panel so its tile is in view.
TEST(PhotoStudioWindow, TheHistoryGridScrollsToTheImageOnTheCanvas) {
    Studio s({}, {1080, 720});
    QList<StoredGeneration> made;
    for (int i = 0; i < 14; ++i) made.append(s.make({256, 256}, QStringLiteral("image %1").arg(i)));
    auto* panel = s.w.view().workspaceArea()->rightModule()->findChild<ToolsPanel*>();
    ASSERT_NE(panel, nullptr);
    panel->settle();
    QScrollBar* bar = panel->scrollArea()->verticalScrollBar();
    bar->setValue(0);
    ASSERT_GT(bar->maximum(), 0);

    const auto tileInView = [&](const QString& id) {
        ThumbnailGrid* thumbs = panel->versionGrid()->thumbnails();
        const QRect cell = thumbs->cellRect(id);
        QWidget* viewport = panel->scrollArea()->viewport();
        const QRect onViewport(thumbs->mapTo(viewport, cell.topLeft()), cell.size());
        return !cell.isEmpty() && viewport->rect().contains(onViewport);
    };
    const QString oldest = made.first().id;
    EXPECT_FALSE(tileInView(oldest));
    s.w.state().canvas().setFeaturedID(oldest);
    EXPECT_TRUE(waitUntil([&] { return tileInView(oldest); }, 2000));
    EXPECT_GT(bar->value(), 0);

    const QString newest = made.last().id;
    s.w.state().canvas().setFeaturedID(newest);
    EXPECT_TRUE(waitUntil([&] { return tileInView(newest); }, 2000));
}

// At the smallest window with both panels open, every quick action stays reachable: in the
// row, inside the canvas, or in its "More" menu.
TEST(PhotoStudioWindow, TheSmallestWindowWithBothPanelsKeepsEveryQuickAction) {
    Studio s({}, {1080, 720});
    s.make({512, 512}, QStringLiteral("older"));
    s.make({512, 512}, QStringLiteral("newest"));
    s.w.state().workspace().setShowLeftPanel(true);
    s.w.state().workspace().setShowRightPanel(true);
    s.w.view().workspaceArea()->rightModule()->settle();
    QCoreApplication::processEvents();
    CanvasArea* area = s.area();

    // Every quick action is reachable: in the row within the canvas, or in the overflow menu.
    QuickActionsBar* bar = area->quickActions();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(area->rect().contains(bar->geometry())) << bar->geometry().x();
    const QList<QuickAction> hidden = bar->overflowed();
    int inRow = 0;
    for (QuickActionButton* b : bar->buttons()) {
        if (b->isHidden()) continue;
        ++inRow;
        EXPECT_TRUE(area->rect().contains(QRect(b->mapTo(area, QPoint(0, 0)), b->size())));
    }
    EXPECT_EQ(inRow + hidden.size(), bar->buttons().size());
    EXPECT_EQ(bar->overflowButton()->isVisible(), !hidden.isEmpty());
    EXPECT_TRUE(hidden.contains(QuickAction::remove) ||
                !bar->button(QuickAction::remove)->isHidden());
}

// At the smallest window and a large one, with an image, a few finished jobs and both panels
// open: no control of the prompt bar sticks out of it or overlaps another, the model and aspect
// capsules keep their labels' width, a chip that left the row is in the More menu, and the
// fitted image lies clear of the job cards and of the prompt bar.
TEST(PhotoStudioWindow, ThePromptBarAndTheQueueLeaveRoomForEachOtherAndTheImage) {
    for (const QSize size : {QSize(1080, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        Studio s({}, size);
        s.make({832, 1216}, QStringLiteral("older"));
        s.make({832, 1216}, QStringLiteral("a lighthouse on a cliff at dusk"));
        s.w.state().workspace().setShowLeftPanel(true);
        s.w.state().workspace().setShowRightPanel(true);
        s.w.view().workspaceArea()->rightModule()->settle();
        const GenQueue queue = GenQueue::forWindow(s.w.context());
        for (const QString& label : {QStringLiteral("Lake at golden hour"), QStringLiteral("Harbour at dusk")})
            queue.finishJob(queue.enqueueJob(label), std::nullopt);
        s.w.state().canvas().setFitToken(s.w.state().canvas().fitToken() + 1);
        QTest::qWait(50);
        CanvasArea* area = s.area();
        ZoomableCanvas* canvas = area->stage()->canvas();
        canvas->settle();
        QCoreApplication::processEvents();

        auto* bar = qobject_cast<PromptBar*>(area->promptBar());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(layout::outsideParents(bar), QStringList());
        EXPECT_EQ(layout::outsideParents(area->topBar()), QStringList());
        EXPECT_TRUE(area->rect().contains(bar->geometry()));
        const QList<QWidget*> row{bar->fitChip(),     bar->modelButton(), bar->aspectButton(),
                                  bar->initImageChip(), bar->clearChip(),   bar->enhanceChip(),
                                  bar->moreChip(),      bar->statusSlot(),  bar->generateControl()};
        EXPECT_EQ(layout::overlaps(row), QStringList());
        EXPECT_TRUE(bar->modelButton()->isVisible());
        for (QWidget* capsule : {static_cast<QWidget*>(bar->modelButton()),
                                 static_cast<QWidget*>(bar->aspectButton())})
            if (capsule->isVisible()) {
                EXPECT_GE(capsule->width(), capsule->sizeHint().width())
                    << capsule->objectName().toStdString();
            }

        // Every control of the bar keeps at least the width its label needs, the Generate
        // control and its parts included.
        GenerateControl* generate = bar->generateControl();
        QList<QWidget*> parts{generate->generateButton(), generate->photorealChip(),
                              generate->fastChip(), generate->countLabel()};
        for (QWidget* w : row + parts + QList<QWidget*>{generate->moreButton()}) {
            if (w->isHidden()) continue;
            const int least = w == bar->statusSlot() ? w->minimumSizeHint().width()
                                                     : w->sizeHint().width();
            EXPECT_GE(w->width(), least) << layout::describe(w).toStdString();
        }
        EXPECT_EQ(layout::overlaps(parts), QStringList());
        EXPECT_EQ(layout::outsideParents(generate), QStringList());

        // A chip that left the row is offered at the top of the More menu, and works there.
        bar->rebuildMoreMenu();
        for (ToolChip* chip : bar->overflowed()) {
            EXPECT_TRUE(chip->isHidden());
            QAction* entry = bar->moreMenu()->findChild<QAction*>(chip->objectName());
            ASSERT_NE(entry, nullptr) << chip->objectName().toStdString();
            if (chip == bar->clearChip()) {
                entry->trigger();
                EXPECT_EQ(s.model().prompt(), QString());
            }
        }
        // The Generate control's chips that left the capsule are there too, and work there.
        if (generate->isCompact()) {
            EXPECT_TRUE(generate->photorealChip()->isHidden());
            EXPECT_TRUE(generate->fastChip()->isHidden());
            QAction* boost = bar->moreMenu()->findChild<QAction*>(QStringLiteral("photorealChip"));
            ASSERT_NE(boost, nullptr);
            ASSERT_FALSE(s.w.state().settings().photorealBoost());
            boost->trigger();
            EXPECT_TRUE(s.w.state().settings().photorealBoost());
            auto* tiers = bar->moreMenu()->findChild<QMenu*>(QStringLiteral("fastSubmenu"));
            ASSERT_NE(tiers, nullptr);
            EXPECT_FALSE(tiers->actions().isEmpty());

            // The boost now rewrites every run's prompt: its chip stays lit on the capsule, and
            // the bar still holds every control whole; turned off, the chip leaves again.
            QCoreApplication::processEvents();
            EXPECT_TRUE(generate->photorealChip()->isVisible());
            EXPECT_TRUE(generate->fastChip()->isHidden());
            for (QWidget* w : row + parts) {
                if (w->isHidden()) continue;
                const int least =
                    w == bar->statusSlot() ? w->minimumSizeHint().width() : w->sizeHint().width();
                EXPECT_GE(w->width(), least) << layout::describe(w).toStdString();
            }
            EXPECT_EQ(layout::overlaps(row), QStringList());
            EXPECT_EQ(layout::overlaps(parts), QStringList());
            EXPECT_EQ(layout::outsideParents(generate), QStringList());
            EXPECT_EQ(layout::outsideParents(bar), QStringList());
            generate->photorealChip()->click();
            QCoreApplication::processEvents();
            EXPECT_FALSE(s.w.state().settings().photorealBoost());
            EXPECT_TRUE(generate->photorealChip()->isHidden());
        }
        EXPECT_EQ(bar->aspectButton()->isHidden(), bar->aspectOverflowed());
        if (bar->aspectOverflowed()) {
            EXPECT_NE(bar->moreMenu()->findChild<QMenu*>(QStringLiteral("aspectSubmenu")), nullptr);
        }
        if (size.width() >= 1920) {
            EXPECT_FALSE(generate->isCompact());
            EXPECT_TRUE(bar->overflowed().isEmpty());
            EXPECT_FALSE(bar->generateWrapped());
        }

        // The fitted image, on screen in the area's coordinates, is clear of the cards and bar.
        const std::optional<QRectF> board = canvas->imageRect();
        ASSERT_TRUE(board);
        const QRect image =
            QRectF(canvas->fromBoard(board->topLeft()), canvas->fromBoard(board->bottomRight()))
                .toAlignedRect()
                .translated(canvas->mapTo(area, QPoint(0, 0)));
        ASSERT_NE(area->jobCards(), nullptr);
        ASSERT_TRUE(area->jobCards()->isVisible());
        EXPECT_FALSE(image.intersects(area->jobCards()->geometry()))
            << layout::rectText(image).toStdString() << " "
            << layout::rectText(area->jobCards()->geometry()).toStdString();
        const QRect panel(bar->panel()->mapTo(area, QPoint(0, 0)), bar->panel()->size());
        EXPECT_FALSE(image.intersects(panel));
        EXPECT_GT(image.width(), 120);
        ASSERT_TRUE(area->quickActions()->isVisible());
        EXPECT_FALSE(image.intersects(area->quickActions()->geometry()))
            << layout::rectText(image).toStdString() << " "
            << layout::rectText(area->quickActions()->geometry()).toStdString();

        // A run starts: its information and the job cards, a running one among them, leave room
        // for each other, inside the canvas, every text of the information whole but the
        // model's name; a fit leaves the same room below the image while the quick actions step
        // aside (a fitted image does not grow and shrink back with every run).
        const QMarginsF covered = canvas->bars();
        queue.enqueueJob(QStringLiteral("Harbour at dusk, long exposure"));
        s.model().setIsGenerating(true);
        auto* info = area->findChild<GenInfoOverlay*>();
        ASSERT_NE(info, nullptr);
        info->settle();
        area->findChild<QueueOverlay*>()->settle();
        QCoreApplication::processEvents();
        ASSERT_TRUE(info->isVisible());
        ASSERT_TRUE(info->info().has_value());
        EXPECT_EQ(layout::overlaps({info, area->jobCards()}), QStringList());
        for (QWidget* layer : {static_cast<QWidget*>(info), area->jobCards()})
            EXPECT_TRUE(area->rect().contains(layer->geometry()))
                << layout::describe(layer).toStdString() << " "
                << layout::rectText(layer->geometry()).toStdString();
        QStringList shown;
        for (const QLabel* l : info->findChildren<QLabel*>())
            if (l->isVisibleTo(info)) shown << l->text();
        for (const GenInfo::Row& row : info->info()->rows)
            if (row.label != GenInfo::modelLabel) {
                EXPECT_TRUE(shown.contains(row.value)) << row.value.toStdString();
            }
        EXPECT_EQ(layout::outsideParents(info), QStringList());
        EXPECT_EQ(layout::siblingOverlaps(info), QStringList());
        EXPECT_TRUE(area->quickActions()->isHidden());
        EXPECT_EQ(canvas->bars(), covered);
        s.model().setIsGenerating(false);
    }
}

// A very large picture (a 4× upscale, a big file brought into the project) or a very wide or tall
// one, fitted with the Fit button while the queue shows four cards, at the smallest window and a
// large one: the whole picture lies where a picture of the usual size is fitted, between the top
// bar and the controls along the bottom and clear of the cards.
TEST(PhotoStudioWindow, FitShowsAVeryLargePictureWholeClearOfTheCardsAndBars) {
    for (const QSize window : {QSize(1080, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(window.width());
        Studio s({}, window);
        // Both panels open: the least room the canvas has.
        s.w.state().workspace().setShowLeftPanel(true);
        s.w.state().workspace().setShowRightPanel(true);
        s.w.view().leftModule()->panelHost()->settle();
        s.w.view().workspaceArea()->rightModule()->settle();
        QCoreApplication::processEvents();
        const QString folder =
            s.model().service().store().root() + "/" + s.model().selectedProject();
        ASSERT_TRUE(QDir().mkpath(folder));
        const GenQueue queue = GenQueue::forWindow(s.w.context());
        for (const QString& label :
             {QStringLiteral("Lake at golden hour"), QStringLiteral("Harbour at dusk"),
              QStringLiteral("Lighthouse in fog"), QStringLiteral("Upscale x4")})
            queue.enqueueJob(label);
        for (const QSize picture : {QSize(4096, 4096), QSize(4096, 512), QSize(512, 4096)}) {
            SCOPED_TRACE(picture.width() * 10000 + picture.height());
            StoredGeneration g;
            g.id = QStringLiteral("big%1x%2").arg(picture.width()).arg(picture.height());
            g.file = g.id + ".png";
            g.project = s.model().selectedProject();
            g.width = picture.width();
            g.height = picture.height();
            QImage pixels(picture, QImage::Format_RGB32);
            pixels.fill(Qt::darkCyan);
            ASSERT_TRUE(pixels.save(folder + "/" + g.file));
            s.model().setHistory(QList<StoredGeneration>{g} + s.model().history());
            s.w.state().canvas().setFeaturedID(g.id);
            QCoreApplication::processEvents();

            CanvasArea* area = s.area();
            ZoomableCanvas* canvas = area->stage()->canvas();
            ASSERT_TRUE(waitUntil([&] {
                return canvas->imageRect() && canvas->imageRect()->size() == QSizeF(picture);
            }));
            // Zoomed in first, so that it is the press that fits.
            const qreal before = canvas->zoom();
            QTest::keyClick(canvas, Qt::Key_Equal, Qt::ControlModifier);
            ASSERT_GT(canvas->zoom(), before);
            s.press(area->zoomControl()->fitButton());
            QCoreApplication::processEvents();
            canvas->settle();

            ASSERT_NE(area->jobCards(), nullptr);
            ASSERT_TRUE(area->jobCards()->isVisible());
            ASSERT_TRUE(area->quickActions()->isVisible());
            // The free part: below the top bar, above every control along the bottom, within
            // the canvas's own place.
            const QRect view(canvas->mapTo(area, QPoint(0, 0)), canvas->size());
            qreal bottom = view.bottom() + 1;
            for (QWidget* layer :
                 {area->promptBar(), static_cast<QWidget*>(area->quickActions()),
                  static_cast<QWidget*>(area->zoomControl()), area->ratioControl()})
                if (layer && layer->isVisible()) bottom = std::min<qreal>(bottom, layer->y());
            const QRectF free(QPointF(view.left(), area->topBar()->geometry().bottom() + 1),
                              QPointF(view.right() + 1, bottom));
            const std::optional<QRectF> board = canvas->imageRect();
            const QRectF image =
                QRectF(canvas->fromBoard(board->topLeft()), canvas->fromBoard(board->bottomRight()))
                    .translated(view.topLeft());
            const std::string shown = layout::rectText(image.toAlignedRect()).toStdString();
            EXPECT_TRUE(free.adjusted(-0.5, -0.5, 0.5, 0.5).contains(image))
                << shown << " free " << layout::rectText(free.toAlignedRect()).toStdString();
            EXPECT_FALSE(image.adjusted(0.5, 0.5, -0.5, -0.5)
                             .intersects(QRectF(area->jobCards()->geometry())))
                << shown << " cards "
                << layout::rectText(area->jobCards()->geometry()).toStdString();
            // Still a picture one can see.
            EXPECT_GT(std::max(image.width(), image.height()), 100) << shown;
        }
    }
}

// At the smallest window a run that failed leaves its wide card under the running jobs' cards
// in the canvas's top-right corner: a fit then shows the generation area and the picture large
// in the free room left of the cards (and right of the running jobs' information) (not squeezed
// between two card-wide margins, or under the column of cards), whole, clear of the cards and the
// bars.
TEST(PhotoStudioWindow, FitUsesTheRoomBesideAWideFailedJobCard) {
    Studio s({}, QSize(1080, 720));
    s.w.state().workspace().setShowRightPanel(false);
    s.w.view().workspaceArea()->rightModule()->settle();
    QCoreApplication::processEvents();
    const StoredGeneration picture = s.make({1024, 1024}, QStringLiteral("a harbour"));
    s.w.state().canvas().setFeaturedID(picture.id);
    // Jobs of the tools still running, and a run that fails as the engine goes away.
    const GenQueue queue = GenQueue::forWindow(s.w.context());
    for (const QString& label : {QStringLiteral("Upscale x4"), QStringLiteral("Remove background"),
                                 QStringLiteral("Variation")})
        queue.enqueueJob(label);
    s.w.engine.stop();
    s.press(s.generateButton());
    ASSERT_TRUE(s.runEnds());
    CanvasArea* area = s.area();
    ASSERT_TRUE(waitUntil([&] { return area->jobCards() && area->jobCards()->isVisible(); }));
    QCoreApplication::processEvents();
    ZoomableCanvas* canvas = area->stage()->canvas();
    ASSERT_TRUE(waitUntil([&] { return canvas->imageRect().has_value(); }));

    QTest::keyClick(canvas, Qt::Key_Equal, Qt::ControlModifier);
    s.press(area->zoomControl()->fitButton());
    QCoreApplication::processEvents();
    canvas->settle();

    const QRect view(canvas->mapTo(area, QPoint(0, 0)), canvas->size());
    const QRectF board = canvas->genRect().united(*canvas->imageRect());
    const QRectF shown =
        QRectF(canvas->fromBoard(board.topLeft()), canvas->fromBoard(board.bottomRight()))
            .translated(view.topLeft());
    const QRectF cards(area->jobCards()->geometry());
    const std::string text = layout::rectText(shown.toAlignedRect()).toStdString() + " cards " +
                             layout::rectText(cards.toAlignedRect()).toStdString();
    EXPECT_FALSE(shown.adjusted(0.5, 0.5, -0.5, -0.5).intersects(cards)) << text;
    EXPECT_TRUE(QRectF(view)
                    .adjusted(-0.5, area->topBar()->geometry().bottom() + 0.5, 0.5, 0.5)
                    .contains(shown))
        << text;
    // Most of the room left of the cards; while the tools' jobs run, their information card
    // stands in the top-left corner and the picture keeps clear of it too, in the room beside it.
    qreal roomLeft = view.left();
    const auto* info = area->findChild<GenInfoOverlay*>();
    if (info && info->isVisible()) {
        const QRectF infoRect(info->geometry());
        EXPECT_FALSE(shown.adjusted(0.5, 0.5, -0.5, -0.5).intersects(infoRect)) << text;
        roomLeft = infoRect.right() + 1;
    }
    EXPECT_GT(shown.width(), (cards.left() - roomLeft) * 0.6) << text;
}

// On the empty canvas of the smallest window, with the panels open or closed, the card lies
// clear of the prompt bar and of the corner controls, and a click where its button shows
// (delivered to the window, which finds the widget under the pointer) fills in the sample.
// Why Generate is off can be read whole at every window size, the smallest with both columns
// open included: where its place beside the controls or beside Generate is too short, the reason
// takes a line of its own under them and wraps there; the controls keep their room either way.
TEST(PhotoStudioWindow, TheReasonBesideGenerateIsReadableWholeAtEverySize) {
    WindowFixture w;
    w.engine.stop();  // no engine: a local model cannot run
    w.app->window().resize(1080, 720);
    w.app->window().show();
    WorkspaceState& workspace = w.state().workspace();
    workspace.setShowHome(false);
    QCoreApplication::processEvents();
    EngineClient& engine = w.context().engine();
    StudioModel& model = w.context().model();
    const QString prompt = QStringLiteral("a red fox curled up in fresh snow at dawn");
    struct Case {
        QString model, prompt;
        QString reason;  // empty: the window's offline text
    };
    const Case cases[] = {
        {"z-image-turbo", prompt, {}},
        {"flux-2-pro", prompt, "bfl key required (🔑)"},
        {"z-image-turbo", "", "Write a prompt"},
    };
    for (const QSize size : {QSize(1080, 720), QSize(1280, 800), QSize(1560, 940)})
        for (const bool columns : {true, false})
            for (const Case& c : cases) {
                const QString reason = c.reason.isEmpty() ? w.context().offlineText() : c.reason;
                SCOPED_TRACE(testing::Message()
                             << size.width() << "x" << size.height()
                             << (columns ? " columns " : " ") << reason.toStdString());
                w.app->window().resize(size);
                workspace.setShowLeftPanel(columns);
                workspace.setShowRightPanel(columns);
                w.view().leftModule()->panelHost()->settle();
                w.view().workspaceArea()->rightModule()->settle();
                engine.setOnline(false);
                model.setSelectedModelID(c.model);
                model.setPrompt(c.prompt);
                auto* area = qobject_cast<CanvasArea*>(w.view().workspaceArea()->canvasArea());
                ASSERT_NE(area, nullptr);
                auto* bar = qobject_cast<PromptBar*>(area->promptBar());
                ASSERT_NE(bar, nullptr);
                StatusSlot* slot = bar->statusSlot();
                // The key store answers a moment later.
                ASSERT_TRUE(waitUntil([&] { return slot->text() == reason; }));
                // The bar's row and then its new height are laid out.
                for (int i = 0; i < 3; ++i) {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    QCoreApplication::processEvents();
                }

                EXPECT_EQ(slot->shownText().toStdString(), reason.toStdString());
                if (slot->wrapping()) {
                    EXPECT_GE(slot->height(), slot->heightForWidth(slot->width()));
                }
                EXPECT_GE(slot->width(), slot->wrapping() ? slot->minimumSizeHint().width()
                                                          : slot->sizeHint().width());
                EXPECT_EQ(slot->toolTip().toStdString(), reason.toStdString());
                EXPECT_EQ(layout::outsideParents(bar), QStringList());
                EXPECT_TRUE(area->rect().contains(bar->geometry()));
                const QList<QWidget*> row{bar->fitChip(),        bar->modelButton(),
                                          bar->aspectButton(),   bar->initImageChip(),
                                          bar->clearChip(),      bar->enhanceChip(),
                                          bar->moreChip(),       slot,
                                          bar->generateControl()};
                EXPECT_EQ(layout::overlaps(row), QStringList());
                for (QWidget* control : row)
                    if (control != slot && !control->isHidden()) {
                        EXPECT_GE(control->width(), control->sizeHint().width())
                            << layout::describe(control).toStdString();
                    }
            }
}

TEST(PhotoStudioWindow, TheEmptyCanvasCardIsClearOfTheControlsAndTakesAClick) {
    for (const bool panels : {true, false}) {
        SCOPED_TRACE(panels ? "both panels" : "no panels");
        Studio s({}, {1080, 720});
        s.model().setPrompt(QString());
        s.w.state().workspace().setShowLeftPanel(panels);
        s.w.state().workspace().setShowRightPanel(panels);
        s.w.view().workspaceArea()->rightModule()->settle();
        QCoreApplication::processEvents();
        CanvasArea* area = s.area();
        EmptyStateView* card = area->stage()->emptyState();
        ASSERT_TRUE(card->isVisible());
        QPushButton* button = card->button();
        ASSERT_EQ(button->text(), QStringLiteral("Try a sample prompt"));

        const QRect onArea(card->mapTo(area, QPoint(0, 0)), card->size());
        EXPECT_TRUE(area->stage()->geometry().contains(onArea)) << layout::rectText(onArea).toStdString();
        EXPECT_GE(onArea.top(), area->topBar()->geometry().bottom());
        for (QWidget* layer : {area->promptBar(), static_cast<QWidget*>(area->zoomControl()),
                               area->ratioControl(), static_cast<QWidget*>(area->quickActions())}) {
            ASSERT_NE(layer, nullptr);
            if (!layer->isVisible()) continue;
            EXPECT_FALSE(onArea.intersects(layer->geometry()))
                << layout::describe(layer).toStdString() << " "
                << layout::rectText(layer->geometry()).toStdString() << " card "
                << layout::rectText(onArea).toStdString();
        }

        QWidget* window = button->window();
        const QPoint centre = button->mapTo(window, button->rect().center());
        EXPECT_EQ(window->childAt(centre), button);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre);
        EXPECT_EQ(s.model().prompt(), QString::fromUtf8(CanvasRules::samplePrompt));
    }
}

// Going from "Generate Region" back to "Generate" narrows the Generate control: the prompt bar
// as the window shows it is what the bar paints now, with nothing of the wider control left.
TEST(PhotoStudioWindow, TheNarrowerGenerateControlLeavesNothingOfTheWiderOneOnScreen) {
    Studio s({}, {1920, 1080});
    // The selected model's checkpoint is on disk, so it edits regions itself.
    const QString checkpoints =
        QDir(s.w.engine.dataDir()).filePath(QStringLiteral("models/checkpoints"));
    ASSERT_TRUE(QDir().mkpath(checkpoints));
    QFile checkpoint(QDir(checkpoints).filePath(kModel));
    ASSERT_TRUE(checkpoint.open(QIODevice::WriteOnly));
    checkpoint.write("kelmora-standin test\n");
    checkpoint.close();
    run(s.w.view().context().refreshModelLists());
    s.make({1024, 1024}, QStringLiteral("older"));
    const StoredGeneration newest = s.make({1024, 1024}, QStringLiteral("newest"));
    auto* panel = s.w.view().workspaceArea()->rightModule()->findChild<ToolsPanel*>();
    ASSERT_NE(panel, nullptr);
    s.w.state().workspace().setShowRightPanel(true);
    s.w.view().workspaceArea()->rightModule()->settle();
    panel->settle();
    s.w.state().canvas().setFeaturedID(s.model().history().last().id);
    QCoreApplication::processEvents();
    CanvasArea* area = s.area();
    ZoomableCanvas* canvas = area->stage()->canvas();
    canvas->settle();

    // A corner handle dragged inwards: the area covers part of the image.
    const QRectF g = canvas->genRect();
    const QPoint corner = canvas->fromBoard(g.bottomRight()).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
    QTest::mouseMove(canvas, corner + QPoint(-60, -60));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(-60, -60));
    QCoreApplication::processEvents();
    ASSERT_EQ(s.generateButton()->label().text, QStringLiteral("Generate Region"));
    QTest::qWait(100);

    // The newest image's tile clicked: the area takes its size and the control says "Generate".
    ThumbnailGrid* thumbs = panel->versionGrid()->thumbnails();
    const QRect cell = thumbs->cellRect(newest.id);
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(thumbs, Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(
        waitUntil([&] { return s.generateButton()->label().text == QStringLiteral("Generate"); }));
    QTest::qWait(100);
    canvas->settle();
    QTest::qWait(100);

    auto* bar = qobject_cast<PromptBar*>(area->promptBar());
    const QRect onArea(bar->panel()->mapTo(area, QPoint(0, 0)), bar->panel()->size());
    const QImage painted = area->grab(onArea).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown =
        screenpicture::of(bar->panel()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), painted.size());
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != painted.pixel(x, y)) ++differ;
    EXPECT_EQ(differ, 0);
}

// The Compare quick action at the smallest window with both panels open and at a large one: the
// "Before" and "After" tags, the divider and its knob lie in the part of the canvas no bar or
// control covers, the tags at its bottom corners; a drag still moves the divider.
TEST(PhotoStudioWindow, TheComparisonsTagsAndDividerLieClearOfTheBars) {
    for (const QSize size : {QSize(1080, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        Studio s({}, size);
        s.make({832, 1216}, QStringLiteral("older"));
        s.make({832, 1216}, QStringLiteral("newest"));
        s.w.state().workspace().setShowLeftPanel(true);
        s.w.state().workspace().setShowRightPanel(true);
        s.w.view().workspaceArea()->rightModule()->settle();
        QCoreApplication::processEvents();
        CanvasArea* area = s.area();
        QAbstractButton* compare = s.quickAction(QStringLiteral("Compare"));
        ASSERT_NE(compare, nullptr);
        if (compare->isHidden()) {
            // On a narrow canvas the action is in the row's More menu.
            s.press(area->quickActions()->overflowButton());
            auto* menu =
                area->quickActions()->findChild<QMenu*>(QStringLiteral("quickActionsMenu"));
            ASSERT_NE(menu, nullptr);
            QAction* entry = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == compare->text()) entry = a;
            ASSERT_NE(entry, nullptr);
            entry->trigger();
            menu->close();
        } else {
            s.press(compare);
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(s.w.state().canvas().compareMode());
        ASSERT_TRUE(area->compareLayer()->isVisible());
        CompareSlider* slider = area->compareSlider();

        const auto onArea = [&](const QRectF& r) {
            return QRectF(slider->mapTo(area, QPoint(0, 0)), r.size())
                .translated(r.topLeft())
                .toAlignedRect();
        };
        const CompareSlider::Marks marks = slider->marks();
        struct Mark {
            const char* name;
            QRect rect;
        };
        const QList<Mark> shown{{"Before", onArea(marks.before)},
                                {"After", onArea(marks.after)},
                                {"divider", onArea(marks.divider)},
                                {"knob", onArea(marks.knob)}};
        QList<QWidget*> bars{area->topBar(), area->promptBar(), area->quickActions(),
                             area->zoomControl(), area->ratioControl()};
        for (const Mark& mark : shown) {
            SCOPED_TRACE(mark.name);
            EXPECT_TRUE(area->compareLayer()->geometry().contains(mark.rect))
                << layout::rectText(mark.rect).toStdString();
            for (QWidget* bar : bars) {
                ASSERT_NE(bar, nullptr);
                if (!bar->isVisible()) continue;
                EXPECT_FALSE(mark.rect.intersects(bar->geometry()))
                    << layout::describe(bar).toStdString() << " "
                    << layout::rectText(bar->geometry()).toStdString() << " "
                    << layout::rectText(mark.rect).toStdString();
            }
        }
        // The tags sit at the bottom corners of that part, 14 in from its edges.
        const QRect clear = slider->marksArea();
        EXPECT_NEAR(marks.before.left(), clear.left() + 14, 1);
        EXPECT_NEAR(marks.after.right(), clear.right() + 1 - 14, 1);
        EXPECT_NEAR(marks.before.bottom(), clear.bottom() + 1 - 14, 1);
        EXPECT_NEAR(marks.divider.center().x(), slider->width() * slider->fraction(), 1);

        // A drag on the picture moves the divider, the tags stay.
        const QPoint from = slider->rect().center();
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        QTest::mouseMove(slider, from + QPoint(-slider->width() / 4, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, from + QPoint(-slider->width() / 4, 0));
        EXPECT_LT(slider->fraction(), 0.4);
        EXPECT_NEAR(slider->marks().divider.center().x(), slider->width() * slider->fraction(), 1);
        EXPECT_EQ(slider->marks().before, marks.before);
    }
}

// "Generate Region" at the smallest window with both panels open, after a region is chosen on
// the canvas: the whole label fits the control and the control the prompt bar.
TEST(PhotoStudioWindow, GenerateRegionIsShownWholeAtTheSmallestWindow) {
    Studio s({}, {1080, 720});
    const QString checkpoints =
        QDir(s.w.engine.dataDir()).filePath(QStringLiteral("models/checkpoints"));
    ASSERT_TRUE(QDir().mkpath(checkpoints));
    QFile checkpoint(QDir(checkpoints).filePath(kModel));
    ASSERT_TRUE(checkpoint.open(QIODevice::WriteOnly));
    checkpoint.write("kelmora-standin test\n");
    checkpoint.close();
    run(s.w.view().context().refreshModelLists());
    s.make({1024, 1024}, QStringLiteral("a lighthouse on a cliff"));
    s.w.state().workspace().setShowLeftPanel(true);
    s.w.state().workspace().setShowRightPanel(true);
    s.w.view().leftModule()->panelHost()->settle();
    s.w.view().workspaceArea()->rightModule()->settle();
    QCoreApplication::processEvents();
    CanvasArea* area = s.area();
    ZoomableCanvas* canvas = area->stage()->canvas();
    s.w.state().canvas().requestFit();
    QCoreApplication::processEvents();
    canvas->settle();
    const QPoint corner = canvas->fromBoard(canvas->genRect().bottomRight()).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
    QTest::mouseMove(canvas, corner + QPoint(-60, -60));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(-60, -60));
    QCoreApplication::processEvents();
    GenerateButton* button = s.generateButton();
    ASSERT_EQ(button->label().text, QStringLiteral("Generate Region"));
    QTest::qWait(50);
    EXPECT_GE(button->width(), button->sizeHint().width());
    auto* bar = qobject_cast<PromptBar*>(area->promptBar());
    const QRect inPanel(button->mapTo(bar->panel(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(bar->panel()->rect().contains(inPanel))
        << layout::rectText(inPanel).toStdString() << " in "
        << layout::rectText(bar->panel()->rect()).toStdString();
}

namespace {

// The prompts of `project`'s history in the folder `root`, newest first.
QStringList promptsIn(const QString& root, const QString& project) {
    QStringList out;
    for (const StoredGeneration& g : GenerationStore(root).readManifest(project)) {
        out.append(g.prompt);
        EXPECT_TRUE(QFile::exists(QDir(root).filePath(project + u'/' + g.file)))
            << g.file.toStdString();
    }
    return out;
}

}  // namespace

// A new output folder chosen in Preferences while an image is made: the image lands in the folder
// the run started in, the window says where, and only then moves to the new folder, where the
// next image goes.
TEST(PhotoStudioWindow, AnImageMadeWhileTheOutputFolderChangesLandsWhereItsRunStarted) {
    Studio s({.workMs = 600});
    const QString startRoot = AppPaths::projectsRoot();
    const QString project = s.model().selectedProject();
    s.model().setPrompt(QStringLiteral("started here"));
    s.press(s.generateButton());
    ASSERT_TRUE(waitUntil([&] { return engineBusy(s.w.view().engine()); }, 5000));
    QTemporaryDir chosen;
    s.w.context().app.setOutputRoot(chosen.path());
    ASSERT_TRUE(s.runEnds());
    ASSERT_TRUE(waitUntil([&] {
        return s.model().service().store().root() == chosen.path() &&
               !s.model().engineModels().isEmpty();
    }));

    EXPECT_EQ(promptsIn(startRoot, project), QStringList{"started here"});
    EXPECT_TRUE(promptsIn(chosen.path(), project).isEmpty());
    const QString folder = QDir(startRoot).filePath(project);
    EXPECT_EQ(s.w.toasts->shown,
              QStringList{"The output folder changed while the image was made: it was saved in “" +
                          QDir::toNativeSeparators(folder) + "”."});
    const QList<GenJob> jobs = s.w.state().generation().genQueue();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().status, GenJob::Status::done);

    // The next image goes to the chosen folder.
    s.w.toasts->shown.clear();
    s.model().setPrompt(QStringLiteral("in the new folder"));
    s.press(s.generateButton());
    ASSERT_TRUE(s.runEnds());
    EXPECT_EQ(promptsIn(chosen.path(), project), QStringList{"in the new folder"});
    EXPECT_EQ(promptsIn(startRoot, project), QStringList{"started here"});
    EXPECT_TRUE(s.w.toasts->shown.isEmpty());
}

// Another project chosen while a batch runs: the image being made lands in the project the batch
// started in, the window says so, and the rest of the batch is not made in the other project.
TEST(PhotoStudioWindow, ABatchStopsWhenTheProjectChangesAndSaysWhereItsImageWent) {
    Studio s({.workMs = 600});
    // A second project to move to, with an image of its own.
    const TwoProjects projects(s.w, {}, [&] {
        s.make({256, 256}, QStringLiteral("the other's own"));
    });
    const QString root = projects.root, first = projects.first;
    s.w.state().generation().setBatch(3);
    s.model().setPrompt(QStringLiteral("batch image"));
    s.w.toasts->shown.clear();

    s.press(s.generateButton());
    ASSERT_TRUE(waitUntil([&] { return engineBusy(s.w.view().engine()); }, 5000));
    ASSERT_TRUE(s.w.clickProjectRow(QStringLiteral("Other")));
    ASSERT_TRUE(waitUntil([&] { return s.model().selectedProject() == "Other"; }));
    ASSERT_TRUE(s.runEnds());

    EXPECT_EQ(promptsIn(root, first), QStringList{"batch image"});
    EXPECT_EQ(promptsIn(root, QStringLiteral("Other")), QStringList{"the other's own"});
    EXPECT_EQ(s.w.toasts->shown,
              QStringList{"The project changed while the image was made: it was saved in “" +
                          first + "”. 1 of 3 images made, the rest not started."});
}

namespace {

// A checkpoint of the engine's own on disk, so the selected model edits regions itself.
void placeRegionModel(Studio& s) {
    const QString checkpoints =
        QDir(s.w.engine.dataDir()).filePath(QStringLiteral("models/checkpoints"));
    ASSERT_TRUE(QDir().mkpath(checkpoints));
    QFile checkpoint(QDir(checkpoints).filePath(kModel));
    ASSERT_TRUE(checkpoint.open(QIODevice::WriteOnly));
    checkpoint.write("kelmora-standin test\n");
    checkpoint.close();
    run(s.w.view().context().refreshModelLists());
}

// What a region edit's run does when the window moves on meanwhile: to another output folder or
// to another project (with an image of its own).
struct MoveAway {
    const char* name;
    bool folder;
};
const MoveAway kMoveAways[] = {{"another output folder", true}, {"another project", false}};

}  // namespace

// A region chosen on the canvas and generated while the user chooses another output folder or
// project: the edit lands beside its image, where the run started, and the window says where.
TEST(PhotoStudioWindow, ARegionEditLandsWhereItsRunStartedAndSaysWhereWhenTheWindowMovedOn) {
    for (const MoveAway& c : kMoveAways) {
        SCOPED_TRACE(c.name);
        Studio s({.workMs = 600});
        placeRegionModel(s);
        const TwoProjects projects(s.w, {}, [&] {
            s.make({256, 256}, QStringLiteral("the other's own"));
        });
        const QString root = projects.root, first = projects.first;
        s.make({512, 512}, QStringLiteral("a lighthouse on a cliff"));
        QCoreApplication::processEvents();
        ZoomableCanvas* canvas = s.area()->stage()->canvas();
        s.w.state().canvas().requestFit();
        QCoreApplication::processEvents();
        canvas->settle();
        const QPoint corner = canvas->fromBoard(canvas->genRect().bottomRight()).toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
        QTest::mouseMove(canvas, corner + QPoint(-60, -60));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(-60, -60));
        QCoreApplication::processEvents();
        ASSERT_EQ(s.generateButton()->label().text, QStringLiteral("Generate Region"));
        s.model().setPrompt(QStringLiteral("a red door"));
        s.w.toasts->shown.clear();
        const QStringList inFirst = promptsIn(root, first);
        const QStringList inOther = promptsIn(root, QStringLiteral("Other"));

        s.press(s.generateButton());
        ASSERT_TRUE(waitUntil([&] { return engineBusy(s.w.view().engine()); }, 5000));
        QTemporaryDir chosen;
        QString expected;
        if (c.folder) {
            s.w.context().app.setOutputRoot(chosen.path());
            expected = GenerationRun::folderChangedText(
                QDir::toNativeSeparators(QDir(root).filePath(first)));
        } else {
            ASSERT_TRUE(s.w.clickProjectRow(QStringLiteral("Other")));
            expected = GenerationRun::projectChangedText(first);
        }
        // The edit has ended once it has said where its result went.
        ASSERT_TRUE(waitUntil(
            [&] { return !s.w.state().generation().inpainting() && !s.w.toasts->shown.isEmpty(); },
            10000));
        if (c.folder) {
            ASSERT_TRUE(
                waitUntil([&] { return s.model().service().store().root() == chosen.path(); }));
        }

        EXPECT_EQ(promptsIn(root, first), QStringList{"a red door"} + inFirst);
        EXPECT_EQ(promptsIn(root, QStringLiteral("Other")), inOther);
        EXPECT_TRUE(promptsIn(chosen.path(), first).isEmpty());
        EXPECT_EQ(s.w.toasts->shown, QStringList{expected});
        const QList<GenJob> jobs = s.w.state().generation().genQueue();
        ASSERT_FALSE(jobs.isEmpty());
        EXPECT_EQ(jobs.first().status, GenJob::Status::done);
    }
}

// The same for the inpaint editor's edits: Generate on a painted mask, and an expansion.
TEST(PhotoStudioWindow, AnEditorsEditLandsWhereItsRunStartedAndSaysWhereWhenTheWindowMovedOn) {
    for (const bool expand : {false, true})
        for (const MoveAway& c : kMoveAways) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(expand ? "expansion" : "inpaint");
            Studio s({.workMs = 600});
            placeRegionModel(s);
            const TwoProjects projects(s.w, {}, [&] {
                s.make({256, 256}, QStringLiteral("the other's own"));
            });
            const QString root = projects.root, first = projects.first;
            s.make({512, 512}, QStringLiteral("a lighthouse on a cliff"));
            QCoreApplication::processEvents();
            s.press(s.area()->quickActions()->button(QuickAction::inpaint));
            auto* layer =
                qobject_cast<InpaintLayer*>(s.w.view().overlays(OverlayLevel::inpaint).value(0));
            ASSERT_NE(layer, nullptr);
            layer->settle();
            InpaintCanvas* editor = layer->editor();
            ASSERT_NE(editor, nullptr);
            MaskPaintLayer* mask = editor->maskLayer();
            const auto at = [&](double x, double y) {
                return QPointF(x * mask->width(), y * mask->height()).toPoint();
            };
            QTest::mousePress(mask, Qt::LeftButton, {}, at(0.3, 0.4));
            QTest::mouseMove(mask, at(0.5, 0.5));
            QTest::mouseRelease(mask, Qt::LeftButton, {}, at(0.6, 0.6));
            QTest::keyClicks(editor->promptField(), QStringLiteral("a red door"));
            s.w.toasts->shown.clear();
            const QStringList inFirst = promptsIn(root, first);
            const QStringList inOther = promptsIn(root, QStringLiteral("Other"));

            s.press(expand
                        ? static_cast<QAbstractButton*>(editor->expandButton(QStringLiteral("top")))
                        : editor->generateButton());
            ASSERT_TRUE(waitUntil([&] { return engineBusy(s.w.view().engine()); }, 5000));
            QTemporaryDir chosen;
            QString expected;
            if (c.folder) {
                s.w.context().app.setOutputRoot(chosen.path());
                expected = GenerationRun::folderChangedText(
                    QDir::toNativeSeparators(QDir(root).filePath(first)));
            } else {
                // The user leaves the editor while the edit goes on, and chooses the other project.
                s.press(editor->exitButton());
                ASSERT_TRUE(s.w.clickProjectRow(QStringLiteral("Other")));
                expected = GenerationRun::projectChangedText(first);
            }
            ASSERT_TRUE(waitUntil([&] { return !s.w.state().overlays().inpaintBusy(); }, 10000));
            if (c.folder) {
                ASSERT_TRUE(
                    waitUntil([&] { return s.model().service().store().root() == chosen.path(); }));
            }

            EXPECT_EQ(promptsIn(root, first), QStringList{"a red door"} + inFirst);
            EXPECT_EQ(promptsIn(root, QStringLiteral("Other")), inOther);
            EXPECT_TRUE(promptsIn(chosen.path(), first).isEmpty());
            EXPECT_EQ(s.w.toasts->shown, QStringList{expected});
        }
}
