// The home page's first screen paints on the window's thread alone: none of its surfaces (the
// composer's buttons, the page's scroll bar, the cards) hands a fill to Qt's shared pool and waits
// for it behind whatever the pool is busy with, and it looks as it did.
#include <gtest/gtest.h>

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

#include "HomeFixture.h"
#include "PoolHeld.h"
#include "app/home/HomeComposerParts.h"

using namespace kelmora;
using namespace kelmora::test;

TEST(HomeFirstScreen, PaintsWithoutQtsSharedPool) {
    HomeFixture f(closedPortBase());
    f.show({1280, 800});
    ASSERT_TRUE(f.page());
    ASSERT_TRUE(
        waitUntil([&] { return f.page()->scrollArea()->verticalScrollBar()->isVisible(); }));
    // The whole window, as its first paint draws it, and then each part alone.
    QWidget& window = f.app->window();
    QImage whole(window.size(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(paintsWithThePoolHeld([&] { window.render(&whole); }));
    struct Part {
        const char* name;
        QWidget* widget;
    };
    for (const Part& part :
         {Part{"model button", f.page()->findChild<HomeComposerModelButton*>()},
          Part{"generate button", f.page()->findChild<HomeComposerGenerateButton*>()},
          Part{"scroll bar", f.page()->scrollArea()->verticalScrollBar()}}) {
        SCOPED_TRACE(part.name);
        ASSERT_TRUE(part.widget);
        QImage img(part.widget->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        EXPECT_TRUE(paintsWithThePoolHeld([&] { part.widget->render(&img); }));
    }
}
