// Tools that run on the studio's own settings (a boosted Generate, Variations, a creative
// Upscale) in a whole window on the stand-in engine: what the user types into the prompt while
// such a run goes is still there when it ends, and the settings the run set itself come back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "Coro.h"
#include "TestEnv.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/QuickActionsBar.h"
#include "app/generate/BusyGate.h"
#include "app/generate/GenerateControl.h"
#include "app/generate/PromptBar.h"
#include "app/generate/PromptField.h"
#include "app/window/DialogTexts.h"
#include "app/window/WindowDialogs.h"
#include "app/window/WorkspaceArea.h"
#include "kit/InfluencerLogic.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

const QString kLentModel = QStringLiteral("flux_2_klein_4b_q6p.ckpt");

// Presses `button`, whose menu pops up and holds the press until it closes, and clicks the item
// titled `title` in it.
void pressMenuItem(QAbstractButton* button, const QString& title) {
    QTimer::singleShot(0, button, [title] {
        QMenu* menu = nullptr;
        QAction* action = nullptr;
        const bool open = QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                action = nullptr;
                if (menu)
                    for (QAction* a : menu->actions())
                        if (a->text() == title) action = a;
                return action && menu->isVisible();
            },
            5000);
        if (!open || !action->isEnabled()) {
            ADD_FAILURE() << "no enabled item " << title.toStdString();
            while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// The photo studio on the stand-in engine, whose images take a while: long enough for the user
// to type while one is made.
struct LendingStudio {
    WindowFixture w{false, StandinEngine::Options{.workMs = 1500}};

    LendingStudio() {
        w.app->window().resize(1560, 940);
        w.app->window().show();
        w.state().workspace().setShowHome(false);
        QCoreApplication::processEvents();
        run(w.view().autoStartEngineOnce());
        EXPECT_TRUE(waitUntil(
            [&] { return w.view().engine().online() && !model().engineModels().isEmpty(); }));
        model().setSelectedModelID(kLentModel);
    }
    StudioModel& model() { return w.view().model(); }
    PromptField* promptField() { return w.view().findChild<PromptBar*>()->promptField(); }
    CanvasArea* area() { return qobject_cast<CanvasArea*>(w.view().workspaceArea()->canvasArea()); }
    QAbstractButton* quickAction(const QString& title) {
        for (QuickActionButton* b : area()->quickActions()->buttons())
            if (b->objectName() == title) return b;
        return nullptr;
    }

    // A small picture in the history, as an earlier run left it.
    StoredGeneration addImage(QSize size) {
        const QString dir = model().service().store().projectDir(model().selectedProject());
        QDir().mkpath(dir);
        StoredGeneration g;
        g.id = QStringLiteral("LENT");
        g.file = QStringLiteral("lent.png");
        g.project = model().selectedProject();
        g.prompt = QStringLiteral("a lighthouse on a cliff");
        g.width = size.width();
        g.height = size.height();
        g.modelID = kLentModel;
        g.createdAt = QDateTime::fromSecsSinceEpoch(1'750'000'000).toUTC();
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 80, 120));
        image.save(QDir(dir).filePath(g.file));
        GenerationStore::prependEntry(dir, g);
        run(model().refresh());
        QCoreApplication::processEvents();
        return g;
    }

    // The user replaces what the prompt field holds, key by key.
    void typeOver(const QString& text) {
        PromptField* field = promptField();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    bool runGoing() {
        return w.state().generation().generateArmed() || model().isGenerating() ||
               BusyGate::forWindow(w.context()).busy();
    }
};

}  // namespace

TEST(LentSettingsWindow, WordsTypedWhileAToolRunsStayAndWhatTheToolSetComesBack) {
    struct Case {
        const char* name;
        std::function<void(LendingStudio&)> start;
    };
    const Case cases[] = {
        {"Generate with the photoreal boost",
         [](LendingStudio& s) {
             s.w.state().settings().setPhotorealBoost(true);
             QAbstractButton* generate = s.w.view().findChild<GenerateButton*>();
             ASSERT_NE(generate, nullptr);
             QTest::mouseClick(generate, Qt::LeftButton, {}, generate->rect().center());
         }},
        {"Generate 4 variations from the image menu",
         [](LendingStudio& s) {
             s.addImage({64, 48});
             auto* menuButton = s.area()->findChild<QToolButton*>(QStringLiteral("imageActions"));
             ASSERT_NE(menuButton, nullptr);
             pressMenuItem(menuButton, QStringLiteral("Generate 4 variations"));
         }},
        {"Creative upscale from the canvas",
         [](LendingStudio& s) {
             s.addImage({64, 48});
             QAbstractButton* upscale = s.quickAction(QStringLiteral("Upscale"));
             ASSERT_NE(upscale, nullptr);
             QTest::mouseClick(upscale, Qt::LeftButton, {}, upscale->rect().center());
             ASSERT_TRUE(waitUntil([&] { return s.w.view().dialogs()->upscaleDialog(); }));
             QMessageBox* box = s.w.view().dialogs()->upscaleDialog();
             QAbstractButton* creative = nullptr;
             for (QAbstractButton* b : box->buttons())
                 if (b->text() == dialogtexts::upscaleCreativeButton) creative = b;
             ASSERT_NE(creative, nullptr);
             QTest::mouseClick(creative, Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LendingStudio s;
        StudioModel& model = s.model();
        model.setPrompt(QStringLiteral("a quiet harbour"));
        model.setNegativePrompt(QString());
        model.setWidth(832);
        model.setHeight(1216);
        c.start(s);
        ASSERT_TRUE(waitUntil([&] { return model.isGenerating(); }))
            << s.w.toasts->shown.join(" | ").toStdString();
        // The run's own words are in the prompt; the user writes the next idea over them.
        EXPECT_NE(model.prompt(), QStringLiteral("a quiet harbour"));
        s.typeOver(QStringLiteral("a fox in the snow"));
        ASSERT_TRUE(waitUntil([&] { return !s.runGoing(); }, 60000));

        EXPECT_EQ(s.promptField()->text(), QStringLiteral("a fox in the snow"));
        EXPECT_EQ(model.prompt(), QStringLiteral("a fox in the snow"));
        // What the run set and the user left alone is the user's again.
        EXPECT_EQ(model.negativePrompt(), QString());
        EXPECT_FALSE(model.autoDetail());
        EXPECT_EQ(model.selectedModelID(), kLentModel);
        EXPECT_EQ(model.initImagePath(), std::nullopt);
        EXPECT_EQ(QSize(model.width(), model.height()), QSize(832, 1216));
    }
}
