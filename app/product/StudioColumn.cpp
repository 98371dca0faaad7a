/*
 * Shared builders for the two studio screens, each returning a styled Qt widget with its parent
 * already set. Small helpers (label, fieldStyle, box) feed the larger ones: section and fileChoice
 * use box for their stacks, and title uses label. Helpers that also hand back an inner widget or
 * layout write it through a pointer argument. layOutScreen comes last: it takes the finished
 * column, optional footer and results, and arranges them side by side on the screen.
 */
#include "StudioColumn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora::StudioColumn {

// Labels wrap by default; fileChoice turns wrapping off again for its file name.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(true);
    Theme::setTextColor(l, colour);
    return l;
}

// `kind` becomes the style sheet's selector, so the rule applies only to widgets of that class.
// HexArgb keeps the colours' alpha in the sheet.
QString fieldStyle(const char* kind) {
    return QStringLiteral(
               "%1 { background: %2; border: none; border-radius: 8px; padding: 8px; "
               "color: %3; }")
        .arg(QLatin1String(kind), DT::card.name(QColor::HexArgb), DT::text.name(QColor::HexArgb));
}

// `layout` must not be null: the new stack is written through it unconditionally.
QWidget* box(QWidget* parent, int spacing, QVBoxLayout** layout) {
    auto* b = new QWidget(parent);
    auto* l = new QVBoxLayout(b);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return b;
}

QVBoxLayout* columnLayout(QWidget* column) {
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(18);
    return layout;
}

QWidget* title(const QString& symbol, const QString& name, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* mark = new QLabel(row);
    mark->setPixmap(Icons::pixmap(symbol, 18, DT::accent));
    layout->addWidget(mark);
    layout->addWidget(label(name, Typography::font(TextStyle::title3, QFont::Bold), DT::text, row));
    layout->addStretch(1);
    return row;
}

// `headerOut` is optional; when given, it receives the caption so the caller can change its text
// later.
QWidget* section(const QString& header, QWidget* content, QWidget* parent, QLabel** headerOut) {
    QVBoxLayout* layout = nullptr;
    QWidget* b = box(parent, 6, &layout);
    QLabel* caption = label(header, Typography::font(TextStyle::caption), DT::textDim, b);
    // The object name lets the caption be found by name.
    caption->setObjectName(QStringLiteral("sectionHeader"));
    layout->addWidget(caption);
    layout->addWidget(content);
    if (headerOut) *headerOut = caption;
    return b;
}

// Scroll bars stay off because fitLines sizes the field to its text. With tab-changes-focus, Tab
// moves to the next control instead of typing a tab.
QPlainTextEdit* textField(QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setStyleSheet(fieldStyle("QPlainTextEdit"));
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setTabChangesFocus(true);
    return field;
}

void fitLines(QPlainTextEdit* field) {
    const QFontMetrics fm(field->font());
    // For a QPlainTextEdit the document's height is counted in lines, not pixels, so this is the
    // line count clamped to 1–3. Past three lines the field stops growing.
    const int lines = std::clamp(int(field->document()->size().height()), 1, 3);
    // The 16 covers the 8px top and bottom padding from fieldStyle. For example, 5 lines with line
    // spacing 17 and a document margin of 4 give 3·17 + 16 + 8 = 75.
    field->setFixedHeight(lines * fm.lineSpacing() + 16 +
                          2 * int(field->document()->documentMargin()));
}

FileChoice fileChoice(const QString& clearText, QWidget* parent) {
    FileChoice c;
    c.box = box(parent, 6, &c.layout);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The choose button is created without text; the caller sets it.
    c.choose = new QPushButton(c.box);
    c.choose->setFont(Typography::font(TextStyle::callout));
    row->addWidget(c.choose);
    c.clear = new QPushButton(clearText, c.box);
    c.clear->setProperty("flat", true);
    c.clear->setFont(Typography::font(TextStyle::caption));
    row->addWidget(c.clear);
    row->addStretch(1);
    c.layout->addLayout(row);
    c.name = label(QString(), Typography::font(TextStyle::caption2), DT::textDim, c.box);
    c.name->setWordWrap(false);
    return c;
}

QPushButton* generateButton(const QString& objectName, QWidget* parent,
                            PhyllotaxisSpinner** spinner) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(38);
    button->setFont(Typography::font(TextStyle::body, QFont::DemiBold));
    Theme::setAccentButton(button);
    // The layout belongs to the button itself, so the spinner sits inside it, 12 points from the
    // leading edge. The stretch keeps the spinner at that edge.
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 0, 0, 0);
    *spinner = new PhyllotaxisSpinner(16, button);
    row->addWidget(*spinner);
    row->addStretch(1);
    return button;
}

QScrollArea* layOutScreen(QWidget* screen, const QString& scrollName, int width, QWidget* column,
                          QWidget* footer, QWidget* results) {
    screen->setAutoFillBackground(true);
    QPalette pal = screen->palette();
    pal.setColor(QPalette::Window, DT::bg);
    screen->setPalette(pal);

    auto* row = new QHBoxLayout(screen);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* scroll = new QScrollArea(screen);
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the scroll area's width. With the horizontal bar off, the
    // column's text wraps to `width` rather than scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(column);
    // With a footer, `width` fixes the outer container instead. The scroll area takes all the
    // height the footer leaves (stretch 1), so the footer stays pinned below it.
    if (footer) {
        auto* side = new QWidget(screen);
        side->setFixedWidth(width);
        auto* sideLayout = new QVBoxLayout(side);
        sideLayout->setContentsMargins(0, 0, 0, 0);
        sideLayout->setSpacing(0);
        sideLayout->addWidget(scroll, 1);
        sideLayout->addWidget(footer);
        row->addWidget(side);
    } else {
        scroll->setFixedWidth(width);
        row->addWidget(scroll);
    }
    auto* divider = new QFrame(screen);
    divider->setFixedWidth(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(DT::stroke.name(QColor::HexArgb)));
    row->addWidget(divider);
    // Stretch 1 gives the results every pixel left after the column and the 1px divider.
    row->addWidget(results, 1);
    return scroll;
}

}  // namespace kelmora::StudioColumn
