/*
 * Builds the parts the settings-style panels share: a header row over a hairline, a scroll area
 * holding one top-kept column, plain and masked fields, an orange error caption, an eliding name
 * label, a helper that empties a layout, a wrapping row layout and a painted switch. The free
 * functions each create a widget or layout, parent it to the caller's widget and, where a panel
 * layout is given, add it there. WrapRow works out its line breaks in one arrange pass that serves
 * both heightForWidth and setGeometry, so the height it reports and where it places items cannot
 * disagree.
 */
#include "PrefsWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/design/DT.h"
#include "app/design/ElidedText.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/library/ModelToolsWidgets.h"

namespace kelmora::prefswidgets {

QHBoxLayout* addHeader(QVBoxLayout* panel, const QString& title, QWidget* parent) {
    auto* header = new QWidget(parent);
    // The object names "header" and "title" let style sheets and lookups find these parts.
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(6);
    QLabel* label =
        modeltools::label(title, Typography::font(TextStyle::headline), DT::text, header);
    label->setObjectName(QStringLiteral("title"));
    row->addWidget(label);
    row->addStretch(1);
    panel->addWidget(header);
    panel->addWidget(modeltools::divider(parent));
    return row;
}

// Callers use the returned column's parent widget, the scroll body, as the parent of their cards.
ScrollColumn addScrollColumn(QVBoxLayout* panel, QWidget* parent, int spacing, int margin) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget keeps the body as wide as the viewport, so wrapping text is laid out at
    // the width it is shown at and no horizontal bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    // The cards keep to the top through a stretch under them, not through the layout's
    // alignment: an aligned layout is given its size hint's height, which is less than a
    // column of wrapping texts needs at a narrow width, so every card would be squashed.
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(spacing);
    outer->addLayout(column);
    outer->addStretch(1);
    scroll->setWidget(body);
    // setWidget fills the body; the glass under the panel shows through instead.
    body->setAutoFillBackground(false);
    // Stretch factor 1 gives the scroll area all the height the header leaves.
    panel->addWidget(scroll, 1);
    return {scroll, column};
}

QLineEdit* textField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFont(Typography::font(TextStyle::caption));
    field->setClearButtonEnabled(false);
    return field;
}

QLineEdit* secureField(const QString& placeholder, QWidget* parent) {
    QLineEdit* field = textField(placeholder, parent);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

QLabel* errorLabel(QWidget* parent) {
    QLabel* label = modeltools::label(QString(), Typography::font(TextStyle::caption2), DT::orange,
                                      parent, true);
    label->setObjectName(QStringLiteral("passError"));
    label->hide();
    return label;
}

QLabel* nameLabel(const QString& name, const QFont& font, QWidget* parent) {
    auto* label = new ElidedLabel(parent);
    label->setFont(font);
    Theme::setTextColor(label, DT::text);
    label->setFullText(name);
    return label;
}

// Widgets are hidden at once and deleted later, so a rebuild started from one of them (a switch's
// toggled, a button's click) does not destroy the sender while its signal is still running. Nested
// box layouts are emptied first, recursively, then the item, which is that layout, is deleted.
void clearLayout(QBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (auto* inner = qobject_cast<QBoxLayout*>(item->layout())) clearLayout(inner);
        delete item;
    }
}

// spacing is the gap between items on a line; lineSpacing is the gap between lines.
WrapRow::WrapRow(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), m_lineSpacing(lineSpacing) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns the items it was given and deletes any still in it.
WrapRow::~WrapRow() {
    qDeleteAll(m_items);
}

void WrapRow::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* WrapRow::takeAt(int index) {
    // An index out of range gives null, which is what ends a takeAt(0) loop such as clearLayout's.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize WrapRow::sizeHint() const {
    // Everything on one line when there is room for it.
    int width = 0, height = 0, shown = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        // Example: shown items 40 and 60 wide with spacing 8 give 40 + 8 + 60 = 108. A hidden item
        // (isEmpty) adds neither width nor a gap.
        width += s.width() + (shown++ ? spacing() : 0);
        height = std::max(height, s.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize WrapRow::minimumSize() const {
    // One item a line at the narrowest.
    QSize size;
    // The largest minimum width and height over the shown items, so the row never gets narrower
    // than its widest item.
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrapRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // Only here does arrange move the items; heightForWidth runs the same pass with place false.
    arrange(rect, true);
}

// Walks the shown items left to right, starting a new line when the next one would cross the right
// edge, and returns the height used.
int WrapRow::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        // An item wider than the area is cut to the area's width (at least 1 px), so it fills one
        // line of its own instead of running past the edge.
        const QSize s = item->sizeHint().boundedTo(QSize(std::max(1, area.width()), QWIDGETSIZE_MAX));
        // A line always takes its first item, even a too-wide one; only a later item wraps.
        // right() + 1 is the first pixel past the area, as QRect::right() is inclusive. Example:
        // area x 0, width 100, spacing 8, items 60 and 40: the second would start at 68 and end at
        // 108 > 100, so it moves to x 0 on the next line.
        if (x > area.x() && x + s.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + spacing();
        lineHeight = std::max(lineHeight, s.height());
    }
    const QMargins m = contentsMargins();
    // The height from the rect's top: the last line's bottom plus the bottom margin, the top
    // margin being in y already. With no shown item this is just the two margins.
    return y + lineHeight - rect.y() + m.bottom();
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The switch is fixed at its 34×20 size hint, so layouts cannot stretch the painted track.
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset keeps the antialiased edge inside the widget; the track's ends are half
    // circles of radius height / 2.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? DT::accent : DT::white(0.16));
    // The half opacity stays set, so the knob drawn after it is dimmed as well.
    if (!isEnabled()) p.setOpacity(0.5);
    p.drawRoundedRect(track, r, r);
    // With the 34×20 size the track is 32×18 from x 1, so the knob is 14 across and 2 px inside:
    // at x 1 + 2 = 3 when off and 33 - 2 - 14 = 17 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

}  // namespace kelmora::prefswidgets
