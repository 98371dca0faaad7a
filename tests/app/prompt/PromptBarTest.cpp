// The prompt bar driven like a user: typing, Ctrl+Return, the Generate control and its arrows,
// the fields following the model, the More and aspect menus, Enhance, and the aspect capsule.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QSettings>

#include "ControlsFixture.h"
#include "PoolHeld.h"
#include "app/design/DT.h"
#include "app/design/ToolChip.h"
#include "app/generate/RatioControl.h"
#include "app/generate/CapsuleButton.h"
#include "app/generate/CloudKeyCheck.h"
#include "app/generate/GenerateControl.h"
#include "app/generate/IconButton.h"
#include "app/generate/PromptBar.h"
#include "app/generate/PromptField.h"
#include "app/generate/PromptRules.h"
#include "app/generate/StatusSlot.h"
#include "kit/SettingsWriter.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

struct BarFixture : ControlsFixture {
    int generates = 0;
    PromptBar* bar;
    BarFixture() {
        actions.runGenerate = [this] { ++generates; };
        bar = show(new PromptBar(context, nullptr), {980, 220});
    }
    GenerateControl* control() const { return bar->generateControl(); }
    // Runs the key check to its answer (the keyring answers asynchronously).
    void keysAnswered() { run(control()->keyCheck()->recheckTask()); }
};

QStringList titles(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out.append(a->text());
    return out;
}

QAction* action(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

TEST(PromptBar, CtrlReturnInAFocusedFieldGenerates) {
    BarFixture f;
    PromptField* prompt = f.bar->promptField();
    prompt->setFocus();
    QTest::keyClicks(prompt, u"a red fox"_qs);
    EXPECT_EQ(f.model().prompt(), u"a red fox"_qs);

    QTest::keyClick(prompt, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.generates, 1);
    // The key generated; it broke no line.
    EXPECT_EQ(f.model().prompt(), u"a red fox"_qs);

    // From the negative field too, and with the keypad's Enter.
    QTest::keyClick(f.bar->negativeField(), Qt::Key_Enter,
                    Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(f.generates, 2);

    // A plain Return breaks the line (and generates nothing).
    QTest::keyClick(prompt, Qt::Key_Return);
    EXPECT_EQ(f.generates, 2);
    EXPECT_EQ(f.model().prompt(), u"a red fox\n"_qs);

    // While Generate is off, Ctrl+Return does nothing.
    f.model().setPrompt(u" \n "_qs);
    QTest::keyClick(prompt, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.generates, 2);
    // The field claims the key before any window shortcut can run Generate anyway.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::sendEvent(prompt, &override);
    EXPECT_TRUE(override.isAccepted());
}

TEST(PromptBar, FieldsFollowTheModelAndGrowWithTheirText) {
    BarFixture f;
    f.model().setPrompt(u"set elsewhere"_qs);
    EXPECT_EQ(f.bar->promptField()->text(), u"set elsewhere"_qs);
    f.model().setNegativePrompt(u"blurry"_qs);
    EXPECT_EQ(f.bar->negativeField()->text(), u"blurry"_qs);

    PromptField* prompt = f.bar->promptField();
    const int oneLine = prompt->sizeHint().height();
    f.model().setPrompt(u"1\n2\n3"_qs);
    EXPECT_EQ(prompt->shownLines(), 3);
    EXPECT_GT(prompt->sizeHint().height(), oneLine);
    f.model().setPrompt(u"1\n2\n3\n4\n5\n6"_qs);
    EXPECT_EQ(prompt->shownLines(), 4);
    f.model().setNegativePrompt(u"1\n2\n3"_qs);
    EXPECT_EQ(f.bar->negativeField()->shownLines(), 2);
}

TEST(PromptBar, FollowsANewStudioModelAfterTheOutputFolderChanges) {
    BarFixture f;
    const std::shared_ptr<StudioModel> old = f.app.model();
    f.app.setModel(modelOn(f.base, f.clock));
    f.model().setPrompt(u"on the new model"_qs);
    EXPECT_EQ(f.bar->promptField()->text(), u"on the new model"_qs);
    QTest::keyClicks(f.bar->promptField(), u"!"_qs);
    EXPECT_EQ(f.model().prompt(), u"on the new model!"_qs);
    EXPECT_EQ(old->prompt(), QString());
    EXPECT_TRUE(f.control()->generateButton()->isEnabled());
}

TEST(PromptBar, TheSelectedModelShapesTheBar) {
    BarFixture f;
    PromptField* negative = f.bar->negativeField();

    f.model().setSelectedModelID(u"z-image-turbo"_qs);  // takes negatives, local
    f.model().setNegativePrompt(u"kept"_qs);
    EXPECT_TRUE(negative->isEnabled());
    EXPECT_EQ(negative->placeholderText(), u"Add a negative prompt…"_qs);
    EXPECT_TRUE(f.bar->initImageChip()->isVisible());
    EXPECT_EQ(f.bar->modelButton()->title(), u"Z-Image Turbo (yerel)"_qs);

    f.model().setSelectedModelID(u"schnell"_qs);  // no negatives
    EXPECT_FALSE(negative->isEnabled());
    EXPECT_EQ(negative->placeholderText(), u"This model ignores negative prompts"_qs);
    EXPECT_TRUE(negative->toolTip().startsWith(u"FLUX schnell/turbo are distilled models"_qs));
    EXPECT_EQ(f.model().negativePrompt(), u"kept"_qs);

    f.model().setSelectedModelID(u"flux-2-pro"_qs);  // cloud: no init image
    EXPECT_FALSE(f.bar->initImageChip()->isVisible());

    ModelInfo edit;
    edit.id = u"qwen_image_edit_2511_q6p.ckpt"_qs;
    edit.displayName = u"Qwen Image Edit"_qs;
    edit.kind = ModelKind::local;
    f.model().setEngineModels({edit});
    f.model().setSelectedModelID(edit.id);
    EXPECT_FALSE(negative->isVisible());
    EXPECT_EQ(f.bar->promptField()->placeholderText(),
              u"Edit instruction (e.g. make the eyes blue)…"_qs);
    f.model().setPrompt(u"make the eyes blue"_qs);
    EXPECT_EQ(f.control()->generateButton()->text(), u"Edit"_qs);

    f.model().setSelectedModelID(u"unknown"_qs);
    EXPECT_EQ(f.bar->modelButton()->title(), u"Pick a model"_qs);
}

TEST(PromptBar, GenerateFollowsReadinessAndTheStatusSlotSaysWhy) {
    BarFixture f;
    f.model().setSelectedModelID(u"schnell"_qs);
    GenerateButton* button = f.control()->generateButton();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), u"Write a prompt"_qs);
    EXPECT_EQ(f.bar->statusSlot()->text(), u"Write a prompt"_qs);
    EXPECT_EQ(f.bar->statusSlot()->symbol(), u"exclamationmark.triangle.fill"_qs);

    f.model().setPrompt(u"a red fox, at dawn"_qs);
    // A local model while the engine is away: a press still goes (it shows what to do),
    // and the control says why the run would not start.
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), f.context.offlineText());
    f.context.engine().setOnline(true);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), u"Generate (Ctrl+Return)"_qs);
    EXPECT_EQ(f.bar->statusSlot()->text(), u"~5 token"_qs);
    ControlsFixture::click(button);
    EXPECT_EQ(f.generates, 1);

    // A run: "Generating", off, no reason.
    f.model().setIsGenerating(true);
    EXPECT_EQ(button->text(), u"Generating"_qs);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), u"Generate (Ctrl+Return)"_qs);
    f.model().setIsGenerating(false);

    // A cloud model without its key, then with it.
    f.model().setSelectedModelID(u"flux-2-pro"_qs);
    f.keysAnswered();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(f.bar->statusSlot()->text(), u"bfl key required (🔑)"_qs);
    run(f.model().setKey(u"secret-key"_qs, u"bfl"_qs));
    f.keysAnswered();
    EXPECT_TRUE(button->isEnabled());
}

// As a run starts and ends the Generate control repaints (its label, its shade): its capsule and
// chips paint without Qt's shared pool, whose threads would take a processor from the engine.
TEST(PromptBar, TheGenerateControlPaintsWithoutQtsSharedPool) {
    BarFixture f;
    f.model().setPrompt(u"a red fox, at dawn"_qs);
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running);
        f.model().setIsGenerating(running);
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::paintsWithThePoolHeld([&] { f.control()->repaint(); }));
    }
}

TEST(PromptBar, BatchArrowsClampOneToEight) {
    BarFixture f;
    GenerationState& generation = f.generation();
    for (int i = 0; i < 10; ++i) ControlsFixture::click(f.control()->moreButton());
    EXPECT_EQ(generation.batch(), 8);
    EXPECT_EQ(f.control()->countLabel()->text(), u"8"_qs);
    ControlsFixture::click(f.control()->fewerButton());
    EXPECT_EQ(generation.batch(), 7);
    for (int i = 0; i < 10; ++i) ControlsFixture::click(f.control()->fewerButton());
    EXPECT_EQ(generation.batch(), 1);
    EXPECT_EQ(f.control()->countLabel()->text(), u"1"_qs);
}

TEST(PromptBar, PhotorealAndSpeedTierChips) {
    BarFixture f;
    QString asked;
    f.actions.selectFastMode = [&](const QString& tier) { asked = tier; };
    ControlsFixture::click(f.control()->photorealChip());
    EXPECT_TRUE(f.state.settings().photorealBoost());
    EXPECT_TRUE(f.control()->photorealChip()->toolTip().startsWith(u"Photoreal boost ON"_qs));
    ControlsFixture::click(f.control()->photorealChip());
    EXPECT_FALSE(f.state.settings().photorealBoost());

    // Not an SDXL model: two lines of text, nothing to pick.
    f.model().setSelectedModelID(u"schnell"_qs);
    f.control()->rebuildFastMenu();
    EXPECT_EQ(titles(f.control()->fastMenu()),
              (QStringList{u"Fast mode needs an SDXL model"_qs,
                           u"(Juggernaut, FameGrid SDXL, Animagine…)"_qs}));
    EXPECT_FALSE(f.control()->fastMenu()->actions().first()->isEnabled());

    // An SDXL checkpoint: the three tiers, each asking the model library.
    f.connect();
    ModelInfo sdxl;
    sdxl.id = u"sdxl_base_1.0.safetensors"_qs;
    sdxl.kind = ModelKind::local;
    f.model().setEngineModels({sdxl});
    f.model().setSelectedModelID(sdxl.id);
    f.control()->rebuildFastMenu();
    ASSERT_EQ(f.control()->fastMenu()->actions().size(), 3);
    f.control()->fastMenu()->actions()[2]->trigger();
    EXPECT_EQ(asked, u"turbo"_qs);
    EXPECT_EQ(f.control()->fastChip()->toolTip(),
              u"Fast mode: distilled 8/4-step generation for SDXL models"_qs);
}

TEST(PromptBar, MoreMenuFollowsPromptModelLockAndImage) {
    BarFixture f;
    f.model().setSelectedModelID(u"z-image-turbo"_qs);
    f.bar->rebuildMoreMenu();
    QMenu* more = f.bar->moreMenu();
    EXPECT_EQ(titles(more),
              (QStringList{u"Prompt history && favorites"_qs, u"Style && quality presets"_qs,
                           u"Copy settings"_qs, u"Paste settings"_qs}));
    // A blank prompt: no star button; nothing starred or recent yet.
    auto* history = more->findChild<QMenu*>(u"historyMenu"_qs);
    ASSERT_TRUE(history);
    EXPECT_TRUE(titles(history).isEmpty());

    // Star the prompt; it shows under Favorites and the stored list follows.
    f.model().setPrompt(u"a fox & a hare "_qs);
    f.generation().setRecentPrompts({u"older"_qs});
    f.bar->rebuildMoreMenu();
    history = more->findChild<QMenu*>(u"historyMenu"_qs);
    action(history, u"☆ Add to favorites"_qs)->trigger();
    EXPECT_EQ(f.generation().favoritePrompts(), QStringList{u"a fox & a hare"_qs});
    EXPECT_EQ(QSettings().value(u"favoritePrompts"_qs).toStringList(),
              QStringList{u"a fox & a hare"_qs});
    f.bar->rebuildMoreMenu();
    history = more->findChild<QMenu*>(u"historyMenu"_qs);
    EXPECT_EQ(titles(history),
              (QStringList{u"★ Remove from favorites"_qs, u"Favorites"_qs, u"★ a fox && a hare"_qs,
                           u"Recent"_qs, u"older"_qs, u"Clear history"_qs}));
    action(history, u"older"_qs)->trigger();
    EXPECT_EQ(f.model().prompt(), u"older"_qs);
    QSettings().setValue(u"recentPrompts"_qs, QStringList{u"older"_qs});
    action(history, u"Clear history"_qs)->trigger();
    EXPECT_TRUE(f.generation().recentPrompts().isEmpty());
    SettingsWriter::waitForDone();
    EXPECT_FALSE(QSettings().contains(u"recentPrompts"_qs));

    // Styles and the quality negative for a model that takes negatives.
    f.bar->rebuildMoreMenu();
    auto* presets = more->findChild<QMenu*>(u"presetsMenu"_qs);
    ASSERT_TRUE(presets);
    action(presets, u"Cinematic"_qs)->trigger();
    EXPECT_EQ(f.model().prompt(),
              u"older, cinematic lighting, dramatic, film grain, depth of field"_qs);
    EXPECT_EQ(f.toasts.shown.last(), u"Style added"_qs);
    action(presets, u"Standard quality negative"_qs)->trigger();
    EXPECT_EQ(f.model().negativePrompt(), QString(PromptRules::standardQualityNegative));
    action(presets, u"Clear negative"_qs)->trigger();
    EXPECT_EQ(f.model().negativePrompt(), QString());

    // A model without negatives has no quality section; an edit model no presets at all.
    f.model().setSelectedModelID(u"schnell"_qs);
    f.bar->rebuildMoreMenu();
    presets = more->findChild<QMenu*>(u"presetsMenu"_qs);
    EXPECT_FALSE(titles(presets).contains(u"Quality negative"_qs));
    ModelInfo edit;
    edit.id = u"flux_1_kontext_dev.ckpt"_qs;
    edit.kind = ModelKind::local;
    f.model().setEngineModels({edit});
    f.model().setSelectedModelID(edit.id);
    f.bar->rebuildMoreMenu();
    EXPECT_FALSE(titles(more).contains(u"Style && quality presets"_qs));

    // Locked private mode: no history.
    f.state.settings().setPassHash(u"hash"_qs);
    f.bar->rebuildMoreMenu();
    EXPECT_FALSE(titles(more).contains(u"Prompt history && favorites"_qs));

    // Copy, paste and export go to the window's hooks; export only with an image.
    int copies = 0, pastes = 0;
    std::optional<StoredGeneration> exported;
    f.actions.copySettings = [&] { ++copies; };
    f.actions.pasteSettings = [&] { ++pastes; };
    f.actions.exportImage = [&](const StoredGeneration& g) { exported = g; };
    action(more, u"Copy settings"_qs)->trigger();
    action(more, u"Paste settings"_qs)->trigger();
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(pastes, 1);
    EXPECT_FALSE(action(more, u"Export image"_qs));
    f.connect();
    f.model().setSelectedModelID(u"schnell"_qs);
    f.generateOne(u"a fox"_qs);
    ASSERT_FALSE(f.model().history().isEmpty());
    f.bar->rebuildMoreMenu();
    action(more, u"Export image"_qs)->trigger();
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->id, f.model().history().first().id);
}

TEST(PromptBar, EnhanceClearFitAndAspect) {
    BarFixture f;
    EXPECT_FALSE(f.bar->enhanceChip()->isEnabled());
    f.model().setPrompt(u"a fox"_qs);
    ASSERT_TRUE(f.bar->enhanceChip()->isEnabled());
    ControlsFixture::click(f.bar->enhanceChip());
    EXPECT_TRUE(f.model().prompt().startsWith(u"a fox, highly detailed"_qs));
    EXPECT_EQ(f.toasts.shown, QStringList{u"Prompt enhanced ✨"_qs});
    // Already complete: nothing changes, no toast.
    ControlsFixture::click(f.bar->enhanceChip());
    EXPECT_EQ(f.toasts.shown.size(), 1);

    f.model().setNegativePrompt(u"blurry"_qs);
    ControlsFixture::click(f.bar->clearChip());
    EXPECT_EQ(f.model().prompt(), QString());
    EXPECT_EQ(f.model().negativePrompt(), QString());

    const int fit = f.state.canvas().fitToken();
    ControlsFixture::click(f.bar->fitChip());
    EXPECT_EQ(f.state.canvas().fitToken(), fit + 1);

    // The aspect menu: 16:9 at Normal, then the label names it by ratio.
    f.bar->rebuildAspectMenu();
    QMenu* aspect = f.bar->aspectMenu();
    EXPECT_EQ(aspect->actions().size(), 7);
    action(aspect, u"16:9"_qs)->trigger();
    EXPECT_EQ(QSize(f.model().width(), f.model().height()), QSize(1024, 576));
    EXPECT_EQ(f.bar->aspectButton()->title(), u"16:9"_qs);
    f.model().setWidth(1000);
    f.model().setHeight(1200);
    EXPECT_EQ(f.bar->aspectButton()->title(), u"1000×1200"_qs);

    // The init-image chip opens the importer.
    f.model().setSelectedModelID(u"schnell"_qs);
    ControlsFixture::click(f.bar->initImageChip());
    EXPECT_EQ(f.state.overlays().importKind(), std::optional(ImportKind::initImage));
}

// A prompt of nothing but spaces and line breaks (Return breaks the line in the field) holds
// nothing to enhance or to star: Enhance is off and dim, and the menu offers no star button;
// the Enhance action itself leaves the line breaks and shows no toast.
TEST(PromptBar, BlankPromptWithLineBreaksOffersNoEnhanceOrStar) {
    BarFixture f;
    PromptField* prompt = f.bar->promptField();
    prompt->setFocus();
    QTest::keyClick(prompt, Qt::Key_Space);
    QTest::keyClick(prompt, Qt::Key_Return);
    QTest::keyClick(prompt, Qt::Key_Return);
    ASSERT_EQ(f.model().prompt(), u" \n\n"_qs);

    f.bar->rebuildMoreMenu();
    auto* history = f.bar->moreMenu()->findChild<QMenu*>(u"historyMenu"_qs);
    ASSERT_TRUE(history);
    EXPECT_TRUE(titles(history).isEmpty());

    EXPECT_FALSE(f.bar->enhanceChip()->isEnabled());
    ControlsFixture::click(f.bar->enhanceChip());
    PromptRules::enhancePrompt(f.context);
    EXPECT_EQ(f.model().prompt(), u" \n\n"_qs);
    EXPECT_TRUE(f.toasts.shown.isEmpty());

    // A word after the line breaks brings both back.
    QTest::keyClicks(prompt, u"fox"_qs);
    EXPECT_TRUE(f.bar->enhanceChip()->isEnabled());
    f.bar->rebuildMoreMenu();
    history = f.bar->moreMenu()->findChild<QMenu*>(u"historyMenu"_qs);
    EXPECT_TRUE(action(history, u"☆ Add to favorites"_qs));
}

// A service that answers with a whole error page fills no more than a few lines under the
// canvas; the whole text stays in the line's tooltip, and a short error has none.
TEST(PromptBar, AnErrorPageKeepsTheErrorLineShortAndItsTooltipWhole) {
    BarFixture f;
    auto* line = f.bar->findChild<QLabel*>(u"lastError"_qs);
    ASSERT_TRUE(line);
    QString page =
        u"Provider error (502): <html>\r\n<head><title>502 Bad Gateway</title></head>"_qs;
    for (int i = 0; i < 12; ++i) page += u"\r\n<p>upstream did not answer in time</p>"_qs;
    f.model().setLastError(page);
    QCoreApplication::processEvents();
    EXPECT_TRUE(line->isVisibleTo(f.bar));
    EXPECT_LE(line->text().size(), PromptRules::errorLineMax);
    EXPECT_FALSE(line->text().contains(u'\n'));
    EXPECT_TRUE(line->text().startsWith(u"Provider error (502):"_qs));
    EXPECT_EQ(line->toolTip(), page);

    f.model().setLastError(u"Network error: Connection refused."_qs);
    QCoreApplication::processEvents();
    EXPECT_EQ(line->text(), u"Network error: Connection refused."_qs);
    EXPECT_TRUE(line->toolTip().isEmpty());
}

// A capsule lays its look as painted for its state: whatever it went through, it shows what a
// capsule made in its present state shows, its title, colours and pressed look included.
TEST(PromptBar, ACapsuleShowsWhatAFreshOneInItsStateShows) {
    BarFixture f;
    using Step = std::function<void(CapsuleButton*)>;
    const QList<std::pair<const char*, Step>> steps = {
        {"a title", [](CapsuleButton* c) { c->setTitle(u"Juggernaut XL"_qs); }},
        {"another title", [](CapsuleButton* c) { c->setTitle(u"Z-Image Turbo"_qs); }},
        {"other colours",
         [](CapsuleButton* c) {
             c->setColors(DT::accent, DT::alpha(DT::accent, 0.13), DT::alpha(DT::accent, 0.35));
         }},
        {"pressed", [](CapsuleButton* c) { c->setDown(true); }},
        {"let go", [](CapsuleButton* c) { c->setDown(false); }},
    };
    auto* kept = f.show(new CapsuleButton(u"cpu"_qs, 5, nullptr), {190, 28});
    kept->grab();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].first);
        steps[i].second(kept);
        auto* fresh = f.show(new CapsuleButton(u"cpu"_qs, 5, nullptr), {190, 28});
        for (qsizetype j = 0; j <= i; ++j) steps[j].second(fresh);
        EXPECT_EQ(kept->grab().toImage(), fresh->grab().toImage());
    }
}

TEST(PromptBar, AspectCapsuleNamesTheSizeAndMovesTheCanvas) {
    BarFixture f;
    auto* capsule = f.show(new RatioControl(f.context, nullptr), {240, 30});
    EXPECT_EQ(capsule->nameLabel()->text(), u"1:1"_qs);
    f.model().setWidth(1024);
    f.model().setHeight(576);
    EXPECT_EQ(capsule->nameLabel()->text(), u"16:9"_qs);
    EXPECT_EQ(capsule->sizeLabel()->text(), u"1024×576"_qs);
    f.model().setWidth(1000);
    EXPECT_EQ(capsule->nameLabel()->text(), u"Custom"_qs);
    const int centre = f.state.canvas().centerToken(), fit = f.state.canvas().fitToken();
    ControlsFixture::click(capsule->centerButton());
    ControlsFixture::click(capsule->centerButton());
    ControlsFixture::click(capsule->fitButton());
    EXPECT_EQ(f.state.canvas().centerToken(), centre + 2);
    EXPECT_EQ(f.state.canvas().fitToken(), fit + 1);
}

}  // namespace
