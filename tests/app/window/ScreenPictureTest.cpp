// The picture a workspace switch fades from: the leaving page as the window shows it, copied
// from the window rather than painted again.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <functional>

#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/video/VideoSettingsPanel.h"
#include "app/video/VideoView.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/ScreenPicture.h"
#include "app/window/WorkspaceArea.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// The share of pixels (every 3rd in each direction) that differ by more than 8 in a channel.
double pictureDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1;
    int differ = 0, all = 0;
    for (int y = 0; y < a.height(); y += 3)
        for (int x = 0; x < a.width(); x += 3) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            ++all;
            differ += qAbs(qRed(p) - qRed(q)) > 8 || qAbs(qGreen(p) - qGreen(q)) > 8 ||
                      qAbs(qBlue(p) - qBlue(q)) > 8;
        }
    return all ? double(differ) / all : 1;
}

}  // namespace

TEST(ScreenPicture, IsTheLeavingPageAsTheWindowShowsIt) {
    WindowFixture w;
    StudioWindow& window = w.app->window();
    // Not shown yet: the page is painted for the picture.
    QWidget* page = w.view().workspaceArea()->currentView();
    ASSERT_TRUE(page);
    EXPECT_EQ(screenpicture::of(page).size(), page->grab().size());

    window.resize(1080, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    waitUntil([] { return false; }, 400);
    ASSERT_EQ(w.view().workspaceArea()->currentView(), page);
    const QImage painted = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = screenpicture::of(page).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), painted.size());
    EXPECT_LT(pictureDifference(shown, painted), 0.03);

    // A patch put on the page shows in the picture once the window has painted it.
    auto* patch = new QWidget(page);
    patch->setAutoFillBackground(true);
    QPalette red = patch->palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    patch->setPalette(red);
    patch->setGeometry(40, 40, 60, 60);
    patch->show();
    patch->raise();
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(screenpicture::of(page).toImage().pixelColor(70, 70), QColor(255, 0, 0));
    delete patch;
    waitUntil([] { return false; }, 100);

    // A workspace switch fades from that picture, and ends on the new page.
    w.state().workspace().setShowHome(false);
    EXPECT_TRUE(w.view().workspaceArea()->isFading());
    EXPECT_TRUE(waitUntil([&] { return !w.view().workspaceArea()->isFading(); }, 3000));
    EXPECT_NE(w.view().workspaceArea()->currentView(), page);
}

// The picture a switch fades from is copied into memory the area made on a worker while the
// window rested, so the switch itself touches no fresh memory. Each switch shows the page it
// leaves, never what an earlier switch left in that memory, and uses the same memory again once
// the earlier fade is over.
TEST(ScreenPicture, ASwitchFadesFromThePageItLeavesInMemoryMadeBeforehand) {
    WindowFixture w;
    StudioWindow& window = w.app->window();
    // Opening on the photo workspace: no switch has taken a picture before the first below.
    w.state().workspace().setShowHome(false);
    window.resize(1080, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WorkspaceArea* area = w.view().workspaceArea();
    ASSERT_FALSE(area->isFading());
    EXPECT_TRUE(waitUntil([&] { return area->isPictureMemoryReady(); }, 3000));

    struct Switch {
        AppMode to;
        const char* leaving;
    };
    const Switch switches[] = {{AppMode::video, "the photo workspace"},
                               {AppMode::photo, "the video studio"},
                               {AppMode::video, "the photo workspace again"}};
    const void* memory = nullptr;
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.leaving);
        ASSERT_TRUE(waitUntil([&] { return area->isPictureMemoryReady(); }, 3000));
        QWidget* page = area->currentView();
        // Settled on screen: what the user sees is the page as it paints.
        waitUntil([] { return false; }, 150);
        const QImage painted = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
        w.state().workspace().setAppMode(s.to);
        ASSERT_TRUE(area->isFading());
        // A studio shown for the first time comes on screen a round of events later.
        ASSERT_TRUE(waitUntil([&] { return area->currentView() != page; }, 3000));
        {
            const QImage picture = area->fadePicture().toImage();
            ASSERT_EQ(picture.size(), painted.size());
            EXPECT_LT(pictureDifference(picture.convertToFormat(QImage::Format_RGB32), painted),
                      0.03);
            if (!memory) memory = picture.constBits();
            EXPECT_EQ(picture.constBits(), memory);
        }
        EXPECT_FALSE(area->isPictureMemoryReady());  // held by the running fade
        ASSERT_TRUE(waitUntil([&] { return !area->isFading(); }, 3000));
    }
}

// Opening a studio for the first time is spread over the event loop's rounds: the switch makes
// the studio, a later round its settings panel, and both come on screen together in a round
// after that, painted first laid out whole at their place. Until then the window shows the page
// and the panel it leaves, and the fades start from their pictures; while a fade's picture is
// still drawn whole, the studio and panel under it are not painted (the window shows the
// picture alone), so each is first painted once its fade is under way.
TEST(ScreenPicture, AStudioShownForTheFirstTimeComesOnScreenInRoundsOfItsOwn) {
    WindowFixture w;
    StudioWindow& window = w.app->window();
    WorkspaceState& workspace = w.state().workspace();
    workspace.setShowHome(false);
    workspace.setLeftPanel(LeftPanel::config);
    workspace.setShowLeftPanel(true);
    window.resize(1440, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WorkspaceArea* area = w.view().workspaceArea();
    LeftPanelHost* host = w.view().leftModule()->panelHost();
    ASSERT_TRUE(
        waitUntil([&] { return area->isPictureMemoryReady() && !host->isAnimating(); }, 3000));
    QWidget* photo = area->currentView();
    QWidget* photoPanel = host->currentPanel();
    ASSERT_TRUE(photo && photoPanel);

    // The rounds of the event loop, counted by a timer that fires once in each.
    int round = 0;
    QTimer rounds;
    rounds.setInterval(0);
    struct Seen {
        int shown = -1;
        // Painted off screen while still hidden (what its first paint makes, made beforehand),
        // and first painted on screen.
        int prepared = -1;
        int painted = -1;
        QSize size;
        QList<QRect> parts;
        // How far the fade over it had gone when it was first painted (1: not begun).
        qreal fadeLeft = -1;
    };
    // Where a widget's own parts lie (the picture covering the video page while it fades in is
    // no part of it).
    const auto partsOf = [](QWidget* widget) {
        QList<QRect> parts;
        for (QWidget* part : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (part->isVisibleTo(widget) && part->objectName() != QLatin1String("videoFadeCover"))
                parts.append(part->geometry());
        return parts;
    };
    Seen page, panel;
    class Watch : public QObject {
    public:
        Watch(Seen& seen, int& round, std::function<QList<QRect>(QWidget*)> partsOf,
              const QVariantAnimation* fade)
            : m_seen(seen), m_round(round), m_partsOf(std::move(partsOf)), m_fade(fade) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = static_cast<QWidget*>(watched);
            if (event->type() == QEvent::Show && m_seen.shown < 0) m_seen.shown = m_round;
            if (event->type() == QEvent::Paint && !widget->isVisible() && m_seen.prepared < 0)
                m_seen.prepared = m_round;
            if (event->type() == QEvent::Paint && widget->isVisible() && m_seen.painted < 0) {
                m_seen.painted = m_round;
                m_seen.size = widget->size();
                m_seen.parts = m_partsOf(widget);
                m_seen.fadeLeft = m_fade && m_fade->state() == QAbstractAnimation::Running
                                      ? m_fade->currentValue().toReal()
                                      : 0;
            }
            return false;
        }

    private:
        Seen& m_seen;
        int& m_round;
        std::function<QList<QRect>(QWidget*)> m_partsOf;
        const QVariantAnimation* m_fade;
    };
    auto* pageFade = area->findChild<QVariantAnimation*>(QStringLiteral("workspaceFade"));
    auto* panelFade = host->findChild<QVariantAnimation*>(QStringLiteral("leftPanelCrossFade"));
    ASSERT_TRUE(pageFade && panelFade);
    Watch pageWatch(page, round, partsOf, pageFade);
    Watch panelWatch(panel, round, partsOf, panelFade);
    // The settings panel, watched from the round it is made in.
    VideoSettingsPanel* settings = nullptr;
    int panelMade = -1;
    QObject::connect(&rounds, &QTimer::timeout, [&] {
        ++round;
        if (!settings && (settings = w.view().findChild<VideoSettingsPanel*>())) {
            panelMade = round;
            settings->installEventFilter(&panelWatch);
        }
    });
    rounds.start();
    waitUntil([] { return false; }, 50);

    const int switched = round;
    workspace.setAppMode(AppMode::video);
    // The studio is made in the switch, its settings panel in a round of its own.
    auto* video = w.view().findChild<VideoView*>();
    ASSERT_TRUE(video);
    EXPECT_FALSE(w.view().findChild<VideoSettingsPanel*>());
    video->installEventFilter(&pageWatch);
    // The window still shows the page and the panel it leaves; the fade is under way.
    EXPECT_EQ(area->currentView(), photo);
    EXPECT_EQ(host->currentPanel(), photoPanel);
    EXPECT_TRUE(area->isFading());
    EXPECT_FALSE(video->isVisible());

    ASSERT_TRUE(waitUntil([&] { return page.painted >= 0 && panel.painted >= 0; }, 3000));
    ASSERT_TRUE(settings);
    // Each fades from what it left.
    EXPECT_TRUE(area->isFading());
    EXPECT_TRUE(host->crossFade()->isVisible());
    EXPECT_GT(panelMade, switched);
    EXPECT_GT(page.shown, panelMade);
    EXPECT_EQ(panel.shown, page.shown);
    // What their first paints make is made off screen in the round after the panel's, before
    // either shows.
    EXPECT_GE(page.prepared, panelMade);
    EXPECT_LT(page.prepared, page.shown);
    EXPECT_GE(panel.prepared, panelMade);
    EXPECT_LT(panel.prepared, panel.shown);
    // Each is first painted after the fade's first frame, which shows the picture alone: the
    // panel once the picture over it has begun to fade, the page (into the picture of it that
    // covers it while it fades in) in a round after the one it shows in.
    EXPECT_GT(page.painted, page.shown);
    EXPECT_GE(page.fadeLeft, 0);
    EXPECT_LT(panel.fadeLeft, 1);
    EXPECT_GE(panel.fadeLeft, 0);
    // Each painted first at its size with its parts where they stay.
    ASSERT_TRUE(waitUntil([&] { return !area->isFading() && !host->isAnimating(); }, 3000));
    EXPECT_EQ(page.size, area->size());
    EXPECT_EQ(page.parts, partsOf(video));
    EXPECT_EQ(panel.size, settings->size());
    EXPECT_EQ(panel.parts, partsOf(settings));
    EXPECT_EQ(area->currentView(), video);
    EXPECT_EQ(host->currentPanel(), settings);

    // Back and again: both were shown before, so they come on screen in the switch itself.
    workspace.setAppMode(AppMode::photo);
    ASSERT_TRUE(waitUntil([&] { return !area->isFading() && !host->isAnimating(); }, 3000));
    workspace.setAppMode(AppMode::video);
    EXPECT_EQ(area->currentView(), video);
    EXPECT_EQ(host->currentPanel(), settings);
    EXPECT_TRUE(video->isVisible());
}

// Leaving again before a studio shown for the first time has come on screen keeps the page
// being left as it is, with no fade over it, and the studio comes when next chosen.
TEST(ScreenPicture, SwitchingBackBeforeAStudioComesOnScreenKeepsThePage) {
    WindowFixture w;
    StudioWindow& window = w.app->window();
    WorkspaceState& workspace = w.state().workspace();
    workspace.setShowHome(false);
    window.resize(1080, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WorkspaceArea* area = w.view().workspaceArea();
    ASSERT_TRUE(waitUntil([&] { return area->isPictureMemoryReady(); }, 3000));
    QWidget* photo = area->currentView();

    workspace.setAppMode(AppMode::video);
    workspace.setAppMode(AppMode::photo);
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(area->currentView(), photo);
    EXPECT_FALSE(area->isFading());
    EXPECT_TRUE(photo->isVisible());

    workspace.setAppMode(AppMode::video);
    ASSERT_TRUE(waitUntil([&] { return area->currentView() != photo; }, 3000));
    EXPECT_EQ(area->currentView(), w.view().findChild<VideoView*>());
    // settle() puts a studio still waiting on screen at once.
    workspace.setAppMode(AppMode::audio);
    area->settle();
    EXPECT_NE(area->currentView(), w.view().findChild<VideoView*>());
    EXPECT_TRUE(area->currentView()->isVisible());
    EXPECT_FALSE(area->isFading());
}
