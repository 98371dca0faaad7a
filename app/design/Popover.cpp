#include "Popover.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "DT.h"
#include "Glass.h"

namespace kelmora {

namespace {
// Room for the shadow around the card.
constexpr int kMargin = 10;
// Where a content shrunk to fit the room keeps its own heights.
constexpr const char* kPopoverNaturalHeights = "popoverNaturalHeights";
}  // namespace

QWidget* Popover::hostFor(QWidget* from) {
    for (QWidget* w = from; w; w = w->parentWidget())
        if (w->objectName() == u"ContentView"_qs) return w;
    return from->window();
}

Popover::Popover(QWidget* host) : QWidget(host) {
    setObjectName(QStringLiteral("popover"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    hide();
}

Popover::~Popover() {
    qApp->removeEventFilter(this);
}

void Popover::setContent(QWidget* content) {
    if (m_content) {
        // The keys stay in the popover while its content changes: hidden with them, the old
        // content would pass them on to whatever comes next in the window, and the popover would
        // give them back there as it closes.
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == m_content || m_content->isAncestorOf(focus)))
            setFocus(Qt::OtherFocusReason);
        // Gone at once, though deleted later: a click being handled may come from it.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
        // Reparenting hides a widget: shown now, it counts in the size the popover takes even
        // when the popover is already open and only its content changes.
        content->show();
    }
}

void Popover::showFor(QWidget* anchor, Edge edge) {
    // Opened again with new content, it still gives the keys back to the same control.
    QWidget* focus = QApplication::focusWidget();
    if (!isVisible() || !(focus == this || isAncestorOf(focus))) m_focusBefore = focus;
    m_anchor = anchor;
    m_edge = edge;
    restoreNaturalHeight();
    setArrowMargins();
    if (m_content && m_contentWidth > 0) m_content->setFixedWidth(m_contentWidth);
    adjustSize();
    // Too tall for its side of the anchor, it opens on the other side where that has more
    // room: kept inside the window on the short side, it would be pushed over its own anchor.
    if (const std::optional<Edge> other = roomierEdge()) {
        m_edge = *other;
        setArrowMargins();
        adjustSize();
    }
    place();
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
    if (m_menuKeys) {
        const QList<QWidget*> rows = menuRows();
        QWidget* start =
            m_currentRow && rows.contains(m_currentRow) ? m_currentRow.data() : rows.value(0);
        if (start) focusRow(start, Qt::PopupFocusReason);
    }
    qApp->installEventFilter(this);
}

void Popover::restoreNaturalHeight() {
    if (m_content && m_content->property(kPopoverNaturalHeights).isValid()) {
        const QSize natural = m_content->property(kPopoverNaturalHeights).toSize();
        m_content->setProperty(kPopoverNaturalHeights, QVariant());
        m_content->setMinimumHeight(natural.width());
        m_content->setMaximumHeight(natural.height());
        adjustSize();
    }
}

void Popover::setArrowMargins() {
    const int a = arrowSize;
    QMargins margins(kMargin, kMargin, kMargin, kMargin);
    switch (m_edge) {
        case Edge::below:
            margins.setTop(kMargin + a);
            break;
        case Edge::above:
            margins.setBottom(kMargin + a);
            break;
        case Edge::right:
            margins.setLeft(kMargin + a);
            break;
        case Edge::left:
            margins.setRight(kMargin + a);
            break;
    }
    layout()->setContentsMargins(margins);
}

QRect Popover::room() const {
    QWidget* host = parentWidget();
    if (!host) return {};
    // The host, less a window's menu bar, which stays in sight and usable (a popover over it
    // hid its own first rows under the menus).
    QRect room = host->rect();
    if (auto* main = qobject_cast<QMainWindow*>(host))
        if (QWidget* bar = main->menuWidget(); bar && bar->isVisible())
            room.setTop(std::max(room.top(), bar->geometry().bottom() + 1));
    return room;
}

std::optional<Popover::Edge> Popover::roomierEdge() const {
    QWidget* host = parentWidget();
    if (!host || !m_anchor) return std::nullopt;
    const QRect anchor(m_anchor->mapTo(host, QPoint(0, 0)), m_anchor->size());
    const QRect r = room();
    const int height = sizeHint().expandedTo(minimumSizeHint()).height() - kMargin + 4;
    const int below = r.bottom() - anchor.bottom();
    const int above = anchor.top() - r.top();
    if (m_edge == Edge::below && height > below && above > below) return Edge::above;
    if (m_edge == Edge::above && height > above && below > above) return Edge::below;
    return std::nullopt;
}

void Popover::dismiss() {
    qApp->removeEventFilter(this);
    if (!isVisible()) return;
    // Hidden with the focus inside, it would pass the focus on to whatever comes next in the
    // window.
    QWidget* focus = QApplication::focusWidget();
    if (focus == this || isAncestorOf(focus)) giveFocusBack();
    hide();
    emit dismissed();
}

void Popover::giveFocusBack() {
    const auto canTake = [this](QWidget* w) {
        return w && w != this && !isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
               w->window() == window();
    };
    if (canTake(m_focusBefore))
        m_focusBefore->setFocus(Qt::PopupFocusReason);
    else if (canTake(m_anchor) && m_anchor->focusPolicy() != Qt::NoFocus)
        m_anchor->setFocus(Qt::PopupFocusReason);
}

void Popover::setMenuKeys(QWidget* current) {
    m_menuKeys = true;
    m_currentRow = current;
}

QList<QWidget*> Popover::menuRows() const {
    QList<QWidget*> rows;
    if (!m_content) return rows;
    for (QAbstractButton* b : m_content->findChildren<QAbstractButton*>())
        if ((b->focusPolicy() & Qt::TabFocus) && b->isEnabled() && b->isVisibleTo(this))
            rows.append(b);
    // Top to bottom as shown, whatever order they were made in.
    std::stable_sort(rows.begin(), rows.end(), [this](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(this, QPoint()), pb = b->mapTo(this, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return rows;
}

void Popover::focusRow(QWidget* row, Qt::FocusReason reason) {
    row->setFocus(reason);
    // A long list scrolls to show the row.
    for (QWidget* w = row->parentWidget(); w && w != this; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(row, 0, 0);
}

bool Popover::menuKey(QObject* watched, QKeyEvent* key) {
    auto* target = qobject_cast<QWidget*>(watched);
    if (!m_menuKeys || !target || !(target == this || isAncestorOf(target))) return false;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return false;
    const QList<QWidget*> rows = menuRows();
    const qsizetype at = rows.indexOf(QApplication::focusWidget());
    int step = 0;
    switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Tab:
            step = 1;
            break;
        case Qt::Key_Up:
        case Qt::Key_Backtab:
            step = -1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (at < 0) return false;
            static_cast<QAbstractButton*>(rows[at])->click();
            return true;
        default:
            return false;
    }
    if (rows.isEmpty()) return true;
    const qsizetype n = rows.size();
    const qsizetype next = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
    focusRow(rows[next], step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Popover::place() {
    QWidget* host = parentWidget();
    if (!host || !m_anchor) return;
    const QRect anchor(m_anchor->mapTo(host, QPoint(0, 0)), m_anchor->size());
    // The room it may take.
    const QRect room = this->room();
    // Taller than the room, it takes the room's height and its content shrinks to fit (a list
    // scrolls in its own scroll area). The content's own heights are kept beside it, so a
    // later opening with more room shows it whole again.
    restoreNaturalHeight();
    QSize size = sizeHint().expandedTo(minimumSizeHint());
    if (size.height() > room.height() && m_content) {
        const int around = size.height() - m_content->sizeHint().height();
        m_content->setProperty(kPopoverNaturalHeights,
                               QSize(m_content->minimumHeight(), m_content->maximumHeight()));
        m_content->setMinimumHeight(0);
        m_content->setMaximumHeight(std::max(0, room.height() - around));
        size.setHeight(room.height());
    }
    QPoint topLeft;
    switch (m_edge) {
        case Edge::below:
            topLeft = {anchor.center().x() - size.width() / 2, anchor.bottom() + 1 - kMargin + 4};
            break;
        case Edge::above:
            topLeft = {anchor.center().x() - size.width() / 2,
                       anchor.top() - size.height() + kMargin - 4};
            break;
        case Edge::right:
            topLeft = {anchor.right() + 1 - kMargin + 4, anchor.center().y() - size.height() / 2};
            break;
        case Edge::left:
            topLeft = {anchor.left() - size.width() + kMargin - 4,
                       anchor.center().y() - size.height() / 2};
            break;
    }
    // Stay inside the room; the arrow keeps pointing at the anchor.
    topLeft.setX(
        qBound(room.left(), topLeft.x(), qMax(room.left(), room.right() + 1 - size.width())));
    topLeft.setY(
        qBound(room.top(), topLeft.y(), qMax(room.top(), room.bottom() + 1 - size.height())));
    setGeometry(QRect(topLeft, size));
    const bool vertical = m_edge == Edge::below || m_edge == Edge::above;
    const int along =
        vertical ? anchor.center().x() - topLeft.x() : anchor.center().y() - topLeft.y();
    const int limit =
        (vertical ? size.width() : size.height()) - kMargin - cornerRadius - arrowSize;
    m_arrowAt = qBound(kMargin + cornerRadius + arrowSize, along, qMax(0, limit));
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int a = arrowSize;
    QRectF card = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QPolygonF arrow;
    switch (m_edge) {
        case Edge::below:
            card.setTop(card.top() + a);
            arrow << QPointF(m_arrowAt - a, card.top() + 1) << QPointF(m_arrowAt, card.top() - a)
                  << QPointF(m_arrowAt + a, card.top() + 1);
            break;
        case Edge::above:
            card.setBottom(card.bottom() - a);
            arrow << QPointF(m_arrowAt - a, card.bottom() - 1)
                  << QPointF(m_arrowAt, card.bottom() + a)
                  << QPointF(m_arrowAt + a, card.bottom() - 1);
            break;
        case Edge::right:
            card.setLeft(card.left() + a);
            arrow << QPointF(card.left() + 1, m_arrowAt - a) << QPointF(card.left() - a, m_arrowAt)
                  << QPointF(card.left() + 1, m_arrowAt + a);
            break;
        case Edge::left:
            card.setRight(card.right() - a);
            arrow << QPointF(card.right() - 1, m_arrowAt - a)
                  << QPointF(card.right() + a, m_arrowAt)
                  << QPointF(card.right() - 1, m_arrowAt + a);
            break;
    }
    const Shape shape = Shape::rounded(cornerRadius);
    QPainterPath path = shape.path(card);
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    path = path.united(tip);
    Glass::paintShadow(p, path, DT::black(0.4), 14, QPointF(0, 6));
    // Menus sit over busy images: an opaque panel under the glass keeps rows readable.
    p.fillPath(path, DT::panel);
    Glass::paintMaterial(p, path);
    p.setPen(QPen(DT::white(0.12), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        const bool inside = rect().contains(mapFromGlobal(global));
        // A press on the anchor is the anchor's to handle (it usually toggles the popover).
        const bool onAnchor =
            m_anchor &&
            QRect(QPoint(0, 0), m_anchor->size()).contains(m_anchor->mapFromGlobal(global));
        // A press in another window (a question the popover's content asked) leaves it open.
        const bool elsewhere = widget && widget->window() != window();
        if (widget && !inside && !onAnchor && !elsewhere) dismiss();
    } else if (event->type() == QEvent::ShortcutOverride && isVisible()) {
        // Escape belongs to the open popover, not to a window shortcut on the same key.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        // Seen here before the rows' own parents: a scroll area would take Up and Down to
        // scroll.
        if (menuKey(watched, key)) return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelmora
