// The home composer in a window: Generate and Return against blank prompts, the two-way prompt,
// the field's growth, the photoreal, speed and cases controls in each state, the speed and cases
// menus and the model menu — all through real mouse and key events.
#include <gtest/gtest.h>

#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "ComposerWindow.h"
#include "Coro.h"
#include "app/design/DT.h"
#include "app/design/Popover.h"
#include "app/home/HomeComposerMenus.h"
#include "app/home/HomeComposerParts.h"
#include "app/home/HomeComposerRules.h"
#include "app/home/StudioCases.h"
#include "app/library/ModelMenu.h"
#include "app/window/HoverTag.h"
#include "engine/core/EngineClient.h"
#include "engine/installer/EngineProcess.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Clicks the centre of any composer widget with no modifiers, then drains the event queue once, so
// whatever the click set off (a page change, a popover opening, a setting write) has happened
// before the test reads state.
void clickComposer(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QCoreApplication::processEvents();
}

// Gives the field focus before sending Return so the key lands as a user's would. `mods` lets a
// test send Shift+Return, which the tests expect to add a new line instead of submitting.
void pressReturn(HomeComposerField* field, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return, mods);
    QCoreApplication::processEvents();
}

}  // namespace

// Checks the page's wiring. The composer found anywhere in the window must be the one the hero
// reports. The quick-start row and the blueprint cards must be the widgets the page returns for
// their sections.
TEST(HomeComposer, SitsUnderTheHeadlineWithTheTilesAndBlueprintsInTheirSections) {
    ComposerWindow w;
    HomeView* page = w.page();
    ASSERT_TRUE(page && w.composer());
    EXPECT_EQ(page->hero()->composer(), w.composer());
    EXPECT_EQ(page->section(HomeSection::quickRow), w.quickStart());
    EXPECT_EQ(page->section(HomeSection::blueprints), w.blueprints());
    // Below the headline, inside the hero.
    EXPECT_GT(w.composer()->y(), page->hero()->headline()->geometry().bottom());
}

// Spaces, tabs and a no-break space count as blank, but a newline does not, so "\n" alone enables
// Generate. Each row also checks the fill: full accent when enabled, accent at 0.4 alpha when
// disabled.
TEST(HomeComposer, GenerateFollowsTheBlankRuleOfSpacesAndTabs) {
    const struct {
        QString prompt;
        bool enabled;
    } cases[] = {
        {u""_qs, false},  {u"   "_qs, false},  {u"\t \t"_qs, false}, {u"\u00A0 "_qs, false},
        {u"\n"_qs, true}, {u" \n\t"_qs, true}, {u"a"_qs, true},      {u"  lake  "_qs, true},
    };
    // One window serves every row. The prompt is set on the model rather than typed, so the loop
    // checks that the button follows the model's changes.
    ComposerWindow w;
    HomeComposerGenerateButton* generate = w.composer()->generateButton();
    for (const auto& c : cases) {
        w.model().setPrompt(c.prompt);
        // Lets the model's change reach the button before its state is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(generate->isEnabled(), c.enabled) << c.prompt.toStdString();
        EXPECT_EQ(generate->fill(), c.enabled ? DT::accent : DT::alpha(DT::accent, 0.4))
            << c.prompt.toStdString();
    }
}

// Typed spaces stay blank, so Generate is off and a click on it does nothing. Shift+Return turns "
// " into "   \n", which the blank rule accepts, so the next click leaves home and counts one run.
TEST(HomeComposer, TypedSpacesKeepGenerateOffAndANewLineTurnsItOn) {
    ComposerWindow w;
    HomeComposerField* field = w.composer()->field();
    field->setFocus();
    QTest::keyClicks(field, u"   "_qs);
    // The field writes each keystroke into the model as typed; the three spaces are kept, not
    // trimmed.
    EXPECT_EQ(w.model().prompt(), u"   "_qs);
    EXPECT_FALSE(w.composer()->generateButton()->isEnabled());
    // A disabled Generate takes no click: the page stays and nothing runs.
    clickComposer(w.composer()->generateButton());
    EXPECT_TRUE(w.workspace().showHome());
    EXPECT_EQ(w.runs, 0);

    // Shift+Return starts a new line and stays on the page.
    pressReturn(field, Qt::ShiftModifier);
    // Three spaces and a newline: still on the page, but no longer blank.
    EXPECT_EQ(w.model().prompt(), u"   \n"_qs);
    EXPECT_TRUE(w.workspace().showHome());
    ASSERT_TRUE(w.composer()->generateButton()->isEnabled());

    clickComposer(w.composer()->generateButton());
    EXPECT_FALSE(w.workspace().showHome());
    EXPECT_EQ(w.runs, 1);
    // The left panel is left as it was.
    EXPECT_EQ(w.workspace().leftPanel(), LeftPanel::config);
}

// Return always leaves home, but runs only when the blank rule accepts the prompt. Worked through
// the table: "" adds 0, " \t " adds 0, "\n" adds 1 and "misty harbour" adds 1, so the hook count
// goes 0, 0, 1, 2.
TEST(HomeComposer, ReturnLeavesHomeEvenWhenBlankButRunsOnlyForAPrompt) {
    ComposerWindow w;
    HomeComposerField* field = w.composer()->field();
    const struct {
        QString prompt;
        int runs;
    } cases[] = {{u""_qs, 0}, {u" \t "_qs, 0}, {u"\n"_qs, 1}, {u"misty harbour"_qs, 1}};
    int expectedRuns = 0;
    for (const auto& c : cases) {
        // Each row starts back on a settled home page, since the previous row's Return left it.
        w.workspace().setShowHome(true);
        w.settle();
        w.model().setPrompt(c.prompt);
        pressReturn(field);
        // A running total, compared after every row rather than only at the end.
        expectedRuns += c.runs;
        EXPECT_FALSE(w.workspace().showHome()) << c.prompt.toStdString();
        EXPECT_EQ(w.runs, expectedRuns) << c.prompt.toStdString();
        // Return never becomes part of the prompt.
        EXPECT_EQ(w.model().prompt(), c.prompt);
    }
}

// Typing writes to the model, and a model change rewrites the field. Typing after that appends to
// the new text, which shows the field and the model hold the same string.
TEST(HomeComposer, ThePromptIsTheStudioModelsBothWays) {
    ComposerWindow w;
    HomeComposerField* field = w.composer()->field();
    field->setFocus();
    QTest::keyClicks(field, u"red fox"_qs);
    EXPECT_EQ(w.model().prompt(), u"red fox"_qs);
    // A change from elsewhere (a blueprint, the rail's Home button) shows in the field.
    w.model().setPrompt(u"snowy owl"_qs);
    EXPECT_EQ(field->toPlainText(), u"snowy owl"_qs);
    QTest::keyClicks(field, u" at dusk"_qs);
    EXPECT_EQ(w.model().prompt(), u"snowy owl at dusk"_qs);
    // A new studio model (another output folder) is followed too.
    w.app->context().setOutputRoot(QDir::temp().filePath(u"composer-other-root"_qs));
    QCoreApplication::processEvents();
    w.model().setPrompt(u"new root"_qs);
    EXPECT_EQ(field->toPlainText(), u"new root"_qs);
}

// The expected height is min(lines, 4) × one line's height, and a scroll range appears only past
// four lines. For example, 9 lines gives 4 × line with a scroll maximum above zero, and the final
// 1-line row checks that the field shrinks back.
TEST(HomeComposer, TheFieldGrowsToFourLinesThenScrolls) {
    ComposerWindow w;
    HomeComposerField* field = w.composer()->field();
    w.model().setPrompt(u"one"_qs);
    w.settle();
    // The one-line height is the unit for every expected height below.
    const int line = field->lineHeight();
    EXPECT_EQ(field->height(), line);
    const struct {
        int lines;
        int shown;
    } cases[] = {{2, 2}, {4, 4}, {5, 4}, {9, 4}, {1, 1}};
    for (const auto& c : cases) {
        QStringList lines;
        for (int i = 0; i < c.lines; ++i) lines << u"line %1"_qs.arg(i);
        w.model().setPrompt(lines.join(u'\n'));
        w.settle();
        // For 5 lines this expects 4 × line and a scroll range; for 2 lines, 2 × line and none.
        EXPECT_EQ(field->height(), c.shown * line) << c.lines;
        EXPECT_EQ(field->verticalScrollBar()->maximum() > 0, c.lines > 4) << c.lines;
    }
    // The other controls stay centred on the card as it grows.
    w.model().setPrompt(u"a\nb\nc\nd"_qs);
    w.settle();
    HomeComposerGenerateButton* generate = w.composer()->generateButton();
    // Allows one pixel between the button's centre and the card's centre.
    EXPECT_NEAR(generate->geometry().center().y(), w.composer()->rect().center().y(), 1);
}

// Each row sets photoreal and fast mode together, then reads the tint, tooltip, hover tag text and
// symbol of both buttons. The hover tag's tint must equal its button's. Any mode other than "off"
// counts as on, so "turbo" with photoreal off still gives accent and bolt.fill for speed.
TEST(HomeComposer, ControlsShowTheirStateInTintHelpAndHoverTag) {
    const struct {
        bool photoreal;
        QString fastMode;
        QColor photoTint;
        QString photoHelp, photoTag;
        QColor speedTint;
        QString speedHelp, speedTag, speedSymbol;
    } cases[] = {
        {false, u"off"_qs, DT::textDim, u"Photoreal boost: RAW-photo realism recipe"_qs,
         u"Photoreal"_qs, DT::textDim, u"Fast mode (SDXL models)"_qs, u"Fast mode"_qs, u"bolt"_qs},
        {true, u"fast"_qs, DT::accent, u"Photoreal boost ON"_qs, u"Photoreal ON"_qs, DT::accent,
         u"Fast mode ON (fast)"_qs, u"Fast: fast"_qs, u"bolt.fill"_qs},
        {false, u"turbo"_qs, DT::textDim, u"Photoreal boost: RAW-photo realism recipe"_qs,
         u"Photoreal"_qs, DT::accent, u"Fast mode ON (turbo)"_qs, u"Fast: turbo"_qs,
         u"bolt.fill"_qs},
    };
    ComposerWindow w;
    HomeComposer* composer = w.composer();
    for (const auto& c : cases) {
        w.settings().setPhotorealBoost(c.photoreal);
        w.settings().setFastMode(c.fastMode);
        HomeComposerSymbolButton* photo = composer->photorealButton();
        HomeComposerSymbolButton* speed = composer->speedButton();
        EXPECT_EQ(photo->tint(), c.photoTint);
        EXPECT_EQ(photo->toolTip(), c.photoHelp);
        ASSERT_TRUE(HoverTag::of(photo));
        EXPECT_EQ(HoverTag::of(photo)->text(), c.photoTag);
        EXPECT_EQ(HoverTag::of(photo)->tint(), c.photoTint);
        EXPECT_EQ(speed->tint(), c.speedTint) << c.fastMode.toStdString();
        EXPECT_EQ(speed->toolTip(), c.speedHelp);
        ASSERT_TRUE(HoverTag::of(speed));
        EXPECT_EQ(HoverTag::of(speed)->text(), c.speedTag);
        EXPECT_EQ(HoverTag::of(speed)->tint(), c.speedTint);
        EXPECT_EQ(speed->symbol(), c.speedSymbol);
    }
    // An accelerator downloading shows in the speed symbol.
    w.state().generation().setFastDownloading(u"fast"_qs);
    EXPECT_EQ(composer->speedButton()->symbol(), u"arrow.down.circle.dotted"_qs);
    w.state().generation().setFastDownloading(std::nullopt);
    EXPECT_EQ(composer->speedButton()->symbol(), u"bolt.fill"_qs);
}

// Starts from false, so the first click must write true. The value is read from QSettings itself,
// which checks that it was stored and not only held by the button.
TEST(HomeComposer, PhotorealFlipsThePersistedSetting) {
    ComposerWindow w;
    w.settings().setPhotorealBoost(false);
    clickComposer(w.composer()->photorealButton());
    EXPECT_TRUE(QSettings().value(u"photorealBoost"_qs).toBool());
    EXPECT_EQ(w.composer()->photorealButton()->tint(), DT::accent);
    clickComposer(w.composer()->photorealButton());
    EXPECT_FALSE(QSettings().value(u"photorealBoost"_qs).toBool());
    // Nothing else moved: still home, nothing run.
    EXPECT_TRUE(w.workspace().showHome());
    EXPECT_EQ(w.runs, 0);
}

// Opens the menu three times and clicks row i each time. Each pick closes the menu and goes to the
// recorded selectFastMode hook, so fastModes ends as off, fast, turbo in that order.
TEST(HomeComposer, SpeedMenuOffersThreeModesAndHandsTheChoiceOn) {
    ComposerWindow w;
    w.settings().setFastMode(u"off"_qs);
    const QStringList titles{u"Off — full quality"_qs, u"Fast ⚡ 8-step (~3× quicker)"_qs,
                             u"Turbo ⚡⚡ 4-step draft"_qs};
    const QStringList modes{u"off"_qs, u"fast"_qs, u"turbo"_qs};
    for (int i = 0; i < 3; ++i) {
        clickComposer(w.composer()->speedButton());
        Popover* menu = w.composer()->speedMenu();
        ASSERT_TRUE(menu && menu->isVisible());
        auto* list = qobject_cast<HomeComposerSpeedList*>(menu->content());
        ASSERT_TRUE(list);
        QStringList shown;
        for (auto* row : list->rows()) shown << row->text();
        EXPECT_EQ(shown, titles);
        clickComposer(list->rows().at(i));
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(w.fastModes.last(), modes.at(i));
    }
    EXPECT_EQ(w.fastModes, modes);
    // The choice goes through the speed tiers; the composer never sets the mode itself.
    EXPECT_EQ(w.settings().fastMode(), u"off"_qs);
    // A second click on the button closes the menu it opened.
    clickComposer(w.composer()->speedButton());
    ASSERT_TRUE(w.composer()->speedMenu()->isVisible());
    clickComposer(w.composer()->speedButton());
    EXPECT_FALSE(w.composer()->speedMenu()->isVisible());
    // The closing click picked no row, so the hook still holds three entries.
    EXPECT_EQ(w.fastModes.size(), 3);
}

// Against the scripted catalogue, each kit row shows ✓ when ready, or a size to fetch when
// something is missing. Installing the fast tier while the menu is open must refresh those rows in
// place.
TEST(HomeComposer, CasesMenuListsTheBuiltInKitsWithReadinessAndStartsTheChosenKit) {
    // The engine has Z-Image Turbo and Juggernaut, and only the turbo accelerator.
    LoopbackServer server;
    server.reply("GET", "/api/dt/models", ScriptedReply{.body = R"([
        {"ckpt":"z_image_turbo_1.0_q6p.ckpt","label":"Z-Image Turbo","family":"z","downloaded":true},
        {"ckpt":"juggernaut_xl_ragnarok_q6p_q8p.ckpt","label":"Juggernaut","family":"sdxl","downloaded":true},
        {"ckpt":"animagine_xl_v3.1_q6p_q8p.ckpt","label":"Animagine","family":"sdxl","downloaded":false}
    ])"});
    ComposerWindow w({}, server.baseUrl());
    // The engine is marked online by hand before refreshDTModels asks the loopback server. The
    // size check confirms that all three listed checkpoints were read, downloaded or not.
    w.view->engine().setOnline(true);
    run(w.view->engine().refreshDTModels());
    ASSERT_EQ(w.view->engine().dtModels().size(), 3);
    FastTiers tiers;
    // The fast tier starts not installed and turbo starts installed, as the scenario above says.
    // The fast tier's installed flag is what the test flips later.
    tiers.insert(u"fast"_qs, FastTier{false, 200, u"fast.safetensors"_qs, 8, 2, 1});
    tiers.insert(u"turbo"_qs, FastTier{true, 300, u"turbo.safetensors"_qs, 4, 1, 1});
    w.context().engineProcess.setFastTiers(tiers);

    clickComposer(w.composer()->casesButton());
    Popover* menu = w.composer()->casesMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    auto* list = qobject_cast<HomeComposerCasesList*>(menu->content());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->headers(),
              (QStringList{u"Fast & Curious — Speed-first — explore ideas in seconds"_qs,
                           u"Portrait Pro — People that look like photographs"_qs,
                           u"Creator Studio — Video, voice and personas — beyond stills"_qs,
                           u"Animation — Anime & cartoon looks, ready to go"_qs}));
    QStringList rows;
    for (auto* row : list->rows()) rows << row->text();
    EXPECT_EQ(rows, (QStringList{
                        u"Rush drafts  ✓"_qs,
                        u"Quick & Real  (~7.3 GB)"_qs,  // model there, accelerator not
                        u"Turbo sketch  ✓"_qs,
                        u"Coherent people (instant)  ✓"_qs,
                        u"Fast portrait  (~7.3 GB)"_qs,
                        u"Signature  ✓"_qs,
                        u"Masterpiece  ✓"_qs,
                        u"Social clip  (~5 GB)"_qs,
                        u"Podcast voice  ✓"_qs,
                        u"Influencer starter  ✓"_qs,
                        u"Anime fast  (~7.3 GB)"_qs,
                        u"Anime max  (~6.5 GB)"_qs,
                        u"Pixar style  (~2 GB)"_qs,
                    }));
    // The fast accelerator arriving while the menu is open makes Quick & Real ready.
    tiers[u"fast"_qs].installed = true;
    w.context().engineProcess.setFastTiers(tiers);
    // Reads the popover's content again after the tiers change, so the checks look at what the
    // menu shows now. Rows 1 and 4 are the two that needed the fast accelerator.
    list = qobject_cast<HomeComposerCasesList*>(menu->content());
    ASSERT_TRUE(list && menu->isVisible());
    EXPECT_EQ(list->rows().at(1)->text(), u"Quick & Real  ✓"_qs);
    EXPECT_EQ(list->rows().at(4)->text(), u"Fast portrait  ✓"_qs);

    // Choosing a row hands its kit on (applied when ready, else "Set up this mode?").
    clickComposer(list->rows().at(1));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(w.kits, QStringList{u"fc-real"_qs});
}

// An empty label shows "Case" in the dim tint, with the long tooltip and no hover tag. A long
// label switches to accent and keeps the button within maxWidth. text() keeps the full label,
// while the shown caption is cut with an ellipsis.
TEST(HomeComposer, CasesLabelShowsTheAppliedCaseCutToOneLine) {
    ComposerWindow w;
    HomeComposerCasesButton* cases = w.composer()->casesButton();
    w.settings().setActiveCaseLabel(QString());
    w.settle();
    EXPECT_EQ(cases->text(), u"Case"_qs);
    EXPECT_EQ(cases->tint(), DT::textDim);
    EXPECT_EQ(
        cases->toolTip(),
        u"Cases: ready-made setups — model, speed, realism and a starter prompt in one pick"_qs);
    EXPECT_FALSE(HoverTag::of(cases));

    const QString label = u"Portrait Pro · Coherent people (instant) with a much longer name"_qs;
    w.settings().setActiveCaseLabel(label);
    w.settle();
    EXPECT_EQ(cases->text(), label);
    EXPECT_EQ(cases->tint(), DT::accent);
    EXPECT_LE(cases->width(), HomeComposerCasesButton::maxWidth);
    EXPECT_TRUE(cases->shownCaption().endsWith(u"…"_qs));
    // Persisted: a new window reads it back.
    ComposerWindow again;
    EXPECT_EQ(again.composer()->casesButton()->text(), label);
}

// Uses the first two models of the effective catalogue. An unknown id shows the generic "Model"
// text. Picking finds the menu action whose data is the wanted id.
TEST(HomeComposer, ModelButtonNamesTheSelectionAndOpensTheModelMenu) {
    ComposerWindow w;
    StudioModel& model = w.model();
    const QList<ModelInfo> all = model.effectiveCatalog().models();
    ASSERT_GE(all.size(), 2);
    model.setSelectedModelID(all.at(0).id);
    HomeComposerModelButton* button = w.composer()->modelButton();
    EXPECT_EQ(button->text(), all.at(0).displayName);
    EXPECT_EQ(button->toolTip(),
              u"Generation model — downloaded models appear here automatically"_qs);
    model.setSelectedModelID(u"no-such-model"_qs);
    EXPECT_EQ(button->text(), u"Model"_qs);

    clickComposer(button);
    ModelMenu* menu = w.composer()->modelMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    QAction* pick = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toString() == all.at(1).id) pick = a;
    ASSERT_TRUE(pick);
    // Triggering the action selects the model without needing the menu's geometry. hide() then
    // closes the menu the click opened.
    pick->trigger();
    menu->hide();
    EXPECT_EQ(model.selectedModelID(), all.at(1).id);
    EXPECT_EQ(button->text(), all.at(1).displayName);
}

// At 1080×720 with a long case label set, the field must keep at least 120 px. Every control's
// geometry must still lie inside the composer's rect.
TEST(HomeComposer, ANarrowWindowKeepsRoomForThePrompt) {
    ComposerWindow w({}, closedPortBase(), {1080, 720});
    w.settings().setActiveCaseLabel(u"Creator Studio · Influencer starter"_qs);
    w.settle();
    HomeComposer* composer = w.composer();
    EXPECT_GE(composer->field()->width(), 120);
    // Every control stays inside the card.
    for (QWidget* c : std::initializer_list<QWidget*>{
             composer->photorealButton(), composer->speedButton(), composer->casesButton(),
             composer->modelButton(), composer->generateButton()})
        EXPECT_TRUE(composer->rect().contains(c->geometry())) << c->objectName().toStdString();
}
