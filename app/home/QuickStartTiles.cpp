/*
 * Lays the quick-start tiles out as a fixed-column grid under a section title. The section asks
 * the rules for the tiles this window offers and makes one button per tile that runs it on click.
 * It hands them to the grid, which takes ownership and positions them by hand in place() on every
 * resize. The grid derives its height from the row count and the first tile's height, since all
 * tiles share one height. Each tile paints its own card, icon box, title and subtitle from the
 * padding and gap constants.
 */
#include "QuickStartTiles.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/Shape.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

constexpr int tilePadding = 14;
constexpr int tileIconBox = 40;
constexpr qreal iconRadius = 11;
constexpr int iconGap = 11;
constexpr int textGap = 2;
constexpr qreal quickTileRadius = 16;
constexpr int minimumCell = 10;

QFont titleFont() {
    return Typography::system(13.5, QFont::DemiBold);
}
QFont subtitleFont() {
    return Typography::system(11);
}

}  // namespace

QuickStartTile::QuickStartTile(const quickstart::Tile& tile, QWidget* parent)
    : QAbstractButton(parent), m_tile(tile) {
    setObjectName(QStringLiteral("quickStartTile"));
    setText(tile.title);
    setAccessibleName(tile.title);
    setAccessibleDescription(tile.subtitle);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a mouse click does not bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    // The Ignored width lets the grid give the tile any width, while its height stays fixed.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    PressableStyle(0.94).apply(this);
    hoverLift(this, quickTileRadius);
}

QSize QuickStartTile::sizeHint() const {
    // The height is 14 + 40 + 11 + the title line + 2 + the subtitle line + 14. The width is only
    // the 10 px minimum because the grid decides it.
    const int h = tilePadding + tileIconBox + iconGap + QFontMetrics(titleFont()).height() + textGap +
                  QFontMetrics(subtitleFont()).height() + tilePadding;
    return {minimumCell, h};
}

QSize QuickStartTile::minimumSizeHint() const {
    return sizeHint();
}

void QuickStartTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape card = Shape::rounded(quickTileRadius);
    Glass::fillShape(p, r, card, DT::card);
    Glass::paintInnerBorder(p, r, card, DT::white(0.08), 1);
    // The accent ring marks the tile that has keyboard focus.
    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.7), 1.5));
        p.drawPath(card.insetPath(r, 1.25));
    }

    const QRectF inner = r.adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
    const QRectF box(inner.left(), inner.top(), tileIconBox, tileIconBox);
    Glass::fillShape(p, box, Shape::rounded(iconRadius), DT::alpha(DT::accent, 0.14));
    Icons::paint(p, box, m_tile.icon, DT::accent, 19);

    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    qreal y = box.bottom() + iconGap;
    p.setFont(titleFont());
    p.setPen(DT::text);
    p.drawText(QRectF(inner.left(), y, inner.width(), titleMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(m_tile.title, Qt::ElideRight, inner.width()));
    y += titleMetrics.height() + textGap;
    p.setFont(subtitleFont());
    p.setPen(DT::textDim);
    p.drawText(QRectF(inner.left(), y, inner.width(), subtitleMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               subtitleMetrics.elidedText(m_tile.subtitle, Qt::ElideRight, inner.width()));
}

// ---- grid --------------------------------------------------------------------------------------

QuickStartGrid::QuickStartGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("quickStartGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void QuickStartGrid::setTiles(const QList<QuickStartTile*>& tiles) {
    // The grid owns its tiles. The old ones are deleted before the new list is taken, so no one
    // may keep pointers to them.
    qDeleteAll(m_tiles);
    m_tiles = tiles;
    for (QuickStartTile* tile : m_tiles) {
        tile->setParent(this);
        // Children added to a widget that is already shown stay hidden until they are shown
        // explicitly.
        tile->show();
    }
    // Asks the layout to query heightForWidth again, since the row count may have changed.
    updateGeometry();
    place();
}

int QuickStartGrid::rowCount() const {
    // Rounds up: nine tiles over five columns give (9 + 4) / 5 = 2 rows.
    return int((m_tiles.size() + quickstart::columns - 1) / quickstart::columns);
}

// The width is ignored because tiles stretch sideways at a fixed height. Two rows of height h need
// 2h + 13.
int QuickStartGrid::heightForWidth(int) const {
    const int rows = rowCount();
    if (rows == 0) return 0;
    const int tileHeight = m_tiles.first()->sizeHint().height();
    return rows * tileHeight + (rows - 1) * rowSpacing;
}

QSize QuickStartGrid::sizeHint() const {
    // The preferred width assumes 120 px cells: 5 × 120 + 4 × 12 = 648.
    return {quickstart::columns * 120 + (quickstart::columns - 1) * spacing, heightForWidth(0)};
}

QSize QuickStartGrid::minimumSizeHint() const {
    // The smallest width is 5 × 10 + 4 × 12 = 98 px.
    return {quickstart::columns * minimumCell + (quickstart::columns - 1) * spacing,
            heightForWidth(0)};
}

void QuickStartGrid::resizeEvent(QResizeEvent*) {
    place();
}

void QuickStartGrid::place() {
    if (m_tiles.isEmpty()) return;
    const int n = quickstart::columns;
    // Five equal columns; whole pixels left over go to no one, so every tile has one width.
    const int cell = std::max(minimumCell, (width() - (n - 1) * spacing) / n);
    const int tileHeight = m_tiles.first()->sizeHint().height();
    // Example: at 660 px wide, cells are (660 − 48) / 5 = 122 px. Tile 7 lands in column 2, row 1,
    // at x = 2 × 134 = 268 and y = tileHeight + 13.
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const int column = int(i % n);
        const int row = int(i / n);
        m_tiles.at(i)->setGeometry(column * (cell + spacing), row * (tileHeight + rowSpacing), cell,
                                   tileHeight);
    }
}

// ---- section -----------------------------------------------------------------------------------

QuickStartTiles::QuickStartTiles(WindowContext& context, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("quickStartTiles"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);
    auto* title = new QLabel(QStringLiteral("Quick start"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::system(15, QFont::DemiBold));
    Theme::setTextColor(title, DT::text);
    column->addWidget(title);
    m_grid = new QuickStartGrid(this);
    column->addWidget(m_grid);

    QList<QuickStartTile*> tiles;
    for (const quickstart::Tile& t : quickstart::tiles(context)) {
        auto* tile = new QuickStartTile(t, m_grid);
        // context is captured by reference, so the window context must outlive these tiles. The
        // tile description is copied into the lambda.
        connect(tile, &QAbstractButton::clicked, this, [&context, t] { t.run(context); });
        tiles.append(tile);
    }
    m_grid->setTiles(tiles);
}

QuickStartTile* QuickStartTiles::tile(const QString& title) const {
    // A linear search by title, which returns nullptr when the window does not offer that tile.
    for (QuickStartTile* tile : m_grid->tiles())
        if (tile->tile().title == title) return tile;
    return nullptr;
}

}  // namespace kelmora
