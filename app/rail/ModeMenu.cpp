/*
 * Shows the app-mode choices as clickable rows in a fixed-width panel. ModeMenuRow paints one item
 * itself: icon tile, title and subtitle, a check when active, a hover tint and a focus ring. Hover
 * changes fade through an animated 0–1 amount. modeMenuItem wires a row so that a click runs its
 * action and then hides the menu through WorkspaceState. ModeMenu builds one row per ModeMenuRules
 * item and re-marks the active row whenever the workspace's app mode changes.
 */
#include "ModeMenu.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WorkspaceState.h"

namespace kelmora {

namespace {

// The row's height hint is kTile + 2·kMargin = 34 + 16 = 50.
constexpr qreal kTile = 34;
constexpr qreal kMargin = 8;
constexpr qreal kGap = 11;

}  // namespace

ModeMenuRow::ModeMenuRow(const ModeMenuItem& item, QWidget* parent)
    : QAbstractButton(parent), m_item(item), m_hover(new QVariantAnimation(this)) {
    // The title in the object name makes each row findable by name.
    setObjectName(QStringLiteral("modeRow-") + item.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(item.title);
    setAccessibleDescription(item.sub);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_hover->setDuration(140);
    m_hover->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation frame stores the hover amount and repaints, so the tint follows the fade.
    connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hoverAmount = v.toReal();
        update();
    });
}

void ModeMenuRow::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    update();
}

// Jumps straight to the end of any running fade instead of animating.
void ModeMenuRow::settle() {
    m_hover->stop();
    m_hoverAmount = m_hovering ? 1 : 0;
    update();
}

QSize ModeMenuRow::sizeHint() const {
    return {186, int(kTile + 2 * kMargin)};
}

void ModeMenuRow::setHovering(bool hovering) {
    if (hovering == m_hovering) return;
    m_hovering = hovering;
    m_hover->stop();
    // Starting from the current amount lets a fade reverse mid-way without a jump.
    m_hover->setStartValue(m_hoverAmount);
    m_hover->setEndValue(hovering ? 1.0 : 0.0);
    m_hover->start();
}

void ModeMenuRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void ModeMenuRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void ModeMenuRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const QPainterPath background = Shape::rounded(cornerRadius).path(box);
    // The active tint takes precedence; hover adds nothing to the active row.
    if (m_active)
        p.fillPath(background, DT::alpha(DT::accent, 0.1));
    else if (m_hoverAmount > 0)
        p.fillPath(background, DT::white(0.06 * m_hoverAmount));

    const QRectF inner = box.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QRectF tile(inner.left(), inner.center().y() - kTile / 2, kTile, kTile);
    p.fillPath(Shape::rounded(9).path(tile), m_active ? DT::accent : DT::alpha(DT::accent, 0.14));
    Icons::paint(p, tile, m_item.icon, m_active ? QColor(Qt::white) : DT::accent, 16);

    qreal right = inner.right();
    // The checkmark takes space from the right edge, narrowing the text area by its width plus a
    // gap.
    if (m_active) {
        const qreal check = Icons::glyphPixels(11);
        const QRectF mark(right - check, inner.center().y() - check / 2, check, check);
        Icons::paint(p, mark, QStringLiteral("checkmark"), DT::accent, 11);
        right = mark.left() - kGap;
    }

    const QFont titleFont = Typography::system(13.5, QFont::DemiBold);
    const QFont subFont = Typography::system(11);
    const QFontMetricsF tm(titleFont), sm(subFont);
    const qreal textLeft = tile.right() + kGap;
    // Clamped so a very narrow row gives an empty text width rather than a negative one.
    const qreal textWidth = qMax<qreal>(0, right - textLeft);
    // The title and subtitle, 1 pixel apart, are centred as one stack on the row's middle.
    const qreal stack = tm.height() + 1 + sm.height();
    qreal y = inner.center().y() - stack / 2;
    p.setFont(titleFont);
    p.setPen(DT::text);
    p.drawText(QRectF(textLeft, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(m_item.title, Qt::ElideRight, textWidth));
    y += tm.height() + 1;
    p.setFont(subFont);
    p.setPen(DT::textDim);
    p.drawText(QRectF(textLeft, y, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sm.elidedText(m_item.sub, Qt::ElideRight, textWidth));

    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shape::rounded(cornerRadius).insetPath(box, 1));
    }
}

ModeMenuRow* modeMenuItem(const ModeMenuItem& item, bool active, std::function<void()> action,
                          WorkspaceState& workspace, QWidget* parent) {
    auto* row = new ModeMenuRow(item, parent);
    row->setActive(active);
    // `workspace` is captured by reference and must outlive the row. An empty action is skipped,
    // but the menu still closes.
    QObject::connect(row, &QAbstractButton::clicked, row, [action = std::move(action), &workspace] {
        if (action) action();
        workspace.setShowModeMenu(false);
    });
    return row;
}

ModeMenu::ModeMenu(WorkspaceState& workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace) {
    setObjectName(QStringLiteral("modeMenu"));
    setFixedWidth(menuWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* heading = new QLabel(ModeMenuRules::heading(), this);
    heading->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(heading, DT::textDim);
    column->addWidget(heading);
    // Each row's action applies its own item to the workspace.
    for (const ModeMenuItem& item : ModeMenuRules::items()) {
        auto* row = modeMenuItem(
            item, ModeMenuRules::isActive(item, workspace.appMode()),
            [this, item] { ModeMenuRules::apply(m_workspace, item); }, workspace, this);
        m_rows.append(row);
        column->addWidget(row);
    }
    // Keeps the checkmarks right when the mode changes from outside the menu as well as from a
    // click.
    connect(&workspace, &WorkspaceState::appModeChanged, this, &ModeMenu::sync);
}

// Returns the first row whose item has this mode, or nullptr if none does.
ModeMenuRow* ModeMenu::row(AppMode mode) const {
    for (ModeMenuRow* r : m_rows)
        if (r->item().mode == mode) return r;
    return nullptr;
}

void ModeMenu::sync() {
    for (ModeMenuRow* r : m_rows)
        r->setActive(ModeMenuRules::isActive(r->item(), m_workspace.appMode()));
}

}  // namespace kelmora
