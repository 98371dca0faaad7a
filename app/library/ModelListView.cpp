/*
 * Shows a model list as a virtual scroll area. relayout computes each item's top and height once,
 * and the scroll bar's range comes from their total. Only row items that lie near the visible band
 * get a ModelRowView widget, taken from a pool that only grows and is reused as rows leave view.
 * Section headers and notes are painted directly on the viewport. A PinnedHeader child keeps the
 * current family's header at the top edge. placeRows and placePinned read the arrays relayout
 * fills, so every change to items, margins, spacing or size goes through relayout first.
 */
#include "ModelListView.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>

#include "ModelRowView.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// Shared by itemHeight, the painted headers and the pinned copy, so a header's measured height
// matches the text drawn in it.
QFont headerFont() {
    return Typography::font(TextStyle::caption2, QFont::Bold);
}
QFont noteFont() {
    return Typography::font(TextStyle::caption2);
}
// Space above and below the header text; a section's height is the font height plus twice this.
constexpr int kHeaderPadV = 4;

// The pinned copy of a section header, on glass so rows passing under it stay readable.
class PinnedHeader : public QWidget {
public:
    explicit PinnedHeader(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pinnedSectionHeader"));
        // Clicks pass through to the rows beneath the pinned header.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setTitle(const QString& title) {
        m_title = title;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The panel's own surface made opaque: the window, the left module's 4 % white and the
        // glass material (its sheen has faded out this far down), so rows pass unseen below.
        p.fillRect(rect(), DT::bg);
        p.fillRect(rect(), DT::white(0.04));
        QPainterPath all;
        all.addRect(QRectF(rect()));
        // The glass is painted over the whole rectangle, after the two fills.
        Glass::paintMaterial(p, all);
        p.setFont(headerFont());
        p.setPen(DT::textDim);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }

private:
    QString m_title;
};

}  // namespace

// The horizontal bar stays off because rows always take the viewport's width minus the margins.
// The pinned header is a viewport child, so it sits over the rows and is shown only by
// placePinned.
ModelListView::ModelListView(ModelRowContext& context, QWidget* parent)
    : QAbstractScrollArea(parent), m_context(context) {
    setObjectName(QStringLiteral("modelList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    m_pinned = new PinnedHeader(viewport());
    m_pinned->hide();
}

void ModelListView::setContentMargins(const QMargins& margins) {
    m_margins = margins;
    relayout();
}

void ModelListView::setSpacing(int spacing) {
    m_spacing = spacing;
    relayout();
}

void ModelListView::setItems(QList<LibraryListItem> items) {
    m_items = std::move(items);
    relayout();
}

// Heights depend on the width only for notes, which word-wrap.
int ModelListView::itemHeight(const LibraryListItem& item, int width) const {
    switch (item.kind) {
        case LibraryListItem::Kind::section:
            return QFontMetrics(headerFont()).height() + 2 * kHeaderPadV;
        case LibraryListItem::Kind::note:
            // The note is measured in a 10000 px tall box. The width is clamped to at least 1 so
            // that a zero-width viewport before the first layout still gives a usable rectangle.
            return QFontMetrics(noteFont())
                .boundingRect(QRect(0, 0, qMax(1, width), 10000), Qt::TextWordWrap, item.text)
                .height();
        case LibraryListItem::Kind::row:
            // A row's height takes the engine's download stats into account, so rows are
            // re-measured on every relayout.
            return ModelRowView::heightFor(item.model, m_context.engine.downloadStats());
    }
    return 0;
}

// Example: top margin 8, spacing 6, heights 20 and 60 give tops 8 and 34. The content height is 94
// plus the bottom margin. A content height below the viewport's gives a scroll range of 0.
void ModelListView::relayout() {
    const int width = viewport()->width() - m_margins.left() - m_margins.right();
    m_tops.clear();
    m_heights.clear();
    int y = m_margins.top();
    for (int i = 0; i < m_items.size(); ++i) {
        if (i > 0) y += m_spacing;
        const int h = itemHeight(m_items[i], width);
        m_tops.append(y);
        m_heights.append(h);
        y += h;
    }
    // An empty list has no height at all, not even its margins.
    m_contentHeight = m_items.isEmpty() ? 0 : y + m_margins.bottom();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, qMax(0, m_contentHeight - viewport()->height()));
    // Rebinding pushes the new model data into every shown row, since setItems may change a row's
    // data while keeping its checkpoint.
    placeRows(true);
    viewport()->update();
}

int ModelListView::scrollY() const {
    return verticalScrollBar()->value();
}

QRect ModelListView::itemRect(int index) const {
    const int width = viewport()->width() - m_margins.left() - m_margins.right();
    // QList::value gives 0 for an index out of range, so a bad index yields an empty rectangle at
    // the top.
    return {m_margins.left(), m_tops.value(index), width, m_heights.value(index)};
}

// Only rows placed in the current band are found; a checkpoint scrolled far out of view gives
// nullptr.
ModelRowView* ModelListView::rowFor(const QString& ckpt) const {
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        if (it.value() >= 0 && m_items[it.value()].model.ckpt == ckpt) return it.key();
    return nullptr;
}

void ModelListView::placeRows(bool rebind) {
    // overscan extends the band above and below the viewport, so rows exist before they scroll
    // into sight.
    const int top = scrollY() - overscan;
    const int bottom = scrollY() + viewport()->height() + overscan;
    QList<int> wanted;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind != LibraryListItem::Kind::row) continue;
        if (m_tops[i] + m_heights[i] < top || m_tops[i] > bottom) continue;
        wanted.append(i);
    }

    // A row keeps its checkpoint while both stay in view; the others are free to take.
    QHash<QString, ModelRowView*> byCkpt;
    QList<ModelRowView*> free;
    for (ModelRowView* row : m_rows) {
        // A row's previous index may point into a replaced item list. The bounds and kind checks
        // keep a stale index from being read.
        const int index = m_shown.value(row, -1);
        const bool kept = index >= 0 && index < m_items.size() &&
                          m_items[index].kind == LibraryListItem::Kind::row;
        // Rows are keyed by the checkpoint they currently show. A second row with the same
        // checkpoint goes to the free pool.
        if (kept && !byCkpt.contains(row->model().ckpt))
            byCkpt.insert(row->model().ckpt, row);
        else
            free.append(row);
    }
    QHash<ModelRowView*, int> shown;
    QList<int> unplaced;
    for (int index : wanted) {
        // take removes the row, so each kept row serves at most one wanted item. A repeated
        // checkpoint beyond the first goes to unplaced.
        ModelRowView* row = byCkpt.take(m_items[index].model.ckpt);
        if (!row) {
            unplaced.append(index);
            continue;
        }
        shown.insert(row, index);
    }
    // Kept rows whose checkpoint is no longer wanted join the free pool.
    free.append(byCkpt.values());
    QSet<ModelRowView*> fresh;
    for (int index : unplaced) {
        ModelRowView* row = nullptr;
        // Free rows are reused first. New rows are appended to m_rows and never deleted, so the
        // pool grows to the largest band seen.
        if (!free.isEmpty()) {
            row = free.takeFirst();
        } else {
            row = new ModelRowView(m_context, viewport());
            m_rows.append(row);
        }
        shown.insert(row, index);
        fresh.insert(row);
    }

    const int width = viewport()->width() - m_margins.left() - m_margins.right();
    for (ModelRowView* row : m_rows) {
        const int index = shown.value(row, -1);
        if (index < 0) {
            row->hide();
            continue;
        }
        // While scrolling, a reused row is rebound only when it is fresh or its data differ, which
        // avoids rebuilding rows that did not change.
        if (fresh.contains(row) || rebind || !(row->model() == m_items[index].model))
            row->setModel(m_items[index].model);
        // Viewport coordinates: the content top minus the scroll offset.
        row->setGeometry(m_margins.left(), m_tops[index] - scrollY(), width, m_heights[index]);
        row->show();
    }
    m_shown = shown;
    // Placed after the rows so raise leaves it above any row shown this time.
    placePinned();
}

void ModelListView::placePinned() {
    // The last section whose header has scrolled up to (or past) the top edge.
    const int y = scrollY();
    // current is the last header above the scroll edge; next is the first header at or below it.
    int current = -1;
    int next = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind != LibraryListItem::Kind::section) continue;
        if (m_tops[i] < y) {
            current = i;
        } else {
            next = i;
            break;
        }
    }
    // The title is cleared too, so pinnedTitle reports empty while nothing is pinned.
    if (current < 0) {
        m_pinnedTitle.clear();
        m_pinned->hide();
        return;
    }
    const int h = m_heights[current];
    int at = 0;
    // The next header pushes the pinned one up as it arrives.
    if (next >= 0) at = qMin(0, m_tops[next] - y - m_spacing - h);
    const int width = viewport()->width() - m_margins.left() - m_margins.right();
    m_pinnedTitle = m_items[current].text;
    // m_pinned is only ever created as a PinnedHeader, in the constructor.
    static_cast<PinnedHeader*>(m_pinned)->setTitle(m_pinnedTitle);
    m_pinned->setGeometry(m_margins.left(), at, width, h);
    m_pinned->show();
    m_pinned->raise();
}

QString ModelListView::pinnedTitle() const {
    return m_pinnedTitle;
}

void ModelListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A width change re-wraps notes and can change every height, so the whole layout is
    // recomputed, not just the rows moved.
    relayout();
}

// The deltas are ignored: rows are placed from the scroll value itself, and rebinding is left off
// while scrolling.
void ModelListView::scrollContentsBy(int, int) {
    placeRows(false);
    viewport()->update();
}

// Rows are widgets and draw themselves. Only headers and notes inside the visible band are painted
// here, shifted by the scroll offset. The pinned widget covers the copy of a header that has
// scrolled past the top.
void ModelListView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::TextAntialiasing);
    const int y = scrollY();
    const int visibleBottom = y + viewport()->height();
    for (int i = 0; i < m_items.size(); ++i) {
        const LibraryListItem& item = m_items[i];
        if (item.kind == LibraryListItem::Kind::row) continue;
        if (m_tops[i] + m_heights[i] < y || m_tops[i] > visibleBottom) continue;
        const QRect r = itemRect(i).translated(0, -y);
        p.setPen(DT::textDim);
        if (item.kind == LibraryListItem::Kind::section) {
            p.setFont(headerFont());
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, item.text);
        } else {
            p.setFont(noteFont());
            p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item.text);
        }
    }
}

}  // namespace kelmora
