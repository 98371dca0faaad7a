#pragma once
// Keeps the keys a focused text field needs with the field. The menu's keyboard equivalents
// are window-wide, and some of them are also editing keys (Ctrl+Backspace deletes a word);
// while an editable text field has the focus, such a key edits the text instead of running the
// menu command. Keys a field has no use for (Ctrl+Return to generate, Ctrl+S to export) still
// reach the menu. Ctrl+K always opens the command palette, even where the desktop's key table
// would have a field delete the rest of the line with it.
//
// Installed once on the application: qApp->installEventFilter(new TextFieldShortcutGuard(qApp)).

#include <QObject>

class QKeyEvent;
class QWidget;

namespace kelmora {

class TextFieldShortcutGuard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // True for a widget the user types text into (read-only fields excluded).
    static bool isEditableTextField(const QWidget* widget);
    // True when a text field handles this key itself.
    static bool isEditingKey(const QKeyEvent& event);
    // True for a key that belongs to the window even in a text field: Ctrl+K, the command
    // palette.
    static bool isWindowKey(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kelmora
