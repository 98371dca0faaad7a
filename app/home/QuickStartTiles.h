#pragma once
// The home page's "Quick start" section: the title, then the tiles in rows of five equal
// columns 12 px apart (the second row leaves its last cell empty, so its tiles line up with the
// first row's). Each tile opens a studio or a left panel in one click.

#include <QAbstractButton>
#include <QWidget>

#include "QuickStartTilesRules.h"

namespace kelmora {

struct WindowContext;

// One tile: an accent symbol in a tinted 40 px box over the title and the subtitle, on a card
// that lifts under the pointer and shrinks while pressed.
class QuickStartTile : public QAbstractButton {
    Q_OBJECT
public:
    QuickStartTile(const quickstart::Tile& tile, QWidget* parent = nullptr);

    const quickstart::Tile& tile() const { return m_tile; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    quickstart::Tile m_tile;
};

// The tiles laid in their grid.
class QuickStartGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;
    static constexpr int rowSpacing = 13;

    explicit QuickStartGrid(QWidget* parent = nullptr);
    void setTiles(const QList<QuickStartTile*>& tiles);
    const QList<QuickStartTile*>& tiles() const { return m_tiles; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    int rowCount() const;

    QList<QuickStartTile*> m_tiles;
};

class QuickStartTiles : public QWidget {
    Q_OBJECT
public:
    explicit QuickStartTiles(WindowContext& context, QWidget* parent = nullptr);

    QuickStartGrid* grid() const { return m_grid; }
    // The tile with this title, if the window offers it.
    QuickStartTile* tile(const QString& title) const;

private:
    QuickStartGrid* m_grid;
};

}  // namespace kelmora
