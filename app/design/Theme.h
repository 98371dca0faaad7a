#pragma once
// The studio's look applied to the whole application in one call: the fonts loaded, Inter as the
// application font, the Fusion style with a dark palette built from DT, and a short style sheet
// so that stock widgets (push buttons, text fields, menus, scroll bars, tool tips) look like the
// studio's own instead of default grey panels. The application calls it once after creating
// QApplication; the gallery and the widget tests do the same.
//
//     QApplication app(argc, argv);
//     Theme::apply(app);

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace kelmora {

class Theme {
public:
    static void apply(QApplication& app);

    static QPalette palette();
    static QString styleSheet();

    // Sets a widget's text colour through its palette (labels, check boxes).
    static void setTextColor(QWidget* widget, const QColor& color);
    // Marks a push button as the accent (default-action) button of a sheet or card.
    static void setAccentButton(QWidget* button, bool accent = true);
};

}  // namespace kelmora
