#pragma once
// A titled section of a menu. The studio's style sheet draws a menu's sections as bare lines
// (QMenu::addSection's title never shows), so the title is a row of its own: dimmed, semibold,
// never chosen, after a line when the menu already holds items.
//
//     MenuHeading::add(menu, u"v1.2 · SDXL 1.0"_qs);
//     menu->addAction(u"218 MB"_qs);

#include <QString>

class QMenu;
class QWidgetAction;

namespace kelmora::MenuHeading {

// The heading's action: disabled, its text the title, its widget a label named
// "menuSectionTitle".
QWidgetAction* add(QMenu* menu, const QString& title);

}  // namespace kelmora::MenuHeading
