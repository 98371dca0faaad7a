#pragma once
// A grid of equal tiles in a scroll area that makes only the tiles near what the scroll area
// shows: a tile is made when it comes within half a view of the visible part and dropped once
// it is a view and a half away, so a grid of thousands of results holds a screenful of widgets.
// Columns follow AdaptiveGrid's rule (as many as fit, each at least `minColumn` wide); every
// tile is `tileHeight` high.
//
//     grid->watch(scrollArea);
//     grid->setKeys(ids, [](int i) { return new Tile(results[i]); });

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace kelmora {

class LazyGrid : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget*(int index)>;

    LazyGrid(int minColumn, int spacing, int tileHeight, QWidget* parent = nullptr);

    // The scroll area whose visible part decides which tiles exist.
    void watch(QScrollArea* scroll);
    // The tiles, one per key in order; `make` builds the tile of an index when it is needed. A
    // tile whose key is still there keeps its widget (and moves with its key).
    void setKeys(const QStringList& keys, Make make);
    const QStringList& keys() const { return m_keys; }
    // The tiles made now, in key order.
    QList<QWidget*> madeTiles() const;
    QWidget* tile(const QString& key) const { return m_made.value(key); }
    int columnsFor(int width) const;
    // Where the tile of an index lies in the grid.
    QRect tileRect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the tiles near the visible part, drops the far ones, and places them.
    void fill();
    QRect visiblePart() const;

    int m_minColumn, m_spacing, m_tileHeight;
    QPointer<QScrollArea> m_scroll;
    QStringList m_keys;
    Make m_make;
    QHash<QString, QWidget*> m_made;
};

}  // namespace kelmora
