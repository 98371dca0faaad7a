// The tools panel: its tabs, the interrogator card and the hide button, alone and in a window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "HistoryFixture.h"
#include "LoopbackServer.h"
#include "app/design/GlassTabs.h"
#include "app/design/PanelSection.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SymbolButton.h"
#include "app/design/SymbolView.h"
#include "app/design/WrapLabel.h"
#include "app/history/ImageInfoSection.h"
#include "app/history/ThumbnailGrid.h"
#include "app/history/VersionGrid.h"
#include "app/tools/InterrogatorCard.h"
#include "app/tools/ToolsPanel.h"
#include "app/window/RightModule.h"
#include "app/window/WorkspaceArea.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

void clickSegment(GlassTabs* tabs, int index) {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segmentRects().at(index).center().toPoint());
}

}  // namespace

TEST(ToolsPanel, TabsSwitchBetweenTheToolCardsAndTheInformation) {
    HistoryFixture f(closedPortBase());
    ToolsPanel panel(f.context, f.services, nullptr);
    panel.resize(300, 900);
    panel.show();
    panel.settle();

    PanelSection* interrogator = panel.card(ToolCardSlot::interrogator);
    PanelSection* history = panel.card(ToolCardSlot::versionHistory);
    ASSERT_NE(interrogator, nullptr);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(interrogator->title(), QStringLiteral("Image Interrogator"));
    EXPECT_EQ(interrogator->info(), QStringLiteral("Analyzes the selected image with a local AI "
                                                   "(BLIP) and produces a descriptive prompt."));
    EXPECT_EQ(history->title(), QStringLiteral("Version History"));
    EXPECT_TRUE(history->infoMark()->isVisible());
    EXPECT_EQ(history->infoMark()->toolTip(),
              QStringLiteral("Every image generated in this project. Click → large view; "
                             "right-click → load settings / delete."));
    // The interrogator stands above the history.
    EXPECT_LT(interrogator->geometry().top(), history->geometry().top());
    EXPECT_TRUE(interrogator->isVisible());
    EXPECT_FALSE(panel.imageInfo()->isVisible());

    clickSegment(panel.tabs(), 1);
    EXPECT_EQ(f.state.tools().toolsTab(), 1);
    EXPECT_FALSE(interrogator->isVisible());
    EXPECT_FALSE(history->isVisible());
    EXPECT_TRUE(panel.imageInfo()->isVisible());

    clickSegment(panel.tabs(), 0);
    EXPECT_EQ(f.state.tools().toolsTab(), 0);
    EXPECT_TRUE(history->isVisible());

    // Any other value than 0 is the information.
    f.state.tools().setToolsTab(7);
    EXPECT_TRUE(panel.imageInfo()->isVisible());
    EXPECT_EQ(panel.tabs()->selection().toInt(), 1);
}

TEST(ToolsPanel, InterrogateIsOffWithoutAnImageAndWhileItRuns) {
    HistoryFixture f(closedPortBase());
    ToolsPanel panel(f.context, f.services, nullptr);
    panel.resize(300, 900);
    panel.show();
    InterrogatorCard* card = panel.interrogator();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->button()->isEnabled());
    EXPECT_EQ(card->buttonLabel()->text(), QStringLiteral("Interrogate"));
    EXPECT_FALSE(card->firstUseNote()->isVisible());

    f.seed({f.image("a")});
    EXPECT_TRUE(card->button()->isEnabled());

    f.state.tools().setInterrogating(true);
    EXPECT_FALSE(card->button()->isEnabled());
    EXPECT_EQ(card->buttonLabel()->text(), QStringLiteral("Analyzing…"));
    EXPECT_TRUE(card->spinner()->isVisible());
    EXPECT_TRUE(card->firstUseNote()->isVisible());
    EXPECT_EQ(card->firstUseNote()->text(),
              QStringLiteral("The model downloads on first use (~1 GB), which can take a while."));

    f.state.tools().setInterrogating(false);
    EXPECT_TRUE(card->button()->isEnabled());
    EXPECT_FALSE(card->firstUseNote()->isVisible());
    EXPECT_FALSE(card->spinner()->isVisible());
}

TEST(ToolsPanel, ThePressOfInterrogateDescribesTheFeaturedImage) {
    LoopbackServer server;
    server.reply("POST", "/api/interrogate", {.body = R"({"prompt": "a small red boat"})"});
    HistoryFixture f(QUrl(server.baseUrl()));
    ToolsPanel panel(f.context, f.services, nullptr);
    panel.resize(300, 900);
    panel.show();
    f.seed({f.image("a"), f.image("b")});
    f.canvas().setFeaturedID(f.model().history().at(1).id);
    QTest::mouseClick(panel.interrogator()->button(), Qt::LeftButton);
    EXPECT_TRUE(f.state.tools().interrogating());
    ASSERT_TRUE(waitUntil([&] { return !f.state.tools().interrogating(); }));
    EXPECT_EQ(f.model().prompt(), QStringLiteral("a small red boat"));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(server.requests().first().body.contains(f.model().history().at(1).file.toUtf8()));
}

TEST(ToolsPanel, HideButtonHidesTheRightModule) {
    WindowFixture w;
    w.state().workspace().setShowHome(false);
    w.app->window().resize(1560, 940);
    w.app->window().show();
    QCoreApplication::processEvents();
    RightModule* module = w.view().workspaceArea()->rightModule();
    ASSERT_NE(module, nullptr);
    auto* panel = module->findChild<ToolsPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(module->isVisible());
    const int fullWidth = module->width();
    QTest::mouseClick(panel->hideButton(), Qt::LeftButton);
    EXPECT_FALSE(w.state().workspace().showRightPanel());
    // The column eases shut on screen, then hides; showing it again eases it open.
    EXPECT_TRUE(module->isAnimating());
    EXPECT_TRUE(module->isVisible());
    module->settle();
    EXPECT_FALSE(module->isVisible());
    w.state().workspace().setShowRightPanel(true);
    EXPECT_TRUE(module->isVisible());
    EXPECT_TRUE(module->isAnimating());
    module->settle();
    EXPECT_EQ(module->width(), fullWidth);
    EXPECT_EQ(panel->width(), RightModule::moduleWidth);
    EXPECT_EQ(panel->hideButton()->toolTip(), QStringLiteral("Hide panel"));
}

// The column's layouts ask the interrogator's wrapped texts for their heights again and again
// while the column settles (a history showing, its scroll bar coming): each text keeps its
// height for a width rather than laying itself out anew for every question.
TEST(ToolsPanel, TheInterrogatorsWrappedTextsKeepTheirHeightForEachWidth) {
    HistoryFixture f(closedPortBase());
    ToolsPanel panel(f.context, f.services, nullptr);
    panel.resize(300, 900);
    panel.show();
    QStringList wrapped;
    for (QLabel* label : panel.interrogator()->findChildren<QLabel*>()) {
        if (!label->wordWrap()) continue;
        wrapped << label->text();
        EXPECT_NE(dynamic_cast<WrapLabel*>(label), nullptr) << label->text().toStdString();
    }
    EXPECT_EQ(
        wrapped,
        QStringList({u"Analyzes an image and produces a prompt for similar generations."_qs,
                     u"The model downloads on first use (~1 GB), which can take a while."_qs}));
}

// The module's glass card looks the same whatever repaints over it (a tile arriving, the scroll
// bar): it is painted once for its size and laid beneath what repaints, and painted again only
// at another size.
TEST(ToolsPanel, TheModulesGlassIsPaintedOnceForItsSize) {
    WindowFixture w;
    w.state().workspace().setShowHome(false);
    w.app->window().resize(1080, 720);
    w.app->window().show();
    RightModule* module = w.view().workspaceArea()->rightModule();
    ASSERT_TRUE(waitUntil([&] { return module->isVisible() && module->cardPaints() > 0; }));
    QTest::qWait(100);
    const int painted = module->cardPaints();
    const QImage look = module->grab().toImage();
    auto* panel = module->findChild<ToolsPanel*>();
    ASSERT_NE(panel, nullptr);

    // Parts of the panel and of the module repaint, the whole module too.
    for (QWidget* part : {static_cast<QWidget*>(panel->interrogator()->button()),
                          static_cast<QWidget*>(panel->versionGrid()), static_cast<QWidget*>(panel),
                          static_cast<QWidget*>(module)}) {
        part->update();
        QTest::qWait(30);
    }
    module->repaint(QRect(0, 0, module->width(), 40));
    EXPECT_EQ(module->cardPaints(), painted);
    EXPECT_EQ(module->grab().toImage(), look);

    // Hidden and shown again with its motion, it comes back at the same size: still the same.
    w.state().workspace().setShowRightPanel(false);
    module->settle();
    w.state().workspace().setShowRightPanel(true);
    module->settle();
    QTest::qWait(30);
    EXPECT_EQ(module->grab().toImage(), look);
    EXPECT_EQ(module->cardPaints(), painted);

    // A taller window: a taller card, painted again once.
    w.app->window().resize(1080, 800);
    ASSERT_TRUE(waitUntil([&] { return module->cardPaints() > painted; }));
    QTest::qWait(100);
    EXPECT_EQ(module->cardPaints(), painted + 1);
}

TEST(ToolsPanel, TheWindowsHooksAreTheHistorysOperations) {
    WindowFixture w;
    WindowActions& hooks = w.view().actions();
    EXPECT_TRUE(hooks.navigateHistory);
    EXPECT_TRUE(hooks.deleteGen);
    EXPECT_TRUE(hooks.loadSettings);
    EXPECT_TRUE(hooks.copySettings);
    EXPECT_TRUE(hooks.pasteSettings);
    EXPECT_TRUE(hooks.imageMenu);

    // The menu bar's history commands step through the images on the canvas.
    w.state().workspace().setShowHome(false);
    StudioModel& model = w.view().model();
    StoredGeneration a, b;
    a.id = "a";
    b.id = "b";
    model.setHistory({a, b});
    w.view().menuActions().historyNext();
    EXPECT_EQ(w.state().canvas().featuredID(), QStringLiteral("b"));
    w.view().menuActions().historyPrev();
    EXPECT_EQ(w.state().canvas().featuredID(), QStringLiteral("a"));
}
