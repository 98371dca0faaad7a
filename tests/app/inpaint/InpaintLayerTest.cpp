// The inpaint editor in the studio window on the stand-in engine: the canvas's Inpaint quick
// action opens it on the image, Exit and "Open in studio" close it, the checks before an edit
// is handed to the window, the expansion, the mask files' lifetime, and the image menu's tools
// reaching the window (the edit model's offer, the export dialog).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "Coro.h"
#include "TestEnv.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/QuickActionsBar.h"
#include "app/canvas/SketchState.h"
#include "app/inpaint/InpaintButtons.h"
#include "app/inpaint/InpaintCanvas.h"
#include "app/inpaint/InpaintLayer.h"
#include "app/inpaint/InpaintResultPane.h"
#include "app/inpaint/InpaintSession.h"
#include "app/inpaint/MaskPaintLayer.h"
#include "app/install/EngineInstallSheet.h"
#include "app/sketch/SketchButtons.h"
#include "app/window/WorkspaceArea.h"
#include "engine/installer/EngineProcess.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

struct Inpainted {
    StoredGeneration base;
    QString mask;
    QString prompt;
    double strength = 0;
};

struct Studio {
    WindowFixture f;
    QList<Inpainted> inpainted;
    QList<QStringList> expanded;

    Studio() {
        f.app->window().setAttribute(Qt::WA_DontShowOnScreen);
        f.app->window().resize(1560, 940);
        f.app->window().show();
        f.state().workspace().setShowHome(false);
        QCoreApplication::processEvents();
        // The window's region edits, as the engine tools answer them, recorded.
        f.context().actions.applyInpaint = [this](const StoredGeneration& base, const QString& mask,
                                                  const QString& prompt, double strength) {
            inpainted.append({base, mask, prompt, strength});
            f.state().overlays().setInpaintBusy(true);
        };
        f.context().actions.applyOutpaint = [this](const StoredGeneration& base,
                                                   const QString& side, const QString& prompt) {
            expanded.append({base.id, side, prompt});
        };
    }
    StudioModel& model() { return f.view().model(); }
    InpaintLayer* layer() {
        return qobject_cast<InpaintLayer*>(f.view().overlays(OverlayLevel::inpaint).value(0));
    }
    InpaintCanvas* editor() { return layer() ? layer()->editor() : nullptr; }
    CanvasArea* canvas() {
        return qobject_cast<CanvasArea*>(f.view().workspaceArea()->canvasArea());
    }
    void settle() {
        QCoreApplication::processEvents();
        if (layer()) layer()->settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static void click(QWidget* w) {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void goOnline() {
        run(f.view().autoStartEngineOnce());
        ASSERT_TRUE(waitUntil([&] { return f.view().engine().online(); }, 10000));
        run(f.view().engine().refreshDTModels());
    }
    // Writes an image into the selected project and records it (newest first afterwards).
    StoredGeneration addImage(const QString& name, QSize size = {800, 600}) {
        const QString dir = model().service().store().projectDir(model().selectedProject());
        QDir().mkpath(dir);
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor(40, 120, 140));
        img.save(QDir(dir).filePath(name));
        return *run(model().registerDerived(name, size.width(), size.height(), "test"));
    }
    // Downloads a stand-in checkpoint to the end.
    void download(const QString& ckpt) {
        EngineClient& engine = f.view().engine();
        ASSERT_EQ(run(engine.downloadDTModel(ckpt)), std::nullopt);
        auto done = [&] {
            return std::any_of(engine.dtModels().begin(), engine.dtModels().end(),
                               [&](const DTModel& m) { return m.ckpt == ckpt && m.downloaded; });
        };
        // Each read of the list moves the stand-in's download on.
        for (int i = 0; i < 20 && !done(); ++i) run(engine.refreshDTModels());
        ASSERT_TRUE(done());
    }
    void open(const StoredGeneration& image) {
        WindowActions::call(f.context().actions.openInpaint, image);
        settle();
    }
    void scribble() {
        MaskPaintLayer* layer = editor()->maskLayer();
        auto at = [&](double x, double y) {
            return QPointF(x * layer->width(), y * layer->height()).toPoint();
        };
        QTest::mousePress(layer, Qt::LeftButton, {}, at(0.3, 0.4));
        QTest::mouseMove(layer, at(0.5, 0.5));
        QTest::mouseRelease(layer, Qt::LeftButton, {}, at(0.6, 0.6));
    }
};

}  // namespace

TEST(InpaintLayer, TheQuickActionOpensAFreshEditorOnTheImageAndExitClosesIt) {
    Studio s;
    s.goOnline();
    const StoredGeneration image = s.addImage("photo.png", {900, 600});
    s.f.state().overlays().setInpaintResultURL("/earlier/result.png");
    QCoreApplication::processEvents();
    ASSERT_TRUE(s.layer());
    EXPECT_FALSE(s.layer()->isVisible());

    QuickActionButton* inpaint = s.canvas()->quickActions()->button(QuickAction::inpaint);
    Studio::click(inpaint);
    EXPECT_TRUE(s.f.state().overlays().showInpaint());
    EXPECT_EQ(s.f.state().overlays().inpaintBase(), image);
    EXPECT_FALSE(s.f.state().overlays().inpaintResultURL());
    ASSERT_TRUE(s.layer()->isVisible());
    EXPECT_LT(s.layer()->opacity(), 1.0);
    s.settle();
    EXPECT_EQ(s.layer()->opacity(), 1.0);
    ASSERT_TRUE(s.editor());
    EXPECT_EQ(s.layer()->geometry(), s.f.view().rect());
    EXPECT_EQ(s.editor()->session().imageURL(), *s.model().imageURL(image));
    EXPECT_EQ(s.editor()->session().imagePixelSize(), QSizeF(900, 600));
    const QSize area = s.editor()->imageArea()->size();
    EXPECT_NEAR(double(area.width()) / area.height(), 1.5, 0.01);
    EXPECT_EQ(s.editor()->focusWidget(), s.editor()->promptField());

    s.scribble();
    QTest::keyClicks(s.editor()->promptField(), "kept?");
    Studio::click(s.editor()->exitButton());
    EXPECT_FALSE(s.f.state().overlays().showInpaint());
    s.settle();
    EXPECT_FALSE(s.layer()->isVisible());
    EXPECT_FALSE(s.editor());

    // Reopened: a new editor, nothing of the earlier mask or prompt.
    s.open(image);
    ASSERT_TRUE(s.editor());
    EXPECT_TRUE(s.editor()->session().mask().isEmpty());
    EXPECT_TRUE(s.editor()->session().prompt().isEmpty());
    // The overlay shows only while its image is there too.
    s.f.state().overlays().setInpaintBase(std::nullopt);
    s.settle();
    EXPECT_FALSE(s.layer()->isVisible());
}

TEST(InpaintLayer, AnEditIsHandedToTheWindowOnlyOnlineWithARegionModelAndNotWhileBusy) {
    Studio s;
    const StoredGeneration image = s.addImage("photo.png");
    s.open(image);
    ASSERT_TRUE(s.editor());
    s.scribble();
    QTest::keyClicks(s.editor()->promptField(), " a wooden bench ");

    // Offline with no engine installed: the install sheet opens, as for Generate, over the
    // editor, which stays; nothing handed over; the mask file gone.
    s.goOnline();
    s.f.view().engine().setOnline(false);
    const qsizetype toastsBefore = s.f.toasts->shown.size();
    Studio::click(s.editor()->generateButton());
    EXPECT_TRUE(s.inpainted.isEmpty());
    ASSERT_NE(s.f.view().installSheet(), nullptr);
    EXPECT_TRUE(s.f.view().installSheet()->isVisible());
    EXPECT_EQ(s.f.toasts->shown.size(), toastsBefore);
    EXPECT_TRUE(s.layer()->pendingMasks().isEmpty());
    EXPECT_TRUE(s.editor()->isVisible());
    s.f.view().setShowInstaller(false);
    s.settle();

    // Offline with an engine installed: said so, not started.
    QTemporaryDir scripts;
    const QString script = scripts.filePath("start-engine.sh");
    ASSERT_TRUE(QFile(script).open(QIODevice::WriteOnly));
    QSettings().setValue(EngineProcess::engineScriptPathKey, script);
    s.scribble();
    Studio::click(s.editor()->generateButton());
    EXPECT_TRUE(s.inpainted.isEmpty());
    EXPECT_EQ(s.f.view().installSheet(), nullptr);
    EXPECT_EQ(s.f.toasts->shown.last(),
              "The engine is offline — start it from the banner on Home.");
    EXPECT_TRUE(s.layer()->pendingMasks().isEmpty());

    // Online with only a control model: no region model.
    s.f.view().engine().setOnline(true);
    s.download("flux_1_canny_dev_q5p.ckpt");
    Studio::click(s.editor()->generateButton());
    EXPECT_TRUE(s.inpainted.isEmpty());
    EXPECT_EQ(s.f.toasts->shown.last(),
              "Inpaint needs a Draw Things model (e.g. famegridZIB). Download one from Models.");
    EXPECT_FALSE(s.f.state().overlays().inpaintBusy());

    // With a region model: handed to the window with the base image.
    s.download("sdxl_base_1.0.safetensors");
    const int toasts = s.f.toasts->shown.size();
    Studio::click(s.editor()->generateButton());
    ASSERT_EQ(s.inpainted.size(), 1);
    EXPECT_EQ(s.f.toasts->shown.size(), toasts);
    EXPECT_EQ(s.inpainted[0].base, image);
    EXPECT_EQ(s.inpainted[0].prompt, "a wooden bench");
    EXPECT_EQ(s.inpainted[0].strength, 0.9);
    const QString mask = s.inpainted[0].mask;
    EXPECT_EQ(QImage(mask).size(), QSize(800, 600));
    EXPECT_EQ(s.layer()->pendingMasks(), QStringList{mask});
    // The window's busy flag reaches the editor.
    EXPECT_FALSE(s.editor()->generateButton()->isEnabled());
    EXPECT_TRUE(s.editor()->resultPane()->busyLayer()->isVisible());

    // A second press while busy: nothing.
    s.editor()->session().setBusy(false);
    s.editor()->session().apply();
    s.editor()->session().setBusy(true);
    EXPECT_EQ(s.inpainted.size(), 1);

    // The edit ends with a result: the mask file goes, the result shows.
    const StoredGeneration result = s.addImage("result.png");
    s.f.state().overlays().setInpaintResultURL(*s.model().imageURL(result));
    s.f.state().overlays().setInpaintBusy(false);
    EXPECT_FALSE(QFile::exists(mask));
    EXPECT_TRUE(s.layer()->pendingMasks().isEmpty());
    EXPECT_EQ(s.editor()->resultPane()->resultURL(), *s.model().imageURL(result));
    EXPECT_TRUE(s.editor()->resultPane()->openButton()->isVisible());
    EXPECT_TRUE(s.editor()->generateButton()->isEnabled());
}

TEST(InpaintLayer, AMaskTheWindowDidNotTakeGoesWhenTheEditorCloses) {
    Studio s;
    const StoredGeneration image = s.addImage("photo.png");
    // The window's edit declines without ever getting busy.
    s.f.context().actions.applyInpaint = [&s](const StoredGeneration& base, const QString& mask,
                                              const QString& prompt, double strength) {
        s.inpainted.append({base, mask, prompt, strength});
    };
    s.goOnline();
    s.download("sdxl_base_1.0.safetensors");
    s.open(image);
    s.scribble();
    Studio::click(s.editor()->eraseButton());
    ASSERT_EQ(s.inpainted.size(), 1);
    EXPECT_TRUE(QFile::exists(s.inpainted[0].mask));
    s.f.state().overlays().setShowInpaint(false);
    s.settle();
    EXPECT_FALSE(QFile::exists(s.inpainted[0].mask));
}

TEST(InpaintLayer, ExpansionWorksOnTheBaseAndANewBaseReachesTheEditor) {
    Studio s;
    const StoredGeneration image = s.addImage("photo.png", {800, 600});
    s.open(image);
    ASSERT_TRUE(s.editor());
    QTest::keyClicks(s.editor()->promptField(), "more sky");
    Studio::click(s.editor()->expandButton("top"));
    ASSERT_EQ(s.expanded.size(), 1);
    EXPECT_EQ(s.expanded[0], (QStringList{image.id, "top", "more sky"}));

    // The expansion made a taller image and moved the base to it: the editor follows.
    const StoredGeneration taller = s.addImage("taller.png", {800, 856});
    s.f.state().overlays().setInpaintBase(taller);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.editor()->session().imageURL(), *s.model().imageURL(taller));
    EXPECT_EQ(s.editor()->session().imagePixelSize(), QSizeF(800, 856));
    const QSize area = s.editor()->imageArea()->size();
    EXPECT_NEAR(double(area.width()) / area.height(), 800.0 / 856.0, 0.01);
}

TEST(InpaintLayer, OpenInStudioFeaturesTheNewestImageAndLeavesHome) {
    Studio s;
    const StoredGeneration first = s.addImage("first.png");
    const StoredGeneration newest = s.addImage("newest.png");
    s.f.state().canvas().setFeaturedID(first.id);
    s.open(first);
    s.f.state().overlays().setInpaintResultURL(*s.model().imageURL(newest));
    s.f.state().workspace().setShowHome(true);
    QCoreApplication::processEvents();
    Studio::click(s.editor()->resultPane()->openButton());
    EXPECT_FALSE(s.f.state().overlays().showInpaint());
    EXPECT_FALSE(s.f.state().workspace().showHome());
    EXPECT_EQ(s.f.state().canvas().featuredID(), newest.id);
}

TEST(ImageMenuToolsInTheWindow, EditOffersTheModelDownloadAndExportOpensTheSaveDialog) {
    Studio s;
    const StoredGeneration image = s.addImage("photo.png");
    // No edit model: the "Set up instruction editing?" offer for the image.
    WindowActions::call(s.f.context().actions.editImage, image);
    EXPECT_EQ(s.model().initImagePath(), s.model().imageURL(image));
    QCoreApplication::processEvents();
    auto* offer = s.f.app->window().findChild<QMessageBox*>("editSetupDialog");
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->isVisible());
    offer->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.f.state().overlays().confirmEditDownload());

    // Export: the save dialog proposes the image's name, PNG only, and does not block the
    // window; accepting writes the copy.
    WindowActions::call(s.f.context().actions.exportImage, image);
    QCoreApplication::processEvents();
    auto* dialog = s.f.app->window().findChild<QFileDialog*>("exportDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"PNG image (*.png)"});
    EXPECT_EQ(dialog->defaultSuffix(), "png");
    QTemporaryDir out;
    const QString target = out.filePath("copy.png");
    emit dialog->fileSelected(target);
    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }));
    EXPECT_EQ(QImage(target).size(), QSize(800, 600));
}

// The export writes a PNG: a name typed with another extension is saved with ".png" added, and
// a name without one gets it too; the dialog starts in a folder of the user's, not the one the
// studio was started from.
TEST(ImageMenuToolsInTheWindow, TheExportIsSavedUnderAPngName) {
    Studio s;
    const StoredGeneration image = s.addImage("photo.png");
    QTemporaryDir out;
    const QList<std::pair<QString, QString>> cases{
        {"whale.jpg", "whale.jpg.png"}, {"whale", "whale.png"}, {"Whale.PNG", "Whale.PNG"}};
    for (const auto& [typed, saved] : cases) {
        SCOPED_TRACE(typed.toStdString());
        WindowActions::call(s.f.context().actions.exportImage, image);
        QCoreApplication::processEvents();
        auto* dialog = s.f.app->window().findChild<QFileDialog*>("exportDialog");
        ASSERT_TRUE(dialog);
        EXPECT_NE(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
        dialog->setDirectory(out.path());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
        const QString target = out.filePath(saved);
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }))
            << QDir(out.path()).entryList(QDir::Files).join(", ").toStdString();
        EXPECT_EQ(QImage(target).size(), QSize(800, 600));
        EXPECT_FALSE(QFile::exists(out.filePath(typed)) && typed != saved);
    }
}
