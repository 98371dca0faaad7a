/*
 * Builds the floating row of quick-action buttons and fits it to a width. refresh() picks the
 * featured image from the history, asks CanvasRules whether the row may show, and rebuilds the
 * buttons only when the list of offered actions changes; each click runs QuickActions::run on the
 * image stored by the latest refresh. fit() then hides the trailing buttons that exceed m_maxWidth
 * and shows the "More" button, whose menu (openOverflow) lists the hidden buttons and clicks them.
 * The glass behind the row comes from m_layer, painted ahead of time on resize and show.
 */
#include "QuickActionsBar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "CanvasRules.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/Typography.h"
#include "app/window/Featured.h"
#include "app/window/WindowContext.h"

namespace kelmora {

QuickActionButton::QuickActionButton(const QuickActionItem& item, QWidget* parent)
    : QAbstractButton(parent), m_item(item) {
    setObjectName(item.title);
    setText(item.title);
    setAccessibleName(item.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The fixed 58 × 40 size must agree with buttonWidth, which fit() uses for its arithmetic
    // instead of asking each button.
    setFixedSize(sizeHint());
    PressableStyle(0.94).apply(this);
}

void QuickActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(DT::white(0.06));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
    const QColor colour = m_hovered ? DT::text : DT::textDim;
    const QFont titleFont = Typography::system(9.5);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal glyph = Icons::glyphPixels(13);
    // The symbol and the title, 2 apart, centred as one column.
    const qreal top = (height() - glyph - 2 - titleHeight) / 2;
    Icons::paint(p, QRectF(0, top, width(), glyph), m_item.symbol, colour, 13);
    p.setFont(titleFont);
    p.setPen(colour);
    p.drawText(QRectF(0, top + glyph + 2, width(), titleHeight), Qt::AlignHCenter | Qt::AlignTop,
               m_item.title);
}

void QuickActionButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QuickActionButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QuickActionsBar::QuickActionsBar(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("quickActionsBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);
    // With a fixed size constraint the bar takes its layout's size hint, so buttons that fit()
    // hides also shrink the bar.
    row->setSizeConstraint(QLayout::SetFixedSize);
    // QuickAction has no "more": the overflow button's own action is never run.
    m_overflow = new QuickActionButton(
        {QuickAction::variation, QStringLiteral("ellipsis"), QStringLiteral("More")}, this);
    m_overflow->setObjectName(QStringLiteral("quickActionsMore"));
    m_overflow->setToolTip(QStringLiteral("More actions"));
    connect(m_overflow, &QAbstractButton::clicked, this, &QuickActionsBar::openOverflow);
    row->addWidget(m_overflow);
    m_overflow->hide();
    // The bar stays hidden until the first refresh() finds something to offer.
    hide();
}

void QuickActionsBar::setMaxWidth(int width) {
    if (width == m_maxWidth) return;
    m_maxWidth = width;
    fit();
}

QList<QuickAction> QuickActionsBar::overflowed() const {
    QList<QuickAction> out;
    for (QuickActionButton* b : m_buttons)
        if (b->isHidden()) out.append(b->action());
    return out;
}

void QuickActionsBar::fit() {
    const QMargins m = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    // Width of a row of n buttons, for example n = 3 with margins 8 + 8 and spacing 4: 16 + 174 +
    // 8 = 198; the overflow button counts as one of the n.
    const auto rowWidth = [&](qsizetype n) {
        return m.left() + m.right() + int(n) * QuickActionButton::buttonWidth +
               int(std::max<qsizetype>(0, n - 1)) * spacing;
    };
    qsizetype fits = m_buttons.size();
    // For example, 10 actions and a maximum of 300 give rowWidth(n) = 12 + 62n: rowWidth(3) = 198
    // and rowWidth(4) = 260 both fit, rowWidth(5) = 322 does not, so 3 actions stay and More is
    // the fourth button. The fits + 1 < size test keeps at least one action hidden, since the
    // whole row has already been found too wide.
    if (rowWidth(fits) > m_maxWidth) {
        // Room for the overflow button too; at least one action stays in the row.
        fits = 1;
        while (fits + 1 < m_buttons.size() && rowWidth(fits + 2) <= m_maxWidth) ++fits;
    }
    for (qsizetype i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setVisible(i < fits);
    m_overflow->setVisible(fits < m_buttons.size());
    // Activating at once lets the fixed-size layout resize the bar now rather than at the next
    // event-loop pass.
    layout()->activate();
}

void QuickActionsBar::openOverflow() {
    // The old menu deletes itself on close (WA_DeleteOnClose), which also nulls the QPointer.
    if (m_overflowMenu) m_overflowMenu->close();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("quickActionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QuickActionButton* b : std::as_const(m_buttons)) {
        if (!b->isHidden()) continue;
        QAction* item = menu->addAction(b->text());
        // Clicking the hidden button runs the same lambda as a visible click, including its
        // m_image check.
        connect(item, &QAction::triggered, b, &QAbstractButton::click);
    }
    m_overflowMenu = menu;
    // The row sits low on the canvas: the menu opens upwards from the button.
    menu->popup(m_overflow->mapToGlobal(QPoint(0, -menu->sizeHint().height() - 6)));
}

// Returns nullptr for an action the current row does not offer.
QuickActionButton* QuickActionsBar::button(QuickAction action) const {
    for (QuickActionButton* b : m_buttons)
        if (b->action() == action) return b;
    return nullptr;
}

void QuickActionsBar::refresh() {
    StudioModel& model = m_context.model();
    const auto history = model.history();
    const auto& featuredID = m_context.state.canvas().featuredID();
    // Kept for the buttons' lambdas, which read m_image when clicked, not when built.
    m_image = featured::pick(history, featuredID);
    const bool shown = CanvasRules::quickActionsShown(m_image.has_value(), model.isGenerating(),
                                                      m_context.state.generation().inpainting());
    if (!shown) {
        hide();
        return;
    }
    const bool older = CanvasRules::compareBefore(history, featuredID).has_value();
    QList<QuickAction> wanted;
    const QList<QuickActionItem> items = QuickActions::shown(m_context.engine().online(), older);
    for (const QuickActionItem& item : items) wanted.append(item.action);
    // Only a change in the list of actions rebuilds the buttons. A new featured image with the
    // same actions keeps them, and they act on the new m_image.
    if (wanted != m_shown) {
        // An action can change what the row offers while its own button is still reporting
        // the click: old buttons go once that is done.
        for (QuickActionButton* old : std::as_const(m_buttons)) {
            layout()->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
        m_buttons.clear();
        for (const QuickActionItem& item : items) {
            auto* b = new QuickActionButton(item, this);
            const QuickAction action = item.action;
            connect(b, &QAbstractButton::clicked, this, [this, action] {
                if (m_image) QuickActions::run(action, *m_image, m_context);
            });
            // Inserting at m_buttons.size() keeps the items' order and keeps every action ahead of
            // the overflow button.
            static_cast<QHBoxLayout*>(layout())->insertWidget(int(m_buttons.size()), b);
            b->show();
            m_buttons.append(b);
        }
        m_shown = wanted;
    }
    // Runs on every refresh, so freshly built buttons are hidden or shown for the current width
    // before the row appears.
    fit();
    show();
}

void QuickActionsBar::paintGlass(QPainter& p, const QRect& rect) {
    p.setRenderHint(QPainter::Antialiasing);
    Glass::paintBG(p, rect, Shape::capsule());
    Glass::paintInnerBorder(p, rect, Shape::capsule(), DT::stroke, 1);
}

void QuickActionsBar::paintLayerAhead() {
    // The row first shows, or takes another width, as a featured image comes (another project's
    // history arriving): its glass is painted meanwhile.
    m_layer.paintAheadFor(*this, {}, [r = rect()](QPainter& p) { paintGlass(p, r); });
}

void QuickActionsBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    paintLayerAhead();
}

void QuickActionsBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    paintLayerAhead();
}

void QuickActionsBar::paintEvent(QPaintEvent* event) {
    // The layer is handed the same glass drawing, at the row's current rect, for a frame it does
    // not already hold.
    m_layer.paintOn(*this, event->rect(), {}, [&](QPainter& p) { paintGlass(p, rect()); });
}

}  // namespace kelmora
