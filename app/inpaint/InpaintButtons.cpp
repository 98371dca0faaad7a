/*
 * Draws the inpaint editor's edge button: a glass circle of fixed diameter with a hairline and the
 * side's chevron symbol, dimmed while disabled and lightened under the pointer, with the focus
 * ring drawn last. The constructor derives its help text and object name from the side, and
 * changeEvent asks for a repaint whenever the enabled state flips, so the dimming follows at once.
 */
#include "InpaintButtons.h"

#include <QEvent>
#include <QPainter>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"

namespace kelmora {

// ---- expand button -----------------------------------------------------------------------------

InpaintExpandButton::InpaintExpandButton(const QString& sideName, const QString& symbol,
                                         QWidget* parent)
    : SketchPressButton(parent), m_side(sideName), m_symbol(symbol) {
    // For example, side "left" gives the tooltip and accessible name "Expand left" and the object
    // name "expand-left".
    const QString help = QStringLiteral("Expand ") + sideName;
    setToolTip(help);
    setAccessibleName(help);
    setObjectName(QStringLiteral("expand-") + sideName);
    // A fixed size keeps layouts from stretching the circle; ImageArea places the button using
    // this same diameter.
    setFixedSize(diameter, diameter);
}

void InpaintExpandButton::changeEvent(QEvent* event) {
    // The paint reads isEnabled, so without this repaint a disabled button would keep its old look
    // until something else redraws it.
    if (event->type() == QEvent::EnabledChange) update();
    SketchPressButton::changeEvent(event);
}

void InpaintExpandButton::paintButton(QPainter& p, const QRectF& box) {
    const Shape circle = Shape::circle();
    // This opacity covers the background, hover tint, border and symbol alike, so a disabled
    // button fades as a whole.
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
    // Opacity is reset before the focus ring, so the ring draws at full strength even on a
    // disabled button.
    p.setOpacity(1.0);
    if (hasFocus()) paintFocus(p, box, circle);
}

}  // namespace kelmora
