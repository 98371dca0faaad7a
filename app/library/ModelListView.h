#pragma once
// The scrolling list of the model panels: family section headers, model rows and notes, laid out
// top to bottom. Rows are real widgets but only those in view (and a margin around it) exist:
// as the list scrolls, the rows that leave the view are rebound to the checkpoints that come
// into it, so a library of hundreds of checkpoints costs a screenful of rows. The header of the
// section under the top edge stays pinned there on the panels' glass until the next header
// pushes it away.

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMargins>

#include "LibraryList.h"

namespace kelmora {

struct ModelRowContext;
class ModelRowView;

class ModelListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Rows are built this far above and below the view, so a short scroll shows rows at once.
    static constexpr int overscan = 160;

    ModelListView(ModelRowContext& context, QWidget* parent = nullptr);

    // Insets around the items and the space between two of them.
    void setContentMargins(const QMargins& margins);
    void setSpacing(int spacing);

    // Shows these items; rows in view are rebound at once.
    void setItems(QList<LibraryListItem> items);
    const QList<LibraryListItem>& items() const { return m_items; }
    // Lays the items out again (a row's height changed, e.g. its speed became known).
    void relayout();

    // Row widgets made so far; they are reused, never more than the view needs.
    int builtRowCount() const { return int(m_rows.size()); }
    // The row showing a checkpoint, while it is in view.
    ModelRowView* rowFor(const QString& ckpt) const;
    // An item's place in the list's own coordinates.
    QRect itemRect(int index) const;
    int contentHeight() const { return m_contentHeight; }
    // The section header pinned at the top, empty when the top section's own header shows.
    QString pinnedTitle() const;
    QWidget* pinnedHeader() const { return m_pinned; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent*) override;

private:
    int itemHeight(const LibraryListItem& item, int width) const;
    void placeRows(bool rebind);
    void placePinned();
    int scrollY() const;

    ModelRowContext& m_context;
    QMargins m_margins{12, 12, 12, 12};
    int m_spacing = 14;
    QList<LibraryListItem> m_items;
    QList<int> m_tops;
    QList<int> m_heights;
    int m_contentHeight = 0;
    QList<ModelRowView*> m_rows;
    // Which item each row shows now (-1: none, hidden).
    QHash<ModelRowView*, int> m_shown;
    QWidget* m_pinned;
    QString m_pinnedTitle;
};

}  // namespace kelmora
