// The canvas area in a whole window on the stand-in engine: drops, the quick actions, the top
// bar, the zoom read-out, the cards on the stage and the comparison, driven by real events.
#include <gtest/gtest.h>

#include "app/generate/PromptBar.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "Coro.h"
#include "PoolHeld.h"
#include "TestEnv.h"
#include "app/canvas/BusyCard.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/CanvasStage.h"
#include "app/canvas/CanvasTopBar.h"
#include "app/canvas/CompareSlider.h"
#include "app/canvas/EmptyStateView.h"
#include "app/canvas/QuickActions.h"
#include "app/canvas/QuickActionsBar.h"
#include "app/canvas/TopIcon.h"
#include "app/canvas/ZoomControl.h"
#include "app/canvas/ZoomableCanvas.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/generate/GenInfoOverlay.h"
#include "app/generate/GenQueue.h"
#include "app/generate/QueueOverlay.h"
#include "app/video/VideoGenerationBar.h"
#include "app/video/VideoStudio.h"
#include "app/video/VideoView.h"
#include "app/window/AfterWindowPaint.h"
#include "app/window/ImportFlow.h"
#include "app/window/RightModule.h"
#include "app/window/WindowDialogs.h"
#include "app/window/WorkspaceArea.h"
#include "engine/installer/EngineProcess.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;

namespace {

ModelInfo model(const QString& id, ModelKind kind, bool negative = false) {
    ModelInfo m;
    m.id = id;
    m.providerID = kind == ModelKind::local ? "local" : "cloud";
    m.displayName = id;
    m.kind = kind;
    m.capabilities.supportsNegativePrompt = negative;
    return m;
}

// The studio window shown on its canvas area.
struct AreaFixture : test::WindowFixture {
    CanvasArea* area = nullptr;

    AreaFixture() {
        app->window().resize(1560, 940);
        app->window().show();
        state().workspace().setShowHome(false);
        area = qobject_cast<CanvasArea*>(view().workspaceArea()->canvasArea());
        QCoreApplication::processEvents();
        // Showing the window starts reads of the projects on a worker; a last refresh of our
        // own is the newest, so none of theirs lands after the test has set its projects.
        test::run(model().refresh());
    }
    StudioModel& model() { return view().model(); }

    // Writes an image into the selected project and records it; newest first afterwards.
    StoredGeneration addImage(const QString& name, QSize size = {640, 480}) {
        const QString dir = model().service().store().projectDir(model().selectedProject());
        QDir().mkpath(dir);
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        img.save(QDir(dir).filePath(name));
        return *test::run(model().registerDerived(name, size.width(), size.height(), "test"));
    }

    // Selects a model of that kind (the engine reports it).
    void select(const ModelInfo& m) {
        if (m.kind == ModelKind::local) model().setEngineModels({m});
        model().setSelectedModelID(m.id);
    }

    QStringList quickActionTitles() {
        QStringList out;
        if (area->quickActions()->isHidden()) return out;
        for (QuickActionButton* b : area->quickActions()->buttons()) out.append(b->text());
        return out;
    }

    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
};

// A file drop on a widget, delivered the way the window system delivers one: enter, then drop.
// True when the drag was accepted on entering.
bool dropFile(QWidget* target, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = target->rect().center();
    QWidget* window = target->window();
    const QPoint inWindow = target->mapTo(window, at);
    QWidget* receiver = window->childAt(inWindow);
    if (!receiver) receiver = window;
    QDragEnterEvent local(receiver->mapFrom(window, inWindow), Qt::CopyAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &local);
    if (!local.isAccepted()) return false;
    QDropEvent drop(receiver->mapFrom(window, inWindow), Qt::CopyAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);
    return true;
}

// A small picture in the format its name says, where Qt writes that format; other bytes for
// any other name.
QString touch(const QString& path) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (QImageWriter::supportedImageFormats().contains(format) && img.save(path, format.data()))
        return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("image bytes");
    return path;
}

}  // namespace

// ---- drops --------------------------------------------------------------------------------------

TEST(CanvasArea, TheStageTakesImagesWhereTheyLieWhateverTheCaseOfTheirExtension) {
    AreaFixture w;
    QTemporaryDir outside;
    const QString photo = touch(outside.filePath("Photo.JPG"));
    w.select(model("cloud-model", ModelKind::cloud));
    EXPECT_TRUE(dropFile(w.area->stage(), photo));
    EXPECT_EQ(w.model().initImagePath(), photo);
    EXPECT_EQ(w.toasts->shown.last(),
              QString::fromUtf8("✓ Init image set: Photo.JPG — write a prompt and generate."));
    // Nothing was copied anywhere.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"Photo.JPG"});

    // A file of another kind is taken in but ignored.
    const QString text = touch(outside.filePath("notes.txt"));
    EXPECT_TRUE(dropFile(w.area->stage(), text));
    EXPECT_EQ(w.model().initImagePath(), photo);
}

// A file named like a picture that the studio can't read is refused with the importer's words,
// on the stage and off it, and the input image stays as it was.
TEST(CanvasArea, ADroppedFileTheStudioCannotReadIsRefusedAsTheImporterRefusesIt) {
    struct Case {
        const char* what;
        const char* file;
        QByteArray bytes;
        bool onStage;
    };
    const bool readsHeic = QImageReader::supportedImageFormats().contains("heic");
    const std::vector<Case> cases = {
        {"an empty PNG on the stage", "empty.png", {}, true},
        {"text named .jpg on the stage", "notes.jpg", "just some words", true},
        {"text named .webp off the stage", "notes.webp", "just some words", false},
        {"an empty PNG off the stage", "empty.png", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AreaFixture w;
        QTemporaryDir outside;
        const QString kept = touch(outside.filePath("kept.png"));
        w.select(model("local.ckpt", ModelKind::local));
        w.model().setInitImagePath(kept);
        const QString path = outside.filePath(QString::fromUtf8(c.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        dropFile(c.onStage ? w.area->stage() : static_cast<QWidget*>(w.area->topBar()), path);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.model().initImagePath(), kept);
        ASSERT_FALSE(w.toasts->shown.isEmpty());
        EXPECT_EQ(w.toasts->shown.last(), importflow::notAnImageText(path));
        const QString folder = w.model().service().store().projectDir(w.model().selectedProject());
        EXPECT_TRUE(QDir(folder).entryList({"drop_*"}, QDir::Files).isEmpty());
    }
    // A HEIC photo is taken where Qt reads HEIC, refused the same way where it doesn't.
    AreaFixture w;
    QTemporaryDir outside;
    const QString heic = touch(outside.filePath("Photo.HEIC"));
    dropFile(w.area->stage(), heic);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.model().initImagePath().has_value(), readsHeic);
    if (!readsHeic) {
        EXPECT_EQ(w.toasts->shown.last(), importflow::notAnImageText(heic));
    }
}

TEST(CanvasArea, OffTheStageADropIsCopiedIntoTheProjectForLocalModelsOnly) {
    struct Case {
        const char* what;
        const char* file;
        bool local;
        bool accepted;
        bool copied;
    };
    const std::vector<Case> cases = {
        {"a cloud model refuses it", "Photo.JPEG", false, false, false},
        {"HEIC is not taken off the stage", "Photo.HEIC", true, true, false},
        {"a JPEG in capitals is copied", "Photo.JPEG", true, true, true},
        {"a WebP is copied", "shot.webp", true, true, true},
    };
    for (const Case& c : cases) {
        AreaFixture w;
        QTemporaryDir outside;
        const QString source = touch(outside.filePath(QString::fromUtf8(c.file)));
        w.select(c.local ? model("local.ckpt", ModelKind::local)
                         : model("cloud-model", ModelKind::cloud));
        w.model().setInitImagePath(std::nullopt);
        const int toasts = w.toasts->shown.size();
        // The top bar lies over the stage but is not part of it.
        EXPECT_EQ(dropFile(w.area->topBar(), source), c.accepted) << c.what;
        const QString folder = w.model().service().store().projectDir(w.model().selectedProject());
        if (c.copied) {
            ASSERT_TRUE(test::waitUntil([&] { return w.model().initImagePath().has_value(); }))
                << c.what;
            const QString copy = *w.model().initImagePath();
            EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(folder).absoluteFilePath());
            const QString ext = QFileInfo(source).suffix().toLower();
            EXPECT_TRUE(QRegularExpression("^drop_[0-9a-f]{6}\\." + ext + "$")
                            .match(QFileInfo(copy).fileName())
                            .hasMatch())
                << QFileInfo(copy).fileName().toStdString();
            EXPECT_TRUE(QFile::exists(copy));
            EXPECT_EQ(w.toasts->shown.last(),
                      "Init image set (img2img): " + QFileInfo(source).fileName());
        } else {
            QCoreApplication::processEvents();
            EXPECT_FALSE(w.model().initImagePath()) << c.what;
            EXPECT_EQ(w.toasts->shown.size(), toasts) << c.what;
        }
    }
}

TEST(CanvasArea, ADropThatCannotBeCopiedIsUsedWhereItLies) {
    AreaFixture w;
    QTemporaryDir outside;
    const QString source = touch(outside.filePath("Photo.png"));
    w.select(model("local.ckpt", ModelKind::local));
    // A file where the project's folder should be: neither the folder nor the copy can be made.
    w.model().setSelectedProject("Blocked");
    const QString folder = w.model().service().store().projectDir("Blocked");
    QDir().mkpath(QFileInfo(folder).absolutePath());
    touch(folder);
    ASSERT_TRUE(dropFile(w.area->topBar(), source));
    ASSERT_TRUE(test::waitUntil([&] { return w.model().initImagePath().has_value(); }));
    EXPECT_EQ(w.model().initImagePath(), source);
    EXPECT_EQ(w.toasts->shown.last(), "Init image set (img2img): Photo.png");
}

TEST(CanvasArea, TheCopyGoesIntoTheProjectsOwnFolderNeverOneNamedByTheRawName) {
    AreaFixture w;
    QTemporaryDir outside;
    const QString source = touch(outside.filePath("Photo.png"));
    w.select(model("local.ckpt", ModelKind::local));
    w.model().setSelectedProject("../../escape");
    ASSERT_TRUE(dropFile(w.area->topBar(), source));
    ASSERT_TRUE(test::waitUntil([&] { return w.model().initImagePath().has_value(); }));
    const QString root = QDir::cleanPath(w.model().service().store().root());
    EXPECT_TRUE(w.model().initImagePath()->startsWith(root + "/"))
        << w.model().initImagePath()->toStdString();
    EXPECT_EQ(QFileInfo(*w.model().initImagePath()).absolutePath(),
              QDir::cleanPath(w.model().service().store().projectDir("../../escape")));
}

// ---- quick actions ------------------------------------------------------------------------------

TEST(CanvasArea, QuickActionsFollowTheEngineAndTheHistory) {
    AreaFixture w;
    EXPECT_TRUE(w.quickActionTitles().isEmpty());
    const StoredGeneration older = w.addImage("older.png");
    w.addImage("newest.png");
    w.view().engine().setOnline(false);
    EXPECT_EQ(w.quickActionTitles(), (QStringList{"Variation", "Edit", "Init Image", "To Video",
                                                  "Compare", "Copy", "Export", "Delete"}));
    w.view().engine().setOnline(true);
    EXPECT_EQ(w.quickActionTitles(),
              (QStringList{"Variation", "Upscale", "Edit", "Inpaint", "Init Image", "To Video",
                           "Compare", "Copy", "Export", "Delete"}));
    // The oldest image has nothing to compare with.
    w.state().canvas().setFeaturedID(older.id);
    EXPECT_FALSE(w.quickActionTitles().contains("Compare"));
    // Nothing to act on while an image is being made.
    w.model().setIsGenerating(true);
    EXPECT_TRUE(w.quickActionTitles().isEmpty());
    w.model().setIsGenerating(false);
    w.state().generation().setInpainting(true);
    EXPECT_TRUE(w.quickActionTitles().isEmpty());
}

// Variation loads the image's settings, then generates with a new seed, whatever made the image:
// settings that cannot run are for the generation to report.
TEST(CanvasArea, VariationLoadsTheSettingsThenGeneratesWithANewSeed) {
    AreaFixture w;
    std::optional<ModelInfo> cloud;
    for (const ModelInfo& m : w.model().effectiveCatalog().models())
        if (m.kind == ModelKind::cloud && !cloud) cloud = m;
    ASSERT_TRUE(cloud.has_value());
    const StoredGeneration toolImage = w.addImage("a.png");
    // "b.png" written as a.png was, recorded as the cloud model's work.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    ASSERT_TRUE(picture.save(QFileInfo(*w.model().imageURL(toolImage)).dir().filePath("b.png")));
    const StoredGeneration made = w.model().service().registerImage(
        w.model().selectedProject(), "b.png", 640, 480, "a red door", cloud->id,
        QDateTime::currentDateTimeUtc());
    test::run(w.model().refresh());
    QStringList calls;
    std::optional<QString> seedAtRun;
    w.view().actions().loadSettings = [&](const StoredGeneration& g) {
        calls.append("load " + g.id);
        w.model().setSeedText("4242");
    };
    w.view().actions().runGenerate = [&] {
        calls.append("run");
        seedAtRun = w.model().seedText();
    };

    w.state().canvas().setFeaturedID(toolImage.id);
    QCoreApplication::processEvents();
    w.click(w.area->quickActions()->button(QuickAction::variation));
    EXPECT_EQ(calls, (QStringList{"load " + toolImage.id, "run"}));
    EXPECT_EQ(seedAtRun, QString());
    calls.clear();
    seedAtRun.reset();

    w.state().canvas().setFeaturedID(made.id);
    QCoreApplication::processEvents();
    w.click(w.area->quickActions()->button(QuickAction::variation));
    EXPECT_EQ(calls, (QStringList{"load " + made.id, "run"}));
    EXPECT_EQ(seedAtRun, QString());
}

// A Variation of a local model's image with the engine off and none installed loads the image's
// settings, and its Generate opens the install sheet, which alone says what to do: no toast
// sends the user to Home past it.
TEST(CanvasArea, VariationWithoutAnEngineInstalledOpensTheInstallSheetAlone) {
    AreaFixture w;
    ASSERT_FALSE(QFile::exists(w.view().resolvedEnginePath()));
    const StoredGeneration toolImage = w.addImage("a.png");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    ASSERT_TRUE(picture.save(QFileInfo(*w.model().imageURL(toolImage)).dir().filePath("b.png")));
    w.select(model("local.ckpt", ModelKind::local));
    const StoredGeneration made = w.model().service().registerImage(
        w.model().selectedProject(), "b.png", 64, 48, "a red door", "local.ckpt",
        QDateTime::currentDateTimeUtc());
    test::run(w.model().refresh());
    QSignalSpy installer(&w.view().engineProcess(), &EngineProcess::installerRequested);
    w.model().setPrompt("my own words");
    w.toasts->shown.clear();

    w.state().canvas().setFeaturedID(made.id);
    // The engine really goes. On a busy machine the window's start may still be under way: an
    // answer it already had (the engine's model list, a status check) lands in the round of
    // events below, so the model is chosen once more after it, and the calls still out fail.
    w.engine.kill();
    QCoreApplication::processEvents();
    w.select(model("local.ckpt", ModelKind::local));
    w.view().engine().setOnline(false);
    w.click(w.area->quickActions()->button(QuickAction::variation));
    EXPECT_EQ(installer.count(), 1);
    EXPECT_EQ(w.toasts->shown, QStringList{});
    EXPECT_EQ(w.model().prompt(), "a red door");
    EXPECT_EQ(w.model().seedText(), QString());
    EXPECT_TRUE(w.state().generation().genQueue().isEmpty());
}

TEST(CanvasArea, ToVideoTwiceLeavesOnlyTheSecondImageForTheVideoStudio) {
    // A cloud provider takes any start image (a local one would need an image-to-video model).
    QSettings().setValue("vid_provider", "cloud");
    AreaFixture w;
    const StoredGeneration first = w.addImage("first.png");
    const StoredGeneration second = w.addImage("second.png");
    w.state().canvas().setFeaturedID(first.id);
    w.click(w.area->quickActions()->button(QuickAction::toVideo));
    EXPECT_EQ(w.state().workspace().appMode(), AppMode::video);
    EXPECT_FALSE(w.state().workspace().showHome());
    ASSERT_TRUE(test::waitForStudio(w.view()));
    auto* video = w.view().findChild<VideoView*>();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->studio().startImagePath(), *w.model().imageURL(first));
    // Back in the photo studio, another image goes to the video studio in its place.
    w.state().workspace().setAppMode(AppMode::photo);
    w.state().canvas().setFeaturedID(second.id);
    QCoreApplication::processEvents();
    w.click(w.area->quickActions()->button(QuickAction::toVideo));
    ASSERT_TRUE(test::waitForStudio(w.view()));
    EXPECT_EQ(video->studio().startImagePath(), *w.model().imageURL(second));
    // The hand-over is taken once: nothing is left for a later visit.
    EXPECT_FALSE(QSettings().contains("vid_pending_start"));
}

// "To Video" with no video model and no fal key: the video studio shows its no-model state, and
// why the still cannot be taken is said there (the bar, whose line says it elsewhere, is not
// shown). The still stays handed over for a model that can animate it.
TEST(CanvasArea, ToVideoWithNoVideoModelSaysWhyOnTheNoModelPage) {
    AreaFixture w;
    const StoredGeneration still = w.addImage("still.png");
    w.state().canvas().setFeaturedID(still.id);
    QCoreApplication::processEvents();
    w.click(w.area->quickActions()->button(QuickAction::toVideo));
    ASSERT_TRUE(test::waitForStudio(w.view()));
    auto* video = w.view().findChild<VideoView*>();
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->noModelState()->isVisible());
    EXPECT_FALSE(video->bar()->isVisible());
    auto* line = video->noModelState()->findChild<QLabel*>("videoNoModelStatus");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(),
              "No image-to-video model installed — get a TI2V/I2V model in Models, or switch to "
              "a cloud provider.");
    // Wrapped onto as many lines as it needs, none cut off.
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
    EXPECT_GT(line->height(), line->fontMetrics().height() * 3 / 2);
    EXPECT_EQ(QSettings().value("vid_pending_start").toString(), *w.model().imageURL(still));
}

TEST(CanvasArea, TheSmallActionsChangeWhatTheyName) {
    AreaFixture w;
    const StoredGeneration older = w.addImage("older.png");
    const StoredGeneration image = w.addImage("image.png");
    std::optional<QString> copied, exported, edited;
    w.view().actions().copyToClipboard = [&](const StoredGeneration& g) { copied = g.id; };
    w.view().actions().exportImage = [&](const StoredGeneration& g) { exported = g.id; };
    w.view().actions().editImage = [&](const StoredGeneration& g) { edited = g.id; };
    w.view().engine().setOnline(true);
    QuickActionsBar* bar = w.area->quickActions();

    w.click(bar->button(QuickAction::initImage));
    EXPECT_EQ(w.model().initImagePath(), w.model().imageURL(image));
    w.click(bar->button(QuickAction::copy));
    w.click(bar->button(QuickAction::exportImage));
    w.click(bar->button(QuickAction::edit));
    EXPECT_EQ(copied, image.id);
    EXPECT_EQ(exported, image.id);
    EXPECT_EQ(edited, image.id);

    w.click(bar->button(QuickAction::compare));
    EXPECT_TRUE(w.state().canvas().compareMode());
    w.click(bar->button(QuickAction::compare));
    EXPECT_FALSE(w.state().canvas().compareMode());

    w.state().overlays().setInpaintResultURL(QString("old-result.png"));
    w.click(bar->button(QuickAction::inpaint));
    EXPECT_EQ(w.state().overlays().inpaintBase(), image);
    EXPECT_FALSE(w.state().overlays().inpaintResultURL());
    EXPECT_TRUE(w.state().overlays().showInpaint());
    w.state().overlays().setShowInpaint(false);

    w.click(bar->button(QuickAction::remove));
    EXPECT_EQ(w.state().overlays().confirmDelete(), image);
    ASSERT_NE(w.view().dialogs()->deleteDialog(), nullptr);
    w.view().dialogs()->deleteDialog()->reject();
    (void)older;
}

TEST(CanvasArea, UpscaleAsksTheEngineFirstThenOpensTheDialog) {
    AreaFixture w;
    const StoredGeneration image = w.addImage("a.png");
    w.view().engine().setOnline(true);
    w.state().canvas().setUpscaleToolReady(true);
    w.click(w.area->quickActions()->button(QuickAction::upscale));
    // The dialog waits for the engine's answer.
    EXPECT_FALSE(w.state().overlays().confirmUpscale());
    ASSERT_TRUE(test::waitUntil([&] { return w.state().overlays().confirmUpscale().has_value(); }));
    EXPECT_EQ(w.state().overlays().confirmUpscale(), image);
    // The stand-in has no upscaler installed.
    EXPECT_FALSE(w.state().canvas().upscaleToolReady());
    w.view().dialogs()->upscaleDialog()->reject();

    // An engine that went away counts as a tool that is not installed.
    w.state().canvas().setUpscaleToolReady(true);
    w.engine.stop();
    w.click(w.area->quickActions()->button(QuickAction::upscale));
    ASSERT_TRUE(test::waitUntil([&] { return w.state().overlays().confirmUpscale().has_value(); }));
    EXPECT_FALSE(w.state().canvas().upscaleToolReady());
}

// ---- the stage's cards --------------------------------------------------------------------------

TEST(CanvasArea, TheEmptyStateNamesTheNextStep) {
    struct Case {
        bool online, script;
        const char* first;
        const char* button;
    };
    const std::vector<Case> cases = {
        {false, false, "Set up the local engine (one-time)", "Set up engine"},
        {false, true, "Start the local engine", "Start engine"},
        {true, false, "Type a prompt below", "Try a sample prompt"},
    };
    for (const Case& c : cases) {
        AreaFixture w;
        QTemporaryDir scripts;
        if (c.script)
            QSettings().setValue(EngineProcess::engineScriptPathKey,
                                 touch(scripts.filePath("start-engine.sh")));
        else
            QSettings().remove(EngineProcess::engineScriptPathKey);
        w.view().engine().setOnline(!c.online);
        w.view().engine().setOnline(c.online);
        EmptyStateView* empty = w.area->stage()->emptyState();
        ASSERT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->stepTexts().first(), QString::fromUtf8(c.first));
        EXPECT_EQ(empty->stepTexts().last(), QString::fromUtf8("Press Generate  (Ctrl+↩)"));
        EXPECT_EQ(empty->button()->text(), QString::fromUtf8(c.button));
        if (!c.online && !c.script) {
            w.click(empty->button());
            EXPECT_TRUE(w.view().showInstaller());
        }
    }
}

TEST(CanvasArea, TheSamplePromptFillsOnlyABlankPrompt) {
    const QString sample = "a serene mountain lake at golden hour, photorealistic, highly detailed";
    struct Case {
        QString prompt, after;
    };
    const std::vector<Case> cases = {
        {"", sample},
        {" \t ", sample},
        {"\n", "\n"},
        {"a red fox", "a red fox"},
    };
    AreaFixture w;
    w.view().engine().setOnline(true);
    EmptyStateView* empty = w.area->stage()->emptyState();
    for (const Case& c : cases) {
        w.model().setPrompt(c.prompt);
        w.click(empty->button());
        EXPECT_EQ(w.model().prompt(), c.after) << c.prompt.toStdString();
    }
}

// The busy card's spinner repaints every frame while a run goes, and the card's translucent
// ground under it with it: none of it waits for Qt's shared pool, whose threads would take a
// processor from the engine at every frame.
TEST(CanvasArea, TheBusyCardsFramesPaintWithoutQtsSharedPool) {
    AreaFixture w;
    w.addImage("a.png");
    w.select(model("local.ckpt", ModelKind::local));
    w.model().setIsGenerating(true);
    BusyCard* card = w.area->stage()->busyCard();
    ASSERT_TRUE(card->isVisible());
    auto* spinner = card->findChild<PhyllotaxisSpinner*>();
    ASSERT_NE(spinner, nullptr);
    // The canvas under the card has its image's view and its board made (until then it scales
    // the image while painting, which Qt may hand to its pool), and the spinner has painted once.
    ZoomableCanvas* canvas = w.area->stage()->canvas();
    ASSERT_TRUE(test::waitUntil([&] {
        canvas->settle();
        return canvas->isSettled() && !canvas->isLoading();
    }));
    spinner->repaint();
    EXPECT_TRUE(test::paintsWithThePoolHeld([&] { spinner->repaint(); }));
}

TEST(CanvasArea, TheBusyCardSaysWhatIsHappeningAndOffersCancelForLocalRuns) {
    struct Case {
        bool local, queued;
        const char* text;
        bool cancel;
    };
    const std::vector<Case> cases = {
        {true, false, "Generating…", true},
        {true, true, "Engine is busy — your generation is queued…", false},
        {false, false, "Generating…", false},
    };
    for (const Case& c : cases) {
        AreaFixture w;
        w.addImage("a.png");
        w.select(c.local ? model("local.ckpt", ModelKind::local)
                         : model("cloud-model", ModelKind::cloud));
        w.model().setIsQueued(c.queued);
        w.model().setIsGenerating(true);
        BusyCard* card = w.area->stage()->busyCard();
        ASSERT_TRUE(card->isVisible());
        EXPECT_FALSE(w.area->stage()->emptyState()->isVisible());
        EXPECT_EQ(card->label()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(card->cancelButton()->isVisible(), c.cancel);
        // 150 above the stage's bottom, in the middle; where the quick actions, the prompt bar
        // or a corner control in its columns reach higher, 12 above the highest of them, so
        // none covers it.
        CanvasStage* stage = w.area->stage();
        int bottom = stage->height() - 150;
        for (QWidget* layer : {static_cast<QWidget*>(w.area->quickActions()), w.area->promptBar(),
                               static_cast<QWidget*>(w.area->zoomControl()),
                               w.area->ratioControl()}) {
            if (!layer) continue;
            const QRect r = layer->geometry().translated(-stage->pos());
            if (layer->isVisible() && r.left() <= card->geometry().right() &&
                r.right() >= card->geometry().left())
                bottom = std::min(bottom, r.top() - 12);
            if (layer->isVisible()) {
                EXPECT_FALSE(r.intersects(card->geometry()));
            }
        }
        EXPECT_EQ(card->geometry().bottom() + 1, bottom);
        EXPECT_NEAR(card->geometry().center().x(), stage->width() / 2, 1);
    }
}

// ---- top bar, zoom control, comparison
// ------------------------------------------------------------

TEST(CanvasArea, TheTopBarCountsTheImagesAndOffersImageActionsOnlyForOne) {
    AreaFixture w;
    CanvasTopBar* bar = w.area->topBar();
    EXPECT_EQ(bar->countLabel()->text(), "0");
    EXPECT_FALSE(bar->revealButton()->isVisible());
    EXPECT_FALSE(bar->exportButton()->isVisible());
    EXPECT_FALSE(bar->imageMenuButton()->isVisible());
    EXPECT_EQ(bar->costLabel()->text(), w.model().estimatedCostText());

    w.addImage("a.png");
    const StoredGeneration b = w.addImage("b.png");
    EXPECT_EQ(bar->countLabel()->text(), "2");
    EXPECT_TRUE(bar->revealButton()->isVisible());
    std::optional<QString> exported;
    w.view().actions().exportImage = [&](const StoredGeneration& g) { exported = g.id; };
    w.click(bar->exportButton());
    EXPECT_EQ(exported, b.id);

    // Show Tools panel only while the panel is hidden.
    w.state().workspace().setShowRightPanel(true);
    EXPECT_FALSE(bar->showToolsButton()->isVisible());
    w.state().workspace().setShowRightPanel(false);
    w.click(bar->showToolsButton());
    EXPECT_TRUE(w.state().workspace().showRightPanel());
    EXPECT_FALSE(bar->showToolsButton()->isVisible());
}

TEST(CanvasArea, AnotherImageOnTheCanvasPaintsAfterTheTimersDueWhenItCame) {
    AreaFixture w;
    const StoredGeneration older = w.addImage("a.png");
    w.addImage("b.png");
    ZoomableCanvas* canvas = w.area->stage()->canvas();
    ASSERT_TRUE(test::waitUntil([&] { return canvas->isSettled(); }));
    // The canvas's paints, and whether a timer due as the image came had run by each.
    struct Paints : QObject {
        QList<bool> afterTick;
        bool ticked = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) afterTick.append(ticked);
            return false;
        }
    } paints;
    canvas->installEventFilter(&paints);
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [&] { paints.ticked = true; });

    // Featuring the older image changes the canvas, its bars and the information at once.
    w.state().canvas().setFeaturedID(older.id);
    tick.start(0);
    // Work waiting for the window's next frame waits for that one.
    std::optional<bool> workAfterPaint;
    afterWindowPaint(w.area, [&] { workAfterPaint = !paints.afterTick.isEmpty(); });
    EXPECT_EQ(canvas->imagePath(), *w.model().imageURL(older));
    // The frame that shows it is not painted with the events posted meanwhile...
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(paints.afterTick.isEmpty());
    // ...but once the timers due have run, and then it paints all that changed.
    ASSERT_TRUE(test::waitUntil([&] { return !paints.afterTick.isEmpty(); }));
    EXPECT_TRUE(paints.afterTick.first());
    ASSERT_TRUE(test::waitUntil([&] { return workAfterPaint.has_value(); }));
    EXPECT_TRUE(*workAfterPaint);
    canvas->removeEventFilter(&paints);
}

TEST(CanvasArea, ChoosingTheSelectedProjectAgainRefreshesAndFeaturesTheNewest) {
    AreaFixture w;
    const StoredGeneration older = w.addImage("a.png");
    w.addImage("b.png");
    w.state().canvas().setFeaturedID(older.id);
    CanvasTopBar* bar = w.area->topBar();
    // An image written behind the model's back shows after the refresh.
    const QString dir = w.model().service().store().projectDir(w.model().selectedProject());
    GenerationStore::prependEntry(dir, [&] {
        StoredGeneration g = older;
        g.id = "outside";
        g.file = "a.png";
        return g;
    }());
    w.click(bar->projectButton());
    ASSERT_NE(bar->projectMenu(), nullptr);
    QAbstractButton* row =
        bar->projectMenu()->findChild<QAbstractButton*>(w.model().selectedProject());
    w.click(row);
    EXPECT_TRUE(test::waitUntil([&] { return w.model().history().size() == 3; }));
    EXPECT_FALSE(w.state().canvas().featuredID());

    // New project… opens the alert with an empty name.
    w.state().overlays().setAlertProjectName("left over");
    w.click(bar->projectButton());
    w.click(bar->projectMenu()->findChild<QAbstractButton*>(QString::fromUtf8("New project…")));
    EXPECT_TRUE(w.state().overlays().showNewProjectAlert());
    EXPECT_EQ(w.state().overlays().alertProjectName(), "");
}

TEST(CanvasArea, TheProjectMenuLeavesPrivateProjectsOutWhileLocked) {
    AreaFixture w;
    // The projects are folders on disk, so a refresh the window runs meanwhile keeps them.
    for (const char* project : {"Secret", "Trips"})
        QDir().mkpath(w.model().service().store().projectDir(project));
    test::run(w.model().refresh());
    ASSERT_EQ(w.model().projects(), (QStringList{"Genel", "Secret", "Trips"}));
    w.state().privacy().setPrivateProjects({"Secret"});
    w.state().settings().setPassHash("hash");
    w.click(w.area->topBar()->projectButton());
    Popover* menu = w.area->topBar()->projectMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChild<QAbstractButton*>("Secret"), nullptr);
    EXPECT_NE(menu->findChild<QAbstractButton*>("Trips"), nullptr);
    menu->dismiss();
    w.state().privacy().setUnlocked(true);
    w.click(w.area->topBar()->projectButton());
    EXPECT_NE(w.area->topBar()->projectMenu()->findChild<QAbstractButton*>("Secret"), nullptr);
}

TEST(CanvasArea, TheZoomControlReadsThePercentSignFirstAndFits) {
    AreaFixture w;
    ZoomControl* zoom = w.area->zoomControl();
    struct Case {
        double zoom;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{
             {0.125, "%13"}, {1.0, "%100"}, {2.5, "%250"}, {0.1, "%10"}, {0.004, "%0"}}) {
        w.state().canvas().setCanvasZoom(c.zoom);
        EXPECT_EQ(zoom->readout()->text(), c.text);
    }
    // The canvas's own reports reach the read-out.
    w.area->stage()->canvas()->zoomTo(2);
    EXPECT_EQ(zoom->readout()->text(), "%200");
    const int token = w.state().canvas().fitToken();
    w.click(zoom->fitButton());
    EXPECT_EQ(w.state().canvas().fitToken(), token + 1);
    QCoreApplication::processEvents();
    EXPECT_NE(w.area->stage()->canvas()->zoom(), 2);
}

TEST(CanvasArea, TheBottomControlsSitHigherOverTheTallerPromptBar) {
    AreaFixture w;
    const auto bottomGap = [&] {
        return w.area->height() - (w.area->zoomControl()->geometry().bottom() + 1);
    };
    // The controls keep at least the inset for the model's bar, and never sit on the bar.
    const auto clearOfBar = [&] {
        const QWidget* bar = w.area->findChild<PromptBar*>();
        return !bar || w.area->zoomControl()->geometry().bottom() < bar->geometry().top();
    };
    w.select(model("cloud-model", ModelKind::cloud, false));
    EXPECT_GE(bottomGap(), 104);
    EXPECT_TRUE(clearOfBar());
    const int cloudGap = bottomGap();
    w.select(model("sdxl.ckpt", ModelKind::local, true));
    EXPECT_GE(bottomGap(), 132);
    EXPECT_GE(bottomGap(), cloudGap);
    EXPECT_TRUE(clearOfBar());
}

TEST(CanvasArea, TheComparisonShowsOnlyWithAnOlderImageAndCloses) {
    AreaFixture w;
    const StoredGeneration older = w.addImage("older.png");
    const StoredGeneration newest = w.addImage("newest.png");
    w.state().canvas().setCompareMode(true);
    EXPECT_TRUE(w.area->compareLayer()->isVisible());
    EXPECT_EQ(w.area->compareSlider()->beforePath(), *w.model().imageURL(older));
    EXPECT_EQ(w.area->compareSlider()->afterPath(), *w.model().imageURL(newest));
    // The oldest image featured: the stage shows although compare mode is on.
    w.state().canvas().setFeaturedID(older.id);
    EXPECT_TRUE(w.state().canvas().compareMode());
    EXPECT_FALSE(w.area->compareLayer()->isVisible());
    w.state().canvas().setFeaturedID(newest.id);
    EXPECT_TRUE(w.area->compareLayer()->isVisible());
    w.click(w.area->compareCloseButton());
    EXPECT_FALSE(w.state().canvas().compareMode());
    EXPECT_FALSE(w.area->compareLayer()->isVisible());
}

// The comparison stays on the stage's card, shows the images where the canvas shows the
// featured one (its zoom too), closes on Escape, and its close button is never under a card.
TEST(CanvasArea, TheComparisonStaysOnTheCardFollowsTheZoomAndClosesOnEscape) {
    AreaFixture w;
    w.addImage("older.png", {640, 480});
    w.addImage("newest.png", {640, 480});
    // Six finished jobs fill the queue's column at the top right.
    const GenQueue queue = GenQueue::forWindow(w.context());
    for (int i = 0; i < 6; ++i) queue.finishJob(queue.enqueueJob(QStringLiteral("job")), {});
    QCoreApplication::processEvents();
    ZoomableCanvas* canvas = w.area->stage()->canvas();
    canvas->settle();

    w.state().canvas().setCompareMode(true);
    QCoreApplication::processEvents();
    QWidget* layer = w.area->compareLayer();
    ASSERT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->geometry(), w.area->stage()->geometry());

    const auto frameOnScreen = [&] {
        const std::optional<QRectF> f = w.area->compareSlider()->imageFrame();
        EXPECT_TRUE(f);
        return f ? QRectF(w.area->compareSlider()->mapToGlobal(f->topLeft()),
                          w.area->compareSlider()->mapToGlobal(f->bottomRight()))
                 : QRectF();
    };
    const auto canvasImageOnScreen = [&] {
        const QRectF board = *canvas->imageRect();
        return QRectF(canvas->mapToGlobal(canvas->fromBoard(board.topLeft())),
                      canvas->mapToGlobal(canvas->fromBoard(board.bottomRight())));
    };
    const auto near = [](const QRectF& a, const QRectF& b) {
        return qAbs(a.left() - b.left()) < 1.5 && qAbs(a.top() - b.top()) < 1.5 &&
               qAbs(a.width() - b.width()) < 1.5 && qAbs(a.height() - b.height()) < 1.5;
    };
    EXPECT_TRUE(near(frameOnScreen(), canvasImageOnScreen()));
    const qreal before = frameOnScreen().width();
    canvas->zoomTo(canvas->zoom() * 2);
    EXPECT_TRUE(near(frameOnScreen(), canvasImageOnScreen()));
    EXPECT_NEAR(frameOnScreen().width(), 2 * before, 2);

    // The close button lies clear of every queue card and takes the click.
    QWidget* close = w.area->compareCloseButton();
    ASSERT_TRUE(close->isVisible());
    const QRect closeRect(close->mapTo(w.area, QPoint(0, 0)), close->size());
    for (auto* card : w.area->findChildren<QueueOverlay*>()) {
        if (!card->isVisible()) continue;
        EXPECT_FALSE(
            closeRect.intersects(QRect(card->mapTo(w.area, QPoint(0, 0)), card->size())));
    }
    EXPECT_EQ(w.area->childAt(closeRect.center()), close);

    QApplication::setActiveWindow(&w.app->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
    QTest::keyClick(&w.app->window(), Qt::Key_Escape);
    EXPECT_FALSE(w.state().canvas().compareMode());
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(close->isVisible());
}

TEST(CanvasArea, ARegionIsKeptOnlyForALocalModelAndAFeaturedImage) {
    AreaFixture w;
    w.addImage("big.png", {2048, 2048});
    w.select(model("local.ckpt", ModelKind::local));
    w.model().setWidth(1024);
    w.model().setHeight(1024);
    EXPECT_EQ(w.state().generation().inpaintRegion(), QRectF(512, 512, 1024, 1024));
    w.select(model("cloud-model", ModelKind::cloud));
    w.model().setWidth(960);
    EXPECT_FALSE(w.state().generation().inpaintRegion());
}

TEST(CanvasArea, DraggingTheAreaOnTheCanvasSetsTheGenerationSize) {
    AreaFixture w;
    w.model().setWidth(1024);
    w.model().setHeight(1024);
    ZoomableCanvas* canvas = w.area->stage()->canvas();
    canvas->zoomTo(1);
    const QRectF g = canvas->genRect();
    const QPoint edge = canvas->fromBoard(QPointF(g.right(), g.center().y())).toPoint();
    canvas->zoomTo(1, QPointF(edge));
    QTest::mousePress(canvas, Qt::LeftButton, {}, edge);
    QTest::mouseMove(canvas, edge + QPoint(-70, 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, edge + QPoint(-70, 0));
    EXPECT_EQ(w.model().width(), 896);
    EXPECT_EQ(w.model().height(), 1024);
}

TEST(CanvasArea, EditSetUpDownloadsThroughTheHookOrCancels) {
    AreaFixture w;
    const StoredGeneration image = w.addImage("a.png");
    QStringList downloads;
    w.view().actions().downloadEditModel = [&](const StoredGeneration& g) {
        downloads.append(g.id);
    };
    for (const char* choice : {"Cancel", "Download for me (~15 GB, one time)"}) {
        w.state().overlays().setConfirmEditDownload(image);
        QMessageBox* box = w.view().dialogs()->editSetupDialog();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Set up instruction editing?");
        EXPECT_TRUE(box->informativeText().endsWith("Downloads once, then runs on your computer."));
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QString::fromUtf8(choice)) QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_FALSE(w.state().overlays().confirmEditDownload());
    }
    EXPECT_EQ(downloads, QStringList{image.id});
}

TEST(CanvasArea, TheJobCardsSitTopRightBelowTheTopBar) {
    AreaFixture w;
    auto* queue = w.area->findChild<QueueOverlay*>();
    ASSERT_NE(queue, nullptr);
    EXPECT_FALSE(queue->isVisible());
    GenQueue::forWindow(w.context()).enqueueJob("Portrait");
    queue->settle();
    QCoreApplication::processEvents();
    ASSERT_TRUE(queue->isVisible());
    EXPECT_EQ(queue->geometry().top(), 56);
    EXPECT_EQ(queue->geometry().right() + 1, w.area->width() - 14);
    // Above the stage and the top bar.
    EXPECT_EQ(w.area->childAt(queue->geometry().center()) != w.area->stage()->canvas(), true);
}

// While a run goes, its information (top left) and the job cards (top right) lie clear of each
// other and of the fitted image with its area's corner handles, at the smallest window with
// both panels open and at a large one, with one job and with a few.
TEST(CanvasArea, TheRunInformationAndTheJobCardsLeaveTheFittedImageClear) {
    const struct {
        const char* what;
        QSize window;
        bool leftPanel;
        int finished;
        QSize image;
    } cases[] = {
        {"smallest, both panels, one job", {1080, 720}, true, 0, {1024, 1024}},
        {"smallest, both panels, three jobs", {1080, 720}, true, 2, {1024, 1024}},
        {"smallest, tools panel only, a wide image", {1080, 720}, false, 0, {1344, 768}},
        {"large, both panels, one job", {1920, 1080}, true, 0, {1024, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AreaFixture w;
        w.app->window().resize(c.window);
        w.state().workspace().setShowLeftPanel(c.leftPanel);
        w.state().workspace().setShowRightPanel(true);
        w.view().leftModule()->panelHost()->settle();
        w.view().workspaceArea()->rightModule()->settle();
        w.addImage("a.png", c.image);
        w.select(model("local.ckpt", ModelKind::local));
        w.model().setWidth(c.image.width());
        w.model().setHeight(c.image.height());
        const GenQueue queue = GenQueue::forWindow(w.context());
        for (int i = 0; i < c.finished; ++i) queue.finishJob(queue.enqueueJob("done"), {});
        w.model().setIsGenerating(true);
        queue.enqueueJob("a lighthouse on a cliff");
        QCoreApplication::processEvents();
        auto* info = w.area->findChild<GenInfoOverlay*>();
        auto* cards = w.area->findChild<QueueOverlay*>();
        ASSERT_TRUE(info && cards);
        info->settle();
        cards->settle();
        QCoreApplication::processEvents();
        w.state().canvas().requestFit();
        QCoreApplication::processEvents();
        ZoomableCanvas* canvas = w.area->stage()->canvas();
        canvas->settle();
        ASSERT_TRUE(info->isVisible());
        ASSERT_TRUE(cards->isVisible());

        const QRect infoRect = info->geometry();
        const QRect cardsRect = cards->geometry();
        EXPECT_FALSE(infoRect.intersects(cardsRect));
        // The image as fitted, grown by the corner handles that stand out of it.
        const QRectF board = canvas->genRect() | *canvas->imageRect();
        const QRectF shown(canvas->mapTo(w.area, canvas->fromBoard(board.topLeft())),
                           canvas->mapTo(w.area, canvas->fromBoard(board.bottomRight())));
        const QRect image = shown.toAlignedRect().adjusted(-5, -5, 5, 5);
        EXPECT_FALSE(image.intersects(infoRect))
            << "info " << infoRect.bottom() << " image top " << image.top();
        EXPECT_FALSE(image.intersects(cardsRect))
            << "cards " << cardsRect.bottom() << " image top " << image.top();
        w.model().setIsGenerating(false);
    }
}
