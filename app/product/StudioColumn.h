#pragma once
// What the product and logo studios build their screens from: the control column in a
// scroll area beside the results, with a hairline between them; captioned sections, text
// fields, a file-choice row and the accent Generate button with its spinner. Each studio
// arranges its own controls; these keep the two looking and behaving alike.

#include <QColor>
#include <QString>

class QFont;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace kelmora {

class PhyllotaxisSpinner;

namespace StudioColumn {

inline const QColor green(52, 199, 89);

// A word-wrapped label in the font and colour.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);

// The style sheet of a borderless field ("QLineEdit", "QPlainTextEdit") on the card colour.
QString fieldStyle(const char* kind);

// An empty box with a vertical stack without margins, `spacing` apart.
QWidget* box(QWidget* parent, int spacing, QVBoxLayout** layout);

// The column's own stack: 18 points of margin on every side and between items.
QVBoxLayout* columnLayout(QWidget* column);

// The studio's title: the symbol in the accent colour beside the bold name.
QWidget* title(const QString& symbol, const QString& name, QWidget* parent);

// A section: a small caption header in the dimmed colour over its content, 6 points apart.
QWidget* section(const QString& header, QWidget* content, QWidget* parent,
                 QLabel** headerOut = nullptr);

// A text field of one to three lines (it grows with its text: see fitLines) in the field style.
QPlainTextEdit* textField(QWidget* parent);
// Sets the field's height to its text's lines, from one to three.
void fitLines(QPlainTextEdit* field);

// A chosen file: the choose button and a flat button that forgets the choice side by side, and
// under them the file's name on one line.
struct FileChoice {
    QWidget* box = nullptr;
    QVBoxLayout* layout = nullptr;
    QPushButton* choose = nullptr;
    QPushButton* clear = nullptr;
    QLabel* name = nullptr;
};
FileChoice fileChoice(const QString& clearText, QWidget* parent);

// The large accent-tinted Generate button, with a spinner at its leading edge for while it
// works.
QPushButton* generateButton(const QString& objectName, QWidget* parent,
                            PhyllotaxisSpinner** spinner);

// The screen: the column in a vertical scroll area `width` wide (and under it, when given, a
// footer that stays in view however the column scrolls), a hairline, and the results filling
// the rest. Returns the column's scroll area.
QScrollArea* layOutScreen(QWidget* screen, const QString& scrollName, int width, QWidget* column,
                          QWidget* footer, QWidget* results);

}  // namespace StudioColumn

}  // namespace kelmora
