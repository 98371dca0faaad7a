// The sketch editor in the studio window on the stand-in engine: the rail's Draw chip opens it
// fresh, Exit and "Open in studio" close it, and a drawing refined with the mouse comes back
// from the engine as an image in the history and in the editor.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include "Coro.h"
#include "TestEnv.h"
#include "app/canvas/SketchState.h"
#include "app/rail/RailChip.h"
#include "app/rail/RailColumn.h"
#include "app/sketch/SketchButtons.h"
#include "app/sketch/SketchCanvas.h"
#include "app/sketch/SketchLayer.h"
#include "app/sketch/SketchPad.h"
#include "app/sketch/SketchRefinement.h"
#include "app/sketch/SketchResultPane.h"
#include "app/sketch/SketchRules.h"
#include "app/window/LeftModule.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

struct Studio {
    WindowFixture f;

    explicit Studio(StandinEngine::Options engine = {}) : f(false, std::move(engine)) {
        f.app->window().setAttribute(Qt::WA_DontShowOnScreen);
        f.app->window().resize(1560, 940);
        f.app->window().show();
        QCoreApplication::processEvents();
    }
    SketchLayer* layer() {
        return qobject_cast<SketchLayer*>(f.view().overlays(OverlayLevel::sketch).value(0));
    }
    SketchCanvas* editor() { return layer() ? layer()->editor() : nullptr; }
    RailChip* drawChip() {
        return qobject_cast<RailColumn*>(f.view().leftModule()->rail())->sketchChip();
    }
    void settle() {
        QCoreApplication::processEvents();
        if (layer()) layer()->settle();
        // The editor that faded out goes on the next turn of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static void click(QWidget* w) {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Connected to the engine, with the sketch's control model on disk.
    void connectWithCanny() {
        ContentView& view = f.view();
        // Showing the window connected it to the engine.
        run(view.autoStartEngineOnce());
        ASSERT_TRUE(waitUntil([&] { return view.engine().online(); }, 10000));
        ASSERT_EQ(run(view.engine().downloadDTModel(SketchRules::sketchControlModel)),
                  std::nullopt);
        run(view.engine().pollWhileDownloading());
        // On a busy machine the list read after the download began may come too late to show
        // it running, and the watch ends at once: wait until the list says the model is on disk.
        auto onDisk = [&] {
            const QList<DTModel>& rows = view.engine().dtModels();
            return std::any_of(rows.begin(), rows.end(), [](const DTModel& m) {
                return m.ckpt == SketchRules::sketchControlModel && m.downloaded;
            });
        };
        for (int i = 0; i < 60 && !onDisk(); ++i) {
            QTest::qWait(250);
            run(view.engine().refreshDTModels());
        }
        ASSERT_TRUE(onDisk());
    }
    void scribble() {
        SketchPad* pad = editor()->pad();
        const QRectF sq = pad->square();
        auto at = [&](double x, double y) {
            return (sq.topLeft() + QPointF(x * sq.width(), y * sq.height())).toPoint();
        };
        QTest::mousePress(pad, Qt::LeftButton, {}, at(0.2, 0.7));
        QTest::mouseMove(pad, at(0.5, 0.2));
        QTest::mouseMove(pad, at(0.8, 0.7));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, at(0.8, 0.7));
    }
};

}  // namespace

TEST(SketchLayer, TheDrawChipOpensTheEditorAndExitClosesItKeepingTheDrawing) {
    Studio s;
    ASSERT_TRUE(s.layer());
    EXPECT_FALSE(s.layer()->isVisible());
    EXPECT_FALSE(s.editor());
    s.f.state().overlays().setSketchResultURL("/earlier/result.png");

    Studio::click(s.drawChip());
    EXPECT_TRUE(s.f.state().overlays().showSketch());
    // The chip starts without an earlier result.
    EXPECT_FALSE(s.f.state().overlays().sketchResultURL());
    // Fading in: shown at once, fully opaque after 0.22 s.
    ASSERT_TRUE(s.layer()->isVisible());
    EXPECT_LT(s.layer()->opacity(), 1.0);
    s.settle();
    EXPECT_EQ(s.layer()->opacity(), 1.0);
    ASSERT_TRUE(s.editor());
    EXPECT_EQ(s.layer()->geometry(), s.f.view().rect());
    EXPECT_EQ(s.editor()->geometry(), s.layer()->rect());

    s.scribble();
    s.editor()->promptField()->setText("kept?");
    EXPECT_FALSE(s.editor()->sketch().isEmpty());

    const qsizetype drawn = s.editor()->sketch().strokes().size();
    EXPECT_GT(drawn, 0);
    SketchCanvas* first = s.editor();

    Studio::click(s.editor()->exitButton());
    EXPECT_FALSE(s.f.state().overlays().showSketch());
    s.settle();
    EXPECT_FALSE(s.layer()->isVisible());
    // Away (to download the model it asks for, say), then back through the Draw chip: the
    // drawing and its prompt are as they were left.
    s.f.state().workspace().setLeftPanel(LeftPanel::models);
    Studio::click(s.drawChip());
    s.settle();
    ASSERT_TRUE(s.editor());
    EXPECT_EQ(s.editor(), first);
    EXPECT_EQ(s.editor()->sketch().strokes().size(), drawn);
    EXPECT_EQ(s.editor()->prompt(), "kept?");
}

TEST(SketchLayer, OpenInStudioWithoutImagesOnlyLeavesForTheCanvas) {
    Studio s;
    s.f.state().canvas().setFeaturedID(QStringLiteral("kept"));
    s.f.state().overlays().setShowSketch(true);
    s.f.state().overlays().setSketchResultURL("/a/result.png");
    s.settle();
    ASSERT_TRUE(s.editor());
    ASSERT_TRUE(s.f.view().model().history().isEmpty());
    Studio::click(s.editor()->resultPane()->openButton());
    EXPECT_FALSE(s.f.state().overlays().showSketch());
    EXPECT_FALSE(s.f.state().workspace().showHome());
    EXPECT_EQ(s.f.state().canvas().featuredID(), "kept");
}

TEST(SketchLayer, ADrawingRefinedWithTheMouseComesBackFromTheEngine) {
    Studio s;
    ContentView& view = s.f.view();
    s.connectWithCanny();
    if (::testing::Test::HasFatalFailure()) return;

    Studio::click(s.drawChip());
    s.settle();
    ASSERT_TRUE(s.editor());
    s.scribble();
    QTest::keyClicks(s.editor()->promptField(), "a mountain at sunrise");
    Studio::click(s.editor()->refineButton());

    EXPECT_TRUE(s.f.state().overlays().sketchBusy());
    EXPECT_TRUE(s.editor()->resultPane()->busyLayer()->isVisible());
    EXPECT_FALSE(s.editor()->refineButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !s.f.state().overlays().sketchBusy(); }, 30000));

    ASSERT_EQ(view.model().history().size(), 1) << s.f.toasts->shown.join(" | ").toStdString();
    const StoredGeneration made = view.model().history().first();
    EXPECT_EQ(made.modelID, SketchRules::sketchControlModel);
    EXPECT_EQ(made.prompt, "a mountain at sunrise");
    EXPECT_EQ(made.width, 768);
    EXPECT_EQ(s.f.state().overlays().sketchResultURL(), view.model().imageURL(made));
    SketchResultPane* pane = s.editor()->resultPane();
    EXPECT_FALSE(pane->busyLayer()->isVisible());
    EXPECT_EQ(pane->resultURL(), view.model().imageURL(made));
    EXPECT_EQ(s.f.state().generation().genQueue().first().label, "Sketch: a mountain at sunrise");
    // The user's model is selected again.
    EXPECT_NE(view.model().selectedModelID(), SketchRules::sketchControlModel);

    Studio::click(pane->openButton());
    EXPECT_EQ(s.f.state().canvas().featuredID(), made.id);
    EXPECT_FALSE(s.f.state().overlays().showSketch());
    EXPECT_FALSE(s.f.state().workspace().showHome());
}

// Another project chosen while the render runs: the render is stored in the project selected
// when Refine was pressed, the editor shows that render (not the newest image of the project now
// shown), and "Open in studio" goes back to its project and puts it on the canvas.
TEST(SketchLayer, ARenderFinishedAfterAProjectChangeIsShownAndOpenedInItsOwnProject) {
    Studio s(StandinEngine::Options{.workMs = 600});
    ContentView& view = s.f.view();
    s.connectWithCanny();
    if (::testing::Test::HasFatalFailure()) return;
    StudioModel& model = view.model();
    const QString drawnIn = model.selectedProject();
    const QString other = QStringLiteral("Second");
    // The other project holds an image of its own.
    model.setSelectedProject(other);
    run(model.refresh());
    model.setSelectedModelID(QStringLiteral("flux_2_klein_4b_q6p.ckpt"));
    model.setPrompt(QStringLiteral("a house in the other project"));
    run(model.generate());
    ASSERT_FALSE(model.lastError()) << model.lastError().value_or(QString()).toStdString();
    const StoredGeneration others = model.history().first();
    model.setSelectedProject(drawnIn);
    run(model.refresh());

    Studio::click(s.drawChip());
    s.settle();
    ASSERT_TRUE(s.editor());
    s.scribble();
    QTest::keyClicks(s.editor()->promptField(), "a tree");
    Studio::click(s.editor()->refineButton());
    ASSERT_TRUE(waitUntil([&] { return model.isGenerating(); }));
    model.setSelectedProject(other);
    ASSERT_TRUE(waitUntil([&] { return !s.f.state().overlays().sketchBusy(); }, 30000));

    const std::optional<QString> shown = s.f.state().overlays().sketchResultURL();
    ASSERT_TRUE(shown) << s.f.toasts->shown.join(" | ").toStdString();
    EXPECT_NE(shown, model.imageURL(others));
    EXPECT_TRUE(QFileInfo::exists(*shown));
    EXPECT_EQ(s.editor()->resultPane()->resultURL(), shown);

    Studio::click(s.editor()->resultPane()->openButton());
    ASSERT_TRUE(waitUntil([&] { return !s.f.state().overlays().showSketch(); }));
    EXPECT_EQ(model.selectedProject(), drawnIn);
    const std::optional<QString> featured = s.f.state().canvas().featuredID();
    ASSERT_TRUE(featured);
    const QList<StoredGeneration> history = model.history();
    const auto it = std::find_if(history.begin(), history.end(),
                                 [&](const StoredGeneration& g) { return g.id == *featured; });
    ASSERT_NE(it, history.end());
    EXPECT_EQ(model.imageURL(*it), shown);
    EXPECT_EQ(it->prompt, QStringLiteral("a tree"));
}

// Drawing takes the keyboard from the prompt: Ctrl+Backspace pressed after a stroke never cuts
// a word from a prompt the user isn't looking at.
TEST(SketchLayer, KeysPressedAfterDrawingLeaveThePromptAlone) {
    Studio s;
    QWidget& window = s.f.app->window();
    // Shown for real, so the window takes the keyboard.
    window.hide();
    window.setAttribute(Qt::WA_DontShowOnScreen, false);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Studio::click(s.drawChip());
    s.settle();
    ASSERT_TRUE(s.editor());
    QLineEdit* prompt = s.editor()->promptField();
    prompt->setFocus();
    QTest::keyClicks(prompt, "red castle");
    s.scribble();
    EXPECT_NE(QApplication::focusWidget(), prompt);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(prompt->text(), "red castle");
}
