// The home page in a window: its banners as the engine comes and goes, the engine banner's
// button, the generating pill, the poster deck and its enlarged poster, the column's width, and
// the rail's Home button.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "Coro.h"
#include "HomeFixture.h"
#include "app/design/DT.h"
#include "app/generate/PromptBar.h"
#include "app/generate/PromptField.h"
#include "app/home/BannerButton.h"
#include "app/home/DeckCard.h"
#include "app/home/EngineBanner.h"
#include "app/home/EnlargedPosterOverlay.h"
#include "app/home/GeneratingPill.h"
#include "app/home/HomeComposer.h"
#include "app/home/HomeComposerParts.h"
#include "app/home/HomeHero.h"
#include "app/home/HomeNavigation.h"
#include "app/home/PosterDeck.h"
#include "app/home/StarterModelBanner.h"
#include "app/prefs/PreferencesPanel.h"
#include "app/rail/RailChip.h"
#include "app/rail/RailColumn.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WorkspaceArea.h"
#include "engine/installer/EngineProcess.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

bool shown(QWidget* w) {
    return w->isVisibleTo(w->window());
}

}  // namespace

TEST(HomeView, TheWindowOpensOnTheHomePage) {
    HomeFixture f(closedPortBase());
    f.show();
    ASSERT_TRUE(f.page());
    EXPECT_EQ(f.view().workspaceArea()->currentView(), f.page());
}

TEST(HomeView, OnlyTheEngineBannerShowsWhileOfflineThenTheStarterOneIfNeeded) {
    // A scripted engine: it never says it is up, so only the test turns it online.
    LoopbackServer server;
    const QByteArray none = R"({"models":[{"id":"z-image-turbo","label":"Z","gb":6,)"
                            R"("downloaded":false}]})";
    server.reply("GET", "/api/model/catalog", ScriptedReply{.body = none});
    auto catalogueReads = [&] {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == "/api/model/catalog";
        return n;
    };
    HomeFixture f(server.baseUrl());
    HomeView* page = f.page();
    f.show();
    // Appearing checks at once; the answer does not matter while the engine is offline.
    ASSERT_TRUE(waitUntil([&] { return f.home().starterNeeded(); }));
    EXPECT_EQ(catalogueReads(), 1);
    EXPECT_TRUE(shown(page->engineBanner()));
    EXPECT_FALSE(shown(page->starterBanner()));

    // Online: the engine banner goes, the check runs again, the starter banner shows.
    f.engine().setOnline(true);
    EXPECT_FALSE(shown(page->engineBanner()));
    EXPECT_TRUE(shown(page->starterBanner()));
    ASSERT_TRUE(waitUntil([&] { return catalogueReads() == 2; }));

    // Offline again: the engine banner takes the top, a running download keeps its state.
    f.home().setStarterDownloading(true);
    f.engine().setOnline(false);
    EXPECT_TRUE(shown(page->engineBanner()));
    EXPECT_FALSE(shown(page->starterBanner()));
    EXPECT_TRUE(f.home().starterDownloading());
    f.home().setStarterDownloading(false);

    // Back online with a model downloaded meanwhile: no banner at all.
    server.reply("GET", "/api/model/catalog",
                 ScriptedReply{.body = QByteArray(none).replace("false", "true")});
    f.engine().setOnline(true);
    ASSERT_TRUE(waitUntil([&] { return !f.home().starterNeeded(); }));
    EXPECT_FALSE(shown(page->engineBanner()));
    EXPECT_FALSE(shown(page->starterBanner()));
}

TEST(HomeView, TheEngineBannerShowsEachTimeTheEngineGoesAway) {
    StandinEngine engine;
    HomeFixture f(QUrl(engine.baseUrl()));
    f.show({1080, 720});
    HomeView* page = f.page();
    ASSERT_TRUE(waitUntil([&] { return f.engine().online(); }));
    ASSERT_TRUE(page->isVisible());
    EXPECT_FALSE(shown(page->engineBanner()));

    auto* rail = qobject_cast<RailColumn*>(f.view().leftModule()->rail());
    ASSERT_TRUE(rail && rail->homeChip() && rail->chip(LeftPanel::prefs));
    auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
    auto openPreferences = [&] {
        click(rail->chip(LeftPanel::prefs));
        // The chip toggles a panel already chosen: a second click opens it, as for a user.
        if (!f.state().workspace().showLeftPanel()) click(rail->chip(LeftPanel::prefs));
        f.view().leftModule()->panelHost()->settle();
        for (auto* panel : f.view().findChildren<PreferencesPanel*>())
            if (panel->isVisible()) return panel;
        return static_cast<PreferencesPanel*>(nullptr);
    };

    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        // Killed while the page just stands there: the banner comes with no click.
        engine.kill();
        ASSERT_TRUE(waitUntil([&] { return shown(page->engineBanner()); }));
        EXPECT_FALSE(f.engine().online());

        // Back again, and found by Preferences' Check; the home page then shows no banner.
        ASSERT_TRUE(engine.restart());
        PreferencesPanel* prefs = openPreferences();
        ASSERT_NE(prefs, nullptr);
        QPushButton* check = nullptr;
        for (auto* b : prefs->findChildren<QPushButton*>())
            if (b->text() == u"Check"_qs) check = b;
        ASSERT_NE(check, nullptr);
        click(check);
        ASSERT_TRUE(waitUntil([&] { return f.engine().online(); }));
        click(rail->homeChip());
        ASSERT_TRUE(page->isVisible());
        EXPECT_FALSE(shown(page->engineBanner()));
    }

    // Gone while another panel is up: the banner is there on the way back.
    ASSERT_NE(openPreferences(), nullptr);
    engine.kill();
    click(rail->homeChip());
    ASSERT_TRUE(page->isVisible());
    EXPECT_TRUE(waitUntil([&] { return shown(page->engineBanner()); }));
}

TEST(HomeView, TheEngineBannerInstallsWithoutAnEngineAndStartsOne) {
    HomeFixture f(closedPortBase());
    f.show();
    EngineBanner* banner = f.page()->engineBanner();
    ASSERT_FALSE(QFile::exists(f.view().resolvedEnginePath()));
    EXPECT_EQ(banner->button()->text(), "Set up engine");
    QTest::mouseClick(banner->button(), Qt::LeftButton);
    EXPECT_TRUE(f.view().showInstaller());
    f.view().setShowInstaller(false);

    // With a start script the banner offers to start it, and the button launches it.
    const QString script = f.view().resolvedEnginePath();
    QDir().mkpath(QFileInfo(script).path());
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    banner->refresh();
    EXPECT_EQ(banner->content().title, "The local engine is offline");
    EXPECT_EQ(banner->button()->text(), "Start engine");
    QSignalSpy ended(&f.view().engineProcess(), &EngineProcess::readinessEnded);
    QTest::mouseClick(banner->button(), Qt::LeftButton);
    EXPECT_FALSE(f.view().showInstaller());
    ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
}

TEST(HomeView, ThePillShowsWhileARunGoesAndLeavesForTheCanvas) {
    HomeFixture f(closedPortBase());
    f.state().workspace().setLeftPanel(LeftPanel::models);
    f.show();
    HomeView* page = f.page();
    GeneratingPill* pill = page->pill();
    EXPECT_FALSE(shown(pill->parentWidget()));

    f.model().setIsGenerating(true);
    page->settle();
    EXPECT_DOUBLE_EQ(page->pillPresence(), 1.0);
    EXPECT_TRUE(shown(pill));
    EXPECT_EQ(pill->title()->text(), "Generating…");
    EXPECT_EQ(pill->promptLine()->text(), "—");
    // Top-right corner of the card, 22 from the top and 26 from the right.
    const QRect inCard(pill->mapTo(page->card(), QPoint(0, 0)), pill->size());
    EXPECT_EQ(inCard.top(), 22);
    EXPECT_EQ(page->card()->width() - inCard.right() - 1, 26);

    f.model().setIsQueued(true);
    EXPECT_EQ(pill->title()->text(), "Queued — engine busy");
    f.model().setPrompt(QString(300, QLatin1Char('w')));
    EXPECT_LE(pill->promptLine()->fontMetrics().horizontalAdvance(pill->promptLine()->text()),
              GeneratingPill::promptWidth);
    EXPECT_TRUE(pill->promptLine()->text().endsWith(QStringLiteral("…")));

    // A region edit alone keeps it too; the run ending slides it out.
    f.state().generation().setInpainting(true);
    f.model().setIsGenerating(false);
    page->settle();
    EXPECT_TRUE(shown(pill));
    f.state().generation().setInpainting(false);
    page->settle();
    EXPECT_FALSE(shown(pill->parentWidget()));

    f.model().setIsGenerating(true);
    page->settle();
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    EXPECT_FALSE(f.state().workspace().showHome());
    EXPECT_EQ(f.state().workspace().leftPanel(), LeftPanel::models);
    EXPECT_EQ(f.model().prompt(), QString(300, QLatin1Char('w')));
    EXPECT_TRUE(f.model().isGenerating());

    // Off screen the run's end slides nothing: the pill is simply gone when the page is back.
    ASSERT_TRUE(waitUntil([&] { return !page->isVisible(); }));
    f.model().setIsGenerating(false);
    EXPECT_DOUBLE_EQ(page->pillPresence(), 0.0);
    f.state().workspace().setShowHome(true);
    ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
    EXPECT_FALSE(shown(pill->parentWidget()));
}

TEST(HomeView, ThePillIsMadeWhenARunFirstStartsWithThatRunsStateAndPrompt) {
    HomeFixture f(closedPortBase());
    f.show();
    HomeView* page = f.page();
    // Nothing of it shows before a run, so the page's first screen makes none of it.
    EXPECT_FALSE(page->pillMade());
    EXPECT_TRUE(page->findChildren<GeneratingPill*>().isEmpty());
    f.model().setPrompt(QStringLiteral("a red fox"));
    f.model().setIsQueued(true);
    EXPECT_FALSE(page->pillMade()) << "made for a change while no run goes";

    f.model().setIsGenerating(true);
    EXPECT_TRUE(page->pillMade());
    page->settle();
    GeneratingPill* pill = page->pill();
    EXPECT_TRUE(shown(pill));
    EXPECT_EQ(pill->title()->text(), "Queued — engine busy");
    EXPECT_EQ(pill->promptLine()->text(), "a red fox");
    const QRect inCard(pill->mapTo(page->card(), QPoint(0, 0)), pill->size());
    EXPECT_EQ(inCard.top(), 22);
    EXPECT_EQ(page->card()->width() - inCard.right() - 1, 26);
}

TEST(HomeView, HoverFollowsThePointerAcrossCardsAndAClickEnlargesAPoster) {
    HomeFixture f(closedPortBase());
    f.show();
    PosterDeck* deck = f.page()->hero()->deck();
    ASSERT_GE(deck->cardCount(), 2);
    ASSERT_TRUE(shown(deck->surface()));
    // The cards are drawn over the deck's own place.
    EXPECT_EQ(deck->surface()->mapTo(f.page(), QPoint(DeckCard::margin, DeckCard::margin)),
              deck->mapTo(f.page(), QPoint(0, 0)));
    QWidget* surface = deck;
    const QList<DeckCard*> cards = deck->cards();
    QTest::mouseMove(surface, deck->frameOf(cards[0]).center());
    EXPECT_EQ(f.home().hoveredPoster(), "poster1");
    QTest::mouseMove(surface, deck->frameOf(cards[1]).center());
    EXPECT_EQ(f.home().hoveredPoster(), "poster2");
    deck->settle();
    EXPECT_DOUBLE_EQ(cards[1]->hoverAmount(), 1.0);
    EXPECT_DOUBLE_EQ(cards[0]->hoverAmount(), 0.0);
    // Between the cards the pointer is over none.
    const QRect a = deck->frameOf(cards[0]), b = deck->frameOf(cards[1]);
    QTest::mouseMove(surface, QPoint((a.right() + b.left()) / 2, a.center().y()));
    EXPECT_EQ(f.home().hoveredPoster(), "");

    // A late leave of the first card does not clear the second.
    f.home().posterEntered("poster2");
    f.home().posterLeft("poster1");
    EXPECT_EQ(f.home().hoveredPoster(), "poster2");

    QTest::mouseClick(surface, Qt::LeftButton, {}, deck->frameOf(cards[1]).center());
    EXPECT_EQ(f.home().enlargedPoster(), "poster2");
    EnlargedPosterOverlay* overlay = f.page()->enlargedOverlay();
    overlay->settle();
    EXPECT_TRUE(shown(overlay));
    EXPECT_EQ(overlay->geometry(), f.page()->card()->rect());
    ASSERT_TRUE(waitUntil([&] { return overlay->hasImage(); }));
    const QRectF picture = overlay->pictureRect();
    EXPECT_LE(picture.width(), EnlargedPosterOverlay::maxPictureWidth + 0.5);
    EXPECT_GE(picture.top(), 40 - 0.5);

    // A click anywhere, even beside the picture, closes it.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(f.home().enlargedPoster());
    overlay->settle();
    EXPECT_FALSE(shown(overlay));

    // Only a click closes it: Escape, which closes the window's other sheets, leaves it open.
    QWidget& window = f.app->window();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(surface, Qt::LeftButton, {}, deck->frameOf(cards[0]).center());
    ASSERT_EQ(f.home().enlargedPoster(), "poster1");
    overlay->settle();
    QTest::keyClick(&window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.home().enlargedPoster(), "poster1");
    overlay->settle();
    EXPECT_TRUE(shown(overlay));
    QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
    EXPECT_FALSE(f.home().enlargedPoster());
    overlay->settle();
    EXPECT_FALSE(shown(overlay));
}

TEST(HomeView, TheColumnIsCentredAt1040AndShrinksWithANarrowCard) {
    HomeFixture f(closedPortBase());
    f.show({1560, 940});
    HomeView* page = f.page();
    QWidget* column = page->column();
    const QWidget* viewport = page->scrollArea()->viewport();
    EXPECT_EQ(column->width(), HomeView::maxColumnWidth);
    const int left = column->mapTo(viewport, QPoint(0, 0)).x();
    EXPECT_NEAR(left, viewport->width() - left - column->width(), 1);

    f.show({1080, 720});
    waitUntil([] { return false; }, 100);
    EXPECT_LT(viewport->width(), HomeView::maxColumnWidth);
    EXPECT_EQ(column->width(), viewport->width());
    // The headline keeps its room; the deck shows the cards that fit beside it.
    HomeHero* hero = page->hero();
    EXPECT_GE(hero->headline()->width(), HomeHero::headlineMinimumWidth());
    EXPECT_EQ(hero->deck()->cardCount(), HomeHero::cardsFitting(hero->width()));
}

// The rail's Home button shows the home page, with the prompt the canvas's composer held: the
// home composer edits the same prompt, and the canvas finds it again on the way back.
TEST(HomeView, TheHomeButtonShowsTheHomePageAndKeepsThePrompt) {
    HomeFixture f(closedPortBase());
    f.show();
    f.state().workspace().setShowHome(false);
    QCoreApplication::processEvents();
    auto* bar = f.view().findChild<PromptBar*>();
    ASSERT_NE(bar, nullptr);
    bar->promptField()->setFocus();
    QTest::keyClicks(bar->promptField(), QStringLiteral("a fox"));
    ASSERT_EQ(f.model().prompt(), "a fox");

    auto* rail = qobject_cast<RailColumn*>(f.view().leftModule()->rail());
    ASSERT_TRUE(rail && rail->homeChip());
    QTest::mouseClick(rail->homeChip(), Qt::LeftButton, {}, rail->homeChip()->rect().center());
    EXPECT_TRUE(f.state().workspace().showHome());
    EXPECT_EQ(f.model().prompt(), "a fox");
    auto* composer = f.view().findChild<HomeComposer*>();
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->field()->toPlainText(), "a fox");

    // Back on the canvas through the page's own exit.
    leaveHome(f.context());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->promptField()->text(), "a fox");

    f.state().workspace().setAppMode(AppMode::video);
    goHome(f.context());
    EXPECT_EQ(f.model().prompt(), "a fox");
    EXPECT_EQ(f.state().workspace().appMode(), AppMode::photo);
    EXPECT_TRUE(f.state().workspace().showHome());
}

TEST(HomeView, EachAppearanceReloadsTheRecentCreations) {
    HomeFixture f(closedPortBase());
    f.show();
    ASSERT_TRUE(waitUntil([&] { return f.page()->isVisible(); }));
    EXPECT_TRUE(f.home().homeItems().isEmpty());
    writeCreation(f.model(), "Genel", "late", QDateTime::currentDateTimeUtc());
    f.state().workspace().setShowHome(false);
    EXPECT_TRUE(f.home().homeItems().isEmpty());
    f.state().workspace().setShowHome(true);
    ASSERT_TRUE(waitUntil([&] { return f.home().homeItems().size() == 1; }));
}

TEST(HomeView, TheWindowsFirstFrameShowsThePageAndEachReturnFadesIn) {
    HomeFixture f(closedPortBase());
    HomeView* page = f.page();
    ASSERT_TRUE(page);
    auto showing = [&] { return pageShowing(page); };
    // The page is the window's first screen: its content is in the first frame, with no fade
    // to wait for.
    f.app->window().resize(1080, 720);
    f.app->window().show();
    ASSERT_TRUE(page->isVisible());
    EXPECT_GT(showing(), 0.05) << "the first frame shows the page's content";
    QTest::qWait(400);
    const double settled = showing();
    EXPECT_GT(settled, 0.05);

    // Coming back onto the page starts hidden under the background (never the page at full
    // strength for a frame, then hidden) and fades in.
    f.state().workspace().setShowHome(false);
    f.state().workspace().setShowHome(true);
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(showing(), 0);
    QTest::qWait(400);
    EXPECT_GT(showing(), 0.05);
}
