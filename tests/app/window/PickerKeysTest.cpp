// The studio's popover pickers and menus (the settings panel's model picker, the sketch
// editor's style menu, the rail's workspace menu, the canvas's project menu, and on the home
// page the recents' project menu, a case's kits and the composer's speed and cases menus)
// worked from the keyboard in the whole window: opened from their button they take the keys on
// the current row (the first where no row is current), Up and Down (Tab and Shift+Tab too) move
// over the rows past the headings and round the ends, Return picks the row as a click does,
// and Escape leaves the choice as it was; closed either way, they give the keys back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <functional>

#include "Coro.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/canvas/CanvasRules.h"
#include "app/canvas/CanvasTopBar.h"
#include "app/canvas/EditorLayer.h"
#include "app/design/Popover.h"
#include "app/generate/ModelSection.h"
#include "app/generate/PromptField.h"
#include "app/generate/SettingsPanel.h"
#include "app/home/CaseCard.h"
#include "app/home/CaseRow.h"
#include "app/home/HomeArea.h"
#include "app/home/HomeComposer.h"
#include "app/home/HomeComposerMenus.h"
#include "app/home/HomeComposerParts.h"
#include "app/home/HomeComposerRules.h"
#include "app/home/HomeKits.h"
#include "app/home/HomeRecents.h"
#include "app/home/ProjectFilterButton.h"
#include "app/home/ProjectMenuList.h"
#include "app/home/StudioCases.h"
#include "app/library/ModelPickerModel.h"
#include "app/library/PrivateLock.h"
#include "app/rail/ModeMenu.h"
#include "app/rail/ModeMenuRules.h"
#include "app/rail/RailColumn.h"
#include "app/rail/WorkspaceButton.h"
#include "app/sketch/SketchCanvas.h"
#include "app/sketch/SketchLayer.h"
#include "app/sketch/SketchRules.h"
#include "app/sketch/SketchStylePicker.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "engine/installer/EngineProcess.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// The studio window on screen and active (keys go to its focus), connected to the engine.
struct KeysStudio {
    WindowFixture w;

    KeysStudio() {
        QWidget& window = w.app->window();
        window.resize(1560, 940);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        w.state().workspace().setShowHome(false);
        QCoreApplication::processEvents();
        run(w.view().autoStartEngineOnce());
        EXPECT_TRUE(waitUntil([&] { return !w.view().model().engineModels().isEmpty(); }));
    }
    StudioModel& model() { return w.view().model(); }

    // A key pressed on the keyboard: it goes to whatever has the focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, mods);
    }

    ModelSection* modelSection() {
        WorkspaceState& workspace = w.state().workspace();
        workspace.setLeftPanel(LeftPanel::config);
        workspace.setShowLeftPanel(true);
        QCoreApplication::processEvents();
        w.view().leftModule()->panelHost()->settle();
        auto* panel = w.view().findChild<SettingsPanel*>();
        return panel ? panel->modelSection() : nullptr;
    }
    SketchStylePicker* stylePicker() {
        w.state().overlays().setShowSketch(true);
        QCoreApplication::processEvents();
        auto* layer = qobject_cast<SketchLayer*>(w.view().overlays(OverlayLevel::sketch).value(0));
        if (!layer) return nullptr;
        layer->settle();
        return layer->editor() ? layer->editor()->stylePicker() : nullptr;
    }
    WorkspaceButton* workspaceButton() {
        return qobject_cast<RailColumn*>(w.view().leftModule()->rail())->workspaceButton();
    }
    // Project folders beside the default one, listed once the model has looked again.
    void addProjects(const QStringList& names) {
        for (const QString& name : names) QDir().mkpath(model().service().store().projectDir(name));
        run(model().refresh());
    }
    // The home page, on screen.
    void showHome() {
        w.state().workspace().setShowHome(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(waitForStudio(w.view()));
    }
    template <class T>
    T* find() {
        return w.view().findChild<T*>();
    }
};

// One picker: its button, its popover while open, what each row stands for, every row in the
// order shown, and what is chosen now (none for a menu of actions, where no row is current).
struct KeyPicker {
    QAbstractButton* button = nullptr;
    std::function<Popover*()> popover;
    std::function<QString(QWidget*)> rowValue;
    QStringList rows;
    std::function<QString()> chosen;
    // The text field one types in beside the picker.
    std::function<QWidget*()> field;
};

struct KeyPickerCase {
    const char* name;
    std::function<KeyPicker(KeysStudio&)> make;
};

const std::vector<KeyPickerCase>& keyPickerCases() {
    static const std::vector<KeyPickerCase> cases = {
        {"model picker",
         [](KeysStudio& s) {
             ModelSection* section = s.modelSection();
             KeyPicker p;
             p.button = section->modelButton();
             p.popover = [section] { return section->popover(); };
             p.rowValue = [](QWidget* row) { return row->property("modelID").toString(); };
             QSettings settings;
             for (const ModelPickerGroup& g : ModelPickerModel::popoverGroups(
                      s.model().effectiveCatalog(), s.model().selectedModelID(),
                      PrivateLock::read(settings, false)))
                 for (const ModelPickerRow& row : g.rows) p.rows.append(row.model.id);
             p.chosen = [&s] { return s.model().selectedModelID(); };
             p.field = [&s] { return s.w.view().findChild<PromptField*>(); };
             return p;
         }},
        {"sketch style",
         [](KeysStudio& s) {
             SketchStylePicker* picker = s.stylePicker();
             KeyPicker p;
             p.button = picker;
             p.popover = [picker] { return picker->popover(); };
             p.rowValue = [](QWidget* row) {
                 auto* b = qobject_cast<QAbstractButton*>(row);
                 return b ? b->text() : QString();
             };
             for (const SketchStyle& style : SketchRules::styles()) p.rows.append(style.label);
             p.chosen = [picker] { return SketchRules::styles()[picker->styleIndex()].label; };
             p.field = [&s] {
                 auto* layer =
                     qobject_cast<SketchLayer*>(s.w.view().overlays(OverlayLevel::sketch).value(0));
                 return layer && layer->editor() ? layer->editor()->promptField() : nullptr;
             };
             return p;
         }},
        {"workspace menu",
         [](KeysStudio& s) {
             WorkspaceButton* button = s.workspaceButton();
             WorkspaceState& workspace = s.w.state().workspace();
             KeyPicker p;
             p.button = button;
             p.popover = [button] { return button->popover(); };
             p.rowValue = [](QWidget* row) {
                 auto* r = qobject_cast<ModeMenuRow*>(row);
                 return r ? appModeName(r->item().mode) : QString();
             };
             for (const ModeMenuItem& item : ModeMenuRules::items())
                 p.rows.append(appModeName(item.mode));
             p.chosen = [&workspace] { return appModeName(workspace.appMode()); };
             p.field = [&s] { return s.w.view().findChild<PromptField*>(); };
             return p;
         }},
        {"canvas project menu",
         [](KeysStudio& s) {
             s.addProjects({u"Beach"_qs, u"Studio shots"_qs});
             auto* bar = s.find<CanvasTopBar>();
             KeyPicker p;
             p.button = bar->projectButton();
             p.popover = [bar] { return bar->projectMenu(); };
             p.rowValue = [](QWidget* row) {
                 auto* b = qobject_cast<QAbstractButton*>(row);
                 return b ? b->text() : QString();
             };
             p.rows = QStringList{u"New project…"_qs} +
                      CanvasRules::visibleProjects(s.model().projects(), {}, false);
             // The first project: the next row down is another project, not "New project…".
             s.model().setSelectedProject(p.rows[1]);
             p.chosen = [&s] { return s.model().selectedProject(); };
             return p;
         }},
        {"home project menu",
         [](KeysStudio& s) {
             s.addProjects({u"Beach"_qs, u"Studio shots"_qs});
             s.showHome();
             auto* recents = s.find<HomeRecents>();
             HomeState& home = s.w.view().findChild<HomeServices*>()->state();
             const auto title = [](const std::optional<QString>& project) {
                 return project.value_or(u"All projects"_qs);
             };
             KeyPicker p;
             p.button = recents->filterButton();
             p.popover = [recents] { return recents->projectMenu(); };
             p.rowValue = [title](QWidget* row) {
                 auto* r = qobject_cast<ProjectMenuRow*>(row);
                 return r ? title(r->project()) : QString();
             };
             p.rows = QStringList{u"All projects"_qs} + s.model().projects();
             home.setHomeProject(p.rows[1]);
             p.chosen = [&home, title] { return title(home.homeProject()); };
             return p;
         }},
        {"composer speed menu",
         [](KeysStudio& s) {
             s.showHome();
             HomeComposer* composer = s.find<HomeComposer>();
             WindowSettings& settings = s.w.state().settings();
             KeyPicker p;
             p.button = composer->speedButton();
             p.popover = [composer] { return composer->speedMenu(); };
             p.rowValue = [](QWidget* row) {
                 auto* r = qobject_cast<HomeComposerMenuRow*>(row);
                 return r ? r->choice() : QString();
             };
             for (const composer::SpeedItem& item : composer::speedItems())
                 p.rows.append(item.mode);
             // The last mode: the next row down is "off", which is taken at once.
             settings.setFastMode(p.rows.last());
             p.chosen = [&settings] { return settings.fastMode(); };
             return p;
         }},
        {"composer cases menu",
         [](KeysStudio& s) {
             s.showHome();
             HomeComposer* composer = s.find<HomeComposer>();
             KeyPicker p;
             p.button = composer->casesButton();
             p.popover = [composer] { return composer->casesMenu(); };
             p.rowValue = [](QWidget* row) {
                 auto* r = qobject_cast<HomeComposerMenuRow*>(row);
                 return r ? r->choice() : QString();
             };
             for (const StudioCase& c : studioCases())
                 for (const SetupKit& kit : c.modes) p.rows.append(kit.id);
             return p;
         }},
        {"case kits",
         [](KeysStudio& s) {
             s.showHome();
             HomeKits* kits = s.find<HomeKits>();
             const StudioCase& first = studioCases().first();
             KeyPicker p;
             p.button = kits->card(first.id);
             p.popover = [kits] { return kits->popover(); };
             p.rowValue = [](QWidget* row) {
                 auto* r = qobject_cast<CaseRow*>(row);
                 return r ? r->kitID() : QString();
             };
             for (const SetupKit& kit : first.modes) p.rows.append(kit.id);
             return p;
         }},
    };
    return cases;
}

// Opens the picker from the keyboard: its button has the focus and Space presses it.
void openPickerByKeys(KeyPicker& p) {
    ASSERT_TRUE(p.button && p.button->isVisible());
    p.button->setFocus(Qt::TabFocusReason);
    KeysStudio::press(Qt::Key_Space);
    ASSERT_TRUE(p.popover() && p.popover()->isVisible());
}

// A click on the picker's button with the pointer brought over it first, as a hand does.
void clickPickerButton(const KeyPicker& p) {
    const QPoint middle = p.button->rect().center();
    QTest::mouseMove(p.button, middle);
    QTest::mouseClick(p.button, Qt::LeftButton, {}, middle);
    // The window goes on with its events before the hand does anything else.
    QCoreApplication::processEvents();
}

// What a text field holds.
QString fieldText(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(field)) return text->toPlainText();
    return {};
}

// The row that has the focus, "(outside)" when the focus is not in the open picker.
std::string focusedPickerRow(const KeyPicker& p) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !p.popover() || !p.popover()->isAncestorOf(focus)) return "(outside)";
    return p.rowValue(focus).toStdString();
}

}  // namespace

TEST(PickerKeys, OpenOnTheChosenRowAndArrowsMoveOverTheRowsRoundTheEnds) {
    for (const KeyPickerCase& c : keyPickerCases()) {
        SCOPED_TRACE(c.name);
        KeysStudio s;
        KeyPicker p = c.make(s);
        ASSERT_GE(p.rows.size(), 3);
        const qsizetype n = p.rows.size();
        const qsizetype at = p.chosen ? p.rows.indexOf(p.chosen()) : 0;
        ASSERT_GE(at, 0);
        const QString before = p.chosen ? p.chosen() : QString();
        const auto row = [&](qsizetype i) { return p.rows[i % n].toStdString(); };

        openPickerByKeys(p);
        EXPECT_EQ(focusedPickerRow(p), row(at));
        KeysStudio::press(Qt::Key_Down);
        EXPECT_EQ(focusedPickerRow(p), row(at + 1));
        KeysStudio::press(Qt::Key_Tab);
        EXPECT_EQ(focusedPickerRow(p), row(at + 2));
        KeysStudio::press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focusedPickerRow(p), row(at + 1));
        KeysStudio::press(Qt::Key_Up);
        EXPECT_EQ(focusedPickerRow(p), row(at));
        // Up from the first row comes round to the last, Down from the last to the first.
        for (qsizetype i = 0; i <= at; ++i) KeysStudio::press(Qt::Key_Up);
        EXPECT_EQ(focusedPickerRow(p), row(n - 1));
        KeysStudio::press(Qt::Key_Down);
        EXPECT_EQ(focusedPickerRow(p), row(0));
        // Moving is not choosing.
        if (p.chosen) {
            EXPECT_EQ(p.chosen().toStdString(), before.toStdString());
        }
        EXPECT_TRUE(p.popover()->isVisible());
    }
}

TEST(PickerKeys, ReturnPicksTheRowAsAClickDoesAndEscapeLeavesTheChoice) {
    for (const KeyPickerCase& c : keyPickerCases()) {
        SCOPED_TRACE(c.name);
        KeysStudio s;
        KeyPicker p = c.make(s);
        QSettings().setValue(ModelPickerModel::recentsKey, u"schnell"_qs);
        const qsizetype at = p.chosen ? p.rows.indexOf(p.chosen()) : 0;
        ASSERT_GE(at, 0);
        const QString before = p.chosen ? p.chosen() : QString();
        const QString next = p.rows[(at + 1) % p.rows.size()];

        openPickerByKeys(p);
        KeysStudio::press(Qt::Key_Down);
        KeysStudio::press(Qt::Key_Escape);
        EXPECT_FALSE(p.popover() && p.popover()->isVisible());
        if (p.chosen) {
            EXPECT_EQ(p.chosen().toStdString(), before.toStdString());
        }
        EXPECT_EQ(QApplication::focusWidget(), p.button);
        // A menu of actions: what Return sets going is another test's (the popover clicks the
        // row as for the others).
        if (!p.chosen) continue;

        openPickerByKeys(p);
        KeysStudio::press(Qt::Key_Down);
        KeysStudio::press(Qt::Key_Return);
        EXPECT_FALSE(p.popover() && p.popover()->isVisible());
        EXPECT_EQ(p.chosen().toStdString(), next.toStdString());
        // The workspace menu's button stays on screen in every workspace.
        EXPECT_EQ(QApplication::focusWidget(), p.button);
        // The model picker's pick leaves the recent models alone, as its click does.
        EXPECT_EQ(QSettings().value(ModelPickerModel::recentsKey).toString().toStdString(),
                  "schnell");
    }
}

TEST(PickerKeys, TheChosenModelFarDownTheListIsScrolledIntoViewAndFollowsTheKeys) {
    KeysStudio s;
    KeyPicker p = keyPickerCases()[0].make(s);
    // The last model: far below the first screenful of the list.
    s.model().setSelectedModelID(p.rows.last());
    openPickerByKeys(p);
    auto* scroll = p.popover()->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    const auto shown = [&] {
        QWidget* row = QApplication::focusWidget();
        const QRect box(row->mapTo(scroll->viewport(), QPoint()), row->size());
        return scroll->viewport()->rect().contains(box);
    };
    ASSERT_EQ(focusedPickerRow(p), p.rows.last().toStdString());
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(shown());
    KeysStudio::press(Qt::Key_Down);
    ASSERT_EQ(focusedPickerRow(p), p.rows.first().toStdString());
    EXPECT_TRUE(shown());
}

TEST(PickerKeys, OpenedWithTheMouseItGivesTheKeysBackWhereThePressLeftThem) {
    KeysStudio s;
    KeyPicker p = keyPickerCases()[0].make(s);
    auto* prompt = s.w.view().findChild<PromptField*>();
    ASSERT_TRUE(prompt && prompt->isVisible());
    prompt->setFocus(Qt::MouseFocusReason);
    const QPoint middle = p.button->rect().center();
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "a row's click");
        QTest::mousePress(p.button, Qt::LeftButton, {}, middle);
        QWidget* before = QApplication::focusWidget();
        ASSERT_NE(before, nullptr);
        QTest::mouseRelease(p.button, Qt::LeftButton, {}, middle);
        ASSERT_TRUE(p.popover() && p.popover()->isVisible());
        // The keys are the picker's while it is open.
        EXPECT_EQ(focusedPickerRow(p), p.chosen().toStdString());
        if (escape) {
            KeysStudio::press(Qt::Key_Escape);
        } else {
            QWidget* row = QApplication::focusWidget();
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        }
        EXPECT_FALSE(p.popover()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), before);
    }
}

TEST(PickerKeys, AMenuFilledAgainWhileOpenKeepsTheKeysOnTheirRowAndGivesThemBackAsItCloses) {
    KeysStudio s;
    // The composer's cases menu: a download ending while it is open marks its rows again.
    KeyPicker p = keyPickerCases()[6].make(s);
    openPickerByKeys(p);
    KeysStudio::press(Qt::Key_Down);
    KeysStudio::press(Qt::Key_Down);
    const std::string row = focusedPickerRow(p);
    ASSERT_EQ(row, p.rows[2].toStdString());
    QWidget* before = p.popover()->content();
    EngineProcess& process = s.w.context().engineProcess;
    FastTiers tiers = process.fastTiers();
    tiers[u"turbo"_qs].installed = !tiers[u"turbo"_qs].installed;
    process.setFastTiers(tiers);
    ASSERT_NE(p.popover()->content(), before);
    EXPECT_EQ(focusedPickerRow(p), row);
    KeysStudio::press(Qt::Key_Down);
    EXPECT_EQ(focusedPickerRow(p), p.rows[3].toStdString());
    KeysStudio::press(Qt::Key_Escape);
    EXPECT_FALSE(p.popover()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), p.button);
}

// Closed from the keyboard (Escape, or a row picked with Return) with the pointer still over
// its button, a picker opens again at the next click on that button.
TEST(PickerKeys, TheNextClickOnTheButtonOpensThePickerTheKeysClosed) {
    for (const KeyPickerCase& c : keyPickerCases()) {
        SCOPED_TRACE(c.name);
        KeysStudio s;
        KeyPicker p = c.make(s);
        ASSERT_TRUE(p.button && p.button->isVisible());
        for (const Qt::Key close : {Qt::Key_Escape, Qt::Key_Return}) {
            SCOPED_TRACE(close == Qt::Key_Escape ? "escape" : "return");
            // A menu of actions: Return on its row sets the action going (a kit is applied).
            if (close == Qt::Key_Return && !p.chosen) continue;
            clickPickerButton(p);
            ASSERT_TRUE(p.popover() && p.popover()->isVisible());
            if (close == Qt::Key_Return) KeysStudio::press(Qt::Key_Down);
            KeysStudio::press(close);
            ASSERT_FALSE(p.popover() && p.popover()->isVisible());
            clickPickerButton(p);
            EXPECT_TRUE(p.popover() && p.popover()->isVisible());
            // A click on the open picker's button closes it.
            clickPickerButton(p);
            EXPECT_FALSE(p.popover() && p.popover()->isVisible());
        }
    }
}

// Typing in a text field, the user clicks a picker's button and closes the picker with Escape:
// the keys are back in that field and the next letter lands there.
TEST(PickerKeys, APickerOpenedByAClickGivesTheKeysBackToTheFieldBeingTyped) {
    for (const KeyPickerCase& c : keyPickerCases()) {
        SCOPED_TRACE(c.name);
        KeysStudio s;
        KeyPicker p = c.make(s);
        if (!p.field) continue;  // a menu with no text field beside it
        QWidget* field = p.field();
        ASSERT_TRUE(field && field->isVisible());
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(field, QStringLiteral("A"));
        ASSERT_EQ(fieldText(field).toStdString(), "A");

        clickPickerButton(p);
        ASSERT_TRUE(p.popover() && p.popover()->isVisible());
        KeysStudio::press(Qt::Key_Escape);
        ASSERT_FALSE(p.popover() && p.popover()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), field);
        KeysStudio::press(Qt::Key_B);
        EXPECT_EQ(fieldText(field).toStdString(), "Ab");
    }
}
