// The home page's Generate on a prompt of only line breaks, and loading an image's settings, in
// the whole window on the stand-in engine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QToolButton>

#include "Coro.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/history/ImageInfoSection.h"
#include "app/home/HomeComposer.h"
#include "app/home/HomeComposerParts.h"
#include "app/tools/ToolsState.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

const QString kHomeLoadModel = QStringLiteral("flux_2_klein_4b_q6p.ckpt");

// The window shown at the smallest size, the engine connected and its models listed.
struct HomeLoadWindow {
    WindowFixture w;

    HomeLoadWindow() {
        w.app->window().resize(1080, 720);
        w.app->window().show();
        QCoreApplication::processEvents();
        run(w.view().autoStartEngineOnce());
        EXPECT_TRUE(waitUntil(
            [&] { return w.view().engine().online() && !model().engineModels().isEmpty(); }));
        model().setSelectedModelID(kHomeLoadModel);
    }
    StudioModel& model() { return w.view().model(); }
};

}  // namespace

// A prompt of nothing but line breaks is still a prompt on the home page: its Generate is on,
// and a press leaves the page and makes the image.
TEST(HomeAndLoadWindow, HomesGenerateRunsAPromptOfOnlyLineBreaks) {
    HomeLoadWindow s;
    s.w.state().workspace().setShowHome(true);
    QCoreApplication::processEvents();
    auto* composer = s.w.view().findChild<HomeComposer*>();
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(composer->isVisible());
    HomeComposerField* field = composer->field();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(s.model().prompt(), QStringLiteral("\n\n"));
    EXPECT_TRUE(s.w.state().workspace().showHome());

    HomeComposerGenerateButton* generate = composer->generateButton();
    ASSERT_TRUE(generate->isEnabled());
    QTest::mouseClick(generate, Qt::LeftButton, {}, generate->rect().center());
    EXPECT_FALSE(s.w.state().workspace().showHome());
    ASSERT_TRUE(waitUntil([&] { return !s.model().history().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !s.model().isGenerating(); }));
    EXPECT_EQ(s.model().history().first().prompt, QStringLiteral("\n\n"));
    EXPECT_EQ(s.model().lastError(), std::nullopt);
}

// "Load settings" in the image information takes the image's model as it was stored, whether
// the catalogue offers it or not; the run after it names the model it cannot use.
TEST(HomeAndLoadWindow, LoadSettingsTakesTheImagesModelAsStored) {
    HomeLoadWindow s;
    s.w.state().workspace().setShowHome(false);
    s.w.state().tools().setToolsTab(1);
    QCoreApplication::processEvents();

    StoredGeneration tool;
    tool.id = QStringLiteral("from-a-tool");
    tool.prompt = QStringLiteral("a red door");
    tool.modelID = QStringLiteral("tool");
    tool.width = 1024;
    tool.height = 768;
    tool.seed = 7;
    s.model().setHistory({tool});
    s.w.state().canvas().setFeaturedID(tool.id);
    QCoreApplication::processEvents();

    auto* info = s.w.view().findChild<ImageInfoSection*>();
    ASSERT_NE(info, nullptr);
    QToolButton* load = info->loadSettingsButton();
    ASSERT_TRUE(load->isVisible());
    ASSERT_TRUE(load->isEnabled());
    QTest::mouseClick(load, Qt::LeftButton, {}, load->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(s.model().prompt(), QStringLiteral("a red door"));
    EXPECT_EQ(s.model().seedText(), QStringLiteral("7"));
    EXPECT_EQ(s.model().selectedModelID(), QStringLiteral("tool"));

    run(s.model().generate());
    EXPECT_EQ(s.model().lastError(), QStringLiteral("No usable model selected (tool)."));
}
