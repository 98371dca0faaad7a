// The menu bar: which commands are enabled for which window record, what each one calls, and
// that a focused text field keeps its editing keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/shell/StudioCommands.h"
#include "app/shell/TextFieldShortcutGuard.h"

namespace kelmora {
namespace {

using Command = StudioCommands::Command;

// The commands the enable table walks: in every case, any of them other than generate and the
// three image commands is expected to be enabled, quit and checkForUpdates included.
const Command kAll[] = {
    Command::generate,          Command::exportImage,     Command::copyImage,
    Command::deleteImage,       Command::fitView,         Command::historyNext,
    Command::historyPrev,       Command::commandPalette,  Command::toggleLeftPanel,
    Command::keyboardShortcuts, Command::checkForUpdates, Command::quit};

// A record offering every action, each of which writes its own name.
AppMenuActions everything(QStringList& calls, bool hasImage) {
    // Fields not assigned below keep their defaults, so each copy differs from `empty` only in
    // what this function sets.
    AppMenuActions a;
    // A factory of callbacks: each call makes a closure holding `calls` by reference and the
    // literal's pointer, so the list must outlive every record made here, and copies of a record
    // still write to the same list.
    auto note = [&calls](const char* name) { return [&calls, name] { calls << name; }; };
    a.generate = note("generate");
    a.exportImage = note("exportImage");
    a.copyImage = note("copyImage");
    a.deleteImage = note("deleteImage");
    a.commandPalette = note("commandPalette");
    // The palette's key and its menu item have separate actions; the palette tests below tell them
    // apart by these two names.
    a.paletteKey = note("paletteKey");
    a.shortcutsSheet = note("shortcutsSheet");
    a.fitView = note("fitView");
    a.historyNext = note("historyNext");
    a.historyPrev = note("historyPrev");
    a.preferences = note("preferences");
    a.toggleLeftPanel = note("toggleLeftPanel");
    // Only the three image commands follow this flag in the enable table; generate follows whether
    // `generate` is set.
    a.hasImage = hasImage;
    return a;
}

// isEnabled is static and takes the record as an optional, so enabled states are checked here
// without a window or menu bar.
TEST(StudioCommandsTest, EnableTable) {
    QStringList calls;
    const AppMenuActions full = everything(calls, true);
    AppMenuActions noImage = everything(calls, false);
    // A copy of `full` with only generate cleared, so generate is expected off while the image
    // commands stay on.
    AppMenuActions noGenerate = full;
    noGenerate.generate = nullptr;
    AppMenuActions empty;  // a window that offers nothing yet

    struct Case {
        const char* name;
        std::optional<AppMenuActions> actions;
        bool generate, imageCommands;
    };
    // Each row gives the expected state of generate and of the image commands; for example "no
    // featured image" expects generate on and exportImage, copyImage and deleteImage off.
    const Case cases[] = {
        {"no focused window", std::nullopt, false, false},
        {"everything", full, true, true},
        {"no featured image", noImage, true, false},
        {"no generate action", noGenerate, false, true},
        {"empty record", empty, false, false},
    };
    for (const Case& c : cases) {
        for (Command command : kAll) {
            // Any command not named below keeps `true`, so fitView is expected on even with no
            // focused window.
            bool expected = true;
            if (command == Command::generate) expected = c.generate;
            if (command == Command::exportImage || command == Command::copyImage ||
                command == Command::deleteImage)
                expected = c.imageCommands;
            // The case name and the command's number go into the failure message so a failing pair
            // can be found among the sixty checked.
            EXPECT_EQ(StudioCommands::isEnabled(command, c.actions), expected)
                << c.name << " command " << int(command);
        }
    }
}

// Builds StudioCommands on a real main window's menu bar, with a provider that returns a copy of
// `published` and an update-check callback that only counts calls.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parented to `window`, so the window deletes it.
        commands = new StudioCommands(
            window.menuBar(), [this] { return published; }, [this] { ++updateChecks; }, &window);
    }
    // Changing `published` alone changes what a triggered command reads but not the enabled
    // states; refresh recomputes those from the provider.
    void publish(std::optional<AppMenuActions> actions) {
        published = std::move(actions);
        commands->refresh();
    }
    // The QAction StudioCommands keeps for a command; the tests trigger it and read its text, keys
    // and enabled state.
    QAction* action(Command c) const { return commands->action(c); }
    // A text field and a button in the window; the field comes first.
    std::pair<QLineEdit*, QPushButton*> fieldAndButton() {
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        auto* field = new QLineEdit(central);
        auto* button = new QPushButton(QStringLiteral("Other"), central);
        layout->addWidget(field);
        layout->addWidget(button);
        window.setCentralWidget(central);
        return {field, button};
    }

    QMainWindow window;
    StudioCommands* commands = nullptr;
    std::optional<AppMenuActions> published;
    // checkForUpdates calls the fixture's callback instead of anything in the record, so it is
    // counted here.
    int updateChecks = 0;
};

TEST_F(MenuBarTest, MenusHoldTheItemsWithTheirKeys) {
    struct Item {
        Command command;
        const char* menu;
        const char* text;
        QKeySequence key;
    };
    const Item items[] = {
        {Command::generate, "&File", "Generate", QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {Command::exportImage, "&File", "Export Image…", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {Command::copyImage, "&Edit", "Copy Image", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {Command::deleteImage, "&Edit", "Delete Image", QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {Command::fitView, "&View", "Fit to Window", QKeySequence(Qt::CTRL | Qt::Key_0)},
        {Command::historyNext, "&View", "Next in History",
         QKeySequence(Qt::CTRL | Qt::Key_BracketRight)},
        {Command::historyPrev, "&View", "Previous in History",
         QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
        {Command::commandPalette, "&View", "Command Palette…", QKeySequence(Qt::CTRL | Qt::Key_K)},
        {Command::toggleLeftPanel, "&View", "Toggle Tools Panel", QKeySequence()},
        {Command::keyboardShortcuts, "&Help", "Keyboard Shortcuts",
         QKeySequence(Qt::CTRL | Qt::Key_Slash)},
        {Command::checkForUpdates, "&Help", "Check for Updates…", QKeySequence()},
    };
    // For each item, checks its text, its primary key and which top-level menu holds it.
    for (const Item& item : items) {
        QAction* a = action(item.command);
        ASSERT_NE(a, nullptr) << item.text;
        EXPECT_EQ(a->text(), QString::fromUtf8(item.text));
        EXPECT_EQ(a->shortcut(), item.key) << item.text;
        bool inMenu = false;
        // Top-level menus are matched by their title, mnemonic ampersand included, so an item in
        // the wrong menu fails.
        for (QAction* top : window.menuBar()->actions())
            if (top->text() == item.menu && top->menu()->actions().contains(a)) inMenu = true;
        EXPECT_TRUE(inMenu) << item.text;
    }
    // shortcuts() holds alternates as well, so this checks that the tools panel has no key at all,
    // not just no primary key.
    EXPECT_TRUE(action(Command::toggleLeftPanel)->shortcuts().isEmpty());
}

TEST_F(MenuBarTest, EnabledStatesFollowThePublishedRecord) {
    QStringList calls;
    // Before any publish the provider returns nullopt, the "no focused window" case: generate and
    // the image commands are off and fitView is on.
    EXPECT_FALSE(action(Command::generate)->isEnabled());
    EXPECT_FALSE(action(Command::deleteImage)->isEnabled());
    EXPECT_TRUE(action(Command::fitView)->isEnabled());

    // A record with no image turns generate on and leaves export off.
    publish(everything(calls, false));
    EXPECT_TRUE(action(Command::generate)->isEnabled());
    EXPECT_FALSE(action(Command::exportImage)->isEnabled());

    publish(everything(calls, true));
    EXPECT_TRUE(action(Command::exportImage)->isEnabled());
    EXPECT_TRUE(action(Command::copyImage)->isEnabled());
}

TEST_F(MenuBarTest, EachCommandCallsItsOwnAction) {
    QStringList calls;
    // Enables every command, so each trigger below reaches the record.
    publish(everything(calls, true));
    const std::pair<Command, const char*> table[] = {
        {Command::generate, "generate"},
        {Command::exportImage, "exportImage"},
        {Command::copyImage, "copyImage"},
        {Command::deleteImage, "deleteImage"},
        {Command::fitView, "fitView"},
        {Command::historyNext, "historyNext"},
        {Command::historyPrev, "historyPrev"},
        {Command::commandPalette, "commandPalette"},
        {Command::toggleLeftPanel, "toggleLeftPanel"},
        {Command::keyboardShortcuts, "shortcutsSheet"},
    };
    // Clearing before each trigger makes a command that calls two actions, or none, fail the
    // comparison.
    for (const auto& [command, name] : table) {
        calls.clear();
        action(command)->trigger();
        EXPECT_EQ(calls, QStringList{name});
    }
    calls.clear();
    // The update check bypasses the record: the counter rises and no action name is written.
    action(Command::checkForUpdates)->trigger();
    EXPECT_EQ(updateChecks, 1);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(MenuBarTest, CommandsReadTheRecordAtTheMomentOfChoosing) {
    QStringList calls;
    publish(everything(calls, true));
    // The window stops offering actions but the menus have not been rebuilt yet.
    published = AppMenuActions{};
    // fitView's QAction is still enabled from the earlier publish, yet triggering it reads the
    // emptied record and calls nothing; historyNext then meets no record at all.
    action(Command::fitView)->trigger();
    published.reset();
    action(Command::historyNext)->trigger();
    EXPECT_TRUE(calls.isEmpty());
}

// A line field as desktops whose key table binds Ctrl+K to "delete to the end of the line"
// make it: it claims the key before any shortcut sees it. The offscreen platform binds nothing
// to Ctrl+K, so a plain field would let the key through even without the guard's help.
class LineEditWithCtrlK : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // ShortcutOverride is accepted so the shortcut system leaves the key to the widget; the key
    // press then cuts the text at the cursor, e.g. "hello world" with the cursor at 5 becomes
    // "hello".
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride && isCtrlK(e)) {
            e->accept();
            return true;
        }
        if (e->type() == QEvent::KeyPress && isCtrlK(e)) {
            setText(text().left(cursorPosition()));
            return true;
        }
        return QLineEdit::event(e);
    }

private:
    // Called only after the event type is checked, so the event is a QKeyEvent; the modifiers must
    // equal Ctrl alone, so Ctrl+Shift+K does not match.
    static bool isCtrlK(QEvent* e) {
        const auto* key = static_cast<QKeyEvent*>(e);
        return key->key() == Qt::Key_K && key->modifiers() == Qt::ControlModifier;
    }
};

TEST_F(MenuBarTest, CtrlKOpensThePaletteEvenFromATextField) {
    // Installed on the whole application so it sees events before the focused field does; the
    // window deletes it as its child.
    auto* guard = new TextFieldShortcutGuard(&window);
    qApp->installEventFilter(guard);
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* plain = new QLineEdit(central);
    auto* bound = new LineEditWithCtrlK(central);
    layout->addWidget(plain);
    layout->addWidget(bound);
    window.setCentralWidget(central);
    QStringList calls;
    publish(everything(calls, true));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (QLineEdit* field : {plain, static_cast<QLineEdit*>(bound)}) {
        calls.clear();
        field->setText(QStringLiteral("hello world"));
        field->setFocus();
        // With the cursor at 5, a delete-to-end from `bound` would leave "hello", so the text
        // check below catches the field taking the key.
        field->setCursorPosition(5);
        QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
        // Ctrl+K must reach the palette's key action, not the menu item's, from both fields.
        EXPECT_EQ(calls, QStringList{"paletteKey"}) << (field == plain ? "plain" : "bound");
        EXPECT_EQ(field->text(), QStringLiteral("hello world"));

        // The field keeps the keys it edits with.
        calls.clear();
        // Moves the cursor to the end without selecting, so Ctrl+Backspace deletes the word
        // "world".
        field->end(false);
        QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QStringLiteral("hello "));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(field->selectedText(), QStringLiteral("hello "));
        // Ctrl+Backspace is Delete Image's key, so an empty list shows the field kept it rather
        // than the menu.
        EXPECT_TRUE(calls.isEmpty());
    }
    // Removed so the filter does not keep seeing events for the rest of the run.
    qApp->removeEventFilter(guard);
}

// "Command Palette…" shows Ctrl+K as its key, but the key and a choice in the menu call their own
// actions: the key starts the palette afresh, the menu reopens it as it was left.
TEST_F(MenuBarTest, ThePalettesKeyAndItsMenuItemCallTheirOwnActions) {
    QStringList calls;
    publish(everything(calls, true));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAction* item = action(Command::commandPalette);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));

    // With no text field focused, the key goes straight to the palette's key action.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(calls, QStringList{"paletteKey"});

    // Chosen with the mouse in the View menu, opened from the menu bar.
    calls.clear();
    QMenuBar* bar = window.menuBar();
    QAction* viewMenu = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == QStringLiteral("&View")) viewMenu = a;
    ASSERT_NE(viewMenu, nullptr);
    // Opens the View menu by clicking its title; the popup appears asynchronously, hence the wait.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(viewMenu).center());
    QMenu* menu = viewMenu->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    // Moving over the item first makes it the active one, so the click chooses it.
    QTest::mouseMove(menu, menu->actionGeometry(item).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    EXPECT_EQ(calls, QStringList{"commandPalette"});
    // Choosing the item closes the menu.
    EXPECT_FALSE(menu->isVisible());

    // A record without the key's action leaves the key doing nothing, not the menu's action.
    calls.clear();
    AppMenuActions noKey = everything(calls, true);
    noKey.paletteKey = nullptr;
    // The key has no action now, so nothing runs, even though the menu item still shows Ctrl+K and
    // its own action is set.
    publish(noKey);
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(MenuBarTest, FocusedTextFieldKeepsItsEditingKeys) {
    auto* guard = new TextFieldShortcutGuard(&window);
    qApp->installEventFilter(guard);
    const auto [field, button] = fieldAndButton();
    QStringList calls;
    publish(everything(calls, true));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    field->setText(QStringLiteral("hello world"));
    field->setFocus();
    field->end(false);
    // Ctrl+Backspace is Delete Image's key, but in an editable field it deletes the previous word
    // and the menu is not called.
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("hello "));
    EXPECT_TRUE(calls.isEmpty());

    // Generating from the prompt field is what Ctrl+Return is for.
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    // Ctrl+Return is not a field editing key, so the guard lets it through to the menu's generate.
    EXPECT_EQ(calls, QStringList{"generate"});

    // Away from a text field the key belongs to the menu.
    calls.clear();
    button->setFocus();
    // With the button focused the same key triggers Delete Image.
    QTest::keyClick(button, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(calls, QStringList{"deleteImage"});

    // A read-only field has nothing to edit.
    calls.clear();
    field->setReadOnly(true);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    // A read-only field does not keep the key, so it reaches the menu.
    EXPECT_EQ(calls, QStringList{"deleteImage"});
    qApp->removeEventFilter(guard);
}

// The Edit menu's text items are on only when the focused text field can do them: away from a
// text field (the canvas, an editor) Undo and the rest are off rather than doing nothing.
TEST_F(MenuBarTest, EditingItemsFollowTheFocusedTextField) {
    const auto [field, button] = fieldAndButton();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMenu* edit = nullptr;
    for (QAction* a : window.menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&Edit")) edit = a->menu();
    ASSERT_NE(edit, nullptr);
    // Emitting aboutToShow makes the Edit items update as they would when the menu opens; the two
    // image items are dropped because they follow the record, not the field, and the rest are
    // listed in menu order.
    const auto states = [&] {
        emit edit->aboutToShow();
        QStringList on;
        for (QAction* a : edit->actions())
            if (!a->isSeparator() && a->isEnabled() && a->text() != QStringLiteral("Copy Image") &&
                a->text() != QStringLiteral("Delete Image"))
                on << a->text();
        return on;
    };

    button->setFocus();
    // Focus away from any text field turns every editing item off.
    EXPECT_EQ(states(), QStringList());

    field->setFocus();
    EXPECT_EQ(states(), QStringList{"Paste"});
    QTest::keyClicks(field, "hello");
    // Typed text enables Undo and Select All; Cut and Copy stay off without a selection.
    EXPECT_EQ(states(), (QStringList{"Undo", "Paste", "Select All"}));
    field->selectAll();
    EXPECT_EQ(states(), (QStringList{"Undo", "Cut", "Copy", "Paste", "Select All"}));
    field->undo();
    // A single undo empties the field with no undo left, so only Redo and Paste remain.
    EXPECT_EQ(states(), (QStringList{"Redo", "Paste"}));
}

}  // namespace
}  // namespace kelmora
