// The rail's, the workspace menu's, the update pill's and the panel column's rules as tables:
// which entries each workspace shows, what a chip click does, which rows close the left panel,
// the pill's texts and which panel the column shows for each choice in each workspace.
#include <gtest/gtest.h>

#include "app/rail/ModeMenuRules.h"
#include "app/rail/RailRules.h"
#include "app/rail/UpdatePillRules.h"
#include "app/window/LeftPanelTable.h"
#include "app/window/WorkspaceState.h"

using namespace kelmora;

namespace {

// The entries as short names: "ws", "pill", "|" for a divider, else the caption.
QStringList names(const QList<RailEntry>& entries) {
    // Maps each entry to one token so a whole rail can be compared with a space-separated string.
    // The workspace button, the pill and dividers get fixed tokens since they have no caption to
    // match; every other kind contributes its label.
    QStringList out;
    for (const RailEntry& e : entries) {
        switch (e.kind) {
            case RailEntry::Kind::workspaceButton:
                out << u"ws"_qs;
                break;
            case RailEntry::Kind::updatePill:
                out << u"pill"_qs;
                break;
            case RailEntry::Kind::divider:
                out << u"|"_qs;
                break;
            default:
                out << e.label;
        }
    }
    return out;
}

// Splits on single spaces and drops empty parts, so a doubled space in a case string adds no empty
// name.
QStringList split(const char* text) {
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

}  // namespace

// Setting only mode leaves every other input at its default. As the photo row shows, the defaults
// include Home, Draw and every panel chip. Photo alone has the long middle group; video, logo and
// product share one list.
TEST(RailRules, EachWorkspaceShowsItsEntriesInOrder) {
    struct Case {
        AppMode mode;
        const char* expected;
    };
    const Case cases[] = {
        {AppMode::photo,
         "ws Home Draw Settings | Projects Models Civitai Persona Training Private Keys | Storage "
         "Preferences"},
        {AppMode::video, "ws Settings | Projects Models | Storage Preferences"},
        {AppMode::logo, "ws Settings | Projects Models | Storage Preferences"},
        {AppMode::product, "ws Settings | Projects Models | Storage Preferences"},
        // The audio workspace has no Settings chip; its divider stays under the button.
        {AppMode::audio, "ws | Projects Models | Storage Preferences"},
    };
    for (const Case& c : cases) {
        RailRules::Inputs in;
        in.mode = c.mode;
        EXPECT_EQ(names(RailRules::entries(in)), split(c.expected))
            << appModeName(c.mode).toStdString();
        // A waiting update puts the pill right under the workspace button, in every workspace.
        in.updatePending = true;
        // The pill is checked only by position, as the first two tokens, since it pushes the rest
        // of the list back by one.
        const QStringList withPill = names(RailRules::entries(in));
        // ASSERT ends the case before mid(0, 2) when the list has fewer than two names.
        ASSERT_GE(withPill.size(), 2);
        EXPECT_EQ(withPill.mid(0, 2), QStringList({u"ws"_qs, u"pill"_qs}));
    }
}

// hasPanel decides which panel chips appear, while Home and Draw depend only on hasHome and
// hasSketch. A group that loses all its chips takes its divider with it, so no two dividers meet
// and none trails the last chip. With nothing registered, only the workspace button is left.
TEST(RailRules, ChipsWithNothingToOpenAreLeftOutWithoutDoubleDividers) {
    struct Case {
        const char* name;
        QList<LeftPanel> registered;
        bool home;
        bool sketch;
        const char* expected;
    };
    const Case cases[] = {
        {"only projects and prefs",
         {LeftPanel::projects, LeftPanel::prefs},
         true,
         true,
         "ws Home Draw | Projects | Preferences"},
        {"no middle group",
         {LeftPanel::config, LeftPanel::storage},
         false,
         false,
         "ws Settings | Storage"},
        {"nothing registered", {}, false, false, "ws"},
        {"only the last group", {LeftPanel::prefs}, true, false, "ws Home | Preferences"},
    };
    for (const Case& c : cases) {
        RailRules::Inputs in;
        // Capturing the case by reference is fine because entries runs inside the same loop
        // iteration.
        in.hasPanel = [&c](LeftPanel p) { return c.registered.contains(p); };
        in.hasHome = c.home;
        in.hasSketch = c.sketch;
        EXPECT_EQ(names(RailRules::entries(in)), split(c.expected)) << c.name;
    }
}

// The default inputs give the photo rail, so index 10 is Private. The workspace button is 0, Home
// 1, Draw 2, Settings 3 and the divider 4, then Projects through Training fill 5 to 9.
TEST(RailRules, ChipsCarryTheirSymbolsTooltipsAndThePrivateLock) {
    RailRules::Inputs in;
    const auto entries = RailRules::entries(in);
    // find returns a default RailEntry when no label matches, so a missing chip fails on its
    // fields rather than on the lookup.
    auto find = [&](const QString& label) {
        for (const RailEntry& e : entries)
            if (e.label == label) return e;
        return RailEntry{};
    };
    EXPECT_EQ(find(u"Draw"_qs).tooltip, "Sketch to Image");
    EXPECT_EQ(find(u"Draw"_qs).icon, "scribble.variable");
    EXPECT_EQ(find(u"Home"_qs).icon, "house.fill");
    EXPECT_EQ(find(u"Models"_qs).tooltip, "Models");
    EXPECT_EQ(find(u"Models"_qs).panel, LeftPanel::models);
    EXPECT_EQ(find(u"Persona"_qs).panel, LeftPanel::influencer);
    EXPECT_EQ(find(u"Private"_qs).icon, "lock.open");
    // hidePrivate keeps the chip in its place and only swaps its icon from lock.open to lock.fill.
    in.hidePrivate = true;
    EXPECT_EQ(RailRules::entries(in)[10].label, "Private");
    EXPECT_EQ(RailRules::entries(in)[10].icon, "lock.fill");
}

// clickPanelChip always clears the home page. If the clicked panel is already chosen it toggles
// the column; otherwise it chooses that panel and opens the column. A chip is active only when its
// panel is chosen, the column is open and home is hidden, which is why nothing is marked in the
// default state.
TEST(RailRules, PanelChipsOpenSwitchAndToggle) {
    WorkspaceState ws;
    // The default state: home page, Settings chosen and open. Only Home is marked.
    for (LeftPanel p : allLeftPanels) EXPECT_FALSE(RailRules::panelChipActive(ws, p));

    // Settings leaves the home page and, being the chosen panel already, closes it.
    RailRules::clickPanelChip(ws, LeftPanel::config);
    EXPECT_FALSE(ws.showHome());
    EXPECT_FALSE(ws.showLeftPanel());
    EXPECT_EQ(ws.leftPanel(), LeftPanel::config);
    EXPECT_FALSE(RailRules::panelChipActive(ws, LeftPanel::config));
    // A second click opens it.
    RailRules::clickPanelChip(ws, LeftPanel::config);
    EXPECT_TRUE(ws.showLeftPanel());
    EXPECT_TRUE(RailRules::panelChipActive(ws, LeftPanel::config));

    struct Step {
        LeftPanel click;
        LeftPanel panel;
        bool open;
    };
    const Step steps[] = {
        {LeftPanel::models, LeftPanel::models, true},    // another chip switches, stays open
        {LeftPanel::models, LeftPanel::models, false},   // the active chip closes
        {LeftPanel::models, LeftPanel::models, true},    // and reopens the same panel
        {LeftPanel::storage, LeftPanel::storage, true},  // switching from open
        {LeftPanel::storage, LeftPanel::storage, false},
        {LeftPanel::keys, LeftPanel::keys, true},  // switching from closed opens
    };
    // The steps run in order on one state, each relying on the one before. After each click only
    // the chosen panel is marked while the column is open, and none is marked while it is closed.
    for (const Step& s : steps) {
        RailRules::clickPanelChip(ws, s.click);
        EXPECT_EQ(ws.leftPanel(), s.panel);
        EXPECT_EQ(ws.showLeftPanel(), s.open);
        for (LeftPanel p : allLeftPanels)
            EXPECT_EQ(RailRules::panelChipActive(ws, p), s.open && p == s.panel);
    }

    // Any chip leaves the home page; while it shows, no panel chip is marked.
    ws.setShowHome(true);
    // Keys is still chosen and open from the last step, yet it is not marked while the home page
    // shows.
    EXPECT_FALSE(RailRules::panelChipActive(ws, LeftPanel::keys));
    RailRules::clickPanelChip(ws, LeftPanel::projects);
    EXPECT_FALSE(ws.showHome());
    EXPECT_TRUE(RailRules::panelChipActive(ws, LeftPanel::projects));
}

// The caption and the accessible name come from the mode, and only product makes them differ. The
// tooltip takes no mode and is the same in every workspace.
TEST(RailRules, WorkspaceButtonTexts) {
    struct Case {
        AppMode mode;
        const char* caption;
        const char* current;
    };
    const Case cases[] = {
        {AppMode::photo, "Photo", "Photo"},
        {AppMode::video, "Video", "Video"},
        {AppMode::audio, "Audio", "Audio"},
        {AppMode::logo, "Logo", "Logo"},
        // The product workspace's caption reads Photo; its accessibility label does not.
        {AppMode::product, "Photo", "Product"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RailRules::workspaceCaption(c.mode), c.caption);
        EXPECT_EQ(RailRules::workspaceAccessibleName(c.mode),
                  QStringLiteral("Switch workspace, current: ") + QString::fromUtf8(c.current));
    }
    EXPECT_EQ(RailRules::workspaceTooltip(), "Switch workspace: Photo · Video · Audio");
}

// The menu has four rows and none for logo; each row carries a title, a subtitle and the mode it
// picks.
TEST(ModeMenuRules, FourRowsAndWhatEachChoiceDoes) {
    const auto& items = ModeMenuRules::items();
    ASSERT_EQ(items.size(), 4);
    const QStringList titles = {items[0].title, items[1].title, items[2].title, items[3].title};
    EXPECT_EQ(titles, QStringList({u"Photo"_qs, u"Video"_qs, u"Audio"_qs, u"Product"_qs}));
    EXPECT_EQ(items[3].sub, "Product → ad kit");
    EXPECT_EQ(items[2].sub, "Voices & speech");
    EXPECT_EQ(ModeMenuRules::heading(), "Mode");

    struct Case {
        AppMode from;
        int row;
        bool panelOpenAfter;
    };
    // Audio and Product close the left panel, even when chosen again; Photo and Video leave it.
    const Case cases[] = {
        {AppMode::photo, 0, true},  {AppMode::photo, 1, true},  {AppMode::photo, 2, false},
        {AppMode::photo, 3, false}, {AppMode::audio, 2, false}, {AppMode::product, 3, false},
        {AppMode::video, 1, true},  {AppMode::logo, 0, true},
    };
    // Every case starts with home shown, the popover open, civitai chosen and the column open by
    // default, so any change comes from choose.
    for (const Case& c : cases) {
        WorkspaceState ws;
        ws.setAppMode(c.from);
        ws.setShowModeMenu(true);
        ws.setShowHome(true);
        ws.setLeftPanel(LeftPanel::civitai);
        // choose sets the row's mode even when it is already current. Rows 2 and 3 (Audio,
        // Product) close the column from any workspace, while the Photo and Video rows leave it
        // open.
        ModeMenuRules::choose(ws, items[c.row]);
        EXPECT_EQ(ws.appMode(), items[c.row].mode) << c.row;
        EXPECT_EQ(ws.showLeftPanel(), c.panelOpenAfter) << c.row;
        // The popover closes after every row; the home flag and the panel choice stay.
        EXPECT_FALSE(ws.showModeMenu());
        EXPECT_TRUE(ws.showHome());
        EXPECT_EQ(ws.leftPanel(), LeftPanel::civitai);
    }
}

// isActive compares the row's mode with the current one, so each workspace that has a row marks
// exactly that row, and logo marks none.
TEST(ModeMenuRules, TheCurrentWorkspaceIsMarkedAndLogoMarksNone) {
    for (AppMode mode : allAppModes) {
        int marked = 0;
        for (const ModeMenuItem& item : ModeMenuRules::items()) {
            if (ModeMenuRules::isActive(item, mode)) {
                ++marked;
                EXPECT_EQ(item.mode, mode);
            }
        }
        EXPECT_EQ(marked, mode == AppMode::logo ? 0 : 1) << appModeName(mode).toStdString();
    }
}

// Given notes replace the relaunch phrase after the dash. The version goes into the tooltip and
// the accessible name as given, and gets a "v" prefix in the version line.
TEST(UpdatePillRules, TooltipWithAndWithoutNotes) {
    EXPECT_EQ(UpdatePillRules::tooltip(u"2.4.0"_qs, std::nullopt),
              "Kelmora Studio 2.4.0 is ready — relaunch to update");
    EXPECT_EQ(UpdatePillRules::tooltip(u"2.4.0"_qs, u"Faster previews."_qs),
              "Kelmora Studio 2.4.0 is ready — Faster previews.");
    EXPECT_EQ(UpdatePillRules::accessibleName(u"2.4.0"_qs), "Relaunch to update to version 2.4.0");
    EXPECT_EQ(UpdatePillRules::versionLine(u"2.4.0"_qs), "v2.4.0");
}

// The rows follow the order of allLeftPanels and the columns follow allAppModes, as the indexing
// below relies on. Only Settings and Models vary by workspace: video has its own settings and
// model views, and audio its own model view. Influencer maps to characterStudio everywhere.
TEST(LeftPanelTable, PanelForEveryChoiceInEveryWorkspace) {
    using V = LeftPanelView;
    // Rows: config, projects, models, civitai, influencer, training, privacy, keys, prefs,
    // storage; columns: photo, video, audio, logo, product.
    const V table[10][5] = {
        {V::settingsPanel, V::videoSettingsPanel, V::settingsPanel, V::settingsPanel,
         V::settingsPanel},
        {V::projectsPanel, V::projectsPanel, V::projectsPanel, V::projectsPanel, V::projectsPanel},
        {V::modelsPanel, V::videoModelsPanel, V::audioModelsPanel, V::modelsPanel, V::modelsPanel},
        {V::civitaiPanel, V::civitaiPanel, V::civitaiPanel, V::civitaiPanel, V::civitaiPanel},
        {V::characterStudio, V::characterStudio, V::characterStudio, V::characterStudio,
         V::characterStudio},
        {V::trainingPanel, V::trainingPanel, V::trainingPanel, V::trainingPanel, V::trainingPanel},
        {V::privacyPanel, V::privacyPanel, V::privacyPanel, V::privacyPanel, V::privacyPanel},
        {V::keysPanel, V::keysPanel, V::keysPanel, V::keysPanel, V::keysPanel},
        {V::preferencesPanel, V::preferencesPanel, V::preferencesPanel, V::preferencesPanel,
         V::preferencesPanel},
        {V::storagePanel, V::storagePanel, V::storagePanel, V::storagePanel, V::storagePanel},
    };
    // All 50 pairs are checked, and the message names the panel and the workspace.
    for (int p = 0; p < 10; ++p)
        for (int m = 0; m < 5; ++m)
            EXPECT_EQ(LeftPanelTable::view(allLeftPanels[p], allAppModes[m]), table[p][m])
                << leftPanelName(allLeftPanels[p]).toStdString() << " in "
                << appModeName(allAppModes[m]).toStdString();

    // These six views sit on the glass surface; the rest, videoSettingsPanel among them, do not.
    const QList<V> onGlass = {V::settingsPanel, V::projectsPanel, V::trainingPanel,
                              V::privacyPanel,  V::keysPanel,     V::preferencesPanel};
    // Walks each integer from 0 up to storagePanel as a view, so each of those values must answer
    // onGlass and have a name.
    for (int v = 0; v <= int(V::storagePanel); ++v)
        EXPECT_EQ(LeftPanelTable::onGlass(V(v)), onGlass.contains(V(v)))
            << LeftPanelTable::viewName(V(v)).toStdString();
}

// columnShown is true while the panel is open, except on the photo home page. Video and logo keep
// the column on their home page, and a closed panel hides it in every workspace.
TEST(LeftPanelTable, TheColumnIsThereWhileOpenExceptOnThePhotoHomePage) {
    struct Case {
        AppMode mode;
        bool home;
        bool open;
        bool shown;
    };
    const Case cases[] = {
        {AppMode::photo, true, true, false},   {AppMode::photo, false, true, true},
        {AppMode::photo, false, false, false}, {AppMode::video, true, true, true},
        {AppMode::audio, true, false, false},  {AppMode::logo, true, true, true},
        {AppMode::product, false, true, true}, {AppMode::product, true, false, false},
    };
    // A fresh state per case keeps mode, home and panel settings from leaking into the next row.
    for (const Case& c : cases) {
        WorkspaceState ws;
        ws.setAppMode(c.mode);
        ws.setShowHome(c.home);
        ws.setShowLeftPanel(c.open);
        EXPECT_EQ(LeftPanelTable::columnShown(ws), c.shown)
            << appModeName(c.mode).toStdString() << c.home << c.open;
    }
}
