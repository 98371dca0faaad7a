/*
 * Maps a real-valued range onto QSlider's integer positions: index 0 is the minimum and each
 * further index adds one step, with toValue and toIndex converting between the two. Painting and
 * mouse handling are replaced so that a click jumps the knob under the cursor and a drag follows
 * it, while keys and the wheel keep QSlider's own handling. Each index change reaches
 * valueChanged, which re-emits it as moved unless setShown has set m_programmatic.
 */
#include "TintSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "app/design/DT.h"
#include "app/design/Glass.h"

namespace kelmora {

namespace {
constexpr qreal knob = 14;
constexpr qreal trackHeight = 4;
}  // namespace

TintSlider::TintSlider(double low, double high, double step, const QColor& tint, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_min(low), m_max(high), m_step(step), m_tint(tint) {
    // Indices run from 0 to the number of whole steps: 1…50 by 1 gives 0…49, and 0…1.5 by 0.05
    // gives 0…30.
    setRange(0, int(std::lround((high - low) / step)));
    setSingleStep(1);
    // A page is about a tenth of the index range and at least one index: 49 indices give a page of
    // 4.
    setPageStep(std::max(1, maximum() / 10));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QSlider::valueChanged, this, [this](int index) {
        if (!m_programmatic) emit moved(toValue(index));
    });
}

double TintSlider::toValue(int index) const {
    // Whole steps from the minimum, so 0.1 + 18 × 0.05 reads 1.0 and never 0.9999….
    const double v = m_min + index * m_step;
    return std::round(v * 1e6) / 1e6;
}

int TintSlider::toIndex(double value) const {
    // Picks the nearest index by rounding, clamped so that values outside the range land on an
    // end.
    return std::clamp(int(std::lround((value - m_min) / m_step)), minimum(), maximum());
}

void TintSlider::setShown(double value) {
    // The flag only brackets setValue, so the valueChanged that setValue causes is not re-emitted
    // as moved.
    m_programmatic = true;
    setValue(toIndex(value));
    m_programmatic = false;
    update();
}

double TintSlider::shown() const {
    return toValue(value());
}

QRectF TintSlider::track() const {
    // Inset by half a knob on each side so the knob's centre can reach both ends without being
    // clipped.
    return QRectF(knob / 2, (height() - trackHeight) / 2, width() - knob, trackHeight);
}

int TintSlider::indexAt(int x) const {
    const QRectF t = track();
    // A widget narrower than the knob, or a range with a single value, leaves nowhere to move, so
    // the minimum index is returned.
    if (t.width() <= 0 || maximum() == 0) return minimum();
    const double f = std::clamp((x - t.left()) / t.width(), 0.0, 1.0);
    // Example: a width of 160 gives a track from 7 to 153. A click at x 80 gives f 0.5, and with
    // 49 indices lround(24.5) picks index 25.
    return int(std::lround(f * maximum()));
}

double TintSlider::valueAt(int x) const {
    return toValue(indexAt(x));
}

QSize TintSlider::sizeHint() const {
    return {160, int(knob) + 6};
}

QSize TintSlider::minimumSizeHint() const {
    return {60, int(knob) + 6};
}

void TintSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF t = track();
    const double f = maximum() > 0 ? double(value()) / maximum() : 0;
    const qreal x = t.left() + f * t.width();
    const qreal alpha = isEnabled() ? 1.0 : 0.55;
    p.fillPath(Shape::capsule().path(t), DT::white(0.10 * alpha));
    QRectF filled = t;
    filled.setRight(x);
    if (filled.width() > 0) p.fillPath(Shape::capsule().path(filled), DT::alpha(m_tint, alpha));
    const QRectF knobRect(x - knob / 2, (height() - knob) / 2, knob, knob);
    QPainterPath circle;
    circle.addEllipse(knobRect);
    Glass::paintShadow(p, circle, DT::black(0.35 * alpha), 3, QPointF(0, 1));
    p.fillPath(circle, isEnabled() ? QColor(Qt::white) : DT::white(0.6));
    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(m_tint, 0.9), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(knobRect.adjusted(-1.5, -1.5, 1.5, 1.5));
    }
}

void TintSlider::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QSlider::mousePressEvent(e);
    m_dragging = true;
    setSliderDown(true);
    // Setting the value here, rather than in QSlider's handler, makes the press itself emit moved
    // for the clicked step.
    setValue(indexAt(e->position().toPoint().x()));
    e->accept();
}

void TintSlider::mouseMoveEvent(QMouseEvent* e) {
    if (!m_dragging) return QSlider::mouseMoveEvent(e);
    setValue(indexAt(e->position().toPoint().x()));
    e->accept();
}

void TintSlider::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_dragging) return QSlider::mouseReleaseEvent(e);
    m_dragging = false;
    setSliderDown(false);
    e->accept();
}

void TintSlider::wheelEvent(QWheelEvent* e) {
    // In a scrolling panel the wheel scrolls the panel; it moves a slider only once the slider
    // has the focus.
    if (!hasFocus()) return e->ignore();
    QSlider::wheelEvent(e);
}

}  // namespace kelmora
