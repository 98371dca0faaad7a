/*
 * Adds a heading row to a menu as a disabled widget action whose label shows the title in a
 * dimmed, demibold caption font, and returns that action.
 */
#include "MenuHeading.h"

#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

#include "DT.h"
#include "Typography.h"

namespace kelmora::MenuHeading {

QWidgetAction* add(QMenu* menu, const QString& title) {
    // The separator goes in only when the menu already has items, so a heading at the very top has
    // no line above it.
    if (!menu->isEmpty()) menu->addSeparator();
    auto* heading = new QWidgetAction(menu);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("menuSectionTitle"));
    QFont font = Typography::font(TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setContentsMargins(12, 4, 12, 2);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(DT::textDim.name(QColor::HexArgb)));
    heading->setDefaultWidget(label);
    // The action also carries the title as its text, so code that reads the action's text finds
    // the title.
    heading->setText(title);
    heading->setEnabled(false);
    menu->addAction(heading);
    return heading;
}

}  // namespace kelmora::MenuHeading
