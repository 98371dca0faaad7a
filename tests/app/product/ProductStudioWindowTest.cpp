// The product studio in a whole window on the stand-in engine, driven with real clicks and keys:
// the screen's defaults and controls, the photo's cut-out preview, scene runs, ad kits, saved
// copies, the folder batch, the busy gate and a fresh screen on every visit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>

#include "AppLook.h"
#include "Coro.h"
#include "FifoProbe.h"
#include "ImageDifference.h"
#include "PoolHeld.h"
#include "SyntheticImages.h"
#include "TestEnv.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/CanvasStage.h"
#include "app/canvas/ZoomableCanvas.h"
#include "app/design/GlassTabs.h"
#include "app/design/ImageCache.h"
#include "app/design/LocalImage.h"
#include "app/generate/BusyGate.h"
#include "app/product/Checkerboard.h"
#include "app/product/ChoiceChip.h"
#include "app/product/CountStepper.h"
#include "app/product/KeptLookButton.h"
#include "app/product/KeptLookFrame.h"
#include "app/product/LazyGrid.h"
#include "app/product/ProductPipeline.h"
#include "app/product/ProductStudioView.h"
#include "app/product/ResultPicture.h"
#include "app/product/ResultsPane.h"
#include "app/product/TextOverlay.h"
#include "app/tools/BackgroundRemoval.h"
#include "app/tools/SmartCrop.h"
#include "app/window/WorkspaceArea.h"
#include "kit/AppPaths.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

const QString kleinModel = QStringLiteral("flux_2_klein_4b_q6p.ckpt");

QImage productPhoto(int w, int h) {
    return synthetic::discsOnTexture(
        w, h, {Disc{QPointF(w / 2.0, h / 2.0), std::min(w, h) * 0.28, QColor(40, 90, 200)}});
}

QImage flatPhoto(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(120, 120, 120));
    return image;
}

ChoiceChip* chipNamed(const QList<ChoiceChip*>& chips, const QString& text) {
    for (ChoiceChip* c : chips)
        if (c->text() == text) return c;
    return nullptr;
}

QStringList selected(const QList<ChoiceChip*>& chips) {
    QStringList out;
    for (ChoiceChip* c : chips)
        if (c->isSelected()) out << c->text();
    return out;
}

// The whole widget is on screen: shown, and not cut by the scroll area (or anything else) it
// sits in.
bool wholeInView(QWidget* widget) {
    return widget->isVisible() && !widget->rect().isEmpty() &&
           widget->visibleRegion().boundingRect() == widget->rect();
}

void clickSegment(GlassTabs* tabs, int index) {
    QCoreApplication::processEvents();  // a bar just shown is laid out first
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segmentRects()[index].center().toPoint());
}

// What a widget's paint asks of a painter: pictures drawn scaled, and words.
class PaintRecord : public QPaintDevice {
public:
    PaintRecord(QSize size) : m_size(size) {}
    int scaledPictures() const { return m_engine.scaled; }
    int words() const { return m_engine.words; }
    int shapes() const { return m_engine.shapes; }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return m_size.width();
            case PdmHeight:
                return m_size.height();
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(QPaintDevice::devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(AllFeatures) {}
        int scaled = 0, words = 0, shapes = 0;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
            if (r.size() != sr.size()) ++scaled;
        }
        void drawImage(const QRectF& r, const QImage&, const QRectF& sr,
                       Qt::ImageConversionFlags) override {
            if (r.size() != sr.size()) ++scaled;
        }
        void drawTextItem(const QPointF&, const QTextItem&) override { ++words; }
        void drawPath(const QPainterPath&) override { ++shapes; }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++shapes; }
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override { ++shapes; }
        void drawRects(const QRectF*, int) override { ++shapes; }
        void drawRects(const QRect*, int) override { ++shapes; }
        void drawLines(const QLineF*, int) override { ++shapes; }
        void drawLines(const QLine*, int) override { ++shapes; }
        Type type() const override { return User; }
    };
    QSize m_size;
    mutable Engine m_engine;
};

struct ProductWindow : ::testing::Test {
    WindowFixture w;
    QTemporaryDir files;
    QStringList savedAs;

    // `engine`: how the stand-in runs (a slow generation, say).
    explicit ProductWindow(StandinEngine::Options engine = {}) : w(false, std::move(engine)) {
        w.app->window().resize(1560, 940);
        w.app->window().show();
        // Tests of one program share the projects folder: each works in a project of its own.
        StudioModel& model = w.context().model();
        model.setSelectedProject(QUuid::createUuid().toString(QUuid::Id128));
        run(model.refresh());
    }
    ProductStudioView* open() {
        w.state().workspace().setShowHome(false);
        w.state().workspace().setAppMode(AppMode::product);
        QCoreApplication::processEvents();
        test::waitForStudio(w.view());
        ProductStudioView* view = w.view().findChild<ProductStudioView*>();
        if (view) {
            view->panels().openFile = [this](QWidget*, const QString& title, const QString&,
                                             FilePanels::Done done) {
                if (title.contains("logo") && !logoAnswer.isEmpty()) done(logoAnswer);
                if (!title.contains("logo") && !photoAnswer.isEmpty()) done(photoAnswer);
            };
            view->panels().openFolder = [this](QWidget*, const QString&, const QString& button,
                                               FilePanels::Done done) {
                folderButton = button;
                if (!folderAnswer.isEmpty()) done(folderAnswer);
            };
            view->panels().saveFile = [this](QWidget*, const QString&, const QString& suggested,
                                             const QString&, FilePanels::Done done) {
                savedAs << suggested;
                if (!saveAnswer.isEmpty()) done(saveAnswer);
            };
        }
        return view;
    }
    void goOnline() {
        run(w.view().engineProcess().autoStartEngineOnce());
        // The window may have asked first: its answer lands a moment later.
        EngineClient& engine = w.context().engine();
        waitUntil([&engine] { return engine.online(); });
        ASSERT_TRUE(engine.online());
        w.context().model().setSelectedModelID(kleinModel);
    }
    QString save(const QString& name, const QImage& image) {
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, name.endsWith(".JPG") ? "JPG" : "PNG"));
        return path;
    }
    // Chooses the photo through the button and waits for its preview.
    void choosePhoto(ProductStudioView* view, const QString& path) {
        photoAnswer = path;
        QSignalSpy preview(&view->studio(), &ProductStudio::previewEnded);
        QTest::mouseClick(view->photoButton(), Qt::LeftButton);
        ASSERT_TRUE(preview.wait(20000));
    }
    void clickAndWait(ProductStudioView* view, QAbstractButton* button, int ms = 120000) {
        QCoreApplication::processEvents();  // new tiles are laid out first
        QSignalSpy ended(&view->studio(), &ProductStudio::operationEnded);
        QTest::mouseClick(button, Qt::LeftButton);
        // A quick operation may already have ended inside the click.
        if (ended.isEmpty()) {
            ASSERT_TRUE(ended.wait(ms));
        }
    }
    QString projectDir() {
        return GenerationStore(AppPaths::projectsRoot())
            .projectDir(w.context().model().selectedProject());
    }
    // A result of the selected project named `file`, written there as `image` unless null.
    StoredGeneration result(const QString& id, const QString& file, const QImage& image = {}) {
        const QString dir = projectDir();
        QDir().mkpath(dir);
        if (!image.isNull()) {
            EXPECT_TRUE(image.save(QDir(dir).filePath(file)));
        }
        StoredGeneration g;
        g.id = id;
        g.file = file;
        g.project = w.context().model().selectedProject();
        return g;
    }

    QString photoAnswer, logoAnswer, folderAnswer, saveAnswer, folderButton;
};

}  // namespace

TEST_F(ProductWindow, AFreshScreenShowsTheDefaults) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    w.context().engine().setOnline(false);
    EXPECT_EQ(view->controlsScroll()->width(), 344);
    EXPECT_EQ(selected(view->categoryChips()), QStringList{"Studio"});
    QStringList scenes;
    for (ChoiceChip* c : view->sceneChips()) scenes << c->text();
    EXPECT_EQ(scenes, (QStringList{"Seamless", "Pedestal", "Color gradient", "Textured paper"}));
    EXPECT_TRUE(selected(view->sceneChips()).isEmpty());
    EXPECT_TRUE(selected(view->goalCards()).isEmpty());
    EXPECT_FALSE(view->goalHint()->isVisibleTo(view));
    EXPECT_EQ(view->modelMenu()->currentText(), "Auto (selected model)");
    EXPECT_EQ(view->variationsHeader()->text(), "Variations: 2");
    EXPECT_EQ(view->variationsStepper()->label()->text(), "2 options");
    EXPECT_EQ(view->generateButton()->text(), "Generate 2 variations");
    EXPECT_FALSE(view->generateButton()->isEnabled());
    EXPECT_TRUE(view->kitSwitch()->isChecked());
    EXPECT_EQ(view->photoButton()->text(), "Choose product photo…");
    EXPECT_EQ(view->logoButton()->text(), "Add logo…");
    EXPECT_TRUE(view->emptyState()->isVisibleTo(view));
    EXPECT_TRUE(view->offlineLine()->isVisibleTo(view));
    EXPECT_FALSE(view->batchButton()->isEnabled());
    EXPECT_FALSE(view->statusLine()->isVisibleTo(view));
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
}

TEST_F(ProductWindow, GoalCardsPickCategorySceneAndCountAndStaySelected) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(chipNamed(view->goalCards(), "Luxury brand"), Qt::LeftButton);
    EXPECT_EQ(selected(view->goalCards()), QStringList{"Luxury brand"});
    EXPECT_EQ(selected(view->categoryChips()), QStringList{"Luxury"});
    EXPECT_EQ(selected(view->sceneChips()), QStringList{"Silk fabric"});
    EXPECT_EQ(view->variationsHeader()->text(), "Variations: 2");
    EXPECT_EQ(view->goalHint()->text(), "Dramatic, premium light — jewelry, cosmetics, watches.");

    QTest::mouseClick(chipNamed(view->goalCards(), "E-commerce listing"), Qt::LeftButton);
    EXPECT_EQ(view->variationsHeader()->text(), "Variations: 3");
    EXPECT_EQ(selected(view->sceneChips()), QStringList{"Seamless"});

    // Another category and scene leave the goal card and its hint alone.
    QTest::mouseClick(chipNamed(view->categoryChips(), "Nature"), Qt::LeftButton);
    EXPECT_TRUE(selected(view->sceneChips()).isEmpty());
    QTest::mouseClick(chipNamed(view->sceneChips(), "Water surface"), Qt::LeftButton);
    EXPECT_EQ(selected(view->goalCards()), QStringList{"E-commerce listing"});
    EXPECT_TRUE(view->goalHint()->isVisibleTo(view));
    // The chosen scene stays chosen when its chip is no longer shown.
    QTest::mouseClick(chipNamed(view->categoryChips(), "Seasonal"), Qt::LeftButton);
    ASSERT_TRUE(view->studio().state().selectedScene);
    EXPECT_EQ(view->studio().state().selectedScene->id, "na-water");
}

TEST_F(ProductWindow, StepperMenuLogoAndAdTextControls) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    CountStepper* stepper = view->variationsStepper();
    for (int i = 0; i < 5; ++i) QTest::mouseClick(stepper->plusButton(), Qt::LeftButton);
    EXPECT_EQ(view->studio().state().variations, 4);
    EXPECT_FALSE(stepper->plusButton()->isEnabled());
    for (int i = 0; i < 5; ++i) QTest::mouseClick(stepper->minusButton(), Qt::LeftButton);
    EXPECT_EQ(view->studio().state().variations, 1);
    EXPECT_EQ(view->generateButton()->text(), "Generate scene");
    EXPECT_EQ(stepper->label()->text(), "1 options");

    QComboBox* menu = view->modelMenu();
    QTest::keyClick(menu, Qt::Key_Down);  // to "Z-Image Turbo · fast"
    QTest::keyClick(menu, Qt::Key_Down);  // to "FLUX dev · photoreal"
    EXPECT_EQ(menu->currentText(), "FLUX dev · photoreal");
    EXPECT_EQ(view->studio().state().modelChoice, "dev");
    QTest::keyClick(menu, Qt::Key_Home);
    EXPECT_EQ(view->studio().state().modelChoice, std::nullopt);

    logoAnswer = save("brand-logo.png", flatPhoto(40, 20));
    QTest::mouseClick(view->logoButton(), Qt::LeftButton);
    EXPECT_EQ(view->logoButton()->text(), "Change…");
    EXPECT_TRUE(view->logoRemoveButton()->isVisibleTo(view));
    EXPECT_EQ(view->logoName()->text(), "brand-logo.png");
    EXPECT_EQ(view->cornerTabs()->selection().toString(), "br");
    clickSegment(view->cornerTabs(), 3);
    EXPECT_EQ(view->studio().state().logoCorner, "tl");
    QTest::mouseClick(view->logoRemoveButton(), Qt::LeftButton);
    EXPECT_FALSE(view->logoName()->isVisibleTo(view));
    EXPECT_FALSE(view->cornerTabs()->isVisibleTo(view));
    EXPECT_EQ(view->logoButton()->text(), "Add logo…");
    EXPECT_EQ(view->studio().state().logoCorner, "tl");  // kept for the next logo

    QTest::keyClicks(view->headlineField(), "   ");
    EXPECT_FALSE(view->bandTabs()->isVisibleTo(view));
    QTest::keyClicks(view->headlineField(), "S");
    EXPECT_TRUE(view->bandTabs()->isVisibleTo(view));
    EXPECT_EQ(view->bandTabs()->selection().toBool(), false);
    clickSegment(view->bandTabs(), 1);
    EXPECT_TRUE(view->studio().state().adTextTop);
    QTest::keyClicks(view->subtextField(), "Now 30% off");
    EXPECT_EQ(view->studio().state().adSubtext, "Now 30% off");
}

TEST_F(ProductWindow, OfflineRefusesRunsWhateverTheModel) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    w.context().model().setSelectedModelID("gpt-image-1.5-high");  // a cloud model
    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    w.context().engine().setOnline(false);
    EXPECT_FALSE(view->generateButton()->isEnabled());
    EXPECT_FALSE(view->batchButton()->isEnabled());
    EXPECT_TRUE(view->offlineLine()->isVisibleTo(view));
    view->studio().generate();
    EXPECT_EQ(view->errorLine()->text(), "Engine is offline — start it from Home.");
    EXPECT_FALSE(view->studio().state().busy);
}

TEST_F(ProductWindow, ThePreviewFollowsTheChosenPhoto) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    photoAnswer = save("photo.png", productPhoto(120, 90));
    QSignalSpy preview(&view->studio(), &ProductStudio::previewEnded);
    QTest::mouseClick(view->photoButton(), Qt::LeftButton);
    // Until the cut-out arrives the line asks for a clear photo.
    EXPECT_TRUE(view->noSubjectLine()->isVisibleTo(view));
    EXPECT_EQ(view->photoButton()->text(), "Change…");
    ASSERT_TRUE(preview.wait(20000));
    EXPECT_TRUE(view->preview()->isVisibleTo(view));
    EXPECT_TRUE(view->previewDone()->isVisibleTo(view));
    EXPECT_EQ(view->preview()->image().size(), QSize(120, 90));
    EXPECT_FALSE(view->noSubjectLine()->isVisibleTo(view));

    choosePhoto(view, save("flat.png", flatPhoto(80, 80)));
    EXPECT_FALSE(view->preview()->isVisibleTo(view));
    EXPECT_TRUE(view->noSubjectLine()->isVisibleTo(view));
}

// A file that holds no picture (a text file named like a photo) is named as such as soon as it
// is chosen, not as a photo without a subject; a moved one as gone; a real photo then clears it.
TEST_F(ProductWindow, AChosenFileThatIsNoPictureIsNamedAtOnce) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    QFile notes(files.filePath("notes.png"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("shopping list\n");
    notes.close();
    struct Case {
        const char* name;
        QString path;
        QString line;  // the problem line, or empty for none
        bool noSubject;
    };
    const Case cases[] = {
        {"not a picture", notes.fileName(),
         "“notes.png” is not an image — choose a photo of the product.", false},
        {"a picture without a subject", save("flat.png", flatPhoto(80, 80)), "", true},
        {"gone before it was read", files.filePath("nowhere.png"),
         "“nowhere.png” is no longer there (moved or deleted?) — choose it again.", false},
        {"a product photo", save("photo.png", productPhoto(120, 90)), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choosePhoto(view, c.path);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->noSubjectLine()->isVisibleTo(view), c.noSubject);
        EXPECT_EQ(view->photoProblemLine()->isVisibleTo(view), !c.line.isEmpty());
        if (!c.line.isEmpty()) {
            EXPECT_EQ(view->photoProblemLine()->text(), c.line);
        }
        EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
    }
    EXPECT_TRUE(view->preview()->isVisibleTo(view));
}

// The user chooses another project once a run is done: an ad kit of its shot goes beside the
// shot, in the run's project, and the line names that project, since the gallery shows another.
TEST_F(ProductWindow, AnAdKitOfAShotInAnotherProjectNamesThatProject) {
    goOnline();
    StudioModel& model = w.context().model();
    const QString runProject = model.selectedProject();
    const QString other = QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(QDir().mkpath(GenerationStore(AppPaths::projectsRoot()).projectDir(other)));
    run(model.refresh());
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    QTest::mouseClick(view->variationsStepper()->minusButton(), Qt::LeftButton);
    clickAndWait(view, view->generateButton());
    ASSERT_EQ(view->tiles().size(), 1);

    ASSERT_TRUE(w.clickProjectRow(other));
    ASSERT_TRUE(waitUntil([&] { return model.selectedProject() == other; }));
    ASSERT_EQ(view->tiles().size(), 1);
    clickAndWait(view, view->tiles().first()->adKitButton());
    EXPECT_EQ(view->statusLine()->text(), "✓ 4 social sizes added to project “" + runProject + "”");
    const QString store = AppPaths::projectsRoot();
    EXPECT_EQ(QDir(GenerationStore(store).projectDir(runProject))
                  .entryList({"social_*.png"}, QDir::Files)
                  .size(),
              4);
    EXPECT_TRUE(QDir(GenerationStore(store).projectDir(other))
                    .entryList({"social_*.png"}, QDir::Files)
                    .isEmpty());

    // Back in the run's project, the next kit is in the gallery shown.
    ASSERT_TRUE(w.clickProjectRow(runProject));
    ASSERT_TRUE(waitUntil([&] { return model.selectedProject() == runProject; }));
    clickAndWait(view, view->tiles().last()->adKitButton());
    EXPECT_EQ(view->statusLine()->text(), "✓ 4 social sizes added to the gallery");
}

TEST_F(ProductWindow, ARunCompositesEveryVariationAndPutsTheSettingsBack) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    StudioModel& model = w.context().model();
    model.setPrompt("my own prompt");
    model.setWidth(640);
    model.setHeight(832);
    model.setInitImagePath(QStringLiteral("/tmp/init.png"));
    model.setSeedText("77");
    const ProductPipeline::SceneSettings before = ProductPipeline::SceneSettings::of(model);

    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Pedestal"), Qt::LeftButton);
    QTest::keyClicks(view->extraField(), "warm");
    QTest::mouseClick(view->variationsStepper()->plusButton(), Qt::LeftButton);

    QSignalSpy ended(&view->studio(), &ProductStudio::operationEnded);
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    EXPECT_TRUE(view->studio().state().busy);
    EXPECT_EQ(view->generateButton()->text(), "Working…");
    EXPECT_FALSE(view->generateButton()->isEnabled());
    EXPECT_TRUE(BusyGate::forWindow(w.context()).busy());
    EXPECT_EQ(view->statusLine()->text(), "Generating scene… (1/3)");
    // The column stays live while the run works.
    QTest::mouseClick(chipNamed(view->categoryChips(), "Luxury"), Qt::LeftButton);
    EXPECT_EQ(selected(view->categoryChips()), QStringList{"Luxury"});
    ASSERT_TRUE(ended.wait(120000));

    EXPECT_EQ(view->statusLine()->text(), "✓ 3 variations ready — pick one and hit “Ad kit”");
    EXPECT_EQ(view->statusLine()->palette().color(QPalette::WindowText), QColor(52, 199, 89));
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
    EXPECT_FALSE(BusyGate::forWindow(w.context()).busy());
    EXPECT_EQ(ProductPipeline::SceneSettings::of(model), before);

    const QList<StoredGeneration> results = view->studio().state().results;
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(view->tiles().size(), 3);
    EXPECT_FALSE(view->emptyState()->isVisibleTo(view));
    const QRegularExpression name("^product_[0-9A-F]{6}\\.png$");
    for (const StoredGeneration& r : results) {
        EXPECT_TRUE(name.match(r.file).hasMatch()) << r.file.toStdString();
        EXPECT_EQ(r.prompt, "Product scene: Pedestal");
        EXPECT_EQ(QSize(r.width, r.height), QSize(96, 128));  // the photo's size
        EXPECT_EQ(QImage(QDir(projectDir()).filePath(r.file)).size(), QSize(96, 128));
    }
    // Each scene stays in the history as well, made at the size derived from the photo.
    const QList<StoredGeneration> history = model.history();
    ASSERT_EQ(history.size(), 6);
    EXPECT_EQ(history[0].id, results[0].id);
    EXPECT_EQ(history[1].prompt, ProductScenes::all()[1].prompt + ", warm");
    EXPECT_EQ(QSize(history[1].width, history[1].height), QSize(512, 512));

    // The photo canvas, hidden while the studio worked, shows the newest image once it is back.
    w.state().workspace().setAppMode(AppMode::photo);
    QCoreApplication::processEvents();
    CanvasArea* area = w.view().findChild<CanvasArea*>();
    ASSERT_NE(area, nullptr);
    ZoomableCanvas* canvas = area->stage()->canvas();
    EXPECT_TRUE(waitUntil([canvas] {
        canvas->settle();
        return !canvas->preparedView().isNull();
    }));
}

// Generate takes the keys with its click and turns off for the run: the keys go to the scene's
// text, never on to the next control, where the next Space would toggle "Also export every
// social size"; an ad kit started from its tile leaves them on no other button either.
TEST_F(ProductWindow, ARunStartedByGenerateLeavesNoOtherControlWithTheKeys) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    w.app->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    QTest::mouseClick(view->variationsStepper()->minusButton(), Qt::LeftButton);
    const bool kitSwitch = view->kitSwitch()->isChecked();

    QPushButton* generate = view->generateButton();
    ASSERT_TRUE(generate->isEnabled());
    QSignalSpy ended(&view->studio(), &ProductStudio::operationEnded);
    QTest::mouseClick(generate, Qt::LeftButton);
    ASSERT_TRUE(view->studio().state().busy);
    EXPECT_EQ(QApplication::focusWidget(), view->extraField());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(view->kitSwitch()->isChecked(), kitSwitch);
    ASSERT_TRUE(ended.wait(120000));
    ASSERT_EQ(view->tiles().size(), 1);

    QCoreApplication::processEvents();
    QAbstractButton* adKit = view->tiles().first()->adKitButton();
    QSignalSpy kitEnded(&view->studio(), &ProductStudio::operationEnded);
    QTest::mouseClick(adKit, Qt::LeftButton);
    // A quick kit may already have ended inside the press.
    ASSERT_TRUE(view->studio().state().busy || !kitEnded.isEmpty());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(!focus || !qobject_cast<QAbstractButton*>(focus))
        << focus->metaObject()->className() << " " << focus->objectName().toStdString();
    if (kitEnded.isEmpty()) {
        ASSERT_TRUE(kitEnded.wait(120000));
    }
}

TEST_F(ProductWindow, ARunWithoutASubjectFailsAsAWholeAndStillRestoresTheModel) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    StudioModel& model = w.context().model();
    choosePhoto(view, save("flat.png", flatPhoto(64, 64)));
    QTest::keyClicks(view->extraField(), "sand");
    QComboBox* menu = view->modelMenu();
    QTest::keyClick(menu, Qt::Key_End);  // "FLUX dev · photoreal"
    QTest::mouseClick(view->variationsStepper()->minusButton(), Qt::LeftButton);
    clickAndWait(view, view->generateButton());

    EXPECT_FALSE(view->statusLine()->isVisibleTo(view));
    EXPECT_EQ(view->errorLine()->text(), "Couldn't generate: no subject found or a model problem.");
    EXPECT_TRUE(view->studio().state().results.isEmpty());
    EXPECT_EQ(model.selectedModelID(), kleinModel);
    // A photo without a subject costs no scene: nothing was written into the project.
    EXPECT_TRUE(model.history().isEmpty());
    EXPECT_TRUE(QDir(projectDir()).entryList({"*.png"}, QDir::Files).isEmpty());

    // A file that is not a picture is named as such.
    QFile notes(files.filePath("notes.png"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("shopping list\n");
    notes.close();
    choosePhoto(view, notes.fileName());
    clickAndWait(view, view->generateButton());
    EXPECT_EQ(view->errorLine()->text(), "Couldn't generate: the photo is not an image.");
    EXPECT_TRUE(model.history().isEmpty());
    // One chosen and then moved away is named as gone, not as something else.
    ASSERT_TRUE(QFile::rename(notes.fileName(), files.filePath("moved.png")));
    clickAndWait(view, view->generateButton());
    EXPECT_EQ(view->errorLine()->text(),
              "Couldn't generate: the photo is no longer there (moved or deleted?) — choose it "
              "again.");
    EXPECT_TRUE(model.history().isEmpty());

    // A photo with a subject: its scene is made with the chosen model, and the model comes back.
    choosePhoto(view, save("photo.png", productPhoto(96, 96)));
    clickAndWait(view, view->generateButton());
    EXPECT_EQ(view->studio().state().results.size(), 1);
    ASSERT_EQ(model.history().size(), 2);
    EXPECT_EQ(model.history()[1].modelID, "dev");
    EXPECT_EQ(model.selectedModelID(), kleinModel);
}

TEST_F(ProductWindow, GuardsAndTheBusyGate) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    view->extraField()->insertPlainText(" \t");  // Tab moves the focus
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    EXPECT_EQ(view->errorLine()->text(), "Pick a scene or describe one.");
    QTest::mouseClick(view->batchButton(), Qt::LeftButton);
    EXPECT_EQ(view->errorLine()->text(), "Pick or describe a scene first.");
    EXPECT_TRUE(folderButton.isEmpty());  // no folder was asked for

    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    std::optional<BusyGate::Lease> other =
        BusyGate::forWindow(w.context()).tryLease("Variations are being made.");
    ASSERT_TRUE(other);
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    EXPECT_EQ(view->errorLine()->text(), "Variations are being made.");
    EXPECT_FALSE(view->studio().state().busy);
    EXPECT_TRUE(w.context().model().history().isEmpty());  // nothing was generated
}

// A refusal line says why Generate did nothing; once the user has removed that reason (picked
// or described a scene, the other run ended, the engine answers) the line goes. A change that
// leaves the reason in place leaves the line.
TEST_F(ProductWindow, ARefusalGoesOnceItsReasonHas) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    std::optional<BusyGate::Lease> other;
    auto pickScene = [&] {
        QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    };
    struct Case {
        const char* reason;
        std::function<void()> refuse;
        QString line;
        std::function<void()> unrelated;  // leaves the reason as it is
        std::function<void()> remove;
    };
    const QList<Case> cases = {
        {"no scene, then one picked",
         [&] { QTest::mouseClick(view->generateButton(), Qt::LeftButton); },
         ProductPipeline::noSceneText, [&] { view->extraField()->insertPlainText(" \t"); },
         pickScene},
        {"no scene, then one described",
         [&] { QTest::mouseClick(view->generateButton(), Qt::LeftButton); },
         ProductPipeline::noSceneText,
         [&] { QTest::mouseClick(view->categoryChips().last(), Qt::LeftButton); },
         [&] { QTest::keyClicks(view->extraField(), "cool tones"); }},
        {"a batch without a scene, then one picked",
         [&] { QTest::mouseClick(view->batchButton(), Qt::LeftButton); },
         ProductPipeline::batchNoSceneText, [&] { view->extraField()->insertPlainText(" "); },
         pickScene},
        {"another run, then it ends",
         [&] {
             pickScene();
             other = BusyGate::forWindow(w.context()).tryLease("Variations are being made.");
             ASSERT_TRUE(other);
             QTest::mouseClick(view->generateButton(), Qt::LeftButton);
         },
         "Variations are being made.", [&] { QTest::keyClicks(view->extraField(), "warm"); },
         [&] { other.reset(); }},
        {"the engine off, then answering",
         [&] {
             pickScene();
             w.context().engine().setOnline(false);
             view->studio().generate();  // the button is disabled meanwhile
         },
         ProductPipeline::offlineText, [&] { view->extraField()->insertPlainText(" "); },
         [&] { w.context().engine().setOnline(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        view->studio().update([](ProductStudio::State& s) {
            s.category = "Studio";
            s.selectedScene.reset();
            s.extraPrompt.clear();
            s.error.reset();
        });
        c.refuse();
        ASSERT_EQ(view->studio().state().error, c.line);
        EXPECT_TRUE(view->errorLine()->isVisibleTo(view));
        EXPECT_EQ(view->errorLine()->text(), c.line);
        c.unrelated();
        EXPECT_EQ(view->studio().state().error, c.line);
        c.remove();
        EXPECT_EQ(view->studio().state().error, std::nullopt);
        EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
        EXPECT_FALSE(view->studio().state().busy);
    }
    EXPECT_TRUE(w.context().model().history().isEmpty());  // nothing was generated
}

TEST_F(ProductWindow, AnAdKitWritesEverySizeWithLogoAndBand) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    QTest::mouseClick(view->variationsStepper()->minusButton(), Qt::LeftButton);
    clickAndWait(view, view->generateButton());
    ASSERT_EQ(view->tiles().size(), 1);
    const StoredGeneration shot = view->studio().state().results.first();

    logoAnswer = save("logo.png", flatPhoto(50, 50));
    QTest::mouseClick(view->logoButton(), Qt::LeftButton);
    QTest::keyClicks(view->headlineField(), "  Summer Sale ");
    ProductResultTile* tile = view->tiles().first();
    EXPECT_EQ(tile->adKitButton()->toolTip(), "All social sizes · branded");
    QSignalSpy historyChanges(&w.context().model(), &StudioModel::historyChanged);
    QList<qsizetype> shown;  // the number of results each time the screen is told of a change
    QObject::connect(&view->studio(), &ProductStudio::changed, view,
                     [&] { shown << view->studio().state().results.size(); });
    clickAndWait(view, tile->adKitButton());
    // The sizes land in the history together: one write of it, one refresh; and in the grid
    // together, which moves its tiles along once.
    EXPECT_EQ(historyChanges.size(), 1);
    EXPECT_TRUE(shown.contains(5));
    for (qsizetype n : shown) EXPECT_TRUE(n == 1 || n == 5) << n;

    EXPECT_EQ(view->statusLine()->text(), "✓ 4 social sizes added to the gallery (branded)");
    const QList<StoredGeneration> results = view->studio().state().results;
    ASSERT_EQ(results.size(), 5);
    EXPECT_EQ(results.last().id, shot.id);
    const QList<QSize> sizes = {{1920, 1080}, {1080, 1920}, {1080, 1350}, {1080, 1080}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QSize s = sizes[i];
        EXPECT_TRUE(
            QRegularExpression(
                QStringLiteral("^social_%1x%2_[0-9A-F]{6}\\.png$").arg(s.width()).arg(s.height()))
                .match(results[i].file)
                .hasMatch())
            << results[i].file.toStdString();
        EXPECT_EQ(results[i].prompt, QStringLiteral("Social %1×%2").arg(s.width()).arg(s.height()));
        EXPECT_EQ(QImage(QDir(projectDir()).filePath(results[i].file)).size(), s);
    }
    // The history and the manifest hold the four sizes on top, in the results' order.
    const QList<StoredGeneration> history = w.context().model().history();
    const QList<StoredGeneration> stored = GenerationStore(AppPaths::projectsRoot())
                                               .readManifest(w.context().model().selectedProject());
    ASSERT_GE(history.size(), 5);
    EXPECT_EQ(stored.mid(0, 5), history.mid(0, 5));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(history[i].id, results[i].id) << i;

    // A logo that has gone missing stamps nothing, and the line says so.
    QFile::remove(logoAnswer);
    clickAndWait(view, view->tiles().last()->adKitButton());
    EXPECT_EQ(view->statusLine()->text(), "✓ 4 social sizes added to the gallery");
    EXPECT_EQ(view->studio().state().results.size(), 9);
}

// A run and its ad kit show their thumbnails without reading any file back: the composite and
// the sizes from the pictures in memory, and the scene is decoded by no hidden panel. Each size
// holds exactly the crop of the composite, scaled, with the logo and the band.
TEST_F(ProductWindow, AnAdKitsSizesAreTheCompositesCropsAndNoFileIsReadBackForThumbnails) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    // The product off to the left, where a saliency map of the whole shot need not look.
    const QImage photo =
        synthetic::discsOnTexture(160, 120, {Disc{QPointF(36, 60), 30, QColor(40, 90, 200)}});
    choosePhoto(view, save("photo.png", photo));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    QTest::mouseClick(view->variationsStepper()->minusButton(), Qt::LeftButton);
    logoAnswer = save("logo.png", flatPhoto(50, 40));
    QTest::mouseClick(view->logoButton(), Qt::LeftButton);
    QTest::keyClicks(view->headlineField(), "Summer Sale");
    int reads = ImageCache::shared().decodeCount();
    clickAndWait(view, view->generateButton());
    ASSERT_EQ(view->tiles().size(), 1);
    waitUntil([view] { return view->tiles().first()->showsImage(); });
    // The scene alone, which the model section on screen shows.
    EXPECT_LE(ImageCache::shared().decodeCount(), reads + 1);
    reads = ImageCache::shared().decodeCount();
    clickAndWait(view, view->tiles().first()->adKitButton());
    const QList<StoredGeneration> results = view->studio().state().results;
    ASSERT_EQ(results.size(), 5);
    waitUntil([view] {
        const QList<ProductResultTile*> tiles = view->tiles();
        return tiles.size() == 5 &&
               std::all_of(tiles.begin(), tiles.end(), [](auto* t) { return t->showsImage(); });
    });
    ASSERT_EQ(view->tiles().size(), 5);
    EXPECT_EQ(ImageCache::shared().decodeCount(), reads);
    // The thumbnails are what reading the files gives, but for the reader's own rounding.
    for (ProductResultTile* tile : view->tiles()) {
        const LocalImage* thumb = tile->findChild<LocalImage*>();
        ASSERT_NE(thumb, nullptr);
        ASSERT_TRUE(thumb->hasImage());
        const QImage shown = thumb->image();
        EXPECT_LE(
            test::largestChannelDifference(
                shown, ImageCache::decode(thumb->path(), std::max(shown.width(), shown.height()))),
            1)
            << thumb->path().toStdString();
    }

    const QDir dir(projectDir());
    const QImage composite(dir.filePath(results.last().file));
    ASSERT_FALSE(composite.isNull());
    const QImage logo(logoAnswer);
    // Every size is cut around the product, where the cut-out put it.
    const std::optional<QImage> cut = BackgroundRemoval::cutout(photo);
    ASSERT_TRUE(cut);
    const std::optional<QPointF> product = ProductPipeline::productCentre(*cut);
    ASSERT_TRUE(product);
    EXPECT_LT(product->x(), 0.4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(results[i].file.toStdString());
        const QImage written(dir.filePath(results[i].file));
        ASSERT_FALSE(written.isNull());
        const std::optional<QImage> crop = SmartCrop::render(
            composite, written.width(), written.height(), *product, logo, QStringLiteral("br"));
        ASSERT_TRUE(crop);
        const std::optional<QImage> banded =
            TextOverlay::render(*crop, QStringLiteral("Summer Sale"), std::nullopt, false);
        ASSERT_TRUE(banded);
        EXPECT_TRUE(written == banded->convertToFormat(written.format()));
    }
}

// Quitting during a run or a folder batch asks first; with nothing running it asks nothing.
TEST_F(ProductWindow, QuittingDuringARunAsksFirst) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(w.state().quitChecks().questions().isEmpty());
    view->studio().update([](ProductStudio::State& s) { s.busy = true; });
    EXPECT_EQ(w.state().quitChecks().questions(), QStringList{ProductStudioView::quitQuestionText});
    view->studio().update([](ProductStudio::State& s) { s.busy = false; });
    EXPECT_TRUE(w.state().quitChecks().questions().isEmpty());
}

TEST_F(ProductWindow, AnAdKitThatWritesNothingIsAnError) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    StoredGeneration gone;
    gone.id = "gone";
    gone.file = "gone.png";
    gone.project = w.context().model().selectedProject();
    view->studio().update([&gone](ProductStudio::State& s) { s.results = {gone}; });
    ASSERT_EQ(view->tiles().size(), 1);
    // A missing file never shows: the spinner stands in.
    EXPECT_FALSE(view->tiles().first()->showsImage());
    clickAndWait(view, view->tiles().first()->adKitButton());
    EXPECT_FALSE(view->statusLine()->isVisibleTo(view));
    EXPECT_EQ(view->errorLine()->text(),
              "Couldn't build the ad kit — no social size could be written.");
}

// Sizes written into the project folder whose history could not take them are not "added to the
// gallery": the line says where they are and that the gallery does not list them, and the
// history the studio could not read is left as it was.
TEST_F(ProductWindow, AnAdKitTheHistoryCannotTakeSaysItIsNotInTheGallery) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    const StoredGeneration shot = result("shot", "shot.png", flatPhoto(900, 700));
    const QString manifest = QDir(projectDir()).filePath("manifest.json");
    const QByteArray unreadable = "[{\"id\": \"cut short";
    {
        QFile file(manifest);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(unreadable);
    }
    view->studio().update([&shot](ProductStudio::State& s) { s.results = {shot}; });
    ASSERT_EQ(view->tiles().size(), 1);
    clickAndWait(view, view->tiles().first()->adKitButton());

    EXPECT_FALSE(view->statusLine()->isVisibleTo(view)) << view->statusLine()->text().toStdString();
    EXPECT_EQ(view->errorLine()->text(),
              "Saved 4 social sizes in the project's folder, but couldn't add them to the "
              "gallery.");
    EXPECT_EQ(view->studio().state().results.size(), 1);
    EXPECT_EQ(QDir(projectDir()).entryList({"social_*.png"}, QDir::Files).size(), 4);
    QFile file(manifest);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), unreadable);
}

// Ad copy longer than its band, typed into the screen: every size written keeps its white text
// inside the band and the side insets (the shot itself has no white), and the copy is there.
TEST_F(ProductWindow, AnAdKitKeepsLongCopyInsideItsBandAtEverySize) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    const StoredGeneration shot = result("shot", "shot.png", flatPhoto(900, 700));
    view->studio().update([&shot](ProductStudio::State& s) { s.results = {shot}; });
    ASSERT_TRUE(waitUntil([view] {
        const QList<ProductResultTile*> tiles = view->tiles();
        return tiles.size() == 1 && tiles[0]->adKitButton()->width() > 0;
    }));
    struct Case {
        QString headline, subline;
        bool atTop;
    };
    const Case cases[] = {
        {"Everything you need for a bright and easy summer at home, on the road and at the beach",
         "Free shipping on every order this week only, with free returns and a gift in each box",
         true},
        {"Supercalifragilisticexpialidociouslysummerysaletime", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline.toStdString());
        view->headlineField()->selectAll();
        QTest::keyClicks(view->headlineField(), c.headline);
        view->subtextField()->selectAll();
        if (c.subline.isEmpty())
            QTest::keyClick(view->subtextField(), Qt::Key_Delete);
        else
            QTest::keyClicks(view->subtextField(), c.subline);
        clickSegment(view->bandTabs(), c.atTop ? 1 : 0);
        ASSERT_EQ(view->studio().state().adTextTop, c.atTop);
        ProductResultTile* tile = view->tiles().last();  // the shot, after any kit's sizes
        clickAndWait(view, tile->adKitButton());
        const QList<StoredGeneration> results = view->studio().state().results;
        ASSERT_GE(results.size(), 5);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(results[i].file.toStdString());
            const QImage written = QImage(QDir(projectDir()).filePath(results[i].file))
                                       .convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(written.isNull());
            const int width = written.width(), height = written.height();
            const double band = (c.subline.isEmpty() ? 0.24 : 0.34) * height;
            const double bandTop = c.atTop ? 0 : height - band;
            const double inset = 0.06 * width;
            int inside = 0, outside = 0;
            for (int y = 0; y < height; ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(written.constScanLine(y));
                for (int x = 0; x < width; ++x) {
                    if (qGray(row[x]) <= 200) continue;
                    const bool inBand = y >= bandTop && y < bandTop + band && x >= inset - 1 &&
                                        x <= width - inset + 1;
                    ++(inBand ? inside : outside);
                }
            }
            EXPECT_EQ(outside, 0) << width << "x" << height;
            EXPECT_GT(inside, 500) << width << "x" << height;
        }
    }
}

TEST_F(ProductWindow, SavingACopyReplacesTheFileOnlyWhenTheCopyIsComplete) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    const StoredGeneration shot = result("shot", "shot.png", productPhoto(40, 30));
    const StoredGeneration gone = result("gone", "gone.png");
    view->studio().update([&](ProductStudio::State& s) { s.results = {shot, gone}; });
    // The two tiles are laid out before their buttons are clicked.
    ASSERT_TRUE(waitUntil([view] {
        const QList<ProductResultTile*> tiles = view->tiles();
        return tiles.size() == 2 && tiles[0]->saveButton()->width() > 0 &&
               tiles[1]->saveButton()->width() > 0;
    }));

    saveAnswer = files.filePath("copy.png");
    QFile old(saveAnswer);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    clickAndWait(view, static_cast<QAbstractButton*>(view->tiles()[0]->saveButton()), 20000);
    EXPECT_EQ(savedAs, QStringList{"product-scene.png"});
    EXPECT_EQ(QImage(saveAnswer).size(), QSize(40, 30));
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view));

    // A name typed without the extension is saved as a PNG with it.
    saveAnswer = files.filePath("typed-name");
    clickAndWait(view, static_cast<QAbstractButton*>(view->tiles()[0]->saveButton()), 20000);
    EXPECT_FALSE(QFile::exists(saveAnswer));
    EXPECT_EQ(QImage(saveAnswer + ".png").size(), QSize(40, 30));
    saveAnswer = files.filePath("copy.png");

    // The source is gone: the old copy stays and the failure is said.
    const QByteArray kept = [&] {
        QFile f(saveAnswer);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    clickAndWait(view, static_cast<QAbstractButton*>(view->tiles()[1]->saveButton()), 20000);
    QFile after(saveAnswer);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), kept);
    EXPECT_TRUE(view->errorLine()->text().startsWith("Couldn't save the copy: "));
}

TEST_F(ProductWindow, AFolderBatchRunsEveryPhotoInNameOrderWithItsKit) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(productPhoto(96, 128).save(folder.filePath("B.png")));
    ASSERT_TRUE(productPhoto(128, 96).save(folder.filePath("a.JPG"), "JPG"));
    ASSERT_TRUE(flatPhoto(64, 64).save(folder.filePath("c.png")));  // no subject
    QFile notes(folder.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    ASSERT_TRUE(QDir(folder.path()).mkpath("sub"));
    ASSERT_TRUE(productPhoto(64, 64).save(folder.filePath("sub/d.png")));

    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    logoAnswer = save("logo.png", flatPhoto(30, 30));
    QTest::mouseClick(view->logoButton(), Qt::LeftButton);
    folderAnswer = folder.path();
    clickAndWait(view, view->batchButton(), 240000);

    EXPECT_EQ(folderButton, "Process this folder");
    EXPECT_EQ(view->statusLine()->text(), "✓ 2/3 product campaigns ready · all sizes + logo");
    // The photo that gave nothing is named.
    EXPECT_EQ(view->errorLine()->text(),
              "Not processed (no subject found or a model problem): c.png");
    EXPECT_TRUE(view->errorLine()->isVisibleTo(view));
    const QList<StoredGeneration> results = view->studio().state().results;
    ASSERT_EQ(results.size(), 10);
    // Newest first: a.JPG's kit and shot, then B.png's (processed first).
    EXPECT_TRUE(results[4].file.startsWith("product_"));
    EXPECT_EQ(QSize(results[4].width, results[4].height), QSize(128, 96));
    EXPECT_TRUE(results[9].file.startsWith("product_"));
    EXPECT_EQ(QSize(results[9].width, results[9].height), QSize(96, 128));
    EXPECT_EQ(results[0].prompt, "Social 1920×1080");
    EXPECT_FALSE(view->studio().state().productURL);  // the batch needs no photo
}

// Files that give nothing leave nothing in the project, and the error names each by why: no
// subject, not a picture at all (text or garbage under a picture's name).
TEST_F(ProductWindow, ABatchNamesEveryFileThatGaveNothingAndWritesNothingForThem) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(flatPhoto(64, 64).save(folder.filePath("c.png")));
    ASSERT_TRUE(flatPhoto(80, 60).save(folder.filePath("d.jpg"), "JPG"));
    const auto write = [&folder](const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("notes.png", "milk, eggs, a new lamp\n");
    write("x.webp", QByteArray(4096, '\x5a'));
    write("y.png", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(100, '\x01'));  // cut short

    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    folderAnswer = folder.path();
    clickAndWait(view, view->batchButton(), 240000);

    EXPECT_FALSE(view->statusLine()->isVisibleTo(view));
    EXPECT_EQ(view->errorLine()->text(),
              "No products could be processed (no subject found or a model problem).\n"
              "Not an image: notes.png, x.webp, y.png\n"
              "Not processed (no subject found or a model problem): c.png, d.jpg");
    EXPECT_TRUE(view->studio().state().results.isEmpty());
    StudioModel& model = w.context().model();
    EXPECT_TRUE(model.history().isEmpty());
    EXPECT_TRUE(QDir(projectDir()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty())
        << QDir(projectDir()).entryList(QDir::Files).join(", ").toStdString();

    // Only files that are not pictures: nothing about subjects or models.
    QTemporaryDir texts;
    QFile::copy(folder.filePath("notes.png"), texts.filePath("notes.png"));
    folderAnswer = texts.path();
    clickAndWait(view, view->batchButton(), 240000);
    EXPECT_EQ(view->errorLine()->text(),
              "No products could be processed.\nNot an image: notes.png");

    // Beside a photo that works, the ones that did not are named by why.
    ASSERT_TRUE(productPhoto(96, 96).save(folder.filePath("b.png")));
    QTest::mouseClick(view->kitSwitch(), Qt::LeftButton);
    folderAnswer = folder.path();
    clickAndWait(view, view->batchButton(), 240000);
    EXPECT_EQ(view->statusLine()->text(), "✓ 1/6 product campaigns ready");
    EXPECT_EQ(view->errorLine()->text(),
              "Not an image: notes.png, x.webp, y.png\n"
              "Not processed (no subject found or a model problem): c.png, d.jpg");
    EXPECT_EQ(view->studio().state().results.size(), 1);
    EXPECT_EQ(model.history().size(), 2);  // b.png's scene and its shot
}

TEST_F(ProductWindow, ABatchWithoutKitOrImages) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view->extraField(), "a wooden table");
    QTemporaryDir empty;
    QFile notes(empty.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    folderAnswer = empty.path();
    QTest::mouseClick(view->batchButton(), Qt::LeftButton);
    // The folder is read on the worker pool.
    EXPECT_TRUE(waitUntil(
        [view] { return view->errorLine()->text() == "No images found in the folder."; }));
    EXPECT_FALSE(view->studio().state().busy);

    QTemporaryDir one;
    ASSERT_TRUE(productPhoto(96, 96).save(one.filePath("p.png")));
    QTest::mouseClick(view->kitSwitch(), Qt::LeftButton);
    EXPECT_FALSE(view->studio().state().batchExportKit);
    folderAnswer = one.path();
    clickAndWait(view, view->batchButton());
    EXPECT_EQ(view->statusLine()->text(), "✓ 1/1 product campaigns ready");
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
    ASSERT_EQ(view->studio().state().results.size(), 1);
    EXPECT_EQ(view->studio().state().results[0].prompt, "Product scene: custom");
    const QStringList written = QDir(projectDir()).entryList({"social_*"}, QDir::Files);
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(ProductWindow, PipesNamedLikePhotosAreNeverOpened) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(productPhoto(96, 96).save(folder.filePath("p.png")));
    FifoProbe pipe(folder.filePath("x.png"));
    ASSERT_TRUE(pipe.made());

    // Chosen as the product photo: no picture, and the window goes on.
    choosePhoto(view, folder.filePath("x.png"));
    EXPECT_EQ(view->photoProblemLine()->text(),
              "“x.png” is not an image — choose a photo of the product.");
    EXPECT_TRUE(view->photoProblemLine()->isVisibleTo(view));
    EXPECT_FALSE(pipe.wasOpened());

    // In a batch folder: only the photo is taken.
    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    QTest::mouseClick(view->kitSwitch(), Qt::LeftButton);
    folderAnswer = folder.path();
    clickAndWait(view, view->batchButton());
    EXPECT_EQ(view->statusLine()->text(), "✓ 1/1 product campaigns ready");
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
    EXPECT_FALSE(pipe.wasOpened());
}

TEST_F(ProductWindow, TheStatusAndErrorLinesShowWithoutScrolling) {
    const StoredGeneration shot = result("shot", "shot.png", productPhoto(200, 150));
    const StoredGeneration gone = result("gone", "gone.png");
    for (const QSize size : {QSize(1920, 1080), QSize(1080, 720)}) {
        SCOPED_TRACE(size.width());
        w.app->window().resize(size);
        ProductStudioView* view = open();
        ASSERT_NE(view, nullptr);
        view->studio().update([&](ProductStudio::State& s) { s.results = {gone, shot}; });
        ASSERT_TRUE(waitUntil([view] { return view->tiles().size() == 2; }));

        // The failing kit of a missing file says so in the error line.
        clickAndWait(view, view->tiles()[0]->adKitButton(), 60000);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->errorLine()->text(),
                  "Couldn't build the ad kit — no social size could be written.");
        EXPECT_TRUE(wholeInView(view->errorLine()));

        // A kit's progress and result lines.
        QSignalSpy ended(&view->studio(), &ProductStudio::operationEnded);
        QTest::mouseClick(view->tiles()[1]->adKitButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->statusLine()->text(), "Building ad kit…");
        EXPECT_TRUE(wholeInView(view->statusLine()));
        ASSERT_TRUE(ended.wait(60000));
        QCoreApplication::processEvents();
        EXPECT_EQ(view->statusLine()->text(), "✓ 4 social sizes added to the gallery");
        EXPECT_TRUE(wholeInView(view->statusLine()));
        w.state().workspace().setAppMode(AppMode::photo);
        QCoreApplication::processEvents();
    }
}

TEST_F(ProductWindow, TheResultsGridMakesTilesAsTheyScrollIntoView) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    // The left column slides open as the studio comes: the grid's rows (and so where its end
    // lies) follow the width it leaves.
    ASSERT_TRUE(waitUntil([this] { return !w.view().leftModule()->panelHost()->isAnimating(); }));
    QList<StoredGeneration> results = {result("r0", "shot.png", productPhoto(60, 60))};
    for (int i = 1; i < 400; ++i) results << result(QStringLiteral("r%1").arg(i), "shot.png");
    view->studio().update([&](ProductStudio::State& s) { s.results = results; });
    QCoreApplication::processEvents();
    const QList<ProductResultTile*> first = view->tiles();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_LT(first.size(), 80);  // a screenful and a little more, not 400
    EXPECT_EQ(first.first()->item().id, "r0");
    EXPECT_TRUE(waitUntil([&first] { return first.first()->showsImage(); }));

    // Scrolled to the end, the last results have tiles and the first ones are let go.
    QScrollArea* scroll = view->resultsPane()->scroll();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QList<ProductResultTile*> last = view->tiles();
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LT(last.size(), 80);
    EXPECT_EQ(last.last()->item().id, "r399");
    EXPECT_NE(last.first()->item().id, "r0");
    EXPECT_TRUE(wholeInView(last.last()));

    // A new result comes in at the front; scrolled back up, its tile leads.
    StoredGeneration newest = results.first();
    newest.id = "newest";
    view->studio().update([&](ProductStudio::State& s) { s.results.prepend(newest); });
    scroll->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->tiles().first()->item().id, "newest");
}

TEST_F(ProductWindow, TilesMovedAlongByNewResultsCopyWhatTheyDrew) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([this] { return !w.view().leftModule()->panelHost()->isAnimating(); }));
    // Pictures wider and taller than their tiles, each of its own colour.
    QList<StoredGeneration> results;
    for (int i = 0; i < 8; ++i) {
        QImage picture = productPhoto(600 + 40 * i, 400);
        picture.setPixelColor(0, 0, QColor::fromHsv(i * 40, 200, 200));
        results << result(QStringLiteral("r%1").arg(i), QStringLiteral("shot-%1.png").arg(i),
                          picture);
    }
    view->studio().update([&](ProductStudio::State& s) { s.results = results; });
    QCoreApplication::processEvents();
    ASSERT_EQ(view->tiles().size(), 8);
    auto allShown = [view] {
        const QList<ProductResultTile*> tiles = view->tiles();
        return std::all_of(tiles.begin(), tiles.end(),
                           [](ProductResultTile* t) { return t->showsImage(); });
    };
    ASSERT_TRUE(waitUntil(allShown));
    QWidget* pane = view->resultsPane();
    pane->repaint();
    // Each tile's drawings so far, and the sizes it was drawn at.
    QHash<QString, int> drawings, buttonDrawings;
    QHash<QString, QSet<QSize>> sizes;
    auto adKit = [](ProductResultTile* t) {
        return static_cast<KeptLookButton*>(t->adKitButton());
    };
    auto note = [&](ProductResultTile* t) {
        drawings.insert(t->item().id, t->picture()->drawings());
        buttonDrawings.insert(t->item().id, adKit(t)->drawings());
        sizes[t->item().id].insert(t->picture()->size());
    };
    for (ProductResultTile* t : view->tiles()) note(t);

    // New results come in at the front, one at a time: every tile moves one place along.
    int movedToAKnownSize = 0;
    for (int n = 0; n < 3; ++n) {
        const QString id = QStringLiteral("new%1").arg(n);
        const StoredGeneration newest = result(id, id + ".png", productPhoto(500, 500));
        view->studio().update([&](ProductStudio::State& s) { s.results.prepend(newest); });
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil(allShown));
        // The window's paint of the grid does not wait for Qt's pool, which a batch's pictures
        // may keep busy.
        EXPECT_TRUE(paintsWithThePoolHeld([pane] { pane->repaint(); }));
        for (ProductResultTile* t : view->tiles()) {
            const QString tileID = t->item().id;
            SCOPED_TRACE(tileID.toStdString());
            // A repaint copies: the picture is not scaled again, nor the button's words laid
            // out, nor the rounded card behind the picture drawn.
            KeptLookFrame* card = t->findChild<KeptLookFrame*>("resultImageArea");
            ASSERT_NE(card, nullptr);
            PaintRecord picture(t->picture()->size()), button(adKit(t)->size()),
                cardRecord(card->size());
            t->picture()->render(&picture, {}, {}, {});
            adKit(t)->render(&button, {}, {}, {});
            card->render(&cardRecord, {}, {}, {});
            EXPECT_EQ(picture.scaledPictures(), 0);
            EXPECT_EQ(button.words(), 0);
            EXPECT_EQ(cardRecord.shapes(), 0);
            // A tile at a size it was drawn at before copies that drawing. (The grid's columns
            // differ by a pixel, so a tile meets a new width at most once.)
            // Its Ad kit button looks as it did: the style does not draw it again.
            if (buttonDrawings.contains(tileID)) {
                EXPECT_EQ(adKit(t)->drawings(), buttonDrawings.value(tileID));
            }
            if (sizes.contains(tileID) && sizes[tileID].contains(t->picture()->size())) {
                ++movedToAKnownSize;
                EXPECT_EQ(t->picture()->drawings(), drawings.value(tileID));
            }
            note(t);
        }
    }
    EXPECT_GT(movedToAKnownSize, 8);

    // What the picture copies is what it would draw itself, at every tile's size.
    struct Probe : ResultPicture {
        using ResultPicture::ResultPicture;
        void drawDirectly(QPainter& p) const { drawPicture(p); }
    };
    for (ProductResultTile* t : view->tiles()) {
        SCOPED_TRACE(t->item().id.toStdString());
        Probe probe(view->studio().imagePath(t->item()).value_or(QString()));
        probe.setAspectMode(Qt::KeepAspectRatio);
        probe.setCornerRadius(9);
        probe.resize(t->picture()->size());
        ASSERT_TRUE(waitUntil([&probe] { return probe.hasImage(); }));
        QImage copied(probe.size(), QImage::Format_ARGB32_Premultiplied);
        copied.fill(QColor(30, 40, 50));
        QImage drawn = copied;
        probe.render(&copied, {}, {}, {});
        QPainter painter(&drawn);
        probe.drawDirectly(painter);
        painter.end();
        EXPECT_LE(largestChannelDifference(copied, drawn), 1);

        // And the card behind it looks as the style sheet draws it.
        KeptLookFrame* card = t->findChild<KeptLookFrame*>("resultImageArea");
        ASSERT_NE(card, nullptr);
        QFrame plain;
        plain.setObjectName(card->objectName());
        plain.setStyleSheet(card->styleSheet());
        plain.resize(card->size());
        plain.ensurePolished();
        QImage kept(card->size(), QImage::Format_ARGB32_Premultiplied);
        kept.fill(QColor(30, 40, 50));
        const QImage bare = kept;
        QImage styled = kept;
        card->render(&kept, {}, {}, {});
        plain.render(&styled, {}, {}, {});
        EXPECT_LE(largestChannelDifference(kept, styled), 1);
        EXPECT_NE(kept, bare);
    }
}

// Counts the paints of the widgets it watches.
struct PaintCount : QObject {
    QHash<QObject*, int> paints;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints[watched];
        return false;
    }
};

TEST_F(ProductWindow, ANewResultThatAddsARowPaintsEachTileOnce) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([this] { return !w.view().leftModule()->panelHost()->isAnimating(); }));
    LazyGrid* grid = view->resultsPane()->findChild<LazyGrid*>();
    ASSERT_NE(grid, nullptr);
    auto allShown = [view] {
        const QList<ProductResultTile*> tiles = view->tiles();
        return std::all_of(tiles.begin(), tiles.end(),
                           [](ProductResultTile* t) { return t->showsImage(); });
    };
    // Full rows of results, more than the pane shows.
    QList<StoredGeneration> results = {result("r0", "shot-0.png", productPhoto(120, 80))};
    view->studio().update([&](ProductStudio::State& s) { s.results = results; });
    ASSERT_TRUE(waitUntil(allShown));
    const int columns = grid->columnsFor(grid->width());
    const int rows = view->resultsPane()->height() / ProductResultTile::kHeight + 2;
    ASSERT_GT(columns, 1);
    for (int i = 1; i < columns * rows; ++i)
        results << result(QStringLiteral("r%1").arg(i), QStringLiteral("shot-%1.png").arg(i),
                          productPhoto(120, 80));
    view->studio().update([&](ProductStudio::State& s) { s.results = results; });
    ASSERT_TRUE(waitUntil(allShown));
    QList<ProductResultTile*> tiles;
    for (ProductResultTile* t : view->tiles())
        if (!t->visibleRegion().isEmpty()) tiles << t;
    ASSERT_GE(tiles.size(), columns * 2);
    const int height = grid->height();
    QTest::qWait(50);  // every paint asked for so far is done

    // The next result opens a second row: the grid grows, and every tile moves one place.
    PaintCount count;
    for (ProductResultTile* t : tiles) t->picture()->installEventFilter(&count);
    const StoredGeneration newest = result("newest", "newest.png", productPhoto(300, 200));
    // A paint is already due (during a run, the Generate button's spinner asks every frame):
    // the moved tiles are painted before the grid's new size is laid out.
    view->generateButton()->update();
    view->studio().update([&](ProductStudio::State& s) { s.results.prepend(newest); });
    ASSERT_TRUE(waitUntil([grid, height] { return grid->height() > height; }));
    ASSERT_TRUE(waitUntil(allShown));
    QTest::qWait(50);
    int painted = 0;
    for (ProductResultTile* t : tiles) {
        if (t->visibleRegion().isEmpty()) continue;  // moved out of view
        SCOPED_TRACE(t->item().id.toStdString());
        EXPECT_EQ(count.paints.value(t->picture()), 1);
        ++painted;
    }
    EXPECT_GE(painted, columns);
}

TEST_F(ProductWindow, ADisabledGenerateButtonLooksDisabled) {
    const AppLook look;
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    QPushButton* generate = view->generateButton();
    // The fill inside the button's left end, clear of its words, as the window shows it.
    const auto fill = [this, view, generate] {
        // Laid out again (a line shown above it moves the button), then scrolled into view.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            view->controlsScroll()->ensureWidgetVisible(generate);
        }
        w.view().workspaceArea()->settle();  // the switch to the studio has faded in
        QWidget& window = w.app->window();
        const QImage shown = window.grab().toImage();
        const QPoint at = generate->mapTo(&window, QPoint(20, generate->height() / 2));
        return shown.pixelColor(at * shown.devicePixelRatio());
    };
    w.context().engine().setOnline(false);
    ASSERT_FALSE(generate->isEnabled());  // no photo, engine offline
    const QColor disabled = fill();
    view->studio().update([](ProductStudio::State& s) { s.productURL = "/tmp/photo.png"; });
    w.context().engine().setOnline(true);
    ASSERT_TRUE(generate->isEnabled());
    const QColor enabled = fill();
    // The enabled button is the accent at full strength; the disabled one is clearly fainter.
    EXPECT_GT(enabled.hsvSaturation(), 100);
    EXPECT_GT(enabled.value(), 200);
    EXPECT_LT(disabled.value() + 80, enabled.value())
        << disabled.name().toStdString() << " " << enabled.name().toStdString();
}

TEST_F(ProductWindow, EveryVisitStartsAfresh) {
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(chipNamed(view->goalCards(), "Social ad"), Qt::LeftButton);
    QTest::keyClicks(view->headlineField(), "Sale");
    w.state().workspace().setAppMode(AppMode::photo);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.view().findChild<ProductStudioView*>(), nullptr);
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(selected(view->goalCards()).isEmpty());
    EXPECT_EQ(selected(view->categoryChips()), QStringList{"Studio"});
    EXPECT_TRUE(view->headlineField()->text().isEmpty());
    EXPECT_TRUE(view->emptyState()->isVisibleTo(view));
}

// A run goes on when the user leaves the studio: every variation is made, and coming back
// during the run shows the studio with its progress; once the run has ended a visit starts
// afresh.
TEST_F(ProductWindow, LeavingTheStudioDuringARunStillMakesEveryVariation) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Pedestal"), Qt::LeftButton);
    QTest::mouseClick(view->variationsStepper()->plusButton(), Qt::LeftButton);
    const QPointer<ProductStudioView> running(view);
    QSignalSpy ended(&view->studio(), &ProductStudio::operationEnded);
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(view->studio().state().busy);

    w.state().workspace().setAppMode(AppMode::photo);
    QCoreApplication::processEvents();
    EXPECT_EQ(open(), running.data()) << "a visit during the run shows the running studio";
    w.state().workspace().setAppMode(AppMode::audio);
    QCoreApplication::processEvents();
    ASSERT_TRUE(running);
    ASSERT_TRUE(ended.wait(120000));
    const auto composites = [&] {
        return QDir(projectDir()).entryList({"product_*.png"}, QDir::Files).size();
    };
    EXPECT_EQ(composites(), 3);
    EXPECT_TRUE(waitUntil([&] { return running.isNull(); }, 5000));
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->emptyState()->isVisibleTo(view));
}

// The user chooses another project while a scene is made: the product is composited onto the
// scene this run made, in the run's project, never onto the other project's newest image.
TEST_F(ProductWindow, ChoosingAnotherProjectMidRunCompositesOntoTheRunsOwnScene) {
    goOnline();
    StudioModel& model = w.context().model();
    const QString runProject = model.selectedProject();
    const QString other = QUuid::createUuid().toString(QUuid::Id128);
    model.setSelectedProject(other);
    run(model.refresh());
    model.setPrompt("an old picture");
    run(model.generate());
    ASSERT_FALSE(model.lastError());
    const QString oldPicture = model.history().first().file;
    model.setSelectedProject(runProject);
    run(model.refresh());

    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Pedestal"), Qt::LeftButton);
    // One variation: the next would be made in the project chosen meanwhile, as every run does.
    while (view->studio().state().variations > 1)
        QTest::mouseClick(view->variationsStepper()->minusButton(), Qt::LeftButton);
    bool moved = false;
    const QMetaObject::Connection moving =
        QObject::connect(&model, &StudioModel::isGeneratingChanged, &model, [&] {
            if (model.isGenerating() && !moved) {
                moved = true;
                model.setSelectedProject(other);
            }
        });
    clickAndWait(view, view->generateButton());
    QObject::disconnect(moving);
    ASSERT_TRUE(moved);

    const QString store = AppPaths::projectsRoot();
    const QDir runDir(GenerationStore(store).projectDir(runProject));
    const QDir otherDir(GenerationStore(store).projectDir(other));
    EXPECT_EQ(otherDir.entryList({"product_*.png"}, QDir::Files), QStringList());
    ASSERT_EQ(runDir.entryList({"product_*.png"}, QDir::Files).size(), 1);
    const QList<StoredGeneration> results = view->studio().state().results;
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].project, runProject);
    EXPECT_TRUE(otherDir.exists(oldPicture));
}

// A generation takes long enough for the user to act while a scene is made.
struct SlowProductWindow : ProductWindow {
    SlowProductWindow() : ProductWindow({.workMs = 600}) {}
    // The pictures anywhere under `root`: scenes, composites and ad kits.
    static QStringList picturesUnder(const QString& root) {
        QStringList found;
        for (QDirIterator it(root, {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            found << it.next();
        return found;
    }
};

// The user chooses another project (a row of the projects panel) while a run's scene is made:
// the scene and its composite land in the run's project, the window says so, and the rest of the
// run is not made in the other project.
TEST_F(SlowProductWindow, ARunStopsWhenAnotherProjectIsChosenAndSaysWhereItsImageWent) {
    goOnline();
    StudioModel& model = w.context().model();
    const QString runProject = model.selectedProject();
    const QString other = QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(QDir().mkpath(GenerationStore(AppPaths::projectsRoot()).projectDir(other)));
    run(model.refresh());
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Pedestal"), Qt::LeftButton);
    QTest::mouseClick(view->variationsStepper()->plusButton(), Qt::LeftButton);
    ASSERT_EQ(view->studio().state().variations, 3);
    w.toasts->shown.clear();

    QSignalSpy ended(&view->studio(), &ProductStudio::operationEnded);
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model.isGenerating(); }, 20000));
    ASSERT_TRUE(w.clickProjectRow(other));
    ASSERT_TRUE(waitUntil([&] { return model.selectedProject() == other; }));
    ASSERT_TRUE(ended.wait(120000));

    const QString store = AppPaths::projectsRoot();
    // The scene and its composite.
    EXPECT_EQ(picturesUnder(GenerationStore(store).projectDir(runProject)).size(), 2);
    EXPECT_EQ(picturesUnder(GenerationStore(store).projectDir(other)), QStringList());
    const QList<StoredGeneration> results = view->studio().state().results;
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].project, runProject);
    EXPECT_EQ(w.toasts->shown,
              QStringList{"The project changed while the image was made: it was saved in “" +
                          runProject + "”. 1 of 3 images made, the rest not started."});
}

// A new output folder chosen in Preferences while a folder batch makes its first photo's scene:
// that photo's scene, composite and ad kit land in the folder the batch started in, the window
// says where, the rest of the folder is not made anywhere, and the window then moves to the new
// folder with the user's own settings.
TEST_F(SlowProductWindow, AFolderBatchStopsWhenTheOutputFolderChangesAndSaysWhereItsImageWent) {
    goOnline();
    StudioModel& model = w.context().model();
    model.setPrompt("my own prompt");
    model.setSeedText("77");
    const ProductPipeline::SceneSettings before = ProductPipeline::SceneSettings::of(model);
    const QString startRoot = AppPaths::projectsRoot();
    const QString project = model.selectedProject();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    QTemporaryDir folder;
    for (const char* name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(productPhoto(96, 128).save(folder.filePath(name)));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    ASSERT_TRUE(view->kitSwitch()->isChecked());
    folderAnswer = folder.path();
    w.toasts->shown.clear();

    QSignalSpy ended(&view->studio(), &ProductStudio::operationEnded);
    QTest::mouseClick(view->batchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.context().model().isGenerating(); }, 20000));
    QTemporaryDir chosen;
    w.context().app.setOutputRoot(chosen.path());
    ASSERT_TRUE(ended.wait(240000));

    const QString runDir = GenerationStore(startRoot).projectDir(project);
    // The scene, the composite and every size of its kit.
    EXPECT_EQ(picturesUnder(runDir).size(), 2 + int(SmartCrop::presets().size()));
    EXPECT_EQ(picturesUnder(chosen.path()), QStringList());
    EXPECT_EQ(view->studio().state().results.size(), 1 + SmartCrop::presets().size());
    EXPECT_EQ(w.toasts->shown,
              QStringList{"The output folder changed while the image was made: it was saved in “" +
                          QDir::toNativeSeparators(runDir) +
                          "”. 1 of 3 images made, the rest not started."});
    ASSERT_TRUE(waitUntil([&] {
        return w.context().model().service().store().root() == chosen.path() &&
               !w.context().model().engineModels().isEmpty();
    }));
    EXPECT_EQ(ProductPipeline::SceneSettings::of(w.context().model()), before);
}

TEST(Checkerboard, TenPixelCellsFromTheTopLeftCutOffByTheFrame) {
    QImage canvas(25, 25, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        Checkerboard::paint(p, canvas.size());
    }
    const int dark = qAlpha(canvas.pixel(0, 0));
    const int light = qAlpha(canvas.pixel(10, 0));
    EXPECT_NEAR(dark, 0.35 * 255, 2);
    EXPECT_NEAR(light, 0.15 * 255, 2);
    // (column, row) → darker?
    const QList<std::tuple<int, int, bool>> cells = {
        {0, 0, true},  {1, 0, false}, {2, 0, true},  {0, 1, false}, {1, 1, true},
        {2, 1, false}, {0, 2, true},  {1, 2, false}, {2, 2, true},
    };
    for (const auto& [c, r, darker] : cells) {
        // The last row and column are 5 pixels wide: probe their inside.
        const int x = c * 10 + (c == 2 ? 2 : 5), y = r * 10 + (r == 2 ? 2 : 5);
        EXPECT_EQ(qAlpha(canvas.pixel(x, y)), darker ? dark : light) << c << "," << r;
    }
    QImage none(4, 4, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    QPainter p(&none);
    Checkerboard::paint(p, QSize(0, 4));
    EXPECT_EQ(qAlpha(none.pixel(1, 1)), 0);
}

// The user may go on working while the scenes are made: what they change then stays theirs,
// although the second scene sets the prompt again; what the run set and they left alone comes
// back.
TEST_F(ProductWindow, WhatTheUserChangesDuringARunStaysTheirs) {
    goOnline();
    ProductStudioView* view = open();
    ASSERT_NE(view, nullptr);
    StudioModel& model = w.context().model();
    model.setPrompt("my own prompt");
    model.setWidth(640);
    model.setHeight(512);
    model.setSeedText("77");
    const ProductPipeline::SceneSettings before = ProductPipeline::SceneSettings::of(model);
    choosePhoto(view, save("photo.png", productPhoto(96, 128)));
    QTest::mouseClick(chipNamed(view->sceneChips(), "Seamless"), Qt::LeftButton);
    int scenes = 0;
    QObject::connect(&model, &StudioModel::isGeneratingChanged, &model, [&] {
        if (!model.isGenerating() || ++scenes > 1) return;
        model.setPrompt("typed meanwhile");
        model.setSeedText("5");
    });
    clickAndWait(view, view->generateButton());

    EXPECT_EQ(scenes, 2);
    EXPECT_EQ(view->studio().state().results.size(), 2);
    ProductPipeline::SceneSettings after = before;
    after.prompt = "typed meanwhile";
    after.seedText = "5";
    EXPECT_EQ(ProductPipeline::SceneSettings::of(model), after);
}
