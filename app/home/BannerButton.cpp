/*
 * Paints a text button filled with the accent, either as a capsule or as a rectangle rounded at 6
 * px, sized from its text plus a padding that depends on the look. The enter and leave events set
 * a hover flag that paintEvent reads to lay a faint white wash over the fill, and focus adds a
 * thin inset outline.
 */
#include "BannerButton.h"

#include <QPainter>

#include "app/design/DT.h"
#include "app/design/LiftEffect.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"

namespace kelmora {

BannerButton::BannerButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), m_look(look) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a mouse click does not take keyboard focus and draw the focus outline.
    setFocusPolicy(Qt::TabFocus);
    setFont(look == Look::capsule ? Typography::system(13, QFont::DemiBold)
                                  : Typography::system(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PressableStyle(0.94).apply(this);
}

QMargins BannerButton::padding() const {
    // The capsule gets 16 px at the sides and 9 px above and below; the small look gets 10 and 4.
    return m_look == Look::capsule ? QMargins(16, 9, 16, 9) : QMargins(10, 4, 10, 4);
}

QSize BannerButton::sizeHint() const {
    // Text width plus side padding by font height plus vertical padding: a 60 px wide text on the
    // capsule asks for 92 px by the font's height plus 18.
    const QFontMetrics fm(font());
    const QMargins pad = padding();
    return {fm.horizontalAdvance(text()) + pad.left() + pad.right(),
            fm.height() + pad.top() + pad.bottom()};
}

void BannerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape shape = m_look == Look::capsule ? Shape::capsule() : Shape::rounded(6);
    p.fillPath(shape.path(r), DT::accent);
    // A faint light over the fill while the pointer rests on it, as the studio's other
    // buttons brighten.
    if (m_hover) p.fillPath(shape.path(r), DT::white(0.08));
    if (hasFocus()) {
        p.setPen(QPen(DT::white(0.5), 1));
        // Inset by 1 px so the 1 px pen stays inside the widget and is not clipped at its edge.
        p.drawPath(shape.insetPath(r, 1));
    }
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, text());
}

void BannerButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    // The repaint is needed because only paintEvent reads the flag; the base call keeps the
    // button's own handling of the event.
    update();
    QAbstractButton::enterEvent(event);
}

void BannerButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace kelmora
