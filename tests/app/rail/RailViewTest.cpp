// The rail on screen, driven with the mouse: chips open, switch and close panels, the glass
// mark glides between chips, the workspace popover switches workspaces and closes, and the
// update pill comes and goes with the update state.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "RailWindow.h"
#include "app/rail/ModeMenu.h"
#include "app/rail/UpdatePill.h"
#include "app/rail/WorkspaceButton.h"

using namespace kelmora;

namespace {

void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

QStringList chipLabels(RailColumn* rail) {
    QStringList out;
    for (RailChip* c : rail->visibleChips()) out << c->entry().label;
    return out;
}

}  // namespace

TEST(RailView, TheSelectionGlidesBetweenChipsOnItsSpring) {
    test::RailWindow w;
    RailColumn* rail = w.rail();
    RailGlassSelection* mark = rail->selection();
    // A fresh window sits on its home page: only Home is marked.
    ASSERT_NE(rail->homeChip(), nullptr);
    EXPECT_TRUE(rail->homeChip()->active());
    EXPECT_EQ(mark->target(), rail->homeChip()->geometry());

    click(rail->chip(LeftPanel::projects));
    w.settle();
    EXPECT_TRUE(rail->chip(LeftPanel::projects)->active());
    EXPECT_FALSE(rail->homeChip()->active());
    const QRect from = rail->chip(LeftPanel::projects)->geometry();
    EXPECT_EQ(mark->currentRect(), QRectF(from));

    click(rail->chip(LeftPanel::prefs));
    const QRect to = rail->chip(LeftPanel::prefs)->geometry();
    ASSERT_GT(to.top(), from.top() + 100);
    EXPECT_EQ(mark->target(), to);
    // Part-way through the spring the mark is between the two chips, the size of a chip.
    mark->animation()->advance(0.07);
    const QRectF mid = mark->currentRect();
    EXPECT_GT(mid.top(), from.top() + 5);
    EXPECT_LT(mid.top(), to.top() - 5);
    EXPECT_NEAR(mid.width(), to.width(), 0.5);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(mark->geometry().contains(mid.center().toPoint()));
    mark->animation()->advance(0.1);
    const QRectF later = mark->currentRect();
    EXPECT_GT(later.top(), mid.top());
    EXPECT_LE(later.top(), to.top() + 0.5);  // no overshoot past the new chip
    for (int i = 0; i < 100 && mark->isGliding(); ++i) mark->animation()->advance(1.0 / 60);
    EXPECT_FALSE(mark->isGliding());
    EXPECT_EQ(mark->currentRect(), QRectF(to));

    // Closing the panel fades the mark out where it is.
    click(rail->chip(LeftPanel::prefs));
    EXPECT_FALSE(mark->target().has_value());
    mark->animation()->advance(0.05);
    EXPECT_GT(mark->currentOpacity(), 0.0);
    EXPECT_LT(mark->currentOpacity(), 1.0);
    EXPECT_EQ(mark->currentRect(), QRectF(to));
    w.settle();
    EXPECT_FALSE(mark->isVisible());
}

// The mark gliding from chip to chip repaints the chips it passes on every frame: each measures
// its caption once for its width, not on every paint, and anew when caption or width change.
TEST(RailView, AChipMeasuresItsCaptionOnceForEachCaptionAndWidth) {
    test::RailWindow w;
    RailColumn* rail = w.rail();
    RailChip* prefs = rail->chip(LeftPanel::prefs);
    ASSERT_NE(prefs, nullptr);
    const QFont font = prefs->labelFont();
    const int measured = prefs->captionMeasures();
    ASSERT_GE(measured, 1);

    int paints = 0;
    struct Paints : QObject {
        QWidget* target = nullptr;
        int* count = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (o == target && e->type() == QEvent::Paint) *count += 1;
            return false;
        }
    } watch;
    watch.target = prefs;
    watch.count = &paints;
    prefs->installEventFilter(&watch);
    click(prefs);
    RailGlassSelection* mark = rail->selection();
    while (mark->isGliding()) {
        mark->animation()->advance(1.0 / 60);
        prefs->repaint();
    }
    prefs->removeEventFilter(&watch);
    ASSERT_GE(paints, 3);
    EXPECT_EQ(prefs->captionMeasures(), measured);
    EXPECT_EQ(prefs->labelFont(), font);

    // A caption too long for the chip is measured anew and shrinks; so is one at another width.
    RailEntry longer = prefs->entry();
    longer.label = QStringLiteral("Preferences and more");
    prefs->setEntry(longer);
    const QFont shrunk = prefs->labelFont();
    EXPECT_EQ(prefs->captionMeasures(), measured + 1);
    EXPECT_LT(shrunk.pixelSize(), font.pixelSize());
    prefs->resize(prefs->width() + 30, prefs->height());
    EXPECT_GT(prefs->labelFont().pixelSize(), shrunk.pixelSize());
    EXPECT_EQ(prefs->captionMeasures(), measured + 2);
}

TEST(RailView, ChipsOpenSwitchAndClosePanelsWithTheMouse) {
    test::RailWindow w;
    RailColumn* rail = w.rail();
    // Home page: the column is not there although the panel is open.
    EXPECT_TRUE(w.workspace().showLeftPanel());
    EXPECT_EQ(w.shownPanel(), "");

    struct Step {
        LeftPanel chip;
        const char* shown;  // "" while the column is closed
    };
    const Step steps[] = {
        {LeftPanel::config, ""},  // Settings was chosen already: leaves home and closes
        {LeftPanel::config, "settings"}, {LeftPanel::models, "models"},   {LeftPanel::models, ""},
        {LeftPanel::models, "models"},   {LeftPanel::privacy, "privacy"},
    };
    for (const Step& s : steps) {
        click(rail->chip(s.chip));
        w.settle();
        EXPECT_EQ(w.shownPanel(), s.shown) << leftPanelName(s.chip).toStdString();
        EXPECT_FALSE(w.workspace().showHome());
        for (RailChip* c : rail->visibleChips())
            EXPECT_EQ(c->active(), c->entry().panel == s.chip && *s.shown != 0)
                << c->entry().label.toStdString();
    }

    // Home brings the home page back and keeps the prompt; the panel stays chosen.
    w.view->model().setPrompt(u"a lighthouse"_qs);
    click(rail->homeChip());
    w.settle();
    EXPECT_TRUE(w.workspace().showHome());
    EXPECT_EQ(w.view->model().prompt(), u"a lighthouse"_qs);
    EXPECT_EQ(w.shownPanel(), "");
    EXPECT_EQ(w.workspace().leftPanel(), LeftPanel::privacy);

    // Draw opens the sketch editor without the last result.
    w.state().overlays().setSketchResultURL(u"/tmp/old.png"_qs);
    click(rail->sketchChip());
    EXPECT_TRUE(w.state().overlays().showSketch());
    EXPECT_FALSE(w.state().overlays().sketchResultURL().has_value());
}

TEST(RailView, OnlyChipsWithARegisteredPanelAreShown) {
    test::RailWindow w;
    struct Case {
        AppMode mode;
        QStringList chips;
    };
    const Case cases[] = {
        {AppMode::photo,
         {u"Home"_qs, u"Draw"_qs, u"Settings"_qs, u"Projects"_qs, u"Models"_qs, u"Private"_qs,
          u"Preferences"_qs}},
        {AppMode::video, {u"Settings"_qs, u"Projects"_qs, u"Models"_qs, u"Preferences"_qs}},
        {AppMode::audio, {u"Projects"_qs, u"Models"_qs, u"Preferences"_qs}},
        {AppMode::product, {u"Settings"_qs, u"Projects"_qs, u"Models"_qs, u"Preferences"_qs}},
    };
    for (const Case& c : cases) {
        w.workspace().setAppMode(c.mode);
        w.settle();
        EXPECT_EQ(chipLabels(w.rail()), c.chips) << appModeName(c.mode).toStdString();
        // Chips are stacked top to bottom without overlapping.
        const auto chips = w.rail()->visibleChips();
        for (int i = 1; i < chips.size(); ++i)
            EXPECT_GE(chips[i]->geometry().top(), chips[i - 1]->geometry().bottom());
    }

    // The Private chip's lock follows the private-projects lock.
    w.workspace().setAppMode(AppMode::photo);
    w.settle();
    EXPECT_EQ(w.rail()->chip(LeftPanel::privacy)->entry().icon, "lock.open");
    w.state().settings().setPassHash(u"hash"_qs);
    EXPECT_EQ(w.rail()->chip(LeftPanel::privacy)->entry().icon, "lock.fill");
    w.state().privacy().setUnlocked(true);
    EXPECT_EQ(w.rail()->chip(LeftPanel::privacy)->entry().icon, "lock.open");
    EXPECT_EQ(w.rail()->chip(LeftPanel::privacy)->accessibleName(), "Private");
    EXPECT_EQ(w.rail()->sketchChip()->toolTip(), "Sketch to Image");
}

TEST(RailView, TheWorkspacePopoverSwitchesAndClosesAfterAnyRow) {
    test::RailWindow w;
    WorkspaceButton* button = w.rail()->workspaceButton();
    EXPECT_EQ(button->accessibleName(), "Switch workspace, current: Photo");
    EXPECT_EQ(button->toolTip(), "Switch workspace: Photo · Video · Audio");

    // Leave the home page with a panel open, so Audio has something to close.
    click(w.rail()->chip(LeftPanel::projects));
    click(button);
    ASSERT_TRUE(w.workspace().showModeMenu());
    Popover* popover = button->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->edge(), Popover::Edge::right);
    EXPECT_GE(popover->geometry().left(), button->mapTo(w.view.get(), QPoint()).x());
    ModeMenu* menu = button->menu();
    EXPECT_EQ(menu->width(), ModeMenu::menuWidth);
    ASSERT_EQ(menu->rows().size(), 4);
    EXPECT_TRUE(menu->row(AppMode::photo)->active());

    click(menu->row(AppMode::audio));
    EXPECT_EQ(w.workspace().appMode(), AppMode::audio);
    EXPECT_FALSE(w.workspace().showLeftPanel());
    EXPECT_FALSE(w.workspace().showModeMenu());
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(button->accessibleName(), "Switch workspace, current: Audio");
    w.settle();
    EXPECT_EQ(w.rail()->chip(LeftPanel::config), nullptr);

    // Photo again: the row of the current workspace is marked; choosing Video leaves the
    // (closed) panel alone.
    click(button);
    EXPECT_TRUE(menu->row(AppMode::audio)->active());
    click(menu->row(AppMode::video));
    EXPECT_EQ(w.workspace().appMode(), AppMode::video);
    EXPECT_FALSE(popover->isVisible());

    // The button toggles it; Escape and a click elsewhere close it.
    click(button);
    EXPECT_TRUE(popover->isVisible());
    click(button);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(w.workspace().showModeMenu());
    click(button);
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_FALSE(w.workspace().showModeMenu());
    click(button);
    click(w.view->workspaceArea());
    EXPECT_FALSE(w.workspace().showModeMenu());
    EXPECT_FALSE(popover->isVisible());

    // In the logo workspace no row is marked.
    w.workspace().setAppMode(AppMode::logo);
    for (ModeMenuRow* row : menu->rows()) EXPECT_FALSE(row->active());
    w.workspace().setAppMode(AppMode::product);
    EXPECT_EQ(button->accessibleName(), "Switch workspace, current: Product");
}

TEST(RailView, TheUpdatePillComesAndGoesWithTheUpdateState) {
    test::RailWindow w;
    RailColumn* rail = w.rail();
    UpdaterState& updater = w.view->updater();
    UpdatePill* pill = rail->updatePill();
    EXPECT_FALSE(pill->isVisible());
    const int firstChipTop = rail->visibleChips().first()->geometry().top();

    updater.setPendingVersion(u"2.4.0"_qs);
    w.settle();
    ASSERT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->toolTip(), "Kelmora Studio 2.4.0 is ready — relaunch to update");
    EXPECT_EQ(pill->accessibleName(), "Relaunch to update to version 2.4.0");
    // Between the workspace button and the first chip, which moved down to make room.
    EXPECT_GT(pill->geometry().top(), rail->workspaceButton()->geometry().bottom());
    EXPECT_LT(pill->geometry().bottom(), rail->visibleChips().first()->geometry().top());
    EXPECT_GT(rail->visibleChips().first()->geometry().top(), firstChipTop);
    EXPECT_EQ(pill->width(), RailColumn::railWidth - 2 * RailColumn::sideMargin);

    updater.setPendingNotes(u"Faster previews."_qs);
    EXPECT_EQ(pill->toolTip(), "Kelmora Studio 2.4.0 is ready — Faster previews.");

    // Before the update framework hands over its install action a click does nothing.
    click(pill);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(updater.pendingVersion(), u"2.4.0"_qs);
    int installs = 0;
    updater.setInstallBlock([&installs] { ++installs; });
    click(pill);
    EXPECT_EQ(installs, 1);

    updater.setPendingVersion(std::nullopt);
    w.settle();
    EXPECT_FALSE(pill->isVisible());
    EXPECT_EQ(rail->visibleChips().first()->geometry().top(), firstChipTop);
}

TEST(RailView, AShortWindowBringsTheEntriesCloserInsteadOfGrowing) {
    test::RailWindow w([](ViewRegistry& r) {
        for (LeftPanel p : {LeftPanel::civitai, LeftPanel::influencer, LeftPanel::training,
                            LeftPanel::keys, LeftPanel::storage})
            r.addLeftPanel(p, test::panel(leftPanelName(p)));
    });
    EXPECT_EQ(w.rail()->visibleChips().size(), 12);
    w.view->resize(1280, 720);
    w.settle();
    RailColumn* rail = w.rail();
    // The window did not grow to fit the rail.
    EXPECT_EQ(w.view->height(), 720);
    const auto chips = rail->visibleChips();
    const int gap = chips[1]->geometry().top() - chips[0]->geometry().bottom() - 1;
    EXPECT_LT(gap, RailColumn::spacing);
    EXPECT_GE(gap, RailColumn::minSpacing);
    // Every chip still fits, a little shorter, with its symbol and caption.
    EXPECT_LE(chips.last()->geometry().bottom(), rail->height() - RailColumn::bottomMargin);
    for (RailChip* c : chips) {
        EXPECT_GE(c->height(), RailChip::minHeight);
        EXPECT_LT(c->height(), RailChip::chipSize.height());
    }
}
