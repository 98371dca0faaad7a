#include "Popover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "DT.h"
#include "Glass.h"

namespace kelmora {

namespace {
// Room for the shadow around the card.
constexpr int kMargin = 10;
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
    m_anchor = anchor;
    m_edge = edge;
    const int a = arrowSize;
    QMargins margins(kMargin, kMargin, kMargin, kMargin);
    switch (edge) {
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
    if (m_content && m_contentWidth > 0) m_content->setFixedWidth(m_contentWidth);
    adjustSize();
    place();
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
    qApp->installEventFilter(this);
}

void Popover::dismiss() {
    qApp->removeEventFilter(this);
    if (!isVisible()) return;
    hide();
    emit dismissed();
}

void Popover::place() {
    QWidget* host = parentWidget();
    if (!host || !m_anchor) return;
    const QRect anchor(m_anchor->mapTo(host, QPoint(0, 0)), m_anchor->size());
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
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
    // Stay inside the host; the arrow keeps pointing at the anchor.
    topLeft.setX(qBound(0, topLeft.x(), qMax(0, host->width() - size.width())));
    topLeft.setY(qBound(0, topLeft.y(), qMax(0, host->height() - size.height())));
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
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelmora
