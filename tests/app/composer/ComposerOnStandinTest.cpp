// The whole studio on the stand-in engine: a prompt typed into the home composer and Generate
// leave the home page and make an image; a blank Return leaves it without one.
#include <gtest/gtest.h>

#include <QTest>

#include "Coro.h"
#include "TestEnv.h"
#include "app/home/HomeComposer.h"
#include "app/home/HomeComposerParts.h"
#include "app/home/QuickStartTiles.h"
#include "app/shell/StudioWindow.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

TEST(ComposerOnStandin, TypingAndGenerateMakeAnImageFromTheHomePage) {
    WindowFixture f;
    f.app->window().resize(1560, 940);
    f.app->window().show();
    // Showing the window connected it to the engine.
    run(f.view().autoStartEngineOnce());
    ASSERT_TRUE(waitUntil([&] { return f.view().engine().online(); }, 10000));
    StudioModel& model = f.view().model();
    model.setWidth(64);
    model.setHeight(48);

    auto* composer = f.view().findChild<HomeComposer*>();
    ASSERT_TRUE(composer);
    // The studio's own tiles: Image always, the rest as their areas are registered.
    auto* tiles = f.view().findChild<QuickStartTiles*>();
    ASSERT_TRUE(tiles && tiles->tile(u"Image"_qs));

    QTest::keyClicks(composer->field(), u"a lighthouse at dusk"_qs);
    ASSERT_TRUE(composer->generateButton()->isEnabled());
    QTest::mouseClick(composer->generateButton(), Qt::LeftButton);
    EXPECT_FALSE(f.state().workspace().showHome());
    ASSERT_TRUE(waitUntil([&] { return !model.history().isEmpty() && !model.isGenerating(); }));
    EXPECT_EQ(model.history().first().prompt, u"a lighthouse at dusk"_qs);

    // Back home, a blank Return leaves again without a second image.
    f.state().workspace().setShowHome(true);
    QCoreApplication::processEvents();
    model.setPrompt(u"  "_qs);
    QTest::keyClick(composer->field(), Qt::Key_Return);
    EXPECT_FALSE(f.state().workspace().showHome());
    QTest::qWait(200);
    EXPECT_EQ(model.history().size(), 1);
    EXPECT_TRUE(f.toasts->shown.isEmpty()) << f.toasts->shown.join(u" | "_qs).toStdString();
}
