/*
 * Keeps a real value next to QAbstractSlider's integer position (0 to steps) and converts between
 * them with realFor and positionFor. setRealValue stores the exact value first, then raises
 * m_syncing while it moves the position, so sliderChange does not replace it with the rounded one.
 * Every other position change (keys, wheel, mouse) reaches sliderChange, which derives the real
 * value from the new position. Mouse presses and drags map the pointer to a position between
 * trackStart and trackEnd, and paintEvent places the knob from the real value.
 */
#include "SketchSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/design/DT.h"

namespace kelmora {

SketchSlider::SketchSlider(Qt::Orientation orientation, double minimum, double maximum,
                           QWidget* parent)
    : QAbstractSlider(parent), m_min(minimum), m_max(maximum), m_value(minimum) {
    setOrientation(orientation);
    // The integer range is always 0..steps, whatever the real range; the single step is 20 and the
    // page step 100, that is 2% and 10% of the track.
    setRange(0, steps);
    setSingleStep(steps / 50);
    setPageStep(steps / 10);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void SketchSlider::setRealValue(double value) {
    // Out-of-range values are clamped, so 1.2 on a 0.3–0.95 slider becomes 0.95; the position and
    // repaint are refreshed even when the value did not change, but the signal fires only when it
    // did.
    value = std::clamp(value, m_min, m_max);
    const bool changed = value != m_value;
    m_value = value;
    // Without the flag, setValue's sliderChange would overwrite the exact value with the rounded
    // position's: 0.72 on 0.3..0.95 is position 646, which maps back to 0.7199.
    m_syncing = true;
    setValue(positionFor(value));
    m_syncing = false;
    update();
    if (changed) emit realValueChanged(m_value);
}

double SketchSlider::realFor(int position) const {
    // Linear in the position: position 500 on 0.3..0.95 gives 0.3 + 0.65 × 0.5 = 0.625.
    return m_min + (m_max - m_min) * double(position) / double(steps);
}

int SketchSlider::positionFor(double value) const {
    // A range whose maximum is not above its minimum puts the position at 0 rather than dividing
    // by zero.
    if (m_max <= m_min) return 0;
    return int(std::lround((value - m_min) / (m_max - m_min) * steps));
}

void SketchSlider::sliderChange(SliderChange change) {
    QAbstractSlider::sliderChange(change);
    // A move by key, wheel or drag: the real value follows the position.
    if (change == SliderValueChange && !m_syncing) {
        const double v = realFor(value());
        if (v != m_value) {
            m_value = v;
            emit realValueChanged(m_value);
        }
    }
    update();
}

QSize SketchSlider::sizeHint() const {
    return orientation() == Qt::Horizontal ? QSize(110, 18) : QSize(18, 90);
}

QPointF SketchSlider::trackStart() const {
    // The track stops half a knob plus a pixel short of each edge, so the knob is drawn whole at
    // either end; vertically it runs from bottom to top.
    const qreal inset = knobSide / 2 + 1;
    const QRectF r = rect();
    return orientation() == Qt::Horizontal ? QPointF(r.left() + inset, r.center().y())
                                           : QPointF(r.center().x(), r.bottom() - inset);
}

QPointF SketchSlider::trackEnd() const {
    const qreal inset = knobSide / 2 + 1;
    const QRectF r = rect();
    return orientation() == Qt::Horizontal ? QPointF(r.right() - inset, r.center().y())
                                           : QPointF(r.center().x(), r.top() + inset);
}

int SketchSlider::positionAt(QPointF point) const {
    const QPointF a = trackStart(), b = trackEnd();
    const qreal length = orientation() == Qt::Horizontal ? b.x() - a.x() : a.y() - b.y();
    if (length <= 0) return 0;
    const qreal along = orientation() == Qt::Horizontal ? point.x() - a.x() : a.y() - point.y();
    // Horizontally, 110 px wide, the track runs from x 8 to 102 (length 94); a press at x 55 gives
    // 47 / 94 × 1000 = 500. Points past either end clamp to 0 or steps.
    return std::clamp(int(std::lround(along / length * steps)), 0, steps);
}

void SketchSlider::mousePressEvent(QMouseEvent* event) {
    // A left press jumps the value straight to the pointer instead of paging towards it.
    if (event->button() != Qt::LeftButton) return QAbstractSlider::mousePressEvent(event);
    m_dragging = true;
    // Marks the drag so paintEvent shades the knob; the release undoes it.
    setSliderDown(true);
    setValue(positionAt(event->position()));
    event->accept();
}

void SketchSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return QAbstractSlider::mouseMoveEvent(event);
    setValue(positionAt(event->position()));
    event->accept();
}

void SketchSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging) return QAbstractSlider::mouseReleaseEvent(event);
    m_dragging = false;
    setSliderDown(false);
    event->accept();
}

void SketchSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF a = trackStart(), b = trackEnd();
    // The knob follows the exact real value, not the rounded position, so a value set in code is
    // drawn where it is.
    const double fraction = m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0;
    const QPointF knob = a + (b - a) * fraction;

    QPen track(DT::white(0.14), 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(track);
    p.drawLine(a, b);
    // The part from the start to the knob is accent when enabled, dim white when disabled.
    track.setColor(isEnabled() ? DT::accent : DT::white(0.3));
    p.setPen(track);
    p.drawLine(a, knob);

    const QRectF knobBox(knob.x() - knobSide / 2, knob.y() - knobSide / 2, knobSide, knobSide);
    p.setPen(Qt::NoPen);
    p.setBrush(DT::black(0.35));
    // A dark copy one pixel lower, drawn first, shadows the knob.
    p.drawEllipse(knobBox.translated(0, 1));
    p.setBrush(isSliderDown() ? QColor::fromRgbF(0.9f, 0.9f, 0.93f) : QColor(Qt::white));
    p.drawEllipse(knobBox);
    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(knobBox.adjusted(-2, -2, 2, 2));
    }
}

}  // namespace kelmora
