#include "WorkspaceButton.h"

#include <QPainter>
#include <QtMath>
#include <cmath>

#include "AppLogo.h"
#include "ModeMenu.h"
#include "RailRules.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/Popover.h"
#include "app/design/Typography.h"
#include "app/window/WorkspaceState.h"

namespace kelmora {

namespace {

QFont captionFont() {
    return Typography::system(10, QFont::DemiBold);
}

// The chevron is drawn a little larger than the caption's 6-point mark so the icon font's thinner
// glyph reads as a chevron and not as a dot.
constexpr qreal kChevron = 8;
// Rows painted at a time: the focus ring's antialiased edges add a few spans to each row.
constexpr int kRowsPerBand = 12;

// The room between the content and the focus ring, and around the ring.
constexpr qreal kRingGap = 4;
constexpr qreal kRingOuter = 3;

}  // namespace

WorkspaceButton::WorkspaceButton(WorkspaceState& workspace, QWidget* parent)
    : QAbstractButton(parent), m_workspace(workspace) {
    setObjectName(QStringLiteral("workspaceButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(RailRules::workspaceTooltip());
    PressableStyle(0.94).apply(this);
    connect(this, &QAbstractButton::clicked, this,
            [this] { m_workspace.setShowModeMenu(!m_workspace.showModeMenu()); });
    connect(&workspace, &WorkspaceState::appModeChanged, this, &WorkspaceButton::syncTexts);
    connect(&workspace, &WorkspaceState::showModeMenuChanged, this, &WorkspaceButton::syncPopover);
    syncTexts();
    syncPopover();
}

WorkspaceButton::~WorkspaceButton() {
    // The popover lives in the window; it goes with its button (later: the window may be
    // deleting its children from a list that holds the popover too).
    if (m_popover) {
        m_popover->hide();
        m_popover->deleteLater();
    }
}

void WorkspaceButton::syncTexts() {
    setAccessibleName(RailRules::workspaceAccessibleName(m_workspace.appMode()));
    updateGeometry();
    update();
}

void WorkspaceButton::syncPopover() {
    if (!m_workspace.showModeMenu()) {
        if (m_popover) m_popover->dismiss();
        return;
    }
    if (!m_popover) {
        // The popover floats in the window, above the module that clips the rail.
        m_popover = new Popover(window());
        m_popover->setObjectName(QStringLiteral("modeMenuPopover"));
        m_menu = new ModeMenu(m_workspace);
        m_popover->setContent(m_menu);
        m_popover->setContentWidth(ModeMenu::menuWidth);
        connect(m_popover, &Popover::dismissed, this,
                [this] { m_workspace.setShowModeMenu(false); });
    }
    m_popover->setMenuKeys(m_menu->row(m_workspace.appMode()));
    m_popover->showFor(this, Popover::Edge::right);
}

QSize WorkspaceButton::sizeHint() const {
    const QFontMetricsF fm(captionFont());
    const QString caption = RailRules::workspaceCaption(m_workspace.appMode());
    const qreal row = fm.horizontalAdvance(caption) + 2 + Icons::glyphPixels(kChevron);
    const qreal pad = 2 * (kRingGap + kRingOuter);
    return {qCeil(qMax(logoSide, row) + pad), qCeil(logoSide + 2 + fm.height() + pad)};
}

QRectF WorkspaceButton::logoRect() const {
    const QFontMetricsF fm(captionFont());
    const QRectF box = rect();
    const qreal top = box.top() + (box.height() - (logoSide + 2 + fm.height())) / 2;
    return {box.center().x() - logoSide / 2, top, logoSide, logoSide};
}

QRectF WorkspaceButton::captionRect() const {
    const QFontMetricsF fm(captionFont());
    const QString caption = RailRules::workspaceCaption(m_workspace.appMode());
    const qreal rowWidth = fm.horizontalAdvance(caption) + 2 + Icons::glyphPixels(kChevron);
    return {rect().center().x() - rowWidth / 2, logoRect().bottom() + 2, rowWidth, fm.height()};
}

QRectF WorkspaceButton::focusRingRect() const {
    const QRectF content = logoRect().united(captionRect());
    // The rounded corners keep clear of the caption's ends too: the corner's inset is added.
    const qreal corner = focusRingRadius * (1 - M_SQRT1_2);
    const QRectF ring = content.adjusted(-kRingGap - corner, -kRingGap, kRingGap + corner,
                                         kRingGap + corner);
    // Never outside the button, whatever room the rail left it.
    const qreal edge = focusRingWidth / 2;
    return ring.intersected(QRectF(rect()).adjusted(edge, edge, -edge, -edge));
}

void WorkspaceButton::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // In bands of rows: drawn whole, the logo's tile and the focus ring are each handed to Qt's
    // thread pool (see Glass::paintInBands).
    Glass::paintInBands(p, event->rect(), kRowsPerBand, [&] { paintContent(p); });
}

void WorkspaceButton::paintContent(QPainter& p) const {
    const QFont font = captionFont();
    const QFontMetricsF fm(font);
    const QRectF logo = logoRect();
    AppLogo::paint(p, logo, logoRadius);

    const QString caption = RailRules::workspaceCaption(m_workspace.appMode());
    const qreal chevron = Icons::glyphPixels(kChevron);
    const qreal textWidth = fm.horizontalAdvance(caption);
    const QRectF row = captionRect();
    p.setFont(font);
    p.setPen(DT::accent);
    p.drawText(QRectF(row.left(), row.top(), textWidth + 1, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, caption);
    Icons::paint(p,
                 QRectF(row.left() + textWidth + 2, row.top() + (fm.height() - chevron) / 2,
                        chevron, chevron),
                 QStringLiteral("chevron.down"), DT::accent, kChevron);

    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.8), focusRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(focusRingRect(), focusRingRadius, focusRingRadius);
    }
}

}  // namespace kelmora
