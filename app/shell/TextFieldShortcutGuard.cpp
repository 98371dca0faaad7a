#include "TextFieldShortcutGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kelmora {

bool TextFieldShortcutGuard::isEditableTextField(const QWidget* widget) {
    if (!widget) return false;
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
    return false;
}

bool TextFieldShortcutGuard::isEditingKey(const QKeyEvent& event) {
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Cut,
        QKeySequence::Copy,
        QKeySequence::Paste,
        QKeySequence::SelectAll,
        QKeySequence::Delete,
        QKeySequence::Backspace,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
    };
    for (QKeySequence::StandardKey key : editing)
        if (event.matches(key)) return true;
    // Deleting the word before the cursor, whatever the platform's key table says.
    const auto mods = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_Backspace && mods == Qt::ControlModifier;
}

bool TextFieldShortcutGuard::isWindowKey(const QKeyEvent& event) {
    const auto mods = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_K && mods == Qt::ControlModifier;
}

bool TextFieldShortcutGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        isEditableTextField(QApplication::focusWidget())) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The command palette opens from anywhere: the field never sees the override, so
        // neither it nor the platform's key table (Ctrl+K deletes to the end of the line on
        // some desktops) can claim the key.
        if (isWindowKey(*key)) {
            key->ignore();
            return true;
        }
        // Accepting the override hands the key to the focused field instead of the shortcut.
        if (isEditingKey(*key)) {
            key->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelmora
