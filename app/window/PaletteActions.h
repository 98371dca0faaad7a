#pragma once
// The command palette's commands: moving the window somewhere (home, the sketch editor, a
// panel, a workspace, the shortcuts sheet) or starting the engine. The list is made afresh on
// every read, filtered by the palette's query; only what the window has is offered.

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>

namespace kelmora {

struct WindowContext;

struct PaletteAction {
    QUuid id;
    QString title;
    QString icon;
    std::function<void()> run;
};

namespace palette {

// Every command the window offers now ("Start the engine" only while the engine is offline),
// in list order, before filtering.
QList<PaletteAction> allActions(WindowContext& context);
// The commands whose title holds the query (spaces and tabs trimmed) as one piece, both folded
// by text::searchFold; all of them for an empty query.
QList<PaletteAction> paletteActions(WindowContext& context);
// Return in the query field: runs the first command and closes the palette; an empty list
// changes nothing. True when a command ran.
bool runFirst(WindowContext& context);
// A click on a row: runs it and closes the palette.
void runAction(WindowContext& context, const PaletteAction& action);

}  // namespace palette
}  // namespace kelmora
