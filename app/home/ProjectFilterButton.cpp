/*
 * Draws a fixed-size card button with a folder or grid icon, the filter's title and a chevron
 * whose angle a spring animation drives between 0 and 180 degrees. setProject changes the text and
 * asks the layout for a new size. setOpen starts the turn, each animation frame repaints, and
 * settle jumps the spring straight to its target. sizeHint and paintEvent use the same padding,
 * icon, spacing and chevron boxes, so the painted title gets the width the hint reserved.
 */
#include "ProjectFilterButton.h"

#include <QPainter>
#include <cmath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "app/design/Spring.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

constexpr int spacing = 6;
constexpr int iconBox = 12;
constexpr int chevronBox = 10;
constexpr QMargins padding{11, 6, 11, 6};
// A long project name is cut rather than pushing the title away.
constexpr int maxTitleWidth = 220;

QString iconFor(const std::optional<QString>& project) {
    return project ? QStringLiteral("folder.fill") : QStringLiteral("square.grid.2x2");
}

}  // namespace

ProjectFilterButton::ProjectFilterButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("projectFilterButton"));
    setToolTip(QStringLiteral("Show recent creations from all projects or one project"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(Typography::system(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn = new SpringAnimation(0.2, 0.85, this);
    // The chevron starts at 0 degrees with no animation running.
    m_turn->jumpTo({0});
    connect(m_turn, &SpringAnimation::frame, this, qOverload<>(&QWidget::update));
    // Sets the initial text and accessible name to the "All projects" state.
    setProject(std::nullopt);
}

void ProjectFilterButton::setProject(const std::optional<QString>& project) {
    m_project = project;
    setText(project.value_or(QStringLiteral("All projects")));
    setAccessibleName(text());
    updateGeometry();
    update();
}

void ProjectFilterButton::setOpen(bool open) {
    // Returning early keeps a repeated call from restarting the spring toward the same target.
    if (m_open == open) return;
    m_open = open;
    m_turn->animateTo({open ? 180.0 : 0.0});
}

double ProjectFilterButton::chevronAngle() const {
    return m_turn->value(0);
}

void ProjectFilterButton::settle() {
    m_turn->jumpTo({m_open ? 180.0 : 0.0});
    update();
}

QSize ProjectFilterButton::sizeHint() const {
    const QFontMetricsF fm(font());
    // Whole pixels above the text's own width, so the name is never cut by rounding.
    const int title = std::min(int(std::ceil(fm.horizontalAdvance(text()))) + 2, maxTitleWidth);
    // Example: a title 80.3 px wide gives ceil 81 + 2 = 83, so the width is 11 + 12 + 6 + 83 + 6 +
    // 10 + 11 = 139. A name wider than 218 px stops at 220 and is cut in the middle when painted.
    return {padding.left() + iconBox + spacing + title + spacing + chevronBox + padding.right(),
            padding.top() + std::max(int(std::ceil(fm.height())), iconBox) + padding.bottom()};
}

void ProjectFilterButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape shape = Shape::rounded(9);
    // Hover or an open menu lights the card with the brighter fill.
    p.fillPath(shape.path(r), underMouse() || m_open ? DT::cardHi : DT::card);
    p.setPen(QPen(DT::stroke, 1));
    p.drawPath(shape.insetPath(r, 0.5));

    const QRectF inner = r.marginsRemoved(QMarginsF(padding));
    qreal x = inner.left();
    Icons::paint(p, QRectF(x, inner.top(), iconBox, inner.height()), iconFor(m_project), DT::text,
                 10);
    x += iconBox + spacing;
    // The title gets the space left between the icon and the chevron, floored at zero, so a button
    // that is too narrow draws no text instead of overlapping the chevron.
    const qreal titleWidth = std::max<qreal>(0, inner.right() - chevronBox - spacing - x);
    p.setFont(font());
    p.setPen(DT::text);
    p.drawText(QRectF(x, inner.top(), titleWidth, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideMiddle, int(titleWidth)));
    const QRectF chevron(inner.right() - chevronBox, inner.top(), chevronBox, inner.height());
    p.save();
    // Rotating about the chevron box's centre turns the arrow in place, and save/restore keeps the
    // rotation out of any later painting.
    p.translate(chevron.center());
    p.rotate(chevronAngle());
    p.translate(-chevron.center());
    Icons::paint(p, chevron, QStringLiteral("chevron.down"), DT::textDim, 8);
    p.restore();
}

}  // namespace kelmora
