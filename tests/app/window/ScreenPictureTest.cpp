// The picture a workspace switch fades from: the leaving page as the window shows it, copied
// from the window rather than painted again.
#include <gtest/gtest.h>

#include <QTest>

#include "TestEnv.h"
#include "WindowFixture.h"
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
        ASSERT_NE(area->currentView(), page);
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
