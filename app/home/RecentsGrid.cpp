/*
 * Lays the recent tiles out in a wrapping grid whose column count and 4:3 tile height follow its
 * width. layoutFor alone computes the geometry. place() applies it to the owned tiles whenever
 * they or the width change. heightForWidth and sizeHint ask it what height a width needs, so the
 * parent layout and the tiles agree.
 */
#include "RecentsGrid.h"

#include "RecentTile.h"

namespace kelmora {

RecentsGrid::RecentsGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recentsGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width makes the parent layout ask heightForWidth, so a narrower grid gains rows
    // instead of squeezing tiles.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RecentsGrid::setTiles(const QList<RecentTile*>& tiles) {
    qDeleteAll(m_tiles);
    m_tiles = tiles;
    for (RecentTile* tile : m_tiles) {
        tile->setParent(this);
        tile->show();
    }
    place();
    updateGeometry();
}

int RecentsGrid::columnsFor(int width) {
    // Adding one spacing to the width counts only the gaps between columns. For 600 px: (600 + 14)
    // / 204 = 3. A width under 190 still gives one column.
    return std::max(1, (width + spacing) / (minColumn + spacing));
}

QList<QRect> RecentsGrid::layoutFor(int count, int width) {
    QList<QRect> out;
    if (count <= 0 || width <= 0) return out;
    const int columns = columnsFor(width);
    const double tileWidth = double(width - (columns - 1) * spacing) / columns;
    const int tileHeight = int(std::lround(tileWidth * 3 / 4));
    for (int i = 0; i < count; ++i) {
        const int column = i % columns;
        const int row = i / columns;
        // Both edges are rounded from the exact position, so rounding never accumulates. At 600 px
        // the columns span 0–191, 205–395 and 409–600, and the last ends on the width.
        const int left = int(std::lround(column * (tileWidth + spacing)));
        const int right = int(std::lround(column * (tileWidth + spacing) + tileWidth));
        out.append(QRect(left, row * (tileHeight + spacing), right - left, tileHeight));
    }
    return out;
}

int RecentsGrid::heightForWidth(int width) const {
    const QList<QRect> rects = layoutFor(int(m_tiles.size()), width);
    // Four tiles at 600 px make two rows of 143 with a 14 gap, so the grid wants 300 px.
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

QSize RecentsGrid::sizeHint() const {
    const int width = 3 * minColumn + 2 * spacing;
    return {width, heightForWidth(width)};
}

QSize RecentsGrid::minimumSizeHint() const {
    return {minColumn, 0};
}

void RecentsGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void RecentsGrid::place() {
    // A grid with no width yet (hidden, or not laid out since its tiles came) has no room for
    // them: they take none until it has.
    const QList<QRect> rects = layoutFor(int(m_tiles.size()), width());
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setGeometry(i < rects.size() ? rects.at(i) : QRect());
}

}  // namespace kelmora
