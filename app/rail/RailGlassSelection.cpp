/*
 * Draws the glass mark behind the current rail chip and moves it with one five-channel spring: x,
 * y, width, height and opacity. moveTo stores the target and either jumps the spring or starts it.
 * Each spring frame calls place, which fits the widget to the mark's current rect or hides it once
 * it is transparent. paintEvent draws the mark at that rect in the widget's own coordinates.
 */
#include "RailGlassSelection.h"

#include <QLinearGradient>
#include <QPainter>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Spring.h"

namespace kelmora {

namespace {
// Channels of the spring.
enum { kX, kY, kW, kH, kOpacity };
}  // namespace

RailGlassSelection::RailGlassSelection(QWidget* parent)
    : QWidget(parent), m_spring(new SpringAnimation(response, 1.0, this)) {
    setObjectName(QStringLiteral("railSelection"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spring->jumpTo({0, 0, 0, 0, 0});
    connect(m_spring, &SpringAnimation::frame, this, &RailGlassSelection::place);
    hide();
}

void RailGlassSelection::moveTo(const std::optional<QRect>& target, bool animated) {
    // A fading mark still above 1 % opacity counts as shown, so a new target then glides from
    // wherever it is.
    const bool wasShown = m_target.has_value() || currentOpacity() > 0.01;
    m_target = target;
    std::vector<double> values = m_spring->values();
    if (target) {
        const std::vector<double> to{double(target->x()), double(target->y()),
                                     double(target->width()), double(target->height()), 1.0};
        if (!animated) {
            m_spring->jumpTo(to);
        } else {
            // A mark that was not showing appears on its chip and only fades in.
            if (!wasShown) m_spring->jumpTo({to[kX], to[kY], to[kW], to[kH], values[kOpacity]});
            m_spring->animateTo(to);
        }
    } else {
        // Position and size are kept, so the mark fades out in place instead of sliding.
        values[kOpacity] = 0;
        if (animated)
            m_spring->animateTo(values);
        else
            m_spring->jumpTo(values);
    }
    place();
}

QRectF RailGlassSelection::currentRect() const {
    return QRectF(m_spring->value(kX), m_spring->value(kY), m_spring->value(kW),
                  m_spring->value(kH));
}

qreal RailGlassSelection::currentOpacity() const {
    // The opacity channel is clamped to 0–1 whatever value the spring holds.
    return qBound(0.0, m_spring->value(kOpacity), 1.0);
}

bool RailGlassSelection::isGliding() const {
    return m_spring->isRunning();
}

void RailGlassSelection::settle() {
    std::vector<double> values = m_spring->values();
    // With a target, the mark jumps straight onto it at full opacity; without one, only the
    // opacity drops to zero and the mark stays where it is.
    if (m_target)
        values = {double(m_target->x()), double(m_target->y()), double(m_target->width()),
                  double(m_target->height()), 1.0};
    else
        values[kOpacity] = 0;
    m_spring->jumpTo(values);
    place();
}

void RailGlassSelection::place() {
    const qreal opacity = currentOpacity();
    // A fully faded mark hides the widget, so it takes no space in painting.
    if (opacity <= 0.001) {
        hide();
        return;
    }
    // The widget covers the mark's pixels; the mark itself is drawn at its exact position.
    setGeometry(currentRect().toAlignedRect());
    show();
    update();
}

void RailGlassSelection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(currentOpacity());
    // pos() is the corner of the aligned rect, so the translation leaves the mark's fractional
    // offset inside the widget.
    const QRectF mark = currentRect().translated(-QPointF(pos()));
    const Shape shape = Shape::rounded(cornerRadius);
    const QPainterPath path = shape.path(mark);
    // Layers from bottom to top: the material tint, 22 % accent, a white sheen fading downward,
    // then a 1-pixel inner border in 45 % accent.
    Glass::fillShape(p, mark, shape, Glass::materialTint());
    Glass::fillShape(p, mark, shape, DT::alpha(DT::accent, 0.22));
    QLinearGradient sheen(mark.topLeft(), mark.bottomLeft());
    sheen.setColorAt(0, DT::white(0.18));
    sheen.setColorAt(1, DT::white(0));
    p.fillPath(path, sheen);
    Glass::paintInnerBorder(p, mark, shape, DT::alpha(DT::accent, 0.45), 1);
}

}  // namespace kelmora
