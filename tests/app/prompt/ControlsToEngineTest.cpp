// What the controls change reaches the engine: settings changed in the panel and the prompt bar,
// then Generate pressed, and the stand-in's record of the request and its manifest entries
// read back.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>

#include "ControlsFixture.h"
#include "app/design/GlassTabs.h"
#include "app/generate/RatioCard.h"
#include "app/generate/GenerateControl.h"
#include "app/generate/IconButton.h"
#include "app/generate/ImageSizeControl.h"
#include "app/generate/LoraList.h"
#include "app/generate/LoraRow.h"
#include "app/generate/NumberOfImagesChips.h"
#include "app/generate/PromptBar.h"
#include "app/generate/PromptField.h"
#include "app/generate/SamplerControl.h"
#include "app/generate/SeedRow.h"
#include "app/generate/SettingsPanel.h"
#include "app/generate/SliderRow.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

void clickTab(GlassTabs* tabs, const QString& title) {
    for (int i = 0; i < tabs->items().size(); ++i)
        if (tabs->items()[i].title == title)
            return ControlsFixture::click(tabs, tabs->segmentRects()[i].center().toPoint());
    FAIL() << "no tab " << title.toStdString();
}

TEST(ControlsToEngine, EveryChangedControlIsInTheNextRequest) {
    ControlsFixture f;
    f.connect();
    f.actions.runGenerate = [&f] { f.runner.runGenerate(); };
    f.addLoras({u"film_grain.safetensors"_qs});
    auto* panel = f.show(new SettingsPanel(f.context, nullptr), {312, 2600});
    auto* bar = f.show(new PromptBar(f.context, nullptr), {980, 220});
    f.model().setSelectedModelID(u"dev"_qs);

    // The panel: a 16:9 card at Small, 20-odd steps, guidance, Euler, a seed, a LoRA at a
    // lower weight and two images; then back to Basic, which hides count, guidance and LoRA.
    clickTab(panel->imageSize()->tierTabs(), u"Small"_qs);
    ControlsFixture::click(panel->imageSize()->cards()[6]);
    clickTab(panel->tabs(), u"All"_qs);
    ControlsFixture::clickSlider(panel->stepsRow()->slider(), 0.4);
    const int steps = f.model().steps();
    ASSERT_GT(steps, 1);
    ControlsFixture::clickSlider(panel->guidanceRow()->slider(), 1.0);
    clickTab(panel->sampler()->tabs(), u"Euler"_qs);
    QTest::keyClicks(panel->seedRow()->field(), u"1234"_qs);
    LoraRow* lora = panel->loraList()->row(u"film_grain.safetensors"_qs);
    ASSERT_TRUE(lora);
    ControlsFixture::click(lora->switchButton());
    ControlsFixture::clickSlider(lora->weightRow()->slider(), 0.5);
    const double weight = f.model().selectedLoras().value(0).weight;
    ASSERT_LT(weight, 1.0);
    ControlsFixture::click(panel->imageCount()->chip(2));
    clickTab(panel->tabs(), u"Basic"_qs);

    // The bar: a prompt typed, then Generate.
    QTest::keyClicks(bar->promptField(), u"a red fox at dawn"_qs);
    const int before = int(f.model().history().size());
    QSignalSpy ended(&f.runner, &GenerationRun::runEnded);
    ASSERT_TRUE(bar->generateControl()->generateButton()->isEnabled());
    ControlsFixture::click(bar->generateControl()->generateButton());
    ASSERT_TRUE(ended.count() > 0 || ended.wait(20000));

    // Two images, each with the size, steps, guidance and seed asked for.
    const QList<StoredGeneration> history = f.model().history();
    ASSERT_EQ(history.size(), before + 2);
    for (int i = 0; i < 2; ++i) {
        const StoredGeneration& entry = history[i];
        EXPECT_EQ(entry.modelID, u"dev"_qs);
        EXPECT_EQ(entry.prompt, u"a red fox at dawn"_qs);
        EXPECT_EQ(QSize(entry.width, entry.height), QSize(768, 432));
        EXPECT_EQ(entry.steps, std::optional(steps));
        EXPECT_EQ(entry.guidance, std::optional(10.0));
        EXPECT_EQ(entry.seed, 1234);
    }

    // The engine's record of the last request carries what the manifest does not keep.
    QFile record(QDir(f.engine.dataDir()).filePath(u"last-generate.json"_qs));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QJsonObject body = QJsonDocument::fromJson(record.readAll()).object();
    EXPECT_EQ(body.value(u"scheduler"_qs).toString(), u"flow_match_euler_discrete"_qs);
    EXPECT_EQ(body.value(u"seed"_qs).toInteger(), 1234);
    const QJsonArray loras = body.value(u"loras"_qs).toArray();
    ASSERT_EQ(loras.size(), 1);
    EXPECT_EQ(loras[0].toObject().value(u"file"_qs).toString(), u"film_grain.safetensors"_qs);
    EXPECT_DOUBLE_EQ(loras[0].toObject().value(u"weight"_qs).toDouble(), weight);
}

TEST(ControlsToEngine, HiddenCountStillMakesThatManyImages) {
    ControlsFixture f;
    f.connect();
    f.actions.runGenerate = [&f] { f.runner.runGenerate(); };
    auto* panel = f.show(new SettingsPanel(f.context, nullptr), {312, 2600});
    auto* bar = f.show(new PromptBar(f.context, nullptr), {980, 220});
    f.model().setSelectedModelID(u"schnell"_qs);
    f.model().setWidth(64);
    f.model().setHeight(64);
    clickTab(panel->tabs(), u"All"_qs);
    ControlsFixture::click(panel->imageCount()->chip(8));
    clickTab(panel->tabs(), u"Basic"_qs);
    ASSERT_FALSE(panel->imageCount()->isVisible());

    bar->promptField()->setFocus();
    QTest::keyClicks(bar->promptField(), u"eight foxes"_qs);
    const qsizetype before = f.model().history().size();
    QSignalSpy ended(&f.runner, &GenerationRun::runEnded);
    QTest::keyClick(bar->promptField(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(ended.count() > 0 || ended.wait(30000));
    EXPECT_EQ(f.model().history().size(), before + 8);
    // Steps and guidance were never moved: the request carried neither.
    QFile record(QDir(f.engine.dataDir()).filePath(u"last-generate.json"_qs));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QJsonObject body = QJsonDocument::fromJson(record.readAll()).object();
    EXPECT_FALSE(body.contains(u"steps"_qs));
    EXPECT_FALSE(body.contains(u"guidance"_qs));
    EXPECT_FALSE(body.contains(u"loras"_qs));
}

}  // namespace
