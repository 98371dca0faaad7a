// What the window tells the user leads somewhere in the real window: a popover picker opens
// whole inside the window, under its menu bar; Generate without an engine installed opens the
// install sheet clear of the canvas's own card and sends the user nowhere else; a picture whose
// file went away says so when a quick action or a tool of its image menu needs the file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "Coro.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/CanvasTopBar.h"
#include "app/canvas/EmptyStateView.h"
#include "app/canvas/QuickActions.h"
#include "app/canvas/QuickActionsBar.h"
#include "app/design/Popover.h"
#include "app/generate/ModelSection.h"
#include "app/generate/SettingsPanel.h"
#include "app/home/HomeNavigation.h"
#include "app/install/EngineInstallSheet.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WorkspaceArea.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

const QList<QSize> kSizes{QSize(1560, 940), QSize(1920, 1080)};

// The window at `size`, shown, on the canvas, connected to the stand-in engine.
struct ShownWindow {
    WindowFixture w;
    explicit ShownWindow(QSize size, bool connect = true) {
        QWidget& window = w.app->window();
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        w.state().workspace().setShowHome(false);
        QCoreApplication::processEvents();
        if (!connect) return;
        run(w.view().autoStartEngineOnce());
        EXPECT_TRUE(waitUntil([&] { return !w.view().model().engineModels().isEmpty(); }));
    }
    StudioModel& model() { return w.view().model(); }
    QRect onWindow(QWidget* widget) {
        return {widget->mapTo(&w.app->window(), QPoint(0, 0)), widget->size()};
    }
};

QAction* actionTitled(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->text() == title) return a;
    return nullptr;
}

// Presses `button`, whose menu pops up and holds the press until it closes, and clicks through
// the menus that open, one title of `path` in each. A step not found closes the menus and is
// reported: the press then returns.
void pickFromMenu(QWidget* button, const QStringList& path) {
    QTimer::singleShot(0, button, [path] {
        for (const QString& title : path) {
            QMenu* menu = nullptr;
            QAction* action = nullptr;
            const bool open = QTest::qWaitFor(
                [&] {
                    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    action = menu ? actionTitled(menu, title) : nullptr;
                    return action && menu->isVisible();
                },
                2000);
            if (!open || !action->isEnabled()) {
                ADD_FAILURE() << "no enabled item " << title.toStdString();
                while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                return;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        }
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

}  // namespace

TEST(WindowMessages, TheModelPickerOpensWholeInsideTheWindowUnderItsMenuBar) {
    for (const QSize size : kSizes) {
        SCOPED_TRACE(size.width());
        ShownWindow s(size);
        WorkspaceState& workspace = s.w.state().workspace();
        workspace.setLeftPanel(LeftPanel::config);
        workspace.setShowLeftPanel(true);
        QCoreApplication::processEvents();
        s.w.view().leftModule()->panelHost()->settle();
        ModelSection* section = s.w.view().findChild<SettingsPanel*>()->modelSection();
        QTest::mouseClick(section->modelButton(), Qt::LeftButton);
        Popover* popover = section->popover();
        ASSERT_TRUE(popover && popover->isVisible());

        auto* window = qobject_cast<QMainWindow*>(&s.w.app->window());
        ASSERT_NE(window, nullptr);
        QMenuBar* bar = window->menuBar();
        ASSERT_TRUE(bar->isVisible());
        const QRect shown = s.onWindow(popover);
        EXPECT_GE(shown.top(), s.onWindow(bar).bottom() + 1) << shown.top();
        EXPECT_TRUE(window->rect().contains(shown));
        // The menus stay usable: a click on the menu bar reaches it, not the popover.
        EXPECT_EQ(window->childAt(s.onWindow(bar).center()), bar);
    }
}

TEST(WindowMessages, GenerateWithoutAnEngineOpensTheSheetAloneAndClearOfTheCanvasCard) {
    for (const QSize size : kSizes) {
        SCOPED_TRACE(size.width());
        ShownWindow s(size, false);
        s.w.engine.stop();
        ASSERT_FALSE(run(s.w.view().engine().ping()));
        ASSERT_FALSE(QFile::exists(s.w.view().resolvedEnginePath()));
        // The home page's composer: a prompt, then Generate.
        s.w.state().workspace().setShowHome(true);
        s.model().setPrompt(QStringLiteral("a cat"));
        enterStudio(s.w.context(), std::nullopt, true);
        ASSERT_TRUE(waitUntil([&] { return s.w.view().installSheet() != nullptr; }));
        EngineInstallSheet* sheet = s.w.view().installSheet();
        ASSERT_TRUE(sheet->isVisible());
        // The sheet is the one instruction: no toast sends the user to Home past it.
        for (const QString& toast : s.w.toasts->shown)
            EXPECT_FALSE(toast.contains(QStringLiteral("Home"))) << toast.toStdString();

        auto* card = s.w.view().findChild<EmptyStateView*>();
        ASSERT_TRUE(card && card->isVisible());
        const QRect cardOnScreen(card->mapToGlobal(QPoint(0, 0)), card->size());
        EXPECT_FALSE(sheet->frameGeometry().intersects(cardOnScreen))
            << "sheet y " << sheet->frameGeometry().top() << "–" << sheet->frameGeometry().bottom()
            << ", card y " << cardOnScreen.top();
        EXPECT_TRUE(QRect(s.w.app->window().mapToGlobal(QPoint(0, 0)), s.w.app->window().size())
                        .contains(sheet->frameGeometry()));
        sheet->close();
    }
}

TEST(WindowMessages, AQuickActionOnAPictureWhoseFileWentAwaySaysSo) {
    ShownWindow s(kSizes.first());
    s.model().setSelectedModelID(QStringLiteral("flux_2_klein_4b_q6p.ckpt"));
    s.model().setPrompt(QStringLiteral("a lighthouse"));
    run(s.model().generate());
    ASSERT_FALSE(s.model().history().isEmpty());
    const StoredGeneration shown = s.model().history().first();
    auto* area = qobject_cast<CanvasArea*>(s.w.view().workspaceArea()->canvasArea());
    ASSERT_NE(area, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFile::remove(*s.model().imageURL(shown)));

    // A quick action, or else the items picked in the canvas's image menu.
    struct Case {
        const char* title;
        std::optional<QuickAction> action;
        QStringList menuPath = {};
    };
    for (const Case& c : {
             Case{"Upscale", QuickAction::upscale},
             Case{"Export", QuickAction::exportImage},
             Case{"Init Image", QuickAction::initImage},
             Case{"menu Export", std::nullopt, {"Export"}},
             Case{"menu Remove background", std::nullopt, {"Remove background", "Fast (instant)"}},
             Case{"menu AI background", std::nullopt, {"Remove background", "AI (best edges)"}},
             Case{"menu social sizes", std::nullopt, {"Export for social…", "All sizes"}},
             Case{"menu motion", std::nullopt, {"Make video (motion)…", "Zoom in"}},
             Case{"menu Replace background", std::nullopt, {"Replace background…"}},
         }) {
        SCOPED_TRACE(c.title);
        s.w.toasts->shown.clear();
        if (c.action) {
            QuickActionButton* button = area->quickActions()->button(*c.action);
            ASSERT_TRUE(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        } else {
            QToolButton* button = area->topBar()->imageMenuButton();
            ASSERT_TRUE(button && button->isVisible());
            pickFromMenu(button, c.menuPath);
        }
        ASSERT_TRUE(waitUntil([&] { return !s.w.toasts->shown.isEmpty(); }));
        EXPECT_EQ(s.w.toasts->shown, QStringList{QuickActions::fileGoneText});
        // Nothing goes on with a file that is not there.
        EXPECT_FALSE(s.w.state().overlays().confirmUpscale());
        EXPECT_FALSE(s.model().initImagePath());
        EXPECT_FALSE(s.w.state().overlays().replaceBgItem());
    }
}
