#pragma once
// The grid of the recent creations: as many columns of at least 190 px as fit, 14 px apart,
// each tile a 4:3 box as wide as its column. Its height follows its width.

#include <QList>
#include <QWidget>

namespace kelmora {

class RecentTile;

class RecentsGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int minColumn = 190;
    static constexpr int spacing = 14;

    explicit RecentsGrid(QWidget* parent = nullptr);

    // The tiles, in order (ownership passes to the grid; earlier tiles are deleted).
    void setTiles(const QList<RecentTile*>& tiles);
    const QList<RecentTile*>& tiles() const { return m_tiles; }

    static int columnsFor(int width);
    // The tile rectangles for `count` tiles in a grid `width` wide.
    static QList<QRect> layoutFor(int count, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();

    QList<RecentTile*> m_tiles;
};

}  // namespace kelmora
