/*
 * Builds the studio's File, Edit, View and Help menus and sends each choice or shortcut to one of
 * three places: the shell's own handlers (update check, quit), the focused text field's standard
 * editing, or a callback in the AppMenuActions record that the window hands out through the source
 * function. The record is fetched afresh whenever a menu is about to open, an item runs or the
 * palette key is pressed, so enabled states and callbacks follow what the window offers at that
 * moment. Ctrl+K goes through an event filter, so a key press and a menu choice can call different
 * callbacks.
 */
#include "StudioCommands.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace kelmora {

namespace {

using Command = StudioCommands::Command;

// The action a command calls in the window's record; nothing for the shell's own commands.
const AppMenuActions::Action* target(Command command, const AppMenuActions& a) {
    // Gives the address of the record's member, so the caller can test whether that callback is
    // set before calling it.
    switch (command) {
        case Command::generate:
            return &a.generate;
        case Command::exportImage:
            return &a.exportImage;
        case Command::copyImage:
            return &a.copyImage;
        case Command::deleteImage:
            return &a.deleteImage;
        case Command::fitView:
            return &a.fitView;
        case Command::historyNext:
            return &a.historyNext;
        case Command::historyPrev:
            return &a.historyPrev;
        case Command::commandPalette:
            return &a.commandPalette;
        case Command::toggleLeftPanel:
            return &a.toggleLeftPanel;
        case Command::keyboardShortcuts:
            return &a.shortcutsSheet;
        // run() handles these two before it asks for a target; null means there is no record
        // member to call.
        case Command::checkForUpdates:
        case Command::quit:
            return nullptr;
    }
    // Reached only by a value outside the named enumerators.
    return nullptr;
}

// The standard editing commands act on whichever text field has the focus.
enum class TextEdit { undo, redo, cut, copy, paste, selectAll };

void editFocused(TextEdit op) {
    QWidget* focus = QApplication::focusWidget();
    // A generic lambda, because the three field classes share these method names but not a base
    // class that declares them.
    auto apply = [op](auto* field) {
        switch (op) {
            case TextEdit::undo:
                field->undo();
                break;
            case TextEdit::redo:
                field->redo();
                break;
            case TextEdit::cut:
                field->cut();
                break;
            case TextEdit::copy:
                field->copy();
                break;
            case TextEdit::paste:
                field->paste();
                break;
            case TextEdit::selectAll:
                field->selectAll();
                break;
        }
    };
    // qobject_cast gives null when nothing has focus or the focus is another kind of widget, and
    // then the command does nothing.
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        apply(line);
    else if (auto* text = qobject_cast<QTextEdit*>(focus))
        apply(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        apply(plain);
}

// Whether the editing command would do something in the focused text field now; with no text
// field in focus none would (the canvas and the editors keep their own undo).
bool canEditFocused(TextEdit op) {
    QWidget* focus = QApplication::focusWidget();
    // A line edit keeps its own undo history; the other two field kinds keep theirs in their
    // QTextDocument, handled below.
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        switch (op) {
            case TextEdit::undo:
                return line->isUndoAvailable();
            case TextEdit::redo:
                return line->isRedoAvailable();
            case TextEdit::cut:
                // Only a Normal echo mode counts, so a password field with a selection shows Cut
                // and Copy disabled and its hidden text never reaches the clipboard from the menu.
                return line->hasSelectedText() && !line->isReadOnly() &&
                       line->echoMode() == QLineEdit::Normal;
            case TextEdit::copy:
                return line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
            case TextEdit::paste:
                return !line->isReadOnly();
            case TextEdit::selectAll:
                return !line->text().isEmpty();
        }
    }
    const auto textState = [op](auto* field) {
        QTextDocument* document = field->document();
        const bool selected = field->textCursor().hasSelection();
        switch (op) {
            case TextEdit::undo:
                // Undo and redo are offered only on writable fields, even when the document has
                // history.
                return document->isUndoAvailable() && !field->isReadOnly();
            case TextEdit::redo:
                return document->isRedoAvailable() && !field->isReadOnly();
            case TextEdit::cut:
                return selected && !field->isReadOnly();
            case TextEdit::copy:
                return selected;
            case TextEdit::paste:
                return !field->isReadOnly();
            case TextEdit::selectAll:
                return !document->isEmpty();
        }
        // Keeps every path of the lambda returning a value.
        return false;
    };
    if (auto* text = qobject_cast<QTextEdit*>(focus)) return textState(text);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return textState(plain);
    return false;
}

}  // namespace

// Builds all four menus, wires each item and refreshes once, so the items have the right states
// before any menu has opened.
StudioCommands::StudioCommands(QMenuBar* bar, Source source, std::function<void()> checkForUpdates,
                               QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_checkForUpdates(std::move(checkForUpdates)) {
    const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    // Both the main Return key and the keypad Enter key generate.
    add(file, Command::generate, QStringLiteral("Generate"),
        {ctrl(Qt::Key_Return), ctrl(Qt::Key_Enter)});
    add(file, Command::exportImage, QStringLiteral("Export Image…"), {ctrl(Qt::Key_S)});
    file->addSeparator();
    add(file, Command::quit, QStringLiteral("Quit"), {ctrl(Qt::Key_Q)});

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    const struct {
        TextEdit op;
        const char* text;
        QKeySequence::StandardKey key;
    } standard[] = {
        {TextEdit::undo, "Undo", QKeySequence::Undo},
        {TextEdit::redo, "Redo", QKeySequence::Redo},
        {TextEdit::cut, "Cut", QKeySequence::Cut},
        {TextEdit::copy, "Copy", QKeySequence::Copy},
        {TextEdit::paste, "Paste", QKeySequence::Paste},
        {TextEdit::selectAll, "Select All", QKeySequence::SelectAll},
    };
    // The editing items take the platform's standard keys and stay out of m_actions; their enabled
    // state comes from the focused field, not from the window's record.
    for (const auto& item : standard) {
        // A separator splits Undo and Redo from the clipboard items.
        if (item.op == TextEdit::cut) edit->addSeparator();
        QAction* a = edit->addAction(QString::fromLatin1(item.text));
        a->setShortcuts(item.key);
        connect(a, &QAction::triggered, this, [op = item.op] { editFocused(op); });
        // The operation is kept as an int beside its action, and refresh() turns it back into a
        // TextEdit.
        m_textActions.append({a, int(item.op)});
    }
    edit->addSeparator();
    add(edit, Command::copyImage, QStringLiteral("Copy Image"),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)});
    add(edit, Command::deleteImage, QStringLiteral("Delete Image"), {ctrl(Qt::Key_Backspace)});

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    add(view, Command::fitView, QStringLiteral("Fit to Window"), {ctrl(Qt::Key_0)});
    add(view, Command::historyNext, QStringLiteral("Next in History"),
        {ctrl(Qt::Key_BracketRight)});
    add(view, Command::historyPrev, QStringLiteral("Previous in History"),
        {ctrl(Qt::Key_BracketLeft)});
    view->addSeparator();
    // The item owns Ctrl+K (so the menu shows it and no second owner makes the key
    // ambiguous), but the key press does what the key does: see eventFilter.
    add(view, Command::commandPalette, QStringLiteral("Command Palette…"), {ctrl(Qt::Key_K)})
        ->installEventFilter(this);
    // No keys: the parameter's default is an empty list.
    add(view, Command::toggleLeftPanel, QStringLiteral("Toggle Tools Panel"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    add(help, Command::keyboardShortcuts, QStringLiteral("Keyboard Shortcuts"),
        {ctrl(Qt::Key_Slash)});
    help->addSeparator();
    add(help, Command::checkForUpdates, QStringLiteral("Check for Updates…"));

    // States are worked out each time a menu is about to open, not kept up to date as the window
    // changes.
    for (QMenu* menu : {file, edit, view, help})
        connect(menu, &QMenu::aboutToShow, this, &StudioCommands::refresh);
    refresh();
}

// Without a record, Generate and the image commands are disabled; every other command stays
// enabled, and run() still checks that its callback is set.
bool StudioCommands::isEnabled(Command command, const std::optional<AppMenuActions>& actions) {
    switch (command) {
        case Command::generate:
            return actions && bool(actions->generate);
        case Command::exportImage:
        case Command::copyImage:
        case Command::deleteImage:
            return actions && actions->hasImage;
        default:
            return true;
    }
}

QAction* StudioCommands::add(QMenu* menu, Command command, const QString& text,
                             const QList<QKeySequence>& keys) {
    QAction* a = menu->addAction(text);
    a->setShortcuts(keys);
    // Shortcuts belong to the studio's window, not to whichever widget has the focus.
    a->setShortcutContext(Qt::WindowShortcut);
    // Only the command is captured; the window's callback is looked up when the item fires.
    connect(a, &QAction::triggered, this, [this, command] { run(command); });
    m_actions.insert(command, a);
    return a;
}

void StudioCommands::refresh() {
    // A missing source is treated like a window that offers nothing.
    const std::optional<AppMenuActions> actions = m_source ? m_source() : std::nullopt;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(isEnabled(it.key(), actions));
    // A text field handles its own editing keys first, so these states only tell the menu
    // what the focused field can do.
    for (const auto& [action, op] : std::as_const(m_textActions))
        action->setEnabled(canEditFocused(TextEdit(op)));
}

bool StudioCommands::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches an item as a shortcut event; a choice in the menu triggers it
    // directly. An ambiguous key is left to the item, which only warns about it.
    if (event->type() == QEvent::Shortcut && watched == action(Command::commandPalette) &&
        !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        // The key press calls paletteKey instead of the item's commandPalette callback; returning
        // true consumes the shortcut event, so run() is not reached through the item's trigger.
        const std::optional<AppMenuActions> actions = m_source ? m_source() : std::nullopt;
        if (actions && actions->paletteKey) actions->paletteKey();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void StudioCommands::run(Command command) {
    if (command == Command::checkForUpdates) {
        if (m_checkForUpdates) m_checkForUpdates();
        return;
    }
    if (command == Command::quit) {
        // Quits by closing every top-level window, so each one gets its close event first.
        QApplication::closeAllWindows();
        return;
    }
    // Read at the moment of choosing: the window may have changed what it offers.
    const std::optional<AppMenuActions> actions = m_source ? m_source() : std::nullopt;
    // Checked again because a shortcut can fire long after the last refresh(), when the enabled
    // state shown may be stale.
    if (!actions || !isEnabled(command, actions)) return;
    const AppMenuActions::Action* action = target(command, *actions);
    // Nothing happens when the command has no record member or its callback is empty.
    if (action && *action) (*action)();
}

}  // namespace kelmora
