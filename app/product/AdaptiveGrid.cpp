/*
 * Lays child widgets out in as many equal columns as the width allows. columnsFor feeds both
 * heightForWidth, which sums each row's tallest sizeHint plus row spacing between rows, and place,
 * which sets every item's geometry on each resize or new item list, so the height reported matches
 * the rows placed.
 */
#include "AdaptiveGrid.h"

#include <algorithm>
#include <cmath>

namespace kelmora {

AdaptiveGrid::AdaptiveGrid(int minColumn, int spacing, QWidget* parent)
    : QWidget(parent), m_minColumn(minColumn), m_spacing(spacing), m_rowSpacing(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveGrid::setItems(const QList<QWidget*>& items) {
    // Items also present in the new list survive; only dropped ones are deleted, later through the
    // event loop.
    for (QWidget* old : m_items)
        if (!items.contains(old)) old->deleteLater();
    m_items = items;
    for (QWidget* item : m_items) {
        item->setParent(this);
        item->show();
    }
    updateGeometry();
    place();
}

int AdaptiveGrid::columnsFor(int width) const {
    // The extra spacing covers one gap fewer than columns: width 500, minColumn 150, spacing 10
    // gives 510 / 160 = 3 columns; a width below one column still gives 1.
    return std::max(1, (width + m_spacing) / (m_minColumn + m_spacing));
}

int AdaptiveGrid::heightForWidth(int width) const {
    const int columns = columnsFor(width);
    int height = 0;
    for (int start = 0; start < m_items.size(); start += columns) {
        int row = 0;
        for (int i = start; i < std::min<int>(start + columns, m_items.size()); ++i)
            row = std::max(row, m_items[i]->sizeHint().height());
        height += row + (start > 0 ? m_rowSpacing : 0);
    }
    return height;
}

QSize AdaptiveGrid::sizeHint() const {
    const int w = std::max(width(), m_minColumn);
    return {w, heightForWidth(w)};
}

QSize AdaptiveGrid::minimumSizeHint() const {
    return {m_minColumn, heightForWidth(std::max(width(), m_minColumn))};
}

void AdaptiveGrid::resizeEvent(QResizeEvent*) {
    place();
}

void AdaptiveGrid::place() {
    const int columns = columnsFor(width());
    // With 500 wide, 3 columns and spacing 10, each column gets (500 - 20) / 3 = 160.
    const double column = (width() - (columns - 1) * m_spacing) / double(columns);
    int y = 0;
    for (int start = 0; start < m_items.size(); start += columns) {
        int row = 0;
        const int end = std::min<int>(start + columns, m_items.size());
        for (int i = start; i < end; ++i) row = std::max(row, m_items[i]->sizeHint().height());
        for (int i = start; i < end; ++i) {
            const int c = i - start;
            // Both edges are rounded from exact offsets, not summed from rounded widths, so
            // fractional columns never drift or leave gaps.
            const int x = int(std::round(c * (column + m_spacing)));
            const int right = int(std::round(c * (column + m_spacing) + column));
            m_items[i]->setGeometry(x, y, right - x, row);
        }
        y += row + m_rowSpacing;
    }
}

}  // namespace kelmora
