#include "InpaintButtons.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

QFont labelFont(qreal size) {
    return Typography::system(size, QFont::DemiBold);
}

void paintFocus(QPainter& p, const QRectF& box, const Shape& shape) {
    p.save();
    p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape.insetPath(box, 0.6));
    p.restore();
}

}  // namespace

// ---- action button -----------------------------------------------------------------------------

InpaintActionButton::InpaintActionButton(Look look, QWidget* parent)
    : SketchPressButton(parent), m_look(std::move(look)) {
    setText(m_look.text);
    setAccessibleName(m_look.text);
    setFixedSize(sizeHint());
}

void InpaintActionButton::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    setText(busy ? m_look.busyText : m_look.text);
    update();
}

QSize InpaintActionButton::sizeHint() const {
    const QFontMetricsF fm(labelFont(m_look.fontSize));
    const qreal text =
        qMax(fm.horizontalAdvance(m_look.text), fm.horizontalAdvance(m_look.busyText));
    const qreal width =
        m_look.sidePadding + Icons::glyphPixels(m_look.fontSize) + 6 + text + m_look.sidePadding;
    return {qCeil(width), qCeil(fm.height() + 20)};
}

void InpaintActionButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    SketchPressButton::changeEvent(event);
}

void InpaintActionButton::paintButton(QPainter& p, const QRectF& box) {
    const Shape capsule = Shape::capsule();
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QPainterPath path = capsule.path(box);
    p.setPen(Qt::NoPen);
    p.setBrush(m_look.fill);
    p.drawPath(path);
    QLinearGradient sheen(box.topLeft(), box.bottomLeft());
    sheen.setColorAt(0, DT::white(underMouse() && isEnabled() ? 0.24 : 0.16));
    sheen.setColorAt(0.6, DT::white(0));
    p.setBrush(sheen);
    p.drawPath(path);

    // Symbol and text centred together.
    const QFont font = labelFont(m_look.fontSize);
    const QFontMetricsF fm(font);
    const qreal icon = Icons::glyphPixels(m_look.fontSize);
    const qreal gap = 6;
    const qreal textWidth = fm.horizontalAdvance(text());
    const qreal left = box.center().x() - (icon + gap + textWidth) / 2;
    Icons::paint(p, QRectF(left, box.center().y() - icon / 2, icon, icon), m_look.symbol, Qt::white,
                 m_look.fontSize);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(left + icon + gap, box.top(), textWidth + 2, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
    p.setOpacity(1.0);
    if (hasFocus()) paintFocus(p, box, capsule);
}

// ---- expand button -----------------------------------------------------------------------------

InpaintExpandButton::InpaintExpandButton(const QString& sideName, const QString& symbol,
                                         QWidget* parent)
    : SketchPressButton(parent), m_side(sideName), m_symbol(symbol) {
    const QString help = QStringLiteral("Expand ") + sideName;
    setToolTip(help);
    setAccessibleName(help);
    setObjectName(QStringLiteral("expand-") + sideName);
    setFixedSize(diameter, diameter);
}

void InpaintExpandButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    SketchPressButton::changeEvent(event);
}

void InpaintExpandButton::paintButton(QPainter& p, const QRectF& box) {
    const Shape circle = Shape::circle();
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    Glass::paintBG(p, box, circle);
    if (underMouse() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(DT::white(0.08));
        p.drawPath(circle.path(box));
    }
    Glass::paintInnerBorder(p, box, circle, DT::stroke, 1);
    p.setFont(Icons::font(13));
    Icons::paint(p, box, m_symbol, DT::text, 13);
    p.setOpacity(1.0);
    if (hasFocus()) paintFocus(p, box, circle);
}

}  // namespace kelmora
