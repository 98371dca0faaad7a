// The character studio in the real window: opened from the rail's Persona chip, its persona
// cards, menu and delete confirmation, the persona editor (seed field, FLUX and the negative
// prompt, LoRA options), the consistency card's seed lock, the model section, the scene
// pickers, the quality steppers, closing and reopening, the wheel over the panel's pickers, and
// a persona of a long name keeping the panel in its column.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineF>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>

#include "StudioWindow.h"
#include "app/character/InfluencerRules.h"
#include "app/character/PersonaCards.h"
#include "app/character/PersonaEditSheet.h"
#include "app/design/ElidedText.h"
#include "app/design/PanelSection.h"
#include "app/design/SymbolButton.h"
#include "app/design/Theme.h"
#include "kit/AppPaths.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

QJsonArray personasOnDisk() {
    QFile f(QDir(AppPaths::supportDir()).filePath("personas.json"));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).array();
}

QList<PersonaCard*> cards(InfluencerView* v) {
    return v->findChild<QWidget*>("personaCards")->findChildren<PersonaCard*>();
}

PersonaCard* selectedCard(InfluencerView* v) {
    for (PersonaCard* c : cards(v))
        if (c->isSelectedCard()) return c;
    return nullptr;
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Rolls the wheel one notch towards the user with the pointer resting at `at` (in the window),
// as the window system hands it over: to the widget under the pointer, and on to its parents
// while they leave it.
void wheelNotch(QWidget* window, const QPoint& at) {
    QWidget* under = window->childAt(at);
    if (!under) under = window;
    QWheelEvent wheel(under->mapFrom(window, at), window->mapToGlobal(at), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Handed over as QTest hands its mouse events: spontaneous, straight to notify (sendEvent
    // would mark it as the program's own, which no parent gets).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
    QCoreApplication::processEvents();
}

// Chooses entry `index` of a menu with the mouse: a click on the menu (which gives it the focus
// and opens its list), then a click on the entry. The list lets go a click that comes in its
// first moments (as the release of the press that opened it), so Return then takes the entry
// the click made current.
void clickEntry(QComboBox* box, int index) {
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCoreApplication::processEvents();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible());
    const QModelIndex item = box->model()->index(index, box->modelColumn());
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    QCoreApplication::processEvents();
    if (list->isVisible()) QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_FALSE(list->isVisible());
}

// The program's look, as its start applies it (the wheel rule for pickers with it), before the
// window is made.
void wearTheLook() {
    static const bool look = (Theme::apply(*qApp), true);
    (void)look;
}

// The studio at 1080×720 in the active window, on an engine with a realistic model, so "Pick
// the most realistic" shows.
InfluencerView* openSmallStudio(ScriptedStudio& s) {
    InfluencerView* v = openStudio(s.view());
    if (!v) return nullptr;
    QWidget* window = s.view().window();
    window->resize(1080, 720);
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    settle();
    return v;
}

QJsonArray realisticModels() {
    return {checkpointRow("juggernaut_xl_ragnarok_q6p_q8p.ckpt", "Juggernaut", "SDXL", true),
            checkpointRow("z_image_turbo_1.0_q6p.ckpt", "Z-Image Turbo", "Z-Image", true)};
}

// Opens the editor on the current persona with the consistency card's button.
PersonaEditSheet* openEditor(InfluencerView* v) {
    click(child<QPushButton>(v, "editCharacter"));
    return v->editor();
}

}  // namespace

TEST(InfluencerView, PersonaChipOpensTheStudioWithTheFirstCardCurrent) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    ASSERT_TRUE(v);
    settle();
    const QList<Persona> list = v->state().store().personas();
    ASSERT_EQ(cards(v).size(), 3);
    EXPECT_EQ(v->state().selectedPersonaID(), list.first().id);
    ASSERT_TRUE(selectedCard(v));
    EXPECT_EQ(selectedCard(v)->persona().id, list.first().id);
    int menus = 0;
    for (PersonaCard* c : cards(v)) menus += c->menuButton() ? 1 : 0;
    EXPECT_EQ(menus, 1);

    // Another card: highlighted, carries the menu, and the model chosen before is forgotten.
    v->state().setModelOverride("x.ckpt");
    click(cards(v).at(1));
    settle();
    EXPECT_EQ(selectedCard(v)->persona().id, list.at(1).id);
    EXPECT_TRUE(selectedCard(v)->menuButton());
    EXPECT_EQ(v->state().modelOverride(), QString());
}

TEST(InfluencerView, MenuDuplicatesAndDeletesWithConfirmation) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    settle();
    // A shipped persona's menu: Edit and Duplicate only.
    QMenu* menu = selectedCard(v)->menuButton()->menu();
    QStringList items;
    for (QAction* a : menu->actions()) items.append(a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, (QStringList{"Edit", "Duplicate"}));
    menu->actions().at(1)->trigger();
    settle();
    ASSERT_EQ(cards(v).size(), 4);
    PersonaCard* copy = selectedCard(v);
    EXPECT_EQ(copy, cards(v).last());
    EXPECT_TRUE(copy->persona().name.endsWith(" copy"));
    EXPECT_FALSE(copy->persona().builtin);

    items.clear();
    for (QAction* a : copy->menuButton()->menu()->actions())
        items.append(a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, (QStringList{"Edit", "Duplicate", "-", "Delete"}));
    copy->menuButton()->menu()->actions().last()->trigger();
    settle();
    auto* box = s.view().window()->findChild<QMessageBox*>("deletePersonaBox");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), "Delete this persona?");
    EXPECT_EQ(box->text(), "Delete this persona?");
    EXPECT_EQ(box->informativeText(), InfluencerRules::deleteMessage(copy->persona().name));
    auto* confirm = box->findChild<QPushButton*>("confirmDelete");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Delete " + v->state().store().personas().last().name);
    click(confirm);
    settle();
    EXPECT_EQ(cards(v).size(), 3);
    EXPECT_EQ(personasOnDisk().size(), 3);
    EXPECT_EQ(selectedCard(v), cards(v).first());
}

// The row of cards is wider than the panel: a card that becomes current where the row is
// scrolled out of sight (a duplicate or a new persona lands at its end, the first card after a
// deletion) is scrolled into view, so the card the studio works with is the one shown current.
TEST(InfluencerView, TheCurrentCardIsScrolledIntoView) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    settle();
    auto* scroll =
        qobject_cast<QScrollArea*>(child(v, "personaCards")->parentWidget()->parentWidget());
    ASSERT_TRUE(scroll);
    auto shownWhole = [&](PersonaCard* card) {
        const QRect inView(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
        return scroll->viewport()->rect().contains(inView);
    };

    selectedCard(v)->menuButton()->menu()->actions().at(1)->trigger();  // Duplicate
    settle();
    ASSERT_EQ(cards(v).size(), 4);
    ASSERT_EQ(selectedCard(v), cards(v).last());
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0) << "the row fits: nothing to show";
    EXPECT_TRUE(shownWhole(selectedCard(v)));

    // Deleting it makes the first card current again, at the row's other end.
    selectedCard(v)->menuButton()->menu()->actions().last()->trigger();
    settle();
    auto* box = s.view().window()->findChild<QMessageBox*>("deletePersonaBox");
    ASSERT_TRUE(box);
    click(box->findChild<QPushButton*>("confirmDelete"));
    settle();
    ASSERT_EQ(selectedCard(v), cards(v).first());
    EXPECT_TRUE(shownWhole(selectedCard(v)));

    // A new persona, saved from the editor, is the current card and in view.
    click(child(v, "newPersonaCard"));
    ASSERT_TRUE(v->editor());
    typeInto(v->editor()->nameField(), "Mia");
    click(v->editor()->saveButton());
    settle();
    ASSERT_EQ(selectedCard(v), cards(v).last());
    EXPECT_TRUE(shownWhole(selectedCard(v)));
}

TEST(InfluencerView, NewCardOpensTheEditorAndCancelAddsNothing) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    settle();
    click(child(v, "newPersonaCard"));
    PersonaEditSheet* sheet = v->editor();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->nameField()->text(), "New Character");
    EXPECT_EQ(sheet->persona().modelCkpt, v->state().store().personas().first().modelCkpt);
    click(sheet->findChild<QPushButton*>("cancel"));
    settle();
    EXPECT_EQ(cards(v).size(), 3);

    click(child(v, "newPersonaCard"));
    sheet = v->editor();
    typeInto(sheet->nameField(), "   ");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    typeInto(sheet->nameField(), " Mia ");
    click(sheet->saveButton());
    settle();
    ASSERT_EQ(cards(v).size(), 4);
    EXPECT_EQ(v->state().selectedPersona()->name, " Mia ");
    EXPECT_EQ(selectedCard(v), cards(v).last());
}

TEST(InfluencerView, EditorSeedField) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    settle();
    struct Case {
        bool on;
        QString text;
        std::optional<qint64> saved;
    };
    const Case cases[] = {
        {true, " 42 ", 42},          {true, "-7", -7},         {true, "+5", 5},
        {true, "abc", std::nullopt}, {true, "", std::nullopt}, {true, "42\n", std::nullopt},
        {false, "42", std::nullopt},
    };
    for (const Case& c : cases) {
        PersonaEditSheet* sheet = openEditor(v);
        ASSERT_TRUE(sheet);
        if (sheet->seedSwitch()->isChecked() != c.on) click(sheet->seedSwitch());
        if (c.on) {
            sheet->seedField()->setFocus();
            sheet->seedField()->selectAll();
            QTest::keyClick(sheet->seedField(), Qt::Key_Backspace);
            // A typed line end cannot reach a one-line field; the text is set as pasted.
            if (c.text.contains('\n'))
                sheet->seedField()->setText(c.text);
            else
                QTest::keyClicks(sheet->seedField(), c.text);
        }
        click(sheet->saveButton());
        settle();
        EXPECT_EQ(v->state().selectedPersona()->lockedSeed, c.saved) << c.text.toStdString();
    }
    // A locked seed shows in the editor when it opens again.
    PersonaEditSheet* sheet = openEditor(v);
    click(sheet->seedSwitch());
    typeInto(sheet->seedField(), "7788");
    click(sheet->saveButton());
    settle();
    sheet = openEditor(v);
    EXPECT_TRUE(sheet->seedSwitch()->isChecked());
    EXPECT_EQ(sheet->seedField()->text(), "7788");
    EXPECT_TRUE(sheet->findChild<QLabel*>("builtinBadge"));
    click(sheet->findChild<QPushButton*>("cancel"));
}

TEST(InfluencerView, FluxModelDisablesTheNegativeFieldAndKeepsItsText) {
    ScriptedStudio s({checkpointRow("flux_2_klein_4b_q6p.ckpt", "FLUX.2 klein 4B", "FLUX", true),
                      checkpointRow("juggernaut_xl.ckpt", "Juggernaut XL", "SDXL", true)},
                     {"persona_sdxl.safetensors", "flux_realism.safetensors"});
    InfluencerView* v = openStudio(s.view());
    settle();
    PersonaEditSheet* sheet = openEditor(v);
    ASSERT_TRUE(sheet);
    const QString negative = sheet->negativeField()->text();
    pickData(sheet->modelPicker(), "flux_2_klein_4b_q6p.ckpt");
    EXPECT_FALSE(sheet->negativeField()->isEnabled());
    EXPECT_EQ(sheet->negativeField()->text(), negative);
    EXPECT_EQ(sheet->negativeField()->placeholderText(), "This model ignores negative prompts");
    // Only the FLUX LoRA fits, marked as the realism pick.
    QStringList loras;
    for (int i = 0; i < sheet->loraPicker()->count(); ++i)
        loras.append(sheet->loraPicker()->itemText(i));
    EXPECT_EQ(loras, (QStringList{"None (prompt only)", "flux_realism.safetensors  ⭐"}));
    pickData(sheet->modelPicker(), QString());
    EXPECT_TRUE(sheet->negativeField()->isEnabled());
    EXPECT_EQ(sheet->loraPicker()->count(), 3);
    click(sheet->saveButton());
    settle();
    EXPECT_EQ(v->state().selectedPersona()->negativePrompt, negative);
}

TEST(InfluencerView, ConsistencySwitchLocksAndUnlocksTheSeed) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    settle();
    auto* toggle = child<character::SwitchToggle>(v, "seedLock");
    const int index = 0;
    const bool startedLocked = v->state().selectedPersona()->lockedSeed.has_value();
    if (startedLocked) click(toggle);
    EXPECT_FALSE(personasOnDisk().at(index).toObject().contains("lockedSeed"));
    EXPECT_FALSE(child(v, "newSeed")->isVisible());
    click(toggle);
    const qint64 seed = personasOnDisk().at(index).toObject().value("lockedSeed").toInteger();
    EXPECT_GE(seed, 1);
    EXPECT_LE(seed, 2000000000);
    EXPECT_EQ(child<QLabel>(v, "seedText")->text(), "Seed: " + QString::number(seed));
    EXPECT_TRUE(child(v, "newSeed")->isVisible());
    click(child(v, "newSeed"));
    EXPECT_EQ(personasOnDisk().at(index).toObject().value("lockedSeed").toInteger(),
              *v->state().selectedPersona()->lockedSeed);
    click(toggle);
    EXPECT_FALSE(personasOnDisk().at(index).toObject().contains("lockedSeed"));
    EXPECT_EQ(child<QLabel>(v, "seedText")->text(),
              "Off — each generation may be a different face");
}

TEST(InfluencerView, ModelSectionPicksTheMostRealisticInstalledModel) {
    ScriptedStudio s(
        {checkpointRow("juggernaut_xl_ragnarok_q6p_q8p.ckpt", "Juggernaut", "SDXL", true),
         checkpointRow("z_image_turbo_1.0_q6p.ckpt", "Z-Image Turbo", "Z-Image", true),
         checkpointRow("sd_v1.5.ckpt", "SD 1.5", "SD1.5", false)});
    InfluencerView* v = openStudio(s.view());
    settle();
    auto* best = child<character::ElidedButton>(v, "pickRealistic");
    ASSERT_TRUE(best->isVisible());
    // Cut to the column's width when it must be; the tooltip then carries the whole text.
    EXPECT_EQ(best->fullText(), "Pick the most realistic (Z-Image Turbo)");
    EXPECT_TRUE(best->text() == best->fullText() || best->toolTip() == best->fullText());
    auto* picker = child<QComboBox>(v, "modelPicker");
    EXPECT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(2), "Z-Image Turbo  ⭐");
    click(best);
    EXPECT_EQ(v->state().modelOverride(), "z_image_turbo_1.0_q6p.ckpt");
    EXPECT_FALSE(best->isVisible());
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_EQ(child<QLabel>(v, "modelStatus")->text(),
              "Selected: Z-Image Turbo · photorealistic ✓");
    // A distilled model ignores guidance: the slider is off and reads "Auto".
    EXPECT_FALSE(child(v, "cfgSlider")->isEnabled());
    EXPECT_EQ(child<QLabel>(v, "cfgValue")->text(), "Auto");
    pick(picker, 0);
    EXPECT_EQ(v->state().modelOverride(), QString());
    EXPECT_TRUE(best->isVisible());
}

TEST(InfluencerView, ScenePickersAndQualityControls) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    settle();
    auto* category = child<QComboBox>(v, "categoryPicker");
    auto* scene = child<QComboBox>(v, "scenePicker");
    EXPECT_EQ(scene->count(), 366);
    EXPECT_EQ(scene->currentText(), "Outdoor Cafe");
    EXPECT_EQ(category->findText("★ Favorites"), -1);
    pick(category, category->findText("Travel & City"));
    EXPECT_EQ(v->state().scene(), "paris_street");
    click(child(v, "favoriteButton"));
    EXPECT_EQ(child<SymbolButton>(v, "favoriteButton")->symbol(), "star.fill");
    EXPECT_NE(category->findText("★ Favorites"), -1);
    pick(category, category->findText("Custom Scene"));
    EXPECT_TRUE(child(v, "customScene")->isVisible());
    EXPECT_FALSE(scene->isVisible());
    EXPECT_EQ(v->state().scene(), "paris_street");
    typeInto(child<QLineEdit>(v, "customScene"), "on a rooftop");
    EXPECT_EQ(v->state().customScene(), "on a rooftop");

    // The pack stepper goes by two within 2…30.
    auto* pack = child<character::Stepper>(v, "packCount");
    for (int expected : {8, 10}) {
        click(pack->plusButton());
        EXPECT_EQ(v->state().packCount(), expected);
    }
    for (int i = 0; i < 20; ++i) click(pack->plusButton());
    EXPECT_EQ(v->state().packCount(), 30);
    EXPECT_FALSE(pack->plusButton()->isEnabled());
    for (int i = 0; i < 20; ++i)
        if (pack->minusButton()->isEnabled()) click(pack->minusButton());
    EXPECT_EQ(v->state().packCount(), 2);
    EXPECT_EQ(child<QPushButton>(v, "packButton")->text(), "Generate 2-item Pack");
    auto* variations = child<character::Stepper>(v, "variations");
    for (int i = 0; i < 10; ++i)
        if (variations->plusButton()->isEnabled()) click(variations->plusButton());
    EXPECT_EQ(v->state().variations(), 8);
    EXPECT_EQ(child<QPushButton>(v, "generateButton")->text(), "Generate 8 Influencer Images");
    click(child<character::SegmentedPicker>(v, "qualityPicker")->segment("4k"));
    EXPECT_EQ(child<QLabel>(v, "outputNote")->text(), "Output: 1344×1664 → 4K upscale");
    click(child<character::SegmentedPicker>(v, "aspectPicker")->segment("1:1"));
    EXPECT_EQ(child<QLabel>(v, "outputNote")->text(), "Output: 1536×1536 → 4K upscale");
}

TEST(InfluencerView, CloseButtonsHideThePanelAndReopeningStartsAfresh) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    settle();
    click(child(v, "favoriteButton"));
    typeInto(child<QLineEdit>(v, "handleField"), "@mia");
    click(child(v, "closeChevron"));
    EXPECT_FALSE(s.view().state().workspace().showLeftPanel());
    settle();
    v = openStudio(s.view());
    ASSERT_TRUE(v);
    settle();
    EXPECT_EQ(v->state().watermark(), QString());
    EXPECT_EQ(v->state().favorites(), QSet<QString>{"cafe_outdoor"});
    click(child(v, "closeButton"));
    EXPECT_FALSE(s.view().state().workspace().showLeftPanel());
}

// A long model name on "Pick the most realistic (…)" and a long LoRA line stay inside the
// column: every card keeps its right edge in the panel, at 1080×720 as at 1920×1080.
TEST(InfluencerView, LongModelAndLoraNamesKeepEveryCardWhole) {
    const QString longLabel =
        "Z-Image Turbo photoreal portrait edition with a very long name "
        "v2.1 (bf16, 8 steps)";
    ScriptedStudio s({checkpointRow("z_image_turbo_portrait.ckpt", longLabel, "Z-Image", true),
                      checkpointRow("sd_v1.5_f16.ckpt", "SD 1.5", "SD1.5", true)});
    InfluencerView* v = openStudio(s.view());
    ASSERT_TRUE(v);
    Persona p = InfluencerRules::blankPersona("sd_v1.5_f16.ckpt");
    p.name = "Wide";
    p.loraFile =
        "persona_wide_character_lora_trained_on_forty_portraits_rank16_final_v3."
        "safetensors";
    v->state().saveFromEditor(p);
    for (const QSize size : {QSize(1080, 720), QSize(1920, 1080)}) {
        s.view().window()->resize(size);
        settle();
        auto* best = child<character::ElidedButton>(v, "pickRealistic");
        ASSERT_TRUE(best->isVisible());
        EXPECT_TRUE(best->text().endsWith(QChar(0x2026)));
        EXPECT_EQ(best->toolTip(), "Pick the most realistic (" + longLabel + ")");
        auto* lora = child<character::ElidedLabel>(child(v, "loraRow"), "text");
        EXPECT_EQ(lora->toolTip(), InfluencerRules::loraRowText(p));
        EXPECT_TRUE(lora->text().endsWith("(weight 0.85)")) << lora->text().toStdString();
        auto* scroll = child<QScrollArea>(v, "influencerScroll");
        const int right = scroll->viewport()->width();
        for (PanelSection* card : scroll->widget()->findChildren<PanelSection*>()) {
            if (!card->isVisible()) continue;
            const QRect r(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
            EXPECT_LE(r.right(), right)
                << card->objectName().toStdString() << " at " << size.width();
        }
        for (QWidget* w : {static_cast<QWidget*>(best), child(v, "loraRow")}) {
            const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            EXPECT_LE(r.right(), right) << w->objectName().toStdString() << " at " << size.width();
        }
    }
}

// The persona's LoRA stays the chosen entry of the editor's picker also when it is not among
// the ones offered, and says why: a file the engine no longer lists is missing, a listed one of
// another family is for another architecture. The warning says what a run will do with it.
TEST(InfluencerView, TheEditorSaysWhetherThePersonasLoraIsMissingOrForAnotherModel) {
    const QString flux = "flux_2_klein_4b_q6p.ckpt";
    const QString swapped =
        "⚠︎ This LoRA doesn't match the base model — it will be swapped for "
        "flux_realism.safetensors at generation.";
    struct Case {
        QString model;
        QString lora;
        QString shown;
        QString warning;
    };
    const QList<Case> cases = {
        {QString(), "style2.safetensors", "style2.safetensors  ⚠︎ missing",
         PersonaEditSheet::missingLoraText},
        {flux, "persona_sdxl.safetensors", "persona_sdxl.safetensors  ⚠︎ wrong architecture",
         swapped},
        {flux, "old_sdxl.safetensors", "old_sdxl.safetensors  ⚠︎ missing", swapped},
        {flux, "flux_realism.safetensors", "flux_realism.safetensors  ⭐", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lora.toStdString());
        ScriptedStudio s({checkpointRow(flux, "FLUX.2 klein 4B", "FLUX", true)},
                         {"persona_sdxl.safetensors", "flux_realism.safetensors"});
        InfluencerView* v = openStudio(s.view());
        settle();
        Persona p = *v->state().selectedPersona();
        p.modelCkpt = c.model;
        p.loraFile = c.lora;
        v->state().store().update(p);
        settle();
        PersonaEditSheet* sheet = openEditor(v);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->loraPicker()->currentText(), c.shown);
        EXPECT_EQ(sheet->loraWarning()->isVisibleTo(sheet), !c.warning.isEmpty());
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(sheet->loraWarning()->text(), c.warning);
        }
        // Saved unchanged: the persona keeps naming its LoRA.
        click(sheet->saveButton());
        settle();
        EXPECT_EQ(v->state().selectedPersona()->loraFile, c.lora);
    }
}

// The button that hides under its click hands the focus to the Category picker; scrolling the
// panel with the pointer resting in it then slides that picker under the pointer. The panel goes
// on scrolling and the chosen category and scene stay.
TEST(InfluencerView, ScrollingThePanelPastTheFocusedPickerLeavesItsChoice) {
    wearTheLook();
    ScriptedStudio s(realisticModels());
    InfluencerView* v = openSmallStudio(s);
    ASSERT_TRUE(v);
    QWidget* window = s.view().window();
    auto* category = child<QComboBox>(v, "categoryPicker");
    auto* scene = child<QComboBox>(v, "scenePicker");
    ASSERT_EQ(category->currentText(), "All");
    ASSERT_EQ(scene->currentText(), "Outdoor Cafe");
    click(child(v, "pickRealistic"));
    settle();
    ASSERT_FALSE(child(v, "pickRealistic")->isVisible());
    ASSERT_TRUE(category->hasFocus());

    // The pointer rests two notches above the picker, so the picker slides under it.
    auto* scroll = child<QScrollArea>(v, "influencerScroll");
    QScrollBar* bar = scroll->verticalScrollBar();
    const int notchStep = QApplication::wheelScrollLines() * bar->singleStep();
    const QPoint rest =
        category->mapTo(window, category->rect().center()) - QPoint(0, 2 * notchStep);
    ASSERT_TRUE(QRect(scroll->viewport()->mapTo(window, QPoint()), scroll->viewport()->size())
                    .contains(rest));
    int overCategory = 0;
    for (int notch = 0; notch < 40 && bar->value() < bar->maximum(); ++notch) {
        if (window->childAt(rest) == category) ++overCategory;
        wheelNotch(window, rest);
    }
    // The picker did pass under the pointer, and the panel scrolled to its end past it.
    EXPECT_GT(overCategory, 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(category->currentText(), "All");
    EXPECT_EQ(v->state().category(), "All");
    EXPECT_EQ(v->state().scene(), "cafe_outdoor");
    EXPECT_FALSE(child(v, "customScene")->isVisible());
    EXPECT_TRUE(category->hasFocus());
}

// Each menu of the panel, chosen with the mouse (so it keeps the focus), then the wheel rolled
// over it: the panel scrolls and the choice stays. Its keys still change it.
TEST(InfluencerView, AMenuChosenWithTheMouseKeepsItsChoiceUnderTheWheel) {
    wearTheLook();
    ScriptedStudio s(realisticModels());
    InfluencerView* v = openSmallStudio(s);
    ASSERT_TRUE(v);
    QWidget* window = s.view().window();
    auto* scroll = child<QScrollArea>(v, "influencerScroll");
    QScrollBar* bar = scroll->verticalScrollBar();
    struct Case {
        const char* menu;
        int entry;
        std::function<QString()> chosen;  // what the studio took from the menu
    };
    const QList<Case> cases{
        {"modelPicker", 1, [&] { return v->state().modelOverride(); }},
        {"categoryPicker", 0, [&] { return v->state().category(); }},
        {"scenePicker", 2, [&] { return v->state().scene(); }},
        {"outfitPicker", 1, [&] { return v->state().outfit(); }},
        {"posePicker", 1, [&] { return v->state().pose(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        auto* box = child<QComboBox>(v, c.menu);
        ASSERT_TRUE(box && box->isVisible());
        // The menu near the top of the view, with panel left to scroll below it.
        bar->setValue(box->mapTo(scroll->widget(), QPoint()).y() - 60);
        settle();
        ASSERT_LT(bar->value(), bar->maximum());
        clickEntry(box, c.entry);
        ASSERT_TRUE(box->hasFocus());
        ASSERT_EQ(box->currentIndex(), c.entry);
        const QString chosen = c.chosen();
        const int before = bar->value();
        wheelNotch(window, box->mapTo(window, box->rect().center()));
        EXPECT_GT(bar->value(), before);
        EXPECT_EQ(box->currentIndex(), c.entry);
        EXPECT_EQ(c.chosen(), chosen);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentIndex(), c.entry + 1);
    }
}

// A persona of a long name of many scripts (emoji, combining marks, right-to-left words,
// quotes, dots and slashes), more emoji than its avatar holds and a long handle: every section
// keeps to the panel's column at 1080×720 and 1920×1080, the panel does not scroll sideways,
// the folder row is cut with "…" (the whole project name in its tooltip), and the emoji stays
// inside its circle.
TEST(InfluencerView, ALongPersonaNameKeepsThePanelInItsColumn) {
    wearTheLook();
    ScriptedStudio s(realisticModels());
    InfluencerView* v = openSmallStudio(s);
    ASSERT_TRUE(v);
    const QString name = "  Café ñ é\u0301\u0301 🐉🌋👩\u200d🚀 שלום עולם مرحبا \"q\" … ../x  ZZ";
    const QString emoji = "🐉éx🌋";
    click(child(v, "newPersonaCard"));
    PersonaEditSheet* sheet = v->editor();
    ASSERT_TRUE(sheet);
    // Pasted into the fields.
    for (const auto& [field, text] : {std::pair{sheet->nameField(), name},
                                      std::pair{sheet->findChild<QLineEdit*>("emoji"), emoji}}) {
        field->setFocus();
        field->selectAll();
        field->insert(text);
    }
    click(sheet->saveButton());
    settle();
    ASSERT_EQ(v->state().selectedPersona()->name, name);
    ASSERT_EQ(v->state().selectedPersona()->emoji, emoji);
    typeInto(child<QLineEdit>(v, "handleField"), "@cafe.dragon.daily.adventures.official.account");
    const QString project = v->state().projectOf(*v->state().selectedPersona());

    auto* scroll = child<QScrollArea>(v, "influencerScroll");
    for (const QSize size : {QSize(1080, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        s.view().window()->resize(size);
        settle();
        // The studio keeps to its column and its scroll bar stays on screen.
        QWidget* column = v->parentWidget();
        EXPECT_LE(v->geometry().right(), column->rect().right());
        QScrollBar* bar = scroll->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_LE(bar->mapTo(column, QPoint(bar->width(), 0)).x(), column->width());
        // Nothing to scroll sideways: the content is as wide as the view.
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        const int right = scroll->viewport()->width();
        for (PanelSection* card : scroll->widget()->findChildren<PanelSection*>()) {
            if (!card->isVisible()) continue;
            const QRect r(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
            EXPECT_LE(r.right(), right) << card->objectName().toStdString();
        }
        for (const char* part : {"projectName", "revealFolder", "handleField", "seedLock",
                                 "exportButton", "categoryPicker"}) {
            QWidget* w = child(v, part);
            const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            EXPECT_LE(r.right(), right) << part;
        }
        auto* folder = child<character::ElidedLabel>(v, "projectName");
        ASSERT_TRUE(folder);
        EXPECT_EQ(folder->fullText(), project);
        EXPECT_EQ(folder->toolTip(), project);
        EXPECT_TRUE(folder->text().contains(QChar(0x2026))) << folder->text().toStdString();
        EXPECT_FALSE(folder->text().contains(QLatin1Char('\n')));
    }

    // The card's emoji stays inside its avatar circle: outside the circle the card looks as
    // it does with no emoji at all.
    PersonaCard* card = selectedCard(v);
    ASSERT_TRUE(card);
    Persona bare = card->persona();
    bare.emoji.clear();
    PersonaCard blank(bare, true, nullptr);
    const QImage shown = card->grab().toImage();
    const QImage without = blank.grab().toImage();
    ASSERT_EQ(shown.size(), without.size());
    const qreal dpr = shown.devicePixelRatio();
    const QPointF centre(card->width() / 2.0, 10 + 24);
    int outside = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QPointF at(x / dpr, y / dpr);
            if (QLineF(at, centre).length() <= 25 || at.y() > 60) continue;
            if (shown.pixel(x, y) != without.pixel(x, y)) ++outside;
        }
    EXPECT_EQ(outside, 0);
}

// A history picture chosen as the persona's reference and then deleted from the image workspace
// beside the panel: the consistency card and the editor name it as missing, since the shots go
// without it, instead of still saying it is attached.
TEST(InfluencerView, AReferenceDeletedFromTheHistoryIsNamedMissing) {
    ScriptedStudio s;
    const QString project = s.model().selectedProject();
    const GenerationStore store(AppPaths::projectsRoot());
    QDir().mkpath(store.projectDir(project));
    const QString face = QDir(store.projectDir(project)).filePath("face.png");
    ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(face));
    store.registerImage(project, "face.png", 16, 16, "face", "tool",
                        QDateTime::currentDateTimeUtc());
    run(s.model().refresh());
    ASSERT_EQ(s.model().history().size(), 1);

    character::setChooser([&](QWidget*, bool, const QString&,
                              std::function<void(const QString&)> chosen) { chosen(face); });
    InfluencerView* v = openStudio(s.view());
    ASSERT_TRUE(v);
    settle();
    PersonaEditSheet* sheet = openEditor(v);
    ASSERT_TRUE(sheet);
    click(sheet->findChild<QPushButton*>("chooseReference"));
    click(sheet->saveButton());
    settle();
    character::setChooser({});
    ASSERT_EQ(v->state().selectedPersona()->referenceImagePath, face);
    auto* row = child<ElidedLabel>(child(v, "referenceRow"), "text");
    EXPECT_EQ(row->fullText(), "Reference image attached");

    // Deleted as the engine deletes an image: its file and its entry go, the history is read.
    ASSERT_TRUE(QFile::remove(face));
    QFile manifest(store.manifestURL(project));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
    manifest.write(GenerationStore::encodeManifest({}));
    manifest.close();
    run(s.model().refresh());
    ASSERT_TRUE(s.model().history().isEmpty());
    settle();
    const QString missing = InfluencerRules::referenceRowText(v->state().selectedPersona(), false);
    EXPECT_EQ(missing, "Reference image missing (face.png) — shots go without it");
    EXPECT_EQ(row->fullText(), missing);

    sheet = openEditor(v);
    ASSERT_TRUE(sheet);
    QStringList texts;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->isVisible()) texts << label->text();
    EXPECT_TRUE(texts.contains("face.png — no longer there")) << texts.join(" | ").toStdString();
    // Saved unchanged, the persona keeps its reference: putting the file back brings it back.
    click(sheet->saveButton());
    settle();
    EXPECT_EQ(v->state().selectedPersona()->referenceImagePath, face);
}

// The base model picked in the editor is the persona's: it is saved, shown when the editor opens
// again, and kept when another persona is chosen and this one chosen back.
TEST(InfluencerView, TheBaseModelPickedInTheEditorStaysWithThePersona) {
    ScriptedStudio s(realisticModels());
    InfluencerView* v = openStudio(s.view());
    ASSERT_TRUE(v);
    settle();
    const QUuid first = v->state().selectedPersona()->id;
    const QString ckpt = "juggernaut_xl_ragnarok_q6p_q8p.ckpt";
    PersonaEditSheet* sheet = openEditor(v);
    ASSERT_TRUE(sheet);
    pickData(sheet->modelPicker(), ckpt);
    EXPECT_EQ(sheet->modelPicker()->currentData().toString(), ckpt);
    click(sheet->saveButton());
    settle();
    EXPECT_EQ(v->state().selectedPersona()->modelCkpt, ckpt);
    EXPECT_EQ(personasOnDisk().at(0).toObject().value("modelCkpt").toString(), ckpt);

    sheet = openEditor(v);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->modelPicker()->currentData().toString(), ckpt);
    click(sheet->findChild<QPushButton*>("cancel"));
    settle();

    click(cards(v).at(1));
    settle();
    ASSERT_NE(v->state().selectedPersona()->id, first);
    click(cards(v).at(0));
    settle();
    ASSERT_EQ(v->state().selectedPersona()->id, first);
    EXPECT_EQ(v->state().selectedPersona()->modelCkpt, ckpt);
    sheet = openEditor(v);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->modelPicker()->currentData().toString(), ckpt);
    EXPECT_EQ(child<QComboBox>(v, "modelPicker")->currentData().toString(), QString());
    click(sheet->findChild<QPushButton*>("cancel"));
    settle();
    EXPECT_EQ(personasOnDisk().at(0).toObject().value("modelCkpt").toString(), ckpt);
}
