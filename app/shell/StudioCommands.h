#pragma once
// The studio's menu bar: its own commands with their keyboard equivalents placed among the
// standard menus. Every command calls the matching action of the record the focused window
// published (AppMenuActions); the enabled states are worked out from the same record each time
// it changes and each time a menu opens.
//
// Keys a focused text field needs (deleting a word, the clipboard keys, ...) stay with the
// field: see TextFieldShortcutGuard.

#include <QList>
#include <QMap>
#include <QObject>
#include <functional>
#include <optional>
#include <utility>

#include "AppMenuActions.h"

class QAction;
class QMenu;
class QMenuBar;

namespace kelmora {

class StudioCommands : public QObject {
    Q_OBJECT

public:
    enum class Command {
        generate,
        exportImage,
        copyImage,
        deleteImage,
        fitView,
        historyNext,
        historyPrev,
        commandPalette,
        toggleLeftPanel,
        keyboardShortcuts,
        checkForUpdates,
        quit,
    };

    // The record of the focused window, or nothing when no window of the studio is focused or
    // it published none.
    using Source = std::function<std::optional<AppMenuActions>()>;

    // Fills `bar` with the File, Edit, View and Help menus. `checkForUpdates` runs the
    // user-initiated update check.
    StudioCommands(QMenuBar* bar, Source source, std::function<void()> checkForUpdates,
                   QObject* parent = nullptr);

    // The enable rule of a command for a focused window's record.
    static bool isEnabled(Command command, const std::optional<AppMenuActions>& actions);

    QAction* action(Command command) const { return m_actions.value(command); }
    // Re-reads the source and updates every enabled state.
    void refresh();

protected:
    // Ctrl+K, the key the palette's item shows, calls AppMenuActions::paletteKey; choosing the
    // item in the menu calls commandPalette.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* add(QMenu* menu, Command command, const QString& text,
                 const QList<QKeySequence>& keys = {});
    void run(Command command);

    Source m_source;
    std::function<void()> m_checkForUpdates;
    QMap<Command, QAction*> m_actions;
    // The standard editing items (Undo … Select All), each with its operation.
    QList<std::pair<QAction*, int>> m_textActions;
};

}  // namespace kelmora
