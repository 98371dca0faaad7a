// The quick-start tiles: which tiles a window offers, their grid, and what each click does.
#include <gtest/gtest.h>

#include <QTest>

#include "ComposerWindow.h"
#include "app/home/QuickStartTilesRules.h"
#include "app/rail/ModeMenuRules.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Collects each tile's title in grid order, so one list comparison checks both which tiles a grid
// offers and their order.
QStringList titles(const QList<QuickStartTile*>& tiles) {
    QStringList out;
    for (const QuickStartTile* t : tiles) out << t->tile().title;
    return out;
}

// Clicks the widget's centre with the left button, then drains the event queue so that any work
// the click posted has run before the test reads the workspace state.
void clickTile(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QCoreApplication::processEvents();
}

}  // namespace

// Flattens each tile to "icon title / subtitle", so a change to any of the three fields, or to the
// order, fails this single comparison.
TEST(QuickStartTiles, TheNineTilesInTheirOrder) {
    QStringList all;
    for (const quickstart::Tile& t : quickstart::allTiles())
        all << t.icon + u" "_qs + t.title + u" / "_qs + t.subtitle;
    EXPECT_EQ(all, (QStringList{
                       u"photo.on.rectangle.angled Image / Text to image"_qs,
                       u"theatermasks.fill Persona / Consistent character"_qs,
                       u"sparkles Logo / Logos & icons"_qs,
                       u"film.fill Video / Animate & edit"_qs,
                       u"waveform Audio / Voice & sound"_qs,
                       u"square.stack.3d.down.right Models / Download, manage"_qs,
                       u"globe Civitai / Models & LoRA"_qs,
                       u"graduationcap Training / Your own LoRA"_qs,
                       u"key.fill Cloud keys / fal · ElevenLabs"_qs,
                   }));
}

// Each case builds a window with the extra registrations in its `more` function, and the grid must
// then offer exactly the listed titles in the fixed tile order. Image is offered even when nothing
// beyond the home page is registered.
TEST(QuickStartTiles, OnlyTilesWhoseStudioOrPanelTheWindowHasAreOffered) {
    const struct {
        const char* name;
        std::function<void(ViewRegistry&)> more;
        QStringList shown;
    } cases[] = {
        {"nothing beyond the home page", {}, {u"Image"_qs}},
        {"the model panels",
         [](ViewRegistry& r) {
             r.addLeftPanel(LeftPanel::models, standIn(u"models"_qs));
             r.addLeftPanel(LeftPanel::civitai, standIn(u"civitai"_qs));
             r.addLeftPanel(LeftPanel::training, standIn(u"training"_qs));
         },
         {u"Image"_qs, u"Models"_qs, u"Civitai"_qs, u"Training"_qs}},
        // A video-only models panel is not the photo workspace's: the tile opens the image one.
        {"video models only",
         [](ViewRegistry& r) {
             // The models panel is registered for the video mode only, so it does not count as the
             // photo workspace's models panel and the Models tile stays out. The video workspace
             // alone brings in the Video tile.
             r.addLeftPanel(LeftPanel::models, standIn(u"videoModels"_qs), AppMode::video);
             r.addWorkspace(AppMode::video, standIn(u"video"_qs));
         },
         {u"Image"_qs, u"Video"_qs}},
        {"everything",
         registerEverything,
         {u"Image"_qs, u"Persona"_qs, u"Logo"_qs, u"Video"_qs, u"Audio"_qs, u"Models"_qs,
          u"Civitai"_qs, u"Training"_qs, u"Cloud keys"_qs}},
    };
    // A fresh window for each case, so registrations from one case never carry into the next.
    for (const auto& c : cases) {
        ComposerWindow w(c.more);
        EXPECT_EQ(titles(w.quickStart()->grid()->tiles()), c.shown) << c.name;
    }
}

// With all nine tiles the grid has five columns and 12 px gaps. For example, a 648 px grid gives
// (648 − 4·12) / 5 = 120 px tiles, and tile 7 sits in column 2 at x = 2·132 = 264 in the second
// row.
TEST(QuickStartTiles, SecondRowLeavesItsLastCellEmptyAndLinesUpWithTheFirst) {
    ComposerWindow w(registerEverything);
    const QList<QuickStartTile*> tiles = w.quickStart()->grid()->tiles();
    ASSERT_EQ(tiles.size(), 9);
    const int width = tiles.first()->width();
    const int gridWidth = w.quickStart()->grid()->width();
    // The tolerance of 1 absorbs the integer rounding of the division.
    EXPECT_NEAR(width, (gridWidth - 4 * 12) / 5, 1);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(tiles.at(i)->width(), width) << i;
        EXPECT_EQ(tiles.at(i)->x(), (i % 5) * (width + 12)) << i;
        // The second row starts one tile height plus 13 below the first, not one tile height plus
        // the 12 px column gap.
        EXPECT_EQ(tiles.at(i)->y(), i < 5 ? 0 : tiles.first()->height() + 13) << i;
    }
    // Nothing sits in the second row's fifth cell.
    EXPECT_LT(tiles.last()->geometry().right(), 4 * (width + 12));
}

// Each case resets to photo mode with the config panel hidden and home shown, clicks one tile, and
// checks the four workspace values it leaves behind.
TEST(QuickStartTiles, EachKindOfTileDoesItsSteps) {
    ComposerWindow w(registerEverything);
    WorkspaceState& ws = w.workspace();
    // Resetting before every click keeps the cases independent; otherwise a panel tile that showed
    // the column would leave it shown for the next case. settle() runs before the tile is looked
    // up.
    auto reset = [&] {
        ws.setAppMode(AppMode::photo);
        ws.setLeftPanel(LeftPanel::config);
        ws.setShowLeftPanel(false);
        ws.setShowHome(true);
        w.settle();
    };
    const struct {
        QString title;
        AppMode mode;
        bool home;
        LeftPanel panel;
        bool panelShown;
    } cases[] = {
        {u"Image"_qs, AppMode::photo, false, LeftPanel::config, false},
        {u"Video"_qs, AppMode::video, false, LeftPanel::config, false},
        {u"Audio"_qs, AppMode::audio, false, LeftPanel::config, false},
        // Logo switches the workspace only: the home page is still the photo workspace's.
        {u"Logo"_qs, AppMode::logo, true, LeftPanel::config, false},
        // Models opens the image library with the column shown, though it was closed.
        {u"Models"_qs, AppMode::photo, false, LeftPanel::models, true},
        {u"Persona"_qs, AppMode::photo, false, LeftPanel::influencer, true},
        {u"Civitai"_qs, AppMode::photo, false, LeftPanel::civitai, true},
        {u"Training"_qs, AppMode::photo, false, LeftPanel::training, true},
        // Where the fal and ElevenLabs keys are typed.
        {u"Cloud keys"_qs, AppMode::photo, false, LeftPanel::prefs, true},
    };
    for (const auto& c : cases) {
        reset();
        // Looked up by title; the ASSERT ends the case when the window has no such tile, rather
        // than clicking a null pointer.
        QuickStartTile* tile = w.quickStart()->tile(c.title);
        ASSERT_TRUE(tile) << c.title.toStdString();
        clickTile(tile);
        EXPECT_EQ(ws.appMode(), c.mode) << c.title.toStdString();
        EXPECT_EQ(ws.showHome(), c.home) << c.title.toStdString();
        EXPECT_EQ(ws.leftPanel(), c.panel) << c.title.toStdString();
        EXPECT_EQ(ws.showLeftPanel(), c.panelShown) << c.title.toStdString();
    }
    // Checked once after all nine clicks: no tile started a run.
    EXPECT_EQ(w.runs, 0);
}

// Behind the home page the photo studio's Settings column is open, as on a first start. A tile
// into a workspace that has no such column closes it, as the mode menu does; Image and Video
// keep it, since their studios show it.
TEST(QuickStartTiles, AWorkspaceTileNeverShowsThePhotoStudiosColumnBesideAnotherStudio) {
    // Unlike the previous test, the column starts shown here, so the result shows whether a tile
    // closes it.
    ComposerWindow w(registerEverything);
    WorkspaceState& ws = w.workspace();
    const struct {
        QString title;
        bool panelShown;
    } cases[] = {{u"Audio"_qs, false}, {u"Image"_qs, true}, {u"Video"_qs, true}};
    for (const auto& c : cases) {
        ws.setAppMode(AppMode::photo);
        ws.setLeftPanel(LeftPanel::config);
        ws.setShowLeftPanel(true);
        ws.setShowHome(true);
        w.settle();
        QuickStartTile* tile = w.quickStart()->tile(c.title);
        ASSERT_TRUE(tile) << c.title.toStdString();
        clickTile(tile);
        EXPECT_EQ(ws.showLeftPanel(), c.panelShown) << c.title.toStdString();
        // Cross-checks the mode menu rules: for whichever mode the click left, the column is shown
        // exactly when that menu item does not close the left panel, so a tile and the mode menu
        // leave the same state.
        for (const ModeMenuItem& item : ModeMenuRules::items()) {
            if (item.mode == ws.appMode()) {
                EXPECT_EQ(ws.showLeftPanel(), !item.closesLeftPanel) << c.title.toStdString();
            }
        }
    }
}

// Runs the Models tile's action through the window's context without a click, starting from the
// audio workspace with the column hidden. It must switch to photo, select models, show the column
// and leave home.
TEST(QuickStartTiles, PanelTilesOpenThePhotoWorkspacesPanelFromAnyWorkspace) {
    ComposerWindow w(registerEverything);
    WorkspaceState& ws = w.workspace();
    ws.setAppMode(AppMode::audio);
    ws.setShowLeftPanel(false);
    for (const quickstart::Tile& t : quickstart::allTiles())
        if (t.title == u"Models"_qs) t.run(w.context());
    EXPECT_EQ(ws.appMode(), AppMode::photo);
    EXPECT_EQ(ws.leftPanel(), LeftPanel::models);
    EXPECT_TRUE(ws.showLeftPanel());
    EXPECT_FALSE(ws.showHome());
}
