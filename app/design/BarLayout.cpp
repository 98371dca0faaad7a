/*
 * Provides the pieces the generation bars share: plain labels, margin-free rows and a file
 * chooser, plus the width measure and the two layout moves. lineWidth, rowWidth and itemWidth call
 * one another down through nested rows. A TwoLineGroup reports its halves side by side, a
 * horizontal box layout adds up its shown items, and any other widget gives its clamped size hint.
 * TwoLineGroup::fit only flips its outer box's direction. MovableGroup::place reparents the group
 * between the main line and its own line.
 */
#include "BarLayout.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFont>
#include <QLabel>
#include <algorithm>

namespace kelmora {

namespace BarLayout {

QString colorCss(const QColor& color) {
    // HexArgb keeps the alpha in the string; for example, DT::orange gives "color: #ffff9f0a;".
    return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // With plain text, characters such as < or & show as typed instead of being read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(colorCss(color));
    return l;
}

QLabel* label(const QString& text, TextStyle style, const QColor& color, QWidget* parent) {
    return label(text, Typography::font(style), color, parent);
}

// The layout comes back through the reference, so the caller gets both the widget to place and the
// row to fill.
QWidget* row(QWidget* parent, QHBoxLayout*& layout, int spacing) {
    auto* w = new QWidget(parent);
    layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return w;
}

void chooseFile(QWidget* parent, const QString& title, const QStringList& filters,
                std::function<void(QString)> use) {
    // Parented to the window so window modality blocks that whole window. WA_DeleteOnClose frees
    // the dialog once it closes, and the connection ends with it.
    auto* dialog = new QFileDialog(parent->window(), title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(filters);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [use = std::move(use)](const QString& path) {
                         if (!path.isEmpty()) use(path);
                     });
    // open() returns at once; `use` runs later, and not at all if the dialog is cancelled.
    dialog->open();
}

namespace {

// Declared ahead because rowWidth and itemWidth call each other for rows nested in rows.
int itemWidth(QLayoutItem* item);

// A horizontal row's shown items side by side, with the row's spacing between them.
int rowWidth(const QBoxLayout* row) {
    const QMargins margins = row->contentsMargins();
    int width = margins.left() + margins.right();
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        if (item->spacerItem()) {
            // Fixed spacings count; stretches ask for nothing.
            width += item->spacerItem()->sizeHint().width();
            continue;
        }
        // Hidden widgets are empty items, so they add neither their width nor a spacing.
        if (item->isEmpty()) continue;
        width += itemWidth(item);
        ++shown;
    }
    // Spacing goes between shown items only. For example, items of 40, 60 and 30 with spacing 8
    // give 130 + 8 × 2 = 146. A negative spacing counts as 0.
    return width + std::max(0, row->spacing()) * std::max(0, shown - 1);
}

// Only a horizontal QBoxLayout counts as a row. A null, vertical or grid layout makes this false,
// so such a widget is measured by its size hint.
bool isRow(const QLayout* layout) {
    const auto* box = qobject_cast<const QBoxLayout*>(layout);
    return box && (box->direction() == QBoxLayout::LeftToRight ||
                   box->direction() == QBoxLayout::RightToLeft);
}

int itemWidth(QLayoutItem* item) {
    if (QWidget* w = item->widget()) {
        // Nested groups and rows are measured by their content rather than their current hint,
        // which may reflect a two-line arrangement.
        if (qobject_cast<TwoLineGroup*>(w) || isRow(w->layout())) return lineWidth(w);
        // The item's hint keeps to the widget's fixed, least and most widths.
        return item->sizeHint().width();
    }
    if (QLayout* l = item->layout(); isRow(l)) return rowWidth(static_cast<QBoxLayout*>(l));
    return item->sizeHint().width();
}

}  // namespace

int lineWidth(const QWidget* widget) {
    if (const auto* group = qobject_cast<const TwoLineGroup*>(widget)) return group->lineWidth();
    if (isRow(widget->layout())) return rowWidth(static_cast<const QBoxLayout*>(widget->layout()));
    return std::clamp(widget->sizeHint().width(), widget->minimumWidth(), widget->maximumWidth());
}

}  // namespace BarLayout

// Both halves start side by side. The closing stretch keeps them packed to the left, and fit()
// later changes only the box's direction.
TwoLineGroup::TwoLineGroup(int spacing, QWidget* parent) : QWidget(parent) {
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    m_first = BarLayout::row(this, m_firstLayout, spacing);
    m_second = BarLayout::row(this, m_secondLayout, spacing);
    m_layout->addWidget(m_first, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addWidget(m_second, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addStretch(1);
}

int TwoLineGroup::lineWidth() const {
    const int first = BarLayout::lineWidth(m_first);
    const int second = BarLayout::lineWidth(m_second);
    // The spacing counts only when both halves have width. For example, 200 and 150 with spacing
    // 12 give 362, while an empty second half gives 200.
    return first + second + (first > 0 && second > 0 ? m_layout->spacing() : 0);
}

void TwoLineGroup::fit(int available) {
    // Always compared with the one-line width, so the choice does not depend on the current
    // arrangement. For example, 362 > 300 gives two lines.
    const bool two = lineWidth() > available;
    // An unchanged choice returns early and avoids a needless relayout.
    if (two == m_twoLines) return;
    m_twoLines = two;
    m_layout->setDirection(two ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

MovableGroup::MovableGroup(QWidget* group, QBoxLayout* line, QWidget* ownLine)
    : m_group(group), m_line(line), m_ownLine(ownLine), m_index(line->indexOf(group)) {
    // The own line stays hidden until place(true) puts the group on it.
    m_ownLine->hide();
}

void MovableGroup::place(bool own) {
    // A default-constructed mover has no group and does nothing. Asking for the current place
    // again is also a no-op.
    if (!m_group || own == m_own) return;
    m_own = own;
    auto* ownLayout = static_cast<QBoxLayout*>(m_ownLine->layout());
    if (own) {
        m_line->removeWidget(m_group);
        m_group->setParent(m_ownLine);
        ownLayout->addWidget(m_group);
        // The stretch keeps the group at the left of its own line.
        ownLayout->addStretch(1);
    } else {
        ownLayout->removeWidget(m_group);
        while (QLayoutItem* item = ownLayout->takeAt(0)) delete item;
        m_group->setParent(m_line->parentWidget());
        // Goes back to the index recorded at construction, i.e. its original slot among the line's
        // items.
        m_line->insertWidget(m_index, m_group);
    }
    // Changing a widget's parent hides it in Qt, so it has to be shown again after either move.
    m_group->show();
    m_ownLine->setVisible(own);
}

}  // namespace kelmora
