// The whole window on the stand-in engine, where what the screen says and what happens must
// agree: quitting while images are being made asks first; Generate from the home page makes a
// whole image with the model shown, and a region edit runs only where the canvas says
// "Generate Region" with the model the screen names; a project chosen in the projects panel is
// fitted; every model list follows a change on disk wherever it started; an error saying the
// engine could not be reached goes when it answers again; the canvas is made before the first
// Generate from the home page, and only once the home page's posters are on screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include "Coro.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/CanvasStage.h"
#include "app/canvas/ZoomableCanvas.h"
#include "app/character/InfluencerRules.h"
#include "app/design/ImageCache.h"
#include "app/generate/GenQueue.h"
#include "app/generate/GenerateControl.h"
#include "app/generate/GenerationRun.h"
#include "app/generate/PromptBar.h"
#include "app/generate/PromptField.h"
#include "app/home/DeckCard.h"
#include "app/home/HomeArea.h"
#include "app/home/HomeComposerParts.h"
#include "app/home/HomeHero.h"
#include "app/home/HomeStarter.h"
#include "app/home/HomeView.h"
#include "app/home/PosterDeck.h"
#include "app/library/ModelPickerModel.h"
#include "app/prefs/PrefsActions.h"
#include "app/prefs/PrefsState.h"
#include "app/shell/StudioCommands.h"
#include "app/window/WorkspaceArea.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// A downloaded engine checkpoint that region edits can use.
const QString kShownRegionModel = QStringLiteral("flux_1_schnell_q8p.ckpt");

// The studio window on the canvas, connected to the engine, with its models loaded.
struct ShownStudio {
    WindowFixture w;

    explicit ShownStudio(StandinEngine::Options engine = {}) : w(false, engine) {
        w.app->window().resize(1560, 940);
        w.app->window().show();
        w.state().workspace().setShowHome(false);
        QCoreApplication::processEvents();
        run(w.view().autoStartEngineOnce());
        EXPECT_TRUE(waitUntil(
            [&] { return w.view().engine().online() && !model().engineModels().isEmpty(); }));
        run(w.view().engine().refreshDTModels());
        model().setPrompt(QStringLiteral("a lighthouse"));
    }
    StudioModel& model() { return w.view().model(); }
    EngineClient& engine() { return w.view().engine(); }
    StudioWindow& window() { return w.app->window(); }
    GenerateButton* generateButton() { return w.view().findChild<GenerateButton*>(); }
    CanvasArea* area() { return qobject_cast<CanvasArea*>(w.view().workspaceArea()->canvasArea()); }
    bool runEnds() {
        return waitUntil([&] {
            return !w.state().generation().generateArmed() &&
                   !w.state().generation().inpainting() && !model().isGenerating();
        });
    }
    void press(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // A checkpoint file in the engine's models folder, which its lists then show downloaded.
    void putCheckpoint(const QString& ckpt) {
        const QString dir = QDir(w.engine.dataDir()).filePath(u"models/checkpoints"_qs);
        QDir().mkpath(dir);
        QFile file(QDir(dir).filePath(ckpt));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kelmora-standin test\n");
    }
    // Deletes the Storage panel's item whose path ends in `name`, as its trash button does;
    // false when the panel lists no such item.
    bool deleteInStorage(const QString& name) {
        PrefsActions& prefs = *w.view().findChild<PrefsActions*>();
        run(prefs.loadStorage());
        if (!prefs.state().storageInfo()) return false;
        std::optional<StorageItem> item;
        for (const StorageItem& i : prefs.state().storageInfo()->items)
            if (i.path.endsWith(name)) item = i;
        if (!item) return false;
        run(prefs.deleteStorage(*item));
        return true;
    }
    // One image of this size made by the engine with the selected model, shown on the canvas.
    StoredGeneration make(QSize size) {
        model().setWidth(size.width());
        model().setHeight(size.height());
        run(model().generate());
        EXPECT_FALSE(model().lastError()) << model().lastError().value_or(QString()).toStdString();
        QCoreApplication::processEvents();
        return model().history().first();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

QMessageBox* waitForQuitQuestion(StudioWindow& window) {
    waitUntil([&] { return window.quitQuestion() != nullptr; }, 2000);
    return window.quitQuestion();
}

void clickQuitButton(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

}  // namespace

// Ctrl+Q or closing the window during a run of three images asks first and keeps the window
// when the user stays; "Quit" then closes it.
TEST(QuitWhileMaking, QuittingDuringARunAsksFirst) {
    ShownStudio s(StandinEngine::Options{.workMs = 60000});
    s.w.state().generation().setBatch(3);
    s.press(s.generateButton());
    ASSERT_TRUE(waitUntil([&] { return s.model().isGenerating(); }));
    StudioWindow& window = s.window();
    QAction* quit = window.commands().action(StudioCommands::Command::quit);
    ASSERT_NE(quit, nullptr);

    struct Way {
        const char* name;
        std::function<void()> quit;
    };
    const QList<Way> ways{
        {"Ctrl+Q", [&] { quit->trigger(); }},
        {"closing the window", [&] { window.close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.quit();
        QMessageBox* box = waitForQuitQuestion(window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->informativeText(), "3 images are still being made. Quit anyway?");
        EXPECT_TRUE(window.isVisible());
        clickQuitButton(box, QStringLiteral("Cancel"));
        s.settle();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(s.model().isGenerating());
    }

    quit->trigger();
    QMessageBox* box = waitForQuitQuestion(window);
    ASSERT_NE(box, nullptr);
    clickQuitButton(box, QStringLiteral("Quit"));
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    run(s.engine().cancelGeneration());
}

// The run goes on under the question: its text follows the images still being made, and says
// so once none is; "Quit" still closes the window.
TEST(QuitWhileMaking, TheQuestionFollowsTheWorkUnderIt) {
    ShownStudio s(StandinEngine::Options{.workMs = 800});
    s.w.state().generation().setBatch(2);
    s.press(s.generateButton());
    ASSERT_TRUE(waitUntil([&] { return s.model().isGenerating(); }));
    StudioWindow& window = s.window();
    window.commands().action(StudioCommands::Command::quit)->trigger();
    QMessageBox* box = waitForQuitQuestion(window);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), "2 images are still being made. Quit anyway?");
    EXPECT_TRUE(waitUntil(
        [&] { return box->informativeText() == "1 image is still being made. Quit anyway?"; },
        20000));
    EXPECT_TRUE(
        waitUntil([&] { return box->informativeText() == StudioWindow::nothingLeftText; }, 20000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(s.w.state().generation().genQueue().size(), 2);
    clickQuitButton(box, QStringLiteral("Quit"));
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
}

// With nothing being made, Ctrl+Q quits at once, as before.
TEST(QuitWhileMaking, WithNothingRunningQuitCloses) {
    ShownStudio s;
    EXPECT_EQ(GenerationRun::quitQuestionText(1), "1 image is still being made. Quit anyway?");
    s.window().commands().action(StudioCommands::Command::quit)->trigger();
    s.settle();
    EXPECT_FALSE(s.window().isVisible());
    EXPECT_EQ(s.window().quitQuestion(), nullptr);
}

// An older, larger image on the canvas with a smaller generation area arms a region. Generate
// from the home page makes a whole image with the model shown; on the canvas, a selected model
// that cannot edit regions makes a whole image with itself (the control says "Generate"), while
// the region model itself says "Generate Region" and edits the region.
TEST(RegionOnlyWhereShown, GenerateEditsARegionOnlyWhereTheCanvasSaysSoWithTheModelShown) {
    ShownStudio s;
    s.putCheckpoint(kShownRegionModel);
    run(s.w.view().context().refreshModelLists());
    s.model().setSelectedModelID(QStringLiteral("z-image-turbo"));
    s.make({1536, 1536});
    s.model().setWidth(1024);
    s.model().setHeight(1024);
    s.settle();
    ASSERT_TRUE(s.w.state().generation().inpaintRegion().has_value());

    struct Case {
        const char* name;
        QString model;
        bool fromHome;
        QString label;  // the canvas's Generate control before the press
        bool regionEdit;
    };
    const QList<Case> cases{
        {"a model that cannot edit regions, on the canvas", "z-image-turbo", false, "Generate",
         false},
        {"the region model, from the home page", kShownRegionModel, true, "Generate Region", false},
        {"the region model, on the canvas", kShownRegionModel, false, "Generate Region", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old, large image on the canvas again, the frame covering part of it.
        s.w.state().canvas().setFeaturedID(s.model().history().last().id);
        s.model().setSelectedModelID(c.model);
        s.model().setWidth(1024);
        s.model().setHeight(1024);
        s.settle();
        ASSERT_TRUE(s.w.state().generation().inpaintRegion().has_value());
        EXPECT_EQ(s.generateButton()->label().text, c.label);
        const qsizetype before = s.model().history().size();
        if (c.fromHome) {
            s.w.state().workspace().setShowHome(true);
            s.settle();
            auto* home = s.w.view().findChild<HomeComposerGenerateButton*>();
            s.press(home);
        } else {
            s.press(s.generateButton());
        }
        ASSERT_TRUE(s.runEnds());
        const GenJob ran = s.w.state().generation().genQueue().first();
        ASSERT_EQ(ran.status, GenJob::Status::done) << ran.error.value_or(QString()).toStdString();
        // A region edit reads the history once its job has finished.
        ASSERT_TRUE(waitUntil([&] { return s.model().history().size() == before + 1; }));
        const StoredGeneration made = s.model().history().first();
        const GenJob job = s.w.state().generation().genQueue().first();
        EXPECT_EQ(job.label.startsWith(GenerationRun::regionLabelPrefix), c.regionEdit);
        EXPECT_EQ(made.modelID, c.model);
        if (!c.regionEdit) {
            EXPECT_EQ(QSize(made.width, made.height), QSize(1024, 1024));
        }
        s.w.state().workspace().setShowHome(false);
        s.settle();
    }
}

// A product batch leaves a social export (a tool's 1920×1080 image) newest on the canvas while
// its studio is shown, with the generation size back at the user's 1024². Back on the canvas, a
// prompt typed there runs as the Generate control says: a region edit only under "Generate
// Region" (the region model), a whole image under "Generate" (a model that cannot edit regions).
TEST(RegionOnlyWhereShown, AfterAToolsImageArrivesTheRunIsWhatTheControlSays) {
    ShownStudio s;
    s.putCheckpoint(kShownRegionModel);
    run(s.w.view().context().refreshModelLists());
    auto* bar = s.w.view().findChild<PromptBar*>();
    ASSERT_NE(bar, nullptr);

    struct Case {
        const char* name;
        QString model;
        QString label;
        bool regionEdit;
    };
    const QList<Case> cases{
        {"the region model", kShownRegionModel, "Generate Region", true},
        {"a model that cannot edit regions", "z-image-turbo", "Generate", false},
    };
    int exported = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.model().setSelectedModelID(c.model);
        s.model().setWidth(1024);
        s.model().setHeight(1024);
        s.w.state().canvas().setFeaturedID(std::nullopt);
        // The product studio shown: a scene made at its own size, then the kit's social size
        // registered as a tool's image, then the user's size back.
        s.w.state().workspace().setAppMode(AppMode::product);
        s.settle();
        const StoredGeneration scene = s.make({1536, 1024});
        const QString file = QStringLiteral("social_%1.png").arg(++exported);
        QImage social(1920, 1080, QImage::Format_RGB32);
        social.fill(Qt::darkCyan);
        ASSERT_TRUE(social.save(QFileInfo(*s.model().imageURL(scene)).dir().filePath(file)));
        run(s.model().registerDerivedImages(
            scene.project, {ToolImage{file, 1920, 1080, QStringLiteral("Social 1920×1080")}}));
        s.model().setWidth(1024);
        s.model().setHeight(1024);
        s.w.state().workspace().setAppMode(AppMode::photo);
        s.settle();
        ASSERT_EQ(s.model().history().first().file, file);

        bar->promptField()->setFocus();
        bar->promptField()->selectAll();
        QTest::keyClicks(bar->promptField(), QStringLiteral("a lighthouse at dusk"));
        s.settle();
        EXPECT_EQ(s.generateButton()->label().text, c.label);
        const QString shown = s.generateButton()->label().text;
        s.press(s.generateButton());
        ASSERT_TRUE(s.runEnds());
        const GenJob job = s.w.state().generation().genQueue().first();
        ASSERT_EQ(job.status, GenJob::Status::done) << job.error.value_or(QString()).toStdString();
        EXPECT_EQ(job.label.startsWith(GenerationRun::regionLabelPrefix), c.regionEdit);
        // Whatever the case, the run is what the control said at the press.
        EXPECT_EQ(job.label.startsWith(GenerationRun::regionLabelPrefix),
                  shown == QStringLiteral("Generate Region"));
        s.settle();
    }
}

// Choosing a project in the projects panel shows its newest image fitted to the canvas, as the
// canvas's project menu does.
TEST(RegionOnlyWhereShown, AProjectChosenInTheProjectsPanelIsFitted) {
    ShownStudio s;
    s.model().setSelectedModelID(QStringLiteral("z-image-turbo"));
    s.make({512, 512});
    s.settle();
    // A second project whose newest image is large.
    s.model().setSelectedProject(QStringLiteral("Large"));
    s.make({1536, 1536});
    s.model().setSelectedProject(QStringLiteral("Genel"));
    run(s.model().refresh());
    s.model().setWidth(512);
    s.model().setHeight(512);
    s.w.state().canvas().setFitToken(s.w.state().canvas().fitToken() + 1);
    s.settle();
    ZoomableCanvas* canvas = s.area()->stage()->canvas();
    ASSERT_TRUE(
        waitUntil([&] { return canvas->imageRect() && canvas->imageRect()->width() == 512; }));
    const qreal smallZoom = canvas->zoom();

    ASSERT_TRUE(s.w.clickProjectRow(u"Large"_qs));
    ASSERT_TRUE(waitUntil([&] {
        return s.model().selectedProject() == u"Large"_qs && canvas->imageRect() &&
               canvas->imageRect()->width() == 1536;
    }));
    // The whole image is in view: the fit zoomed out to show it.
    EXPECT_TRUE(waitUntil([&] { return canvas->zoom() < smallZoom * 0.5; }));
    const QRectF shown = QRectF(canvas->fromBoard(canvas->imageRect()->topLeft()),
                                canvas->fromBoard(canvas->imageRect()->bottomRight()));
    EXPECT_TRUE(QRectF(canvas->rect()).contains(shown)) << "image past the canvas";
}

// A model deleted in Storage leaves every model list: the library's rows and the persona
// editor's Base Model list, which both read the engine's checkpoint list.
TEST(ModelListsFollow, ADeleteInStorageLeavesEveryModelList) {
    ShownStudio s;
    const QString canny = QStringLiteral("flux_1_canny_dev_q5p.ckpt");
    s.putCheckpoint(canny);
    const auto offered = [&] {
        for (const DTModel& m : InfluencerRules::installedModels(s.engine().dtModels()))
            if (m.ckpt == canny) return true;
        return false;
    };
    // The window's own first read of the list may still be on its way and land after ours.
    ASSERT_TRUE(waitUntil([&] {
        run(s.engine().refreshDTModels());
        return offered();
    }));

    ASSERT_TRUE(s.deleteInStorage(canny));
    EXPECT_FALSE(offered());
}

// A LoRA deleted in Storage is switched off as well: its row leaves the settings' list, so a
// selection left on would go with every generation with nothing on screen to switch it off.
TEST(ModelListsFollow, ALoraDeletedInStorageIsNoLongerSent) {
    ShownStudio s;
    const QString lora = QStringLiteral("mine.safetensors");
    const QString dir = QDir(s.w.engine.dataDir()).filePath(u"models/loras"_qs);
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(lora));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kelmora-standin lora\n");
    file.close();
    s.model().setSelectedLoras({LoRARef{lora, 1.0}});

    ASSERT_TRUE(s.deleteInStorage(lora));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(lora)));
    EXPECT_TRUE(s.model().selectedLoras().isEmpty());
}

// The home banner's starter download shows in the library's list without a refresh, and the
// pickers list each model once: the starter (which the engine also names "z-image-turbo") and
// FLUX.1 schnell downloaded from the library (also named "schnell").
TEST(ModelListsFollow, AStarterDownloadShowsInEveryListAndEachModelOnce) {
    ShownStudio s;
    auto* starter = s.w.view().findChild<HomeStarter*>();
    ASSERT_NE(starter, nullptr);
    starter->downloadStarterModel();
    ASSERT_TRUE(waitUntil(
        [&] { return !s.w.view().findChild<HomeServices*>()->state().starterDownloading(); }));
    const auto downloaded = [&](const QString& ckpt) {
        for (const DTModel& m : s.engine().dtModels())
            if (m.ckpt == ckpt) return m.downloaded;
        return false;
    };
    EXPECT_TRUE(downloaded(u"z_image_turbo_1.0_q6p.ckpt"_qs));

    const QString schnell = QStringLiteral("flux_1_schnell_q8p.ckpt");
    WindowActions::call(s.w.view().actions().startModelDownload, schnell);
    ASSERT_TRUE(waitUntil([&] { return s.model().selectedModelID() == schnell; }));
    EXPECT_TRUE(downloaded(schnell));

    QSettings settings;
    const ModelCatalog catalog = s.model().effectiveCatalog();
    QStringList names;
    for (const ModelPickerGroup& group : ModelPickerModel::popoverGroups(
             catalog, s.model().selectedModelID(), PrivateLock::read(settings, true)))
        for (const ModelPickerRow& row : group.rows) names.append(row.model.displayName);
    EXPECT_EQ(names.count(u"FLUX.1 schnell"_qs), 1) << names.join(", ").toStdString();
    EXPECT_EQ(names.count(u"Z-Image Turbo 1.0"_qs), 1) << names.join(", ").toStdString();
    EXPECT_FALSE(names.contains(u"Z-Image Turbo"_qs)) << names.join(", ").toStdString();
}

// "Network error: Connection refused." under the canvas goes once the engine answers again.
TEST(StaleEngineError, TheErrorOfAnUnreachableEngineGoesWhenItAnswersAgain) {
    ShownStudio s;
    s.model().setSelectedModelID(QStringLiteral("z-image-turbo"));
    auto* error = s.w.view().findChild<QLabel*>(u"lastError"_qs);
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(s.w.engine.stop());
    run(s.model().generate());
    ASSERT_TRUE(s.model().lastError().has_value());
    EXPECT_TRUE(s.model().lastError()->startsWith(u"Network error:"_qs));
    run(s.engine().ping());
    ASSERT_FALSE(s.engine().online());
    s.settle();
    EXPECT_TRUE(error->isVisible());

    ASSERT_TRUE(s.w.engine.restart());
    run(s.engine().ping());
    s.settle();
    EXPECT_TRUE(s.engine().online());
    EXPECT_EQ(s.model().lastError(), std::nullopt);
    EXPECT_FALSE(error->isVisible());
}

// The canvas is made behind the home page once the home page is on screen, so the first
// Generate from the home page shows its job at once.
namespace {

// Holds every picture decode back until released (at the latest when it goes).
class HeldPictureDecodes {
public:
    HeldPictureDecodes() : m_threads(ImageCache::decodePool().maxThreadCount()) {
        QSemaphore started;
        for (int i = 0; i < m_threads; ++i)
            ImageCache::decodePool().start([this, &started] {
                started.release();
                m_release.acquire();
            });
        started.acquire(m_threads);
    }
    ~HeldPictureDecodes() { release(); }
    void release() {
        m_release.release(m_threads);
        m_threads = 0;
    }

private:
    int m_threads;
    QSemaphore m_release;
};

// Counts the paints a widget receives.
class HeroPaintCounter : public QObject {
public:
    explicit HeroPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

// The canvas behind the home page is made once the page's posters are on screen, not while
// they are still being decoded after the page's first frame: made in between, it held back
// the pictures the page was waiting for.
TEST(FirstGenerate, TheCanvasIsMadeOnceTheHomePagesPostersAreOnScreen) {
    ImageCache::shared().clear();
    HeldPictureDecodes held;
    WindowFixture w;
    w.app->window().resize(1560, 940);
    WorkspaceArea* area = w.view().workspaceArea();
    auto* home = qobject_cast<HomeView*>(area->homeView());
    ASSERT_NE(home, nullptr);
    HeroPaintCounter heroPaints(home->hero());
    w.app->window().show();
    ASSERT_TRUE(waitUntil([&] { return heroPaints.paints > 0; }));
    // What the first frame left for the events after it has run.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const QList<DeckCard*> cards = home->hero()->deck()->cards();
    ASSERT_FALSE(cards.isEmpty());
    EXPECT_FALSE(cards.first()->hasImage());
    EXPECT_EQ(area->canvasArea(), nullptr);

    held.release();
    EXPECT_TRUE(waitUntil([&] { return area->canvasArea() != nullptr; }));
    for (DeckCard* card : cards) {
        if (card->isHidden()) continue;
        EXPECT_TRUE(card->hasImage());
        EXPECT_TRUE(card->isPictureShown());
    }
    EXPECT_EQ(area->currentView(), area->homeView());
}

TEST(FirstGenerate, TheCanvasIsMadeBeforeTheFirstGenerateFromTheHomePage) {
    WindowFixture w;
    w.app->window().resize(1560, 940);
    w.app->window().show();
    WorkspaceArea* area = w.view().workspaceArea();
    ASSERT_TRUE(w.state().workspace().showHome());
    EXPECT_TRUE(waitUntil([&] { return area->canvasArea() != nullptr; }));
    EXPECT_EQ(area->currentView(), area->homeView());
    run(w.view().autoStartEngineOnce());
    ASSERT_TRUE(waitUntil([&] { return w.view().engine().online(); }));

    w.view().model().setPrompt(QStringLiteral("a lighthouse"));
    QCoreApplication::processEvents();
    auto* home = w.view().findChild<HomeComposerGenerateButton*>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(home->isEnabled());
    QTest::mouseClick(home, Qt::LeftButton, {}, home->rect().center());
    // Before the event loop runs again: the job is on the canvas.
    EXPECT_FALSE(w.state().generation().genQueue().isEmpty());
    EXPECT_EQ(area->currentView()->objectName(), u"photoStudio"_qs);
    EXPECT_TRUE(waitUntil([&] {
        return !w.state().generation().generateArmed() && !w.view().model().isGenerating();
    }));
}
