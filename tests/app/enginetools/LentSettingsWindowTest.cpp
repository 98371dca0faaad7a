// Tools that run on the studio's own settings (a boosted Generate, Variations, a creative
// Upscale) in a whole window on the stand-in engine: what the user types into the prompt while
// such a run goes is still there when it ends, and the settings the run set itself come back;
// variations make every image from their own words, and stop where the window moved on to
// another project or output folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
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
#include "app/generate/GenerationRun.h"
#include "app/generate/PromptBar.h"
#include "app/generate/PromptField.h"
#include "app/window/DialogTexts.h"
#include "app/window/WindowDialogs.h"
#include "app/window/WorkspaceArea.h"
#include "kit/AppPaths.h"
#include "kit/GenerationStore.h"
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

// Variations are made from the image's own words: what the user types into the prompt while the
// first one is made is neither used for the others nor touched in the field, and stays there.
TEST(LentSettingsWindow, VariationsKeepTheirOwnWordsWhileTheUserTypesNewOnes) {
    LendingStudio s;
    StudioModel& model = s.model();
    model.setPrompt(QStringLiteral("a quiet harbour"));
    const StoredGeneration image = s.addImage({64, 48});
    auto* menuButton = s.area()->findChild<QToolButton*>(QStringLiteral("imageActions"));
    ASSERT_NE(menuButton, nullptr);
    pressMenuItem(menuButton, QStringLiteral("Generate 4 variations"));
    ASSERT_TRUE(waitUntil([&] { return model.isGenerating(); }));
    s.typeOver(QStringLiteral("a fox in the snow"));
    QStringList fieldTexts;
    QObject::connect(s.promptField(), &QPlainTextEdit::textChanged, s.promptField(),
                     [&] { fieldTexts.append(s.promptField()->text()); });
    ASSERT_TRUE(waitUntil([&] { return !s.runGoing(); }, 60000));

    const QList<StoredGeneration> history = model.history();
    ASSERT_EQ(history.size(), 5);
    for (const StoredGeneration& made : history.mid(0, 4)) {
        EXPECT_EQ(made.prompt, image.prompt);
        EXPECT_EQ(QSize(made.width, made.height), QSize(64, 48));
    }
    EXPECT_EQ(fieldTexts, QStringList{});
    EXPECT_EQ(s.promptField()->text(), QStringLiteral("a fox in the snow"));
    EXPECT_EQ(model.prompt(), QStringLiteral("a fox in the snow"));
    EXPECT_EQ(s.w.toasts->shown.last(), QStringLiteral("✓ Variations ready"));
}

// Another project or output folder chosen while variations are made: the image being made lands
// where the run started, the window says where, the rest are not made elsewhere, and the user's
// own settings come back in the window's model.
TEST(LentSettingsWindow, VariationsStopWhereTheWindowMovedOnAndSayWhereTheirImageWent) {
    struct Case {
        const char* name;
        bool folder;
    };
    for (const Case c : {Case{"another project", false}, Case{"another output folder", true}}) {
        SCOPED_TRACE(c.name);
        LendingStudio s;
        const QString root = AppPaths::projectsRoot();
        const QString first = s.model().selectedProject();
        QDir(root).mkpath(QStringLiteral("Other"));
        run(s.model().refresh());
        s.model().setPrompt(QStringLiteral("a quiet harbour"));
        const StoredGeneration image = s.addImage({64, 48});
        // The home, and so the folder, is the same for every case.
        const qsizetype before = GenerationStore(root).readManifest(first).size();
        auto* menuButton = s.area()->findChild<QToolButton*>(QStringLiteral("imageActions"));
        ASSERT_NE(menuButton, nullptr);
        s.w.toasts->shown.clear();
        pressMenuItem(menuButton, QStringLiteral("Generate 4 variations"));
        ASSERT_TRUE(waitUntil([&] { return s.model().isGenerating(); }));
        QTemporaryDir chosen;
        QString expected;
        if (c.folder) {
            s.w.context().app.setOutputRoot(chosen.path());
            expected = GenerationRun::folderChangedText(QDir(root).filePath(first));
        } else {
            ASSERT_TRUE(s.w.clickProjectRow(QStringLiteral("Other")));
            expected = GenerationRun::projectChangedText(first);
        }
        ASSERT_TRUE(waitUntil([&] { return !s.runGoing(); }, 60000));
        if (c.folder) {
            ASSERT_TRUE(
                waitUntil([&] { return s.model().service().store().root() == chosen.path(); }));
        }

        const QList<StoredGeneration> inFirst = GenerationStore(root).readManifest(first);
        ASSERT_EQ(inFirst.size(), before + 1);
        EXPECT_EQ(inFirst.first().prompt, image.prompt);
        EXPECT_TRUE(GenerationStore(root).readManifest(QStringLiteral("Other")).isEmpty());
        EXPECT_TRUE(GenerationStore(chosen.path()).readManifest(first).isEmpty());
        EXPECT_EQ(s.w.toasts->shown.last(),
                  expected + QLatin1Char(' ') + GenerationRun::notStartedText(1, 4));
        EXPECT_EQ(s.model().prompt(), QStringLiteral("a quiet harbour"));
        EXPECT_EQ(s.promptField()->text(), QStringLiteral("a quiet harbour"));
        EXPECT_FALSE(BusyGate::forWindow(s.w.context()).busy());
    }
}

// A run of three images, started by Generate or by the canvas's Variation: words and a size the
// user sets while the first image is made are not used for the second and third, which are made
// from the words and settings of the click; the new ones stay in the composer for the next run.
TEST(LentSettingsWindow, EveryImageOfARunUsesTheWordsAndSettingsOfItsClick) {
    struct Case {
        const char* name;
        bool variation;
    };
    for (const Case c : {Case{"Generate", false}, Case{"Variation", true}}) {
        SCOPED_TRACE(c.name);
        LendingStudio s;
        StudioModel& model = s.model();
        const StoredGeneration image = s.addImage({64, 48});
        // The home, and so the project, is the same for every case.
        const qsizetype before = model.history().size();
        s.w.state().generation().setBatch(3);
        QString words;
        QSize size;
        if (c.variation) {
            s.w.state().canvas().setFeaturedID(image.id);
            QCoreApplication::processEvents();
            words = image.prompt;
            size = {64, 48};
            QAbstractButton* variation = s.quickAction(QStringLiteral("Variation"));
            ASSERT_NE(variation, nullptr);
            QTest::mouseClick(variation, Qt::LeftButton, {}, variation->rect().center());
        } else {
            s.typeOver(QStringLiteral("batch words ONE"));
            model.setWidth(96);
            model.setHeight(64);
            words = QStringLiteral("batch words ONE");
            size = {96, 64};
            auto* generate = s.w.view().findChild<GenerateButton*>();
            ASSERT_NE(generate, nullptr);
            QTest::mouseClick(generate, Qt::LeftButton, {}, generate->rect().center());
        }
        ASSERT_TRUE(waitUntil([&] { return model.isGenerating(); }));
        s.typeOver(QStringLiteral("typed later TWO"));
        model.setWidth(128);
        model.setHeight(128);
        ASSERT_TRUE(waitUntil([&] { return !s.runGoing(); }, 60000));

        const QList<StoredGeneration> history = model.history();
        ASSERT_EQ(history.size(), before + 3);
        for (const StoredGeneration& made : history.mid(0, 3)) {
            EXPECT_EQ(made.prompt, words);
            EXPECT_EQ(QSize(made.width, made.height), size);
        }
        QStringList labels;
        for (const GenJob& job : s.w.state().generation().genQueue()) labels.append(job.label);
        EXPECT_EQ(labels, QStringList(3, words));
        EXPECT_EQ(s.promptField()->text(), QStringLiteral("typed later TWO"));
        EXPECT_EQ(model.prompt(), QStringLiteral("typed later TWO"));
        EXPECT_EQ(QSize(model.width(), model.height()), QSize(128, 128));
    }
}
