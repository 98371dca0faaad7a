/*
 * A button that mirrors UpdaterState's pending version. sync runs at construction and on each
 * version or notes change: it refreshes the texts and, when presence flips, animates m_presence
 * between 0 and 1 with m_grow. paintEvent scales and fades the whole pill about its centre by
 * m_presence. presenceChanged fires as a grow or shrink begins and again once a shrunk pill is
 * hidden, so the rail can lay itself out; settle jumps a running animation to its end.
 */
#include "UpdatePill.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

#include "UpdatePillRules.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/Typography.h"
#include "app/shell/UpdaterState.h"

namespace kelmora {

UpdatePill::UpdatePill(UpdaterState& updater, QWidget* parent)
    : QAbstractButton(parent), m_updater(updater), m_grow(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("updatePill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_grow->setDuration(280);
    // sync sets the curve again before each start, so this one is never the one that runs.
    m_grow->setEasingCurve(QEasingCurve::OutBack);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_presence = v.toReal();
        update();
    });
    // Only a finished shrink hides the pill; a finished grow leaves it shown.
    connect(m_grow, &QVariantAnimation::finished, this, [this] {
        if (!m_present) {
            hide();
            emit presenceChanged();
        }
    });
    // The click always forwards to install; whether anything happens is up to UpdaterState.
    connect(this, &QAbstractButton::clicked, this, [this] { m_updater.install(); });
    connect(&updater, &UpdaterState::pendingVersionChanged, this, &UpdatePill::sync);
    connect(&updater, &UpdaterState::pendingNotesChanged, this, &UpdatePill::sync);
    PressableStyle(0.94).apply(this);
    // Hidden before the first sync, so a pill made with no pending version never shows, and one
    // made with a version while its parent is off screen appears at full size.
    hide();
    sync();
}

QString UpdatePill::version() const {
    return m_version;
}

QSize UpdatePill::sizeHint() const {
    // 8 above and below the symbol, "Update" and the version, 3 apart.
    const qreal stack = Icons::glyphPixels(19) + 3 +
                        QFontMetricsF(Typography::system(9, QFont::Bold)).height() + 3 +
                        QFontMetricsF(Typography::system(8)).height();
    // Fixed width of 74; height is the content stack plus 8 above and 8 below, rounded up.
    return {74, qCeil(stack) + 16};
}

void UpdatePill::sync() {
    const auto pending = m_updater.pendingVersion();
    // When the version goes away, m_version and the tooltip are left as they were, so the
    // shrinking pill still reads the old version.
    if (pending) {
        m_version = *pending;
        setToolTip(UpdatePillRules::tooltip(*pending, m_updater.pendingNotes()));
        setAccessibleName(UpdatePillRules::accessibleName(*pending));
    }
    const bool present = pending.has_value();
    // Same presence means only the version or notes changed: repaint, no animation.
    if (present == m_present) {
        update();
        return;
    }
    m_present = present;
    // Stopping keeps m_presence where the last frame left it, so a reversal mid-grow starts from
    // that value rather than from 0 or 1.
    m_grow->stop();
    // Where it shows is not on screen (the window, or the rail while it is being made).
    if (!parentWidget() || !parentWidget()->isVisible()) {
        m_presence = present ? 1 : 0;
        setVisible(present);
        emit presenceChanged();
        return;
    }
    // Growing in overshoots a touch; shrinking away is a plain ease.
    m_grow->setEasingCurve(present ? QEasingCurve::OutBack : QEasingCurve::InCubic);
    m_grow->setStartValue(m_presence);
    m_grow->setEndValue(present ? 1.0 : 0.0);
    if (present) show();
    emit presenceChanged();
    m_grow->start();
}

void UpdatePill::settle() {
    // Nothing to do when no animation runs; m_presence is already at its end.
    if (m_grow->state() != QAbstractAnimation::Running) return;
    m_grow->stop();
    m_presence = m_present ? 1 : 0;
    if (!m_present) {
        hide();
        emit presenceChanged();
    }
    update();
}

void UpdatePill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale has a tiny floor so a fully shrunk pill never gets a zero scale, while opacity is
    // clamped to 0–1 because OutBack can overshoot above 1; the scale is not clamped, so the
    // overshoot draws the pill a little beyond its rect.
    const qreal presence = qMax<qreal>(0.00001, m_presence);
    p.setOpacity(qBound<qreal>(0, m_presence, 1));
    const QRectF box = rect();
    p.translate(box.center());
    p.scale(presence, presence);
    p.translate(-box.center());

    const Shape shape = Shape::rounded(cornerRadius);
    p.fillPath(shape.path(box), DT::accent);
    Glass::paintInnerBorder(p, box, shape, DT::white(0.25), 1);

    const QFont title = Typography::system(9, QFont::Bold);
    const QFont small = Typography::system(8);
    const qreal symbol = Icons::glyphPixels(19);
    const qreal titleH = QFontMetricsF(title).height();
    const qreal smallH = QFontMetricsF(small).height();
    const qreal stack = symbol + 3 + titleH + 3 + smallH;
    // The symbol, title and version line are centred as one block, the same stack sizeHint sums.
    qreal y = box.top() + (box.height() - stack) / 2;
    Icons::paint(p, QRectF(box.center().x() - symbol / 2, y, symbol, symbol),
                 QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), Qt::white, 19);
    y += symbol + 3;
    p.setPen(Qt::white);
    p.setFont(title);
    p.drawText(QRectF(box.left(), y, box.width(), titleH), Qt::AlignCenter,
               QStringLiteral("Update"));
    y += titleH + 3;
    p.setFont(small);
    // Multiplies the current opacity, so the version line stays at 85 % of the pill's fade.
    p.setOpacity(p.opacity() * 0.85);
    // Inset 4 on each side before eliding, so a long version ends in an ellipsis short of the
    // rounded edge.
    const QRectF line(box.left() + 4, y, box.width() - 8, smallH);
    p.drawText(line, Qt::AlignCenter,
               QFontMetricsF(small).elidedText(UpdatePillRules::versionLine(version()),
                                               Qt::ElideRight, line.width()));
}

}  // namespace kelmora
