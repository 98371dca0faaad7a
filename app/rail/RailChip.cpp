/*
 * Draws and animates one rail button. Three animations drive the paint: a 140 ms hover tween that
 * feeds m_hoverAmount, a scale spring for the whole chip and a bounce spring for the symbol. Each
 * animation's frames call update(). paintEvent scales the chip about its centre and stacks the
 * symbol over the caption, centred vertically. It takes the caption's font, line height and elided
 * text from the cache that labelFont fills, so labelFont must run before m_caption is read.
 */
#include "RailChip.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/Shape.h"
#include "app/design/Spring.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

constexpr qreal kSymbolSize = 20;
constexpr qreal kLabelSize = 10.5;
constexpr qreal kLabelGap = 4;
constexpr qreal kInactiveScale = 0.96;
constexpr qreal kMinLabelScale = 0.7;

// Per-channel linear blend in floating point, alpha included: t = 0 gives a, t = 1 gives b, and
// 0.5 the midpoint.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

RailChip::RailChip(const RailEntry& entry, QWidget* parent)
    : QAbstractButton(parent),
      m_entry(entry),
      m_hover(new QVariantAnimation(this)),
      m_scale(new SpringAnimation(0.3, 1.0, this)),
      m_bounce(new SpringAnimation(0.35, 0.45, this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(chipSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(entry.tooltip);
    setAccessibleName(entry.tooltip);
    // Starts at the inactive size, so a chip made active later grows from 96 % to full.
    m_scale->jumpTo({kInactiveScale});
    m_bounce->jumpTo({1.0});
    m_hover->setDuration(140);
    m_hover->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hoverAmount = v.toReal();
        update();
    });
    for (auto* spring : {m_scale, m_bounce})
        connect(spring, &SpringAnimation::frame, this, qOverload<>(&QWidget::update));
    PressableStyle(0.94).apply(this);
}

void RailChip::setEntry(const RailEntry& entry) {
    // Equal entries skip the tooltip reset and repaint. The caption cache needs no clearing here,
    // because labelFont compares the label itself.
    if (entry == m_entry) return;
    m_entry = entry;
    setToolTip(entry.tooltip);
    setAccessibleName(entry.tooltip);
    update();
}

void RailChip::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    // Only a chip on screen animates: not one made, or changed, while its rail is hidden (the
    // window's content is made after the window's first frame).
    const bool onScreen = isVisible();
    if (onScreen) {
        m_scale->animateTo({active ? 1.0 : kInactiveScale});
        // The symbol's bounce: squeezed a little, then springing back past its size.
        m_bounce->jumpTo({0.82});
        m_bounce->animateTo({1.0});
    } else {
        m_scale->jumpTo({active ? 1.0 : kInactiveScale});
    }
    update();
}

void RailChip::settle() {
    m_scale->jumpTo({m_active ? 1.0 : kInactiveScale});
    m_bounce->jumpTo({1.0});
    m_hover->stop();
    // The hover amount snaps to where the tween would have ended, so a chip under the pointer
    // paints fully bright at once.
    m_hoverAmount = m_hovering ? 1.0 : 0.0;
    update();
}

QColor RailChip::contentColor() const {
    if (m_active) return Qt::white;
    return mix(DT::textDim, DT::text, m_hoverAmount);
}

QFont RailChip::labelFont() const {
    QFont f = Typography::system(kLabelSize, QFont::Medium);
    // Measuring the caption shapes it: kept while caption, width and font stay (a chip repaints
    // on every frame of the selection's glide over it).
    if (m_caption && m_caption->label == m_entry.label && m_caption->width == width() &&
        m_caption->base == f)
        return m_caption->font;
    const QFont base = f;
    ++m_captionMeasures;
    const qreal available = width() - 4;
    const qreal needed = QFontMetricsF(f).horizontalAdvance(m_entry.label);
    // The needed > 0 test guards the division for an empty label; a caption that already fits
    // keeps the base font.
    if (needed > available && needed > 0) {
        // Example: a caption needing 80 px with 60 px available gives scale 0.75, so pixel size 14
        // becomes floor(10.5) = 10. A caption needing 120 px would want 0.5 and is held at 0.7.
        const qreal scale = qMax(kMinLabelScale, available / needed);
        // qMax(1, ...) keeps the pixel size valid after flooring a very small result.
        f.setPixelSize(qMax(1, int(std::floor(f.pixelSize() * scale))));
    }
    const QFontMetricsF fm(f);
    // The elided text is measured with the shrunken font, so whatever still overflows at the 70 %
    // floor is cut with an ellipsis rather than shrunk further.
    m_caption = Caption{m_entry.label, width(),
                        base,          f,
                        fm.height(),   fm.elidedText(m_entry.label, Qt::ElideRight, width() - 4)};
    return f;
}

void RailChip::setHovering(bool hovering) {
    if (hovering == m_hovering) return;
    m_hovering = hovering;
    m_hover->stop();
    // Restarting from the current amount lets a quick leave reverse a half-finished fade without a
    // jump.
    m_hover->setStartValue(m_hoverAmount);
    m_hover->setEndValue(hovering ? 1.0 : 0.0);
    m_hover->start();
}

void RailChip::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void RailChip::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

bool RailChip::hitButton(const QPoint& pos) const {
    // The hit test uses the rounded shape of radius 16, so clicks in the chip's square corners
    // miss. The half-pixel offset tests the centre of the pixel.
    return Shape::rounded(hitRadius).path(rect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void RailChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // The scale spring has a single channel, read as value(0); the bounce spring below is read the
    // same way.
    const qreal scale = m_scale->value(0);
    p.translate(box.center());
    p.scale(scale, scale);
    p.translate(-box.center());

    // The active chip gets no hover fill, because RailGlassSelection draws its mark behind it.
    if (!m_active && m_hoverAmount > 0) {
        p.fillPath(Shape::rounded(14).path(box), DT::white(0.07 * m_hoverAmount));
    }

    const QColor color = contentColor();
    const QFont font = labelFont();
    // m_caption was filled by the labelFont call just above, so it always holds a value here.
    const qreal lineHeight = m_caption->height;
    const qreal symbolBox = Icons::glyphPixels(kSymbolSize);
    const qreal stack = symbolBox + kLabelGap + lineHeight;
    // The symbol box, gap and caption line form one stack, centred vertically in the chip.
    const qreal top = box.top() + (box.height() - stack) / 2;
    const QRectF symbolRect(box.center().x() - symbolBox / 2, top, symbolBox, symbolBox);
    {
        p.save();
        const qreal bounce = m_bounce->value(0);
        p.translate(symbolRect.center());
        p.scale(bounce, bounce);
        p.translate(-symbolRect.center());
        Icons::paint(p, symbolRect, m_entry.icon, color, kSymbolSize);
        p.restore();
    }
    p.setFont(font);
    p.setPen(color);
    const QRectF labelRect(box.left() + 2, symbolRect.bottom() + kLabelGap, box.width() - 4,
                           lineHeight);
    p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_caption->shown);

    // The focus ring is inset by 1 pixel on the hit shape, so it follows the same corners as the
    // clickable area.
    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shape::rounded(hitRadius).insetPath(box, 1));
    }
}

}  // namespace kelmora
