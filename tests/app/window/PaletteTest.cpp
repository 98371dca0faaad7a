// The command palette, the shortcuts sheet, the window's own keys and the first-run tour.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "WindowFixture.h"
#include "app/generate/SettingsPanel.h"
#include "app/rail/ModeMenuRules.h"
#include "app/root/OnboardingOverlay.h"
#include "app/sketch/SketchCanvas.h"
#include "app/window/CommandPalette.h"
#include "app/window/PaletteActions.h"
#include "app/window/ShortcutsSheet.h"
#include "app/window/ToastView.h"
#include "tests/support/Coro.h"

using namespace kelmora;

namespace {

QStringList titles(const QList<PaletteAction>& actions) {
    QStringList out;
    for (const auto& a : actions) out.append(a.title);
    return out;
}

// The palette's rules over a context that counts every panel and studio as there.
struct AllThere {
    test::WindowFixture w;
    WindowContext context{w.context().app, w.state(), w.context().engineProcess, w.view().actions(),
                          nullptr};
};

void showAndActivate(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

}  // namespace

TEST(CommandPalette, TheQueryFiltersByOnePieceOfTheTitle) {
    AllThere a;
    ASSERT_FALSE(a.context.engine().online());
    struct Case {
        const char* query;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"SWITCH", {"Switch to Photo", "Switch to Video", "Switch to Audio", "Switch to Logo"}},
        {"to v", {"Switch to Video"}},
        {"settings", {"Open Settings panel"}},
        {" \tstart ", {"Start the engine"}},
        {"engine", {"Start the engine"}},
    };
    EXPECT_EQ(palette::paletteActions(a.context).size(), 18);
    a.w.state().workspace().setPaletteQuery("   ");
    EXPECT_EQ(palette::paletteActions(a.context).size(), 18);
    for (const Case& c : cases) {
        a.w.state().workspace().setPaletteQuery(c.query);
        EXPECT_EQ(titles(palette::paletteActions(a.context)), c.expected) << c.query;
    }
}

TEST(CommandPalette, ReturnRunsTheFirstRowAndAnEmptyListStaysOpen) {
    AllThere a;
    WorkspaceState& ws = a.w.state().workspace();
    ws.setShowHome(true);
    ws.setShowPalette(true);
    ws.setPaletteQuery("open");
    EXPECT_TRUE(palette::runFirst(a.context));
    EXPECT_EQ(ws.leftPanel(), LeftPanel::config);  // "Open Settings panel" comes first
    EXPECT_FALSE(ws.showHome());
    EXPECT_FALSE(ws.showPalette());
    EXPECT_EQ(ws.paletteQuery(), "open");  // closing keeps the query

    ws.setShowPalette(true);
    ws.setPaletteQuery("no such command");
    EXPECT_FALSE(palette::runFirst(a.context));
    EXPECT_TRUE(ws.showPalette());
}

// "Go Home" shows the home page from every workspace: the page is the photo workspace's.
TEST(CommandPalette, GoHomeShowsTheHomePageFromEveryStudio) {
    AllThere a;
    WorkspaceState& ws = a.w.state().workspace();
    for (const AppMode mode :
         {AppMode::photo, AppMode::video, AppMode::audio, AppMode::logo, AppMode::product}) {
        SCOPED_TRACE(int(mode));
        ws.setShowHome(false);
        ws.setAppMode(mode);
        ws.setShowPalette(true);
        ws.setPaletteQuery("go home");
        EXPECT_TRUE(palette::runFirst(a.context));
        EXPECT_TRUE(ws.showHome());
        EXPECT_EQ(ws.appMode(), AppMode::photo);
    }
}

TEST(CommandPalette, OnlyWhatTheWindowHasIsOffered) {
    test::WindowFixture w;
    const QStringList offered = titles(palette::allActions(w.context()));
    // A panel row is offered exactly when the window has that panel.
    const std::pair<const char*, LeftPanel> panels[] = {
        {"Open Settings panel", LeftPanel::config},
        {"Open Models", LeftPanel::models},
        {"Browse Civitai", LeftPanel::civitai},
        {"Open Projects", LeftPanel::projects},
        {"Training", LeftPanel::training},
        {"API Keys", LeftPanel::keys},
        {"Storage", LeftPanel::storage},
        {"Preferences", LeftPanel::prefs},
    };
    for (const auto& [row, panel] : panels)
        EXPECT_EQ(offered.contains(row), w.view().registry().hasLeftPanel(panel, AppMode::photo))
            << row;
    EXPECT_EQ(offered.contains("Switch to Video"),
              w.view().registry().workspace(AppMode::video) != nullptr);
    EXPECT_TRUE(offered.contains("Go Home"));
    EXPECT_TRUE(offered.contains("Switch to Photo"));
    EXPECT_TRUE(offered.contains("Keyboard shortcuts"));
}

TEST(CommandPalette, TypingFiltersTheRowsAndReturnRunsTheFirst) {
    test::WindowFixture w;
    ContentView& view = w.view();
    w.app->window().resize(1200, 800);
    showAndActivate(w.app->window());
    view.state().workspace().setShowPalette(true);
    auto* palette = view.findChild<CommandPalette*>();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->isVisible());
    QTest::keyClicks(palette->queryField(), "keyboard");
    EXPECT_EQ(palette->rowTitles(), QStringList{"Keyboard shortcuts"});
    QTest::keyClick(palette->queryField(), Qt::Key_Return);
    EXPECT_FALSE(view.state().workspace().showPalette());
    EXPECT_TRUE(view.state().workspace().showShortcuts());
}

TEST(CommandPalette, TheRowsStayOnScreenWhileTheQueryFiltersThem) {
    test::WindowFixture w;
    ContentView& view = w.view();
    w.app->window().resize(1080, 720);
    showAndActivate(w.app->window());
    view.state().workspace().setShowPalette(true);
    auto* palette = view.findChild<CommandPalette*>();
    ASSERT_NE(palette, nullptr);
    auto* list = palette->findChild<QScrollArea*>(QStringLiteral("paletteList"));
    ASSERT_NE(list, nullptr);
    // Each step of typing and erasing leaves every listed row visible inside the list.
    const QList<std::pair<const char*, Qt::Key>> steps{
        {"s", Qt::Key_unknown}, {"w", Qt::Key_unknown}, {"", Qt::Key_Backspace},
        {"", Qt::Key_Backspace}, {"keyb", Qt::Key_unknown}};
    for (const auto& [text, key] : steps) {
        if (key == Qt::Key_unknown)
            QTest::keyClicks(palette->queryField(), text);
        else
            QTest::keyClick(palette->queryField(), key);
        QCoreApplication::processEvents();
        const QString query = palette->queryField()->text();
        const QStringList titles = palette->rowTitles();
        ASSERT_FALSE(titles.isEmpty()) << query.toStdString();
        const auto rows = palette->findChildren<QWidget*>(QStringLiteral("paletteRow"));
        for (QWidget* row : rows) EXPECT_TRUE(row->isVisible()) << query.toStdString();
        // The first row (the one Return runs) is wholly inside the list.
        const QWidget* first = rows.first();
        const QRect inList(first->mapTo(list->viewport(), QPoint()), first->size());
        EXPECT_TRUE(list->viewport()->rect().contains(inList)) << query.toStdString();
    }
    // Return runs the row the user sees first.
    EXPECT_EQ(palette->rowTitles().first(), "Keyboard shortcuts");
    QTest::keyClick(palette->queryField(), Qt::Key_Return);
    EXPECT_TRUE(view.state().workspace().showShortcuts());
}

TEST(WindowKeys, EscapeClosesPaletteAndSheetAndCtrlKStartsEmpty) {
    test::WindowFixture w;
    StudioWindow& window = w.app->window();
    window.resize(1200, 800);
    showAndActivate(window);
    WorkspaceState& ws = w.state().workspace();

    ws.setPaletteQuery("old");
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(ws.showPalette());
    EXPECT_EQ(ws.paletteQuery(), "");
    ws.setShowShortcuts(true);
    QTest::keyClick(&window, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_TRUE(ws.showShortcuts());  // Ctrl+/ never closes the sheet
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(ws.showPalette());
    EXPECT_FALSE(ws.showShortcuts());

    // The image keys do nothing without an image.
    QTest::keyClick(&window, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w.state().overlays().confirmDelete());
    EXPECT_TRUE(w.toasts->shown.isEmpty());

    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(ws.leftPanel(), LeftPanel::prefs);
    EXPECT_TRUE(ws.showLeftPanel());
}

namespace {

// Chooses `item` in the window's `menu` with the mouse, as a user does.
void chooseFromMenu(StudioWindow& window, const QString& menuTitle, const QString& itemText) {
    QMenuBar* bar = window.menuBar();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == menuTitle) top = a;
    ASSERT_NE(top, nullptr) << menuTitle.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == itemText) item = a;
    ASSERT_NE(item, nullptr) << itemText.toStdString();
    QTest::mouseMove(menu, menu->actionGeometry(item).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    ASSERT_FALSE(menu->isVisible());
}

}  // namespace

// View → "Command Palette…" reopens the palette as it was closed: the query and its list. Ctrl+K
// starts from an empty query, and closes an open palette.
TEST(WindowKeys, TheMenuReopensThePaletteWithItsQueryAndCtrlKStartsAfresh) {
    enum class Close { escape, backdrop, runAction };
    for (const Close close : {Close::escape, Close::backdrop, Close::runAction}) {
        SCOPED_TRACE(int(close));
        test::WindowFixture w;
        StudioWindow& window = w.app->window();
        window.resize(1200, 800);
        showAndActivate(window);
        WorkspaceState& ws = w.state().workspace();

        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(ws.showPalette());
        auto* palette = w.view().findChild<CommandPalette*>();
        ASSERT_NE(palette, nullptr);
        QTest::keyClicks(palette->queryField(), "keyboard");
        const QStringList filtered{"Keyboard shortcuts"};
        ASSERT_EQ(palette->rowTitles(), filtered);
        switch (close) {
            case Close::escape:
                QTest::keyClick(palette->queryField(), Qt::Key_Escape);
                break;
            case Close::backdrop:
                QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(20, palette->height() - 20));
                break;
            case Close::runAction:
                QTest::keyClick(palette->queryField(), Qt::Key_Return);
                ASSERT_TRUE(ws.showShortcuts());
                ws.setShowShortcuts(false);
                break;
        }
        ASSERT_FALSE(ws.showPalette());

        chooseFromMenu(window, "&View", "Command Palette…");
        EXPECT_TRUE(ws.showPalette());
        EXPECT_TRUE(palette->isVisible());
        EXPECT_EQ(ws.paletteQuery(), "keyboard");
        EXPECT_EQ(palette->queryField()->text(), "keyboard");
        EXPECT_EQ(palette->rowTitles(), filtered);
        // Chosen again while open, it stays open as it is.
        chooseFromMenu(window, "&View", "Command Palette…");
        EXPECT_TRUE(ws.showPalette());
        EXPECT_EQ(ws.paletteQuery(), "keyboard");

        // Ctrl+K closes the open palette, and opens it again with an empty query.
        QTest::keyClick(palette->queryField(), Qt::Key_K, Qt::ControlModifier);
        EXPECT_FALSE(ws.showPalette());
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(ws.showPalette());
        EXPECT_EQ(ws.paletteQuery(), "");
        EXPECT_EQ(palette->queryField()->text(), "");
        EXPECT_EQ(palette->rowTitles(), titles(palette::paletteActions(w.context())));
        EXPECT_GT(palette->rowTitles().size(), 1);
    }
}

// View → "Toggle Tools Panel" on the home page (where no panel stands beside the rail) leaves
// the home page with the panel shown, instead of flipping a flag nothing on screen shows; beside
// the canvas it toggles the panel.
TEST(WindowKeys, ToggleToolsPanelOnTheHomePageShowsThePanel) {
    test::WindowFixture w;
    StudioWindow& window = w.app->window();
    window.resize(1200, 800);
    showAndActivate(window);
    WorkspaceState& ws = w.state().workspace();
    ASSERT_TRUE(ws.showHome());
    ASSERT_EQ(ws.appMode(), AppMode::photo);
    const auto settingsShown = [&w] {
        for (SettingsPanel* p : w.view().findChildren<SettingsPanel*>())
            if (p->isVisible()) return true;
        return false;
    };

    chooseFromMenu(window, "&View", "Toggle Tools Panel");
    EXPECT_FALSE(ws.showHome());
    EXPECT_TRUE(ws.showLeftPanel());
    EXPECT_TRUE(QTest::qWaitFor(settingsShown));

    chooseFromMenu(window, "&View", "Toggle Tools Panel");
    EXPECT_FALSE(ws.showLeftPanel());
    chooseFromMenu(window, "&View", "Toggle Tools Panel");
    EXPECT_TRUE(ws.showLeftPanel());
    EXPECT_FALSE(ws.showHome());
}

// A row chosen over the sketch editor leads where it says: the editor steps aside (its drawing
// waits, as after Exit) and the place the row names is on screen. Over the inpaint editor or the
// timeline, whose work lives only while they are open, the palette offers no row that would
// change only what lies beneath them, so a choice never vanishes unseen.
TEST(CommandPalette, ARowChosenOverAnEditorLeadsWhereItSays) {
    struct Row {
        const char* query;
        std::function<bool(WorkspaceState&)> arrived;
    };
    const Row rows[] = {
        {"open models",
         [](WorkspaceState& ws) {
             return ws.leftPanel() == LeftPanel::models && ws.showLeftPanel() && !ws.showHome();
         }},
        {"go home",
         [](WorkspaceState& ws) { return ws.showHome() && ws.appMode() == AppMode::photo; }},
        {"switch to audio", [](WorkspaceState& ws) { return ws.appMode() == AppMode::audio; }},
        {"product", [](WorkspaceState& ws) { return ws.appMode() == AppMode::product; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        test::WindowFixture w;
        StudioWindow& window = w.app->window();
        window.resize(1200, 800);
        showAndActivate(window);
        WorkspaceState& ws = w.state().workspace();
        ws.setShowHome(false);
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        auto* palette = w.view().findChild<CommandPalette*>();
        ASSERT_NE(palette, nullptr);
        QTest::keyClicks(palette->queryField(), "sketch");
        QTest::keyClick(palette->queryField(), Qt::Key_Return);
        auto* sketch = w.view().findChild<QWidget*>(QStringLiteral("sketchLayer"));
        ASSERT_NE(sketch, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sketch->isVisible(); }));
        QWidget* drawing = sketch->findChild<SketchCanvas*>();
        ASSERT_NE(drawing, nullptr);

        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(ws.showPalette());
        QTest::keyClicks(palette->queryField(), row.query);
        QTest::keyClick(palette->queryField(), Qt::Key_Return);
        EXPECT_FALSE(ws.showPalette());
        EXPECT_TRUE(row.arrived(ws));
        EXPECT_FALSE(w.state().overlays().showSketch());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sketch->isVisible(); }));
        // The sketch is as it was left when the editor opens again.
        w.state().overlays().setShowSketch(true);
        EXPECT_EQ(sketch->findChild<SketchCanvas*>(), drawing);
    }

    // Over the timeline and the inpaint editor.
    const std::pair<const char*, std::function<void(OverlayState&)>> editors[] = {
        {"timeline", [](OverlayState& o) { o.setShowTimeline(true); }},
        {"inpaint",
         [](OverlayState& o) {
             StoredGeneration image;
             image.id = QStringLiteral("a");
             image.file = QStringLiteral("a.png");
             image.project = QStringLiteral("General");
             o.setInpaintBase(image);
             o.setShowInpaint(true);
         }},
    };
    for (const auto& [name, open] : editors) {
        SCOPED_TRACE(name);
        test::WindowFixture w;
        StudioWindow& window = w.app->window();
        window.resize(1200, 800);
        showAndActivate(window);
        WorkspaceState& ws = w.state().workspace();
        ws.setShowHome(false);
        open(w.state().overlays());
        QCoreApplication::processEvents();
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        auto* palette = w.view().findChild<CommandPalette*>();
        ASSERT_NE(palette, nullptr);
        ASSERT_TRUE(palette->isVisible());
        // What still shows above the editor is offered.
        EXPECT_TRUE(palette->rowTitles().contains("Keyboard shortcuts"));
        for (const char* hidden : {"Go Home", "Open Models", "Switch to Video", "Draw a sketch",
                                   "Product Studio", "Preferences"})
            EXPECT_FALSE(palette->rowTitles().contains(hidden)) << hidden;
        QTest::keyClicks(palette->queryField(), "video");
        QTest::keyClick(palette->queryField(), Qt::Key_Return);
        EXPECT_EQ(ws.appMode(), AppMode::photo);
        EXPECT_TRUE(ws.showPalette());
        EXPECT_TRUE(w.state().overlays().showTimeline() || w.state().overlays().showInpaint());
        // Once the editor has gone, every row is offered again, the open palette included.
        w.state().overlays().setShowTimeline(false);
        w.state().overlays().setShowInpaint(false);
        EXPECT_EQ(palette->rowTitles(), QStringList{"Switch to Video"});
    }
}

TEST(ShortcutsSheet, ListsTheWindowsKeysInOrder) {
    const auto& list = ShortcutsSheet::shortcutList();
    ASSERT_EQ(list.size(), 9);
    EXPECT_EQ(list.first().first, "Ctrl+K");
    EXPECT_EQ(list.last(), std::make_pair(QString("Esc"), QString("Close overlays")));
}

// The tour sends the user where things are: the studios it names are the workspace menu's, in
// its order, and it sends the fal and ElevenLabs keys to Preferences' "Cloud Video & Voice",
// where they are typed (not to the image services' Keys panel).
TEST(Onboarding, TheTourNamesTheStudiosAndKeysWhereTheyAre) {
    QStringList studios;
    for (const ModeMenuItem& item : ModeMenuRules::items()) studios.append(item.title);
    QString studiosRow, keysRow;
    for (const OnboardingOverlay::TourRow& row : OnboardingOverlay::tourRows()) {
        if (row.title == "Four studios") studiosRow = row.text;
        if (row.title == "Cloud keys") keysRow = row.text;
    }
    EXPECT_TRUE(studiosRow.startsWith(studios.join(" · ") + " — switch with the logo"))
        << studiosRow.toStdString();
    EXPECT_TRUE(keysRow.contains("fal / ElevenLabs keys in Preferences → Cloud Video & Voice"))
        << keysRow.toStdString();
}

TEST(Onboarding, EachControlLeavesTheTourForGood) {
    const char* controls[] = {"exploreFirst", "setUpEngine", "starterChip"};
    for (const char* name : controls) {
        test::WindowFixture w(true);
        QStringList kits;
        w.view().actions().startKit = [&](const QString& kit) { kits.append(kit); };
        w.app->window().resize(1300, 900);
        w.app->window().show();
        // The starters need the engine: this one answers.
        ASSERT_TRUE(test::run(w.view().engine().ping()));
        auto* tour = w.view().findChild<OnboardingOverlay*>();
        ASSERT_NE(tour, nullptr);
        ASSERT_TRUE(tour->isVisible());
        auto* button = tour->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(tour->isVisible()) << name;
        EXPECT_TRUE(QSettings().value("didOnboardV1").toBool()) << name;
        if (QString(name) == "starterChip") {
            EXPECT_EQ(kits, QStringList{"pp-fast"});
        }
        if (QString(name) == "setUpEngine") {
            EXPECT_TRUE(w.view().showInstaller());
            w.view().setShowInstaller(false);
        }
    }
}

TEST(Onboarding, AStarterWithoutTheEngineLeadsToItsSetUpAndTheTourStays) {
    test::WindowFixture w(true);
    QStringList kits;
    w.view().actions().startKit = [&](const QString& kit) { kits.append(kit); };
    w.app->window().resize(1300, 900);
    w.app->window().show();
    auto* tour = w.view().findChild<OnboardingOverlay*>();
    ASSERT_NE(tour, nullptr);
    w.view().engine().setOnline(false);
    auto* chip = tour->findChild<QPushButton*>("starterChip");
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton);
    // No engine installed here: the installer opens, the tour steps aside and is not left.
    EXPECT_TRUE(kits.isEmpty());
    EXPECT_EQ(w.toasts->shown.last(), OnboardingOverlay::engineMissingText);
    EXPECT_TRUE(w.view().showInstaller());
    EXPECT_FALSE(tour->isVisible());
    EXPECT_FALSE(QSettings().value("didOnboardV1").toBool());
    // Back from the installer, the tour is there to finish.
    w.view().setShowInstaller(false);
    EXPECT_TRUE(tour->isVisible());
    ASSERT_TRUE(test::run(w.view().engine().ping()));
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(kits, QStringList{"pp-fast"});
    EXPECT_FALSE(tour->isVisible());
    EXPECT_TRUE(QSettings().value("didOnboardV1").toBool());
}

TEST(Onboarding, StepsAsideWhileTheSketchEditorIsOpen) {
    test::WindowFixture w(true);
    w.app->window().show();
    auto* tour = w.view().findChild<OnboardingOverlay*>();
    ASSERT_TRUE(tour->isVisible());
    w.state().overlays().setShowSketch(true);
    EXPECT_FALSE(tour->isVisible());
    w.state().overlays().setShowSketch(false);
    EXPECT_TRUE(tour->isVisible());
}

TEST(Onboarding, AStarterChipStartsItsKitThroughTheCases) {
    test::WindowFixture w(true);
    ASSERT_TRUE(w.view().actions().startKit);
    QStringList asked;
    w.view().actions().confirmKit = [&](const QString& kit) { asked.append(kit); };
    w.view().actions().startKit("no-such-kit");
    EXPECT_TRUE(asked.isEmpty());
    // The stand-in engine has none of the kit's models: it must be set up first.
    w.view().actions().startKit("pp-fast");
    EXPECT_EQ(asked, QStringList{"pp-fast"});
}

// The palette, the sheet and the tour are made the first time they are wanted, each in its
// place among the layers: under the layers above it and under the toast, whichever comes first.
TEST(WindowLayers, ARarelyShownLayerIsMadeWhenFirstWantedInItsPlace) {
    test::WindowFixture w;
    ContentView& view = w.view();
    w.app->window().resize(1080, 720);
    showAndActivate(w.app->window());
    EXPECT_EQ(view.findChild<CommandPalette*>(), nullptr);
    EXPECT_EQ(view.findChild<ShortcutsSheet*>(), nullptr);
    EXPECT_EQ(view.findChild<OnboardingOverlay*>(), nullptr);  // the tour has been seen

    const auto depth = [&](QObject* child) { return view.children().indexOf(child); };
    view.state().workspace().setShowShortcuts(true);
    auto* sheet = view.findChild<ShortcutsSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->geometry(), view.rect());
    view.state().workspace().setShowShortcuts(false);
    view.state().workspace().setShowPalette(true);
    auto* palette = view.findChild<CommandPalette*>();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    EXPECT_FALSE(sheet->isVisible());
    // Registered first, so under the sheet although made after it; both under the toast.
    EXPECT_LT(depth(palette), depth(sheet));
    EXPECT_LT(depth(sheet), depth(view.toastView()));
    EXPECT_EQ(view.overlays(OverlayLevel::palette), (QList<QWidget*>{palette, sheet}));
    // Made once: closing and opening again keeps the same palette.
    view.state().workspace().setShowPalette(false);
    view.state().workspace().setShowPalette(true);
    EXPECT_EQ(view.findChildren<CommandPalette*>().size(), 1);
}
