// The settings panel driven like a user: tabs and sections, sliders that show placeholders,
// the size controls, sampler and seed, the input image, the model picker and the LoRA list on
// the stand-in engine.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include "ControlsFixture.h"
#include "TestEnv.h"
#include "app/design/GlassTabs.h"
#include "app/design/LocalImage.h"
#include "app/design/Popover.h"
#include "app/generate/IconButton.h"
#include "app/generate/ImageSizeControl.h"
#include "app/generate/InputImageSection.h"
#include "app/generate/LoraList.h"
#include "app/generate/LoraRow.h"
#include "app/generate/ModelSection.h"
#include "app/generate/NumberOfImagesChips.h"
#include "app/generate/RatioCard.h"
#include "app/generate/SamplerControl.h"
#include "app/generate/SectionCard.h"
#include "app/generate/SeedRow.h"
#include "app/generate/SettingsPanel.h"
#include "app/generate/SizeSlider.h"
#include "app/generate/SliderRow.h"
#include "app/library/PrivateLock.h"

using namespace kelmora;
using namespace kelmora::test;
using S = SettingsSection;

namespace {

// Each test builds its own PanelFixture, so each starts from a newly shown SettingsPanel. Tests
// drive the panel's widgets, then check what reached the base fixture's model(), generation() and
// state.
struct PanelFixture : ControlsFixture {
    SettingsPanel* panel;
    // The panel gets the fixture's context and no parent widget, and show() hands it back
    // displayed at 312 by 2600.
    PanelFixture() { panel = show(new SettingsPanel(context, nullptr), {312, 2600}); }

    // Clicks the glass tab with this title.
    static void clickTab(GlassTabs* tabs, const QString& title) {
        // Titles must match exactly, and the click lands at the centre of segmentRects() at the
        // same index, so items() and segmentRects() must stay in the same order. The loop stops at
        // the first match.
        for (int i = 0; i < tabs->items().size(); ++i)
            if (tabs->items()[i].title == title)
                return click(tabs, tabs->segmentRects()[i].center().toPoint());
        // FAIL() only returns from this helper, so a test that asked for a missing tab records the
        // failure and keeps running its later steps.
        FAIL() << "no tab " << title.toStdString();
    }
};

TEST(SettingsPanel, TabsShowTheSectionsAndHiddenOnesKeepTheirValues) {
    PanelFixture f;
    // The model is chosen before the first read, and the sections shown depend on it. On the
    // starting tab, lora, numberOfImages and guidance are absent; the All tab adds them.
    f.model().setSelectedModelID(u"schnell"_qs);
    EXPECT_EQ(f.panel->shownSections(),
              (QList<S>{S::model, S::imageSize, S::sampler, S::seed, S::inputImage, S::steps}));

    PanelFixture::clickTab(f.panel->tabs(), u"All"_qs);
    EXPECT_EQ(f.generation().settingsTab(), SettingsTab::all);
    EXPECT_EQ(f.panel->shownSections(),
              (QList<S>{S::model, S::imageSize, S::sampler, S::seed, S::inputImage, S::lora,
                        S::steps, S::numberOfImages, S::guidance}));
    ControlsFixture::click(f.panel->imageCount()->chip(8));
    EXPECT_EQ(f.generation().batch(), 8);
    // A second click on the same chip leaves the batch at 8, so a chip does not toggle back off.
    ControlsFixture::click(f.panel->imageCount()->chip(8));
    EXPECT_EQ(f.generation().batch(), 8);
    // Fraction 1.0 is the slider's right end, which stores a guidance of 10.0.
    ControlsFixture::clickSlider(f.panel->guidanceRow()->slider(), 1.0);
    EXPECT_DOUBLE_EQ(f.model().guidance(), 10.0);

    // Basic hides the numberOfImages card, yet batch and guidance keep their values, so hiding a
    // section never resets what it set.
    PanelFixture::clickTab(f.panel->tabs(), u"Basic"_qs);
    EXPECT_FALSE(f.panel->card(S::numberOfImages)->isVisible());
    EXPECT_EQ(f.generation().batch(), 8);
    EXPECT_DOUBLE_EQ(f.model().guidance(), 10.0);

    // A cloud model: no sampler, input image or LoRA on any tab; Steps only local.
    f.model().setSelectedModelID(u"gemini-2.5-flash-image"_qs);
    // On Advanced, the cloud model drops sampler, inputImage and lora. The steps card stays, but
    // it is marked soon and its row is turned off.
    PanelFixture::clickTab(f.panel->tabs(), u"Advanced"_qs);
    EXPECT_EQ(f.panel->shownSections(),
              (QList<S>{S::model, S::imageSize, S::seed, S::steps, S::numberOfImages}));
    SectionCard* steps = f.panel->card(S::steps);
    EXPECT_TRUE(steps->soon());
    EXPECT_EQ(steps->soonText(), u"local only"_qs);
    EXPECT_FALSE(f.panel->stepsRow()->isEnabled());
    // It ignores seeds: the row says so and is off, the stored text stays.
    f.model().setSeedText(u"77"_qs);
    // The model still holds "77" and the field still shows it; only the field's enabled state and
    // placeholder change.
    EXPECT_FALSE(f.panel->seedRow()->field()->isEnabled());
    EXPECT_EQ(f.panel->seedRow()->field()->text(), u"77"_qs);
    EXPECT_EQ(f.panel->seedRow()->field()->placeholderText(), u"This model ignores seed"_qs);
    EXPECT_TRUE(f.panel->seedRow()->toolTip().startsWith(u"This provider (Google/xAI/OpenAI)"_qs));
}

TEST(SettingsPanel, SlidersShowPlaceholdersUntilMoved) {
    PanelFixture f;
    f.model().setSelectedModelID(u"schnell"_qs);
    PanelFixture::clickTab(f.panel->tabs(), u"All"_qs);
    // With nothing moved, the readings show 9 and 3.5 while the model still holds 0 for both, so 0
    // means unset and the reading shows a fallback.
    EXPECT_EQ(f.panel->stepsRow()->reading()->text(), u"9"_qs);
    EXPECT_EQ(f.panel->guidanceRow()->reading()->text(), u"3.5"_qs);
    EXPECT_DOUBLE_EQ(f.panel->stepsRow()->slider()->shown(), 9);
    // Showing them wrote nothing.
    EXPECT_EQ(f.model().steps(), 0);
    EXPECT_DOUBLE_EQ(f.model().guidance(), 0);

    // The steps slider's ends give 1 and 50, and the reading follows the stored value.
    ControlsFixture::clickSlider(f.panel->stepsRow()->slider(), 0.0);
    EXPECT_EQ(f.model().steps(), 1);
    ControlsFixture::clickSlider(f.panel->stepsRow()->slider(), 1.0);
    EXPECT_EQ(f.model().steps(), 50);
    EXPECT_EQ(f.panel->stepsRow()->reading()->text(), u"50"_qs);
    // The guidance slider's left end gives 1.0, and its right end gives 10.0 as in the test above.
    ControlsFixture::clickSlider(f.panel->guidanceRow()->slider(), 0.0);
    EXPECT_DOUBLE_EQ(f.model().guidance(), 1.0);
    // Guidance moves in halves.
    ControlsFixture::clickSlider(f.panel->guidanceRow()->slider(), 0.5);
    // Doubling a value that moves in halves gives a whole number. For example, 5.5 doubles to 11
    // and passes, while 5.25 doubles to 10.5 and fails.
    const double g = f.model().guidance();
    EXPECT_DOUBLE_EQ(g * 2, std::round(g * 2));
    // Set elsewhere (pasted settings), the slider follows.
    f.model().setSteps(0);
    // Because 0 is the unset value, the reading falls back to the placeholder 9 rather than
    // showing 0.
    EXPECT_EQ(f.panel->stepsRow()->reading()->text(), u"9"_qs);
}

TEST(SettingsPanel, SizeControls) {
    PanelFixture f;
    ImageSizeControl* size = f.panel->imageSize();
    // The ASSERT guards the index: card 5 must be 3:2 before its size is checked.
    RatioCard* threeTwo = size->cards()[5];
    ASSERT_EQ(threeTwo->ratio().label, QLatin1String("3:2"));
    ControlsFixture::click(threeTwo);
    // Here 672 is below 1024 / 1.5 ≈ 682.7, so the stored height is not the plain quotient of
    // width and ratio.
    EXPECT_EQ(QSize(f.model().width(), f.model().height()), QSize(1024, 672));
    EXPECT_TRUE(threeTwo->isSelected());
    EXPECT_EQ(size->sizeMenuButton()->text(), u"1024×672"_qs);

    // Switching to the Large tier keeps the chosen 3:2 and scales it to 1536×1024. The tier is
    // stored under the key "l".
    PanelFixture::clickTab(size->tierTabs(), u"Large"_qs);
    EXPECT_EQ(QSize(f.model().width(), f.model().height()), QSize(1536, 1024));
    EXPECT_EQ(f.generation().sizeTier(), u"l"_qs);

    // The menu is rebuilt by hand before it is read. It holds seven entries, and its first entry,
    // 864×1536, shares the Large tier's 1536 long side.
    size->rebuildSizeMenu();
    ASSERT_EQ(size->sizeMenu()->actions().size(), 7);
    EXPECT_EQ(size->sizeMenu()->actions()[0]->text(), u"864×1536  ·  9:16"_qs);
    size->sizeMenu()->actions()[0]->trigger();
    EXPECT_EQ(QSize(f.model().width(), f.model().height()), QSize(864, 1536));

    // The sliders change one side only.
    ControlsFixture::clickSlider(size->widthSlider()->slider(), 0.0);
    // The width slider's left end gives 256 and leaves the height alone. The height slider's right
    // end then gives 2048.
    EXPECT_EQ(QSize(f.model().width(), f.model().height()), QSize(256, 1536));
    ControlsFixture::clickSlider(size->heightSlider()->slider(), 1.0);
    EXPECT_EQ(f.model().height(), 2048);
    // At 256×2048 no card is selected.
    for (RatioCard* card : size->cards()) EXPECT_FALSE(card->isSelected());

    // A size set elsewhere shows at once; 1024 × 1000 still selects 1:1.
    f.model().setWidth(1024);
    f.model().setHeight(1000);
    // A change made straight on the model reselects a card without any click, and 1024×1000 is
    // close enough to pick card 3, the 1:1 card.
    EXPECT_TRUE(size->cards()[3]->isSelected());
    EXPECT_EQ(size->widthSlider()->reading()->text(), u"1024"_qs);
}

TEST(SettingsPanel, SamplerAndSeed) {
    PanelFixture f;
    f.model().setSelectedModelID(u"dev"_qs);
    // The Euler tab writes the scheduler id "flow_match_euler_discrete", and Default writes an
    // empty string.
    PanelFixture::clickTab(f.panel->sampler()->tabs(), u"Euler"_qs);
    EXPECT_EQ(f.model().scheduler(), u"flow_match_euler_discrete"_qs);
    PanelFixture::clickTab(f.panel->sampler()->tabs(), u"Default"_qs);
    EXPECT_EQ(f.model().scheduler(), QString());
    // A pasted value none of the tabs has marks none.
    f.model().setScheduler(u"karras"_qs);
    // A scheduler that matches no tab leaves the tabs with no selected index.
    EXPECT_FALSE(f.panel->sampler()->tabs()->selectedIndex());

    QLineEdit* seed = f.panel->seedRow()->field();
    EXPECT_EQ(seed->placeholderText(), u"random (-1)"_qs);
    // Typed seed text is stored as it is, letters included, with no check on the input.
    QTest::keyClicks(seed, u"12x"_qs);
    EXPECT_EQ(f.model().seedText(), u"12x"_qs);
    // The dice clears both the model's seed and the field, and per the placeholder an empty seed
    // stands for random.
    ControlsFixture::click(f.panel->seedRow()->dice());
    EXPECT_EQ(f.model().seedText(), QString());
    EXPECT_EQ(seed->text(), QString());
}

TEST(SettingsPanel, InputImageChooseUseAndClear) {
    PanelFixture f;
    f.connect();
    f.model().setSelectedModelID(u"schnell"_qs);
    InputImageSection* input = f.panel->inputImage();
    EXPECT_EQ(f.panel->card(S::inputImage)->title(), u"Image to Image"_qs);
    EXPECT_TRUE(input->chooseColumn()->isVisible());
    // The use-current button stays hidden until a generation exists. Choose only opens the import
    // overlay for an init image.
    EXPECT_FALSE(input->useCurrentButton()->isVisible());  // no image yet
    ControlsFixture::click(input->chooseButton());
    EXPECT_EQ(f.state.overlays().importKind(), std::optional(ImportKind::initImage));

    f.generateOne(u"a fox"_qs);
    ASSERT_TRUE(input->useCurrentButton()->isVisible());
    ControlsFixture::click(input->useCurrentButton());
    // The path is the image URL of the newest history entry, and the label shows only its file
    // name.
    const auto path = f.model().initImagePath();
    ASSERT_TRUE(path);
    EXPECT_EQ(path, f.model().imageURL(f.model().history().first()));
    EXPECT_TRUE(input->imageRow()->isVisible());
    EXPECT_EQ(input->fileName()->text(), QFileInfo(*path).fileName());
    ASSERT_TRUE(input->strengthRow()->isVisible());
    ControlsFixture::clickSlider(input->strengthRow()->slider(), 1.0);
    EXPECT_DOUBLE_EQ(f.model().strength(), 1.0);

    // A structural model: its own title and hint, no strength row; the strength stays.
    ModelInfo canny;
    // Only id and kind are set, so the structural title, the hint and the hidden strength row must
    // all follow from those two fields.
    canny.id = u"flux_1_canny_dev_q5p.ckpt"_qs;
    canny.kind = ModelKind::local;
    f.model().setEngineModels({canny});
    f.model().setSelectedModelID(canny.id);
    EXPECT_EQ(f.panel->card(S::inputImage)->title(), u"Structural Image (ControlNet)"_qs);
    EXPECT_TRUE(input->hint()->isVisible());
    EXPECT_FALSE(input->strengthRow()->isVisible());
    // Clearing empties the path but leaves the stored strength at 1.0.
    ControlsFixture::click(input->clearButton());
    EXPECT_EQ(f.model().initImagePath(), std::nullopt);
    EXPECT_DOUBLE_EQ(f.model().strength(), 1.0);
    EXPECT_EQ(input->chooseButton()->text(), u"Choose structural image"_qs);
}

// The chosen image deleted afterwards: its row stays, with its name, and the thumbnail shows
// the placeholder instead of the picture that is gone.
TEST(SettingsPanel, InputImageWhoseFileIsDeletedShowsThePlaceholder) {
    PanelFixture f;
    f.connect();
    f.model().setSelectedModelID(u"schnell"_qs);
    InputImageSection* input = f.panel->inputImage();
    f.generateOne(u"a fox"_qs);
    ControlsFixture::click(input->useCurrentButton());
    const auto path = f.model().initImagePath();
    ASSERT_TRUE(path);
    // The test waits for the thumbnail to load first; otherwise the later check that it has no
    // image could pass without the picture ever having shown.
    ASSERT_TRUE(waitUntil([&] { return input->thumbnail()->hasImage(); }));

    const StoredGeneration chosen = f.model().history().first();
    // The generation is deleted through the client and then the model is refreshed, and the ASSERT
    // makes sure the file is really gone before the placeholder is checked.
    run(f.client().deleteGeneration(chosen.project, chosen.file));
    run(f.model().refresh());
    ASSERT_FALSE(QFileInfo::exists(*path));
    EXPECT_TRUE(waitUntil([&] { return !input->thumbnail()->hasImage(); }));
    EXPECT_TRUE(input->imageRow()->isVisible());
    EXPECT_EQ(input->fileName()->text(), QFileInfo(*path).fileName());
}

TEST(SettingsPanel, ModelPickerOpensBesideTheButtonAndClosesOnAPick) {
    PanelFixture f;
    f.model().setSelectedModelID(u"schnell"_qs);
    ModelSection* section = f.panel->modelSection();
    EXPECT_EQ(section->modelButton()->text(), u"FLUX.1 schnell (yerel)"_qs);
    EXPECT_EQ(section->modelButton()->subtitle(), u"Local · free"_qs);

    // Clicking sets the showModelPicker flag and opens the popover. Rows are found by the object
    // name "modelRow" and their "modelID" property.
    ControlsFixture::click(section->modelButton());
    EXPECT_TRUE(f.generation().showModelPicker());
    ASSERT_TRUE(section->popover());
    EXPECT_TRUE(section->popover()->isVisible());
    QWidget* row = nullptr;
    for (auto* w : section->popover()->findChildren<QWidget*>(u"modelRow"_qs))
        if (w->property("modelID").toString() == u"flux-2-pro"_qs) row = w;
    ASSERT_TRUE(row);
    // A pick selects the model, clears the flag, hides the popover and updates the button's title
    // and subtitle.
    ControlsFixture::click(row);
    EXPECT_EQ(f.model().selectedModelID(), u"flux-2-pro"_qs);
    EXPECT_FALSE(f.generation().showModelPicker());
    EXPECT_FALSE(section->popover()->isVisible());
    EXPECT_EQ(section->modelButton()->text(), u"FLUX.2 [pro]"_qs);
    EXPECT_TRUE(section->modelButton()->subtitle().startsWith(u"Cloud · ~$"_qs));

    // The library button only switches the left panel to models; the selection stays as it was.
    ControlsFixture::click(section->libraryButton());
    EXPECT_EQ(f.state.workspace().leftPanel(), LeftPanel::models);
    EXPECT_EQ(f.model().selectedModelID(), u"flux-2-pro"_qs);
}

TEST(SettingsPanel, LoraListSwitchesWeighsMarksAndDeletes) {
    PanelFixture f;
    f.connect();
    f.model().setSelectedModelID(u"dev"_qs);
    PanelFixture::clickTab(f.panel->tabs(), u"Advanced"_qs);
    LoraList* list = f.panel->loraList();
    EXPECT_TRUE(list->emptyLabel()->isVisible());
    EXPECT_EQ(list->note()->text(),
              u"FLUX dev: LoRA is applied (the model is rebuilt each generation, a bit slow)."_qs);

    // The names differ only in letter case, yet they make three separate rows.
    f.addLoras({u"Film.safetensors"_qs, u"film.safetensors"_qs, u"sdxl_glow.safetensors"_qs});
    ASSERT_EQ(list->rows().size(), 3);
    EXPECT_FALSE(list->emptyLabel()->isVisible());

    // On at 1.0, with its weight line; names are compared exactly.
    LoraRow* film = list->row(u"film.safetensors"_qs);
    // Switching on adds the LoRA at weight 1.0, and its case variant "Film.safetensors" stays off.
    ControlsFixture::click(film->switchButton());
    EXPECT_EQ(f.model().selectedLoras(), (QList<LoRARef>{{u"film.safetensors"_qs, 1.0}}));
    EXPECT_TRUE(film->weightRow()->isVisible());
    EXPECT_EQ(film->weightRow()->reading()->text(), u"1.00"_qs);
    EXPECT_FALSE(list->row(u"Film.safetensors"_qs)->isOn());
    // At weight 0.0 the LoRA stays in the selection instead of being dropped.
    ControlsFixture::clickSlider(film->weightRow()->slider(), 0.0);
    EXPECT_EQ(f.model().selectedLoras(), (QList<LoRARef>{{u"film.safetensors"_qs, 0.0}}));
    // A LoRA for another family says so, once the model's family is known: the engine's own
    // "dev" is a FLUX.1 model; a checkpoint named after no family warns of nothing.
    EXPECT_TRUE(list->row(u"sdxl_glow.safetensors"_qs)->mismatchLabel()->isVisible());
    EXPECT_TRUE(list->row(u"sdxl_glow.safetensors"_qs)
                    ->mismatchLabel()
                    ->text()
                    .endsWith(u"; the selected model is FLUX.1"_qs));
    // A checkpoint named after no family shows no warning. The klein checkpoint flags the sdxl
    // LoRA but not film.
    f.model().setSelectedModelID(u"my_own_merge.ckpt"_qs);
    EXPECT_FALSE(list->row(u"sdxl_glow.safetensors"_qs)->mismatchLabel()->isVisible());
    f.model().setSelectedModelID(u"flux_2_klein_4b_q6p.ckpt"_qs);
    EXPECT_TRUE(list->row(u"sdxl_glow.safetensors"_qs)->mismatchLabel()->isVisible());
    EXPECT_FALSE(list->row(u"film.safetensors"_qs)->mismatchLabel()->isVisible());

    // NSFW mark: stored, shown, and the row goes while the private lock is closed.
    ControlsFixture::click(list->row(u"sdxl_glow.safetensors"_qs)->nsfwButton());
    // The mark is stored in the string list under nsfwModelsKey.
    EXPECT_TRUE(WindowState::readStringList(PrivateLock::nsfwModelsKey)
                    .contains(u"sdxl_glow.safetensors"_qs));
    // Posted deferred deletes are run first, so any row scheduled for deleteLater is really gone
    // before the lookup checks that this one is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(list->row(u"sdxl_glow.safetensors"_qs));
    EXPECT_TRUE(list->row(u"sdxl_glow.safetensors"_qs)->badge()->isVisible());
    // Setting a pass hash closes the private lock and the marked row leaves the list. Unlocking
    // brings it back.
    f.state.settings().setPassHash(u"hash"_qs);
    EXPECT_FALSE(list->row(u"sdxl_glow.safetensors"_qs));
    f.state.privacy().setUnlocked(true);
    EXPECT_TRUE(list->row(u"sdxl_glow.safetensors"_qs));

    // Delete: off at once, gone from the engine.
    ControlsFixture::click(list->row(u"film.safetensors"_qs)->deleteButton());
    // The LoRA is switched off at once, while the row and the file go later, hence the wait.
    EXPECT_TRUE(f.model().selectedLoras().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !list->row(u"film.safetensors"_qs); }));
    EXPECT_FALSE(QFile::exists(f.loraPath(u"film.safetensors"_qs)));

    // A refused delete still switches it off, and says why.
    ControlsFixture::click(list->row(u"Film.safetensors"_qs)->switchButton());
    ASSERT_EQ(f.model().selectedLoras().size(), 1);
    // The file is removed from disk first, so the engine's delete fails with "LoRA not found".
    QFile::remove(f.loraPath(u"Film.safetensors"_qs));
    // The switch-off still happens before the failure, and the error reaches the toasts after a
    // wait.
    ControlsFixture::click(list->row(u"Film.safetensors"_qs)->deleteButton());
    EXPECT_TRUE(f.model().selectedLoras().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !f.toasts.shown.isEmpty(); }));
    EXPECT_EQ(f.toasts.shown.last(), u"Delete failed: LoRA not found: Film.safetensors"_qs);

    // A model without LoRA support: the orange note, and the rows still work.
    f.model().setSelectedModelID(u"z-image-turbo"_qs);
    // Even with this note shown, a switch still adds to the selection, and the import button opens
    // the LoRA import overlay.
    EXPECT_EQ(list->note()->text(),
              u"This model doesn't apply LoRAs (Z-Image). For LoRA, pick a DT model or FLUX "
              u"schnell/dev."_qs);
    ControlsFixture::click(list->row(u"sdxl_glow.safetensors"_qs)->switchButton());
    EXPECT_EQ(f.model().selectedLoras().size(), 1);
    ControlsFixture::click(list->importButton());
    EXPECT_EQ(f.state.overlays().importKind(), std::optional(ImportKind::lora));
}

}  // namespace
