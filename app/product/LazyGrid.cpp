/*
 * Lays out equal tiles as a height-for-width grid and creates tile widgets only around the scroll
 * area's visible part. setKeys stores the keys and the factory; fill then runs on resize, show,
 * scroll-bar moves and viewport resizes (through the filter that watch installs). fill places each
 * key with tileRect, reuses, makes or drops its widget, and rebuilds m_made. Every position comes
 * from the grid's width alone, through columnsFor and heightForWidth.
 */
#include "LazyGrid.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace kelmora {

LazyGrid::LazyGrid(int minColumn, int spacing, int tileHeight, QWidget* parent)
    : QWidget(parent), m_minColumn(minColumn), m_spacing(spacing), m_tileHeight(tileHeight) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Growing by a row as a result comes repaints only the new row: the tiles that move are
    // placed by fill(), which repaints them where they were and where they go.
    setAttribute(Qt::WA_StaticContents);
}

void LazyGrid::watch(QScrollArea* scroll) {
    m_scroll = scroll;
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyGrid::fill);
    scroll->viewport()->installEventFilter(this);
}

void LazyGrid::setKeys(const QStringList& keys, Make make) {
    m_keys = keys;
    m_make = std::move(make);
    updateGeometry();
    fill();
}

QList<QWidget*> LazyGrid::madeTiles() const {
    QList<QWidget*> out;
    for (const QString& key : m_keys)
        if (QWidget* t = m_made.value(key)) out << t;
    return out;
}

int LazyGrid::columnsFor(int width) const {
    // Example: width 1000, minColumn 200, spacing 16 gives 1016 / 216 = 4 columns. A width under
    // one column gives 0, which is raised to 1.
    return std::max(1, (width + m_spacing) / (m_minColumn + m_spacing));
}

int LazyGrid::heightForWidth(int width) const {
    const int n = int(m_keys.size());
    if (n == 0) return 0;
    const int columns = columnsFor(width);
    // Rounds up: 10 keys in 4 columns take 3 rows, so the height is 3 tile heights plus 2
    // spacings.
    const int rows = (n + columns - 1) / columns;
    return rows * m_tileHeight + (rows - 1) * m_spacing;
}

QSize LazyGrid::sizeHint() const {
    const int w = std::max(width(), m_minColumn);
    return {w, heightForWidth(w)};
}

QSize LazyGrid::minimumSizeHint() const {
    return {m_minColumn, heightForWidth(std::max(width(), m_minColumn))};
}

QRect LazyGrid::tileRect(int index) const {
    const int columns = columnsFor(width());
    // Columns share the width left after the gaps, as a fraction. For width 1000 and 4 columns,
    // each is (1000 - 48) / 4 = 238.
    const double column = (width() - (columns - 1) * m_spacing) / double(columns);
    const int c = index % columns, r = index / columns;
    // Both edges are rounded from the same exact positions, so neighbouring tiles keep equal gaps.
    // The last right edge lands on the width: 3 x 254 + 238 = 1000.
    const int x = int(std::round(c * (column + m_spacing)));
    const int right = int(std::round(c * (column + m_spacing) + column));
    return {x, r * (m_tileHeight + m_spacing), right - x, m_tileHeight};
}

void LazyGrid::resizeEvent(QResizeEvent*) {
    fill();
}

void LazyGrid::showEvent(QShowEvent*) {
    fill();
}

bool LazyGrid::eventFilter(QObject* watched, QEvent* event) {
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) fill();
    return QWidget::eventFilter(watched, event);
}

QRect LazyGrid::visiblePart() const {
    if (!m_scroll) return rect();
    const QWidget* viewport = m_scroll->viewport();
    // This is the viewport's rectangle in the grid's coordinates. After scrolling down 500 pixels
    // it starts at y = 500.
    return QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
}

void LazyGrid::fill() {
    const QRect seen = visiblePart();
    // At least one tile height, so even a tiny viewport gets a margin that can hold a row.
    const int view = std::max(seen.height(), m_tileHeight);
    // Made within half a view of what shows; kept until a view and a half away.
    const QRect wanted = seen.adjusted(0, -view / 2, 0, view / 2);
    // Example: a 600-high view at y 1000 wants tiles from 700 to 1900 and keeps them from 100 to
    // 2500.
    const QRect kept = seen.adjusted(0, -view * 3 / 2, 0, view * 3 / 2);

    QHash<QString, QWidget*> made;
    for (int i = 0; i < m_keys.size(); ++i) {
        const QString& key = m_keys[i];
        if (made.contains(key)) continue;  // a key given twice has one tile
        const QRect place = tileRect(i);
        // Taking the tile out of m_made means that whatever is left after the loop belongs to keys
        // no longer present.
        QWidget* tile = m_made.take(key);
        // An existing tile is tested against the wider kept area and a new one against the
        // narrower wanted area. A tile scrolling just past the edge is therefore neither dropped
        // nor remade back and forth.
        const bool near = place.intersects(tile ? kept : wanted);
        if (!near) {
            if (tile) tile->deleteLater();
            continue;
        }
        if (!tile && m_make) {
            // The factory gets the index, not the key. A null result leaves the key without a tile
            // until a later fill asks again.
            tile = m_make(i);
            if (!tile) continue;
            // Reparenting hides a widget, which is one reason show() runs for every placed tile
            // below.
            tile->setParent(this);
        }
        if (!tile) continue;
        tile->setGeometry(place);
        tile->show();
        made.insert(key, tile);
    }
    // Tiles whose keys are gone.
    for (QWidget* old : std::as_const(m_made)) old->deleteLater();
    m_made = made;
}

}  // namespace kelmora
