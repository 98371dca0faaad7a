/*
 * Routes a SketchState's changes into repaints and the mouse into its drawing calls. A change to
 * the committed strokes, or a resize, marks the cached picture stale and repaints everything. A
 * change to the current stroke repaints only currentTail(), the box around its last segment, once
 * the stroke has two points. A left press inside strokeFrame() starts a drag: each press and move
 * reports the position relative to the frame, and the release ends the drag.
 */
#include "PaintingPad.h"

#include <QMouseEvent>
#include <algorithm>

#include "SketchState.h"

namespace kelmora {

PaintingPad::PaintingPad(SketchState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setCursor(Qt::CrossCursor);
    // A click on the pad takes the keyboard from the editor's prompt: keys pressed while
    // drawing never edit a text the user isn't looking at.
    setFocusPolicy(Qt::ClickFocus);
    connect(&state, &SketchState::strokesChanged, this, [this] {
        m_layerStale = true;
        update();
    });
    connect(&state, &SketchState::currentChanged, this, [this] {
        // A stroke that grew repaints only its new stretch; one that started or ended repaints
        // the whole surface.
        const auto& current = m_state.current();
        // With one point or none, the stroke has just started or ended, so the whole surface is
        // repainted.
        if (current && current->points.size() > 1)
            update(currentTail());
        else
            update();
    });
}

QRect PaintingPad::currentTail() const {
    const auto& current = m_state.current();
    if (!current || current->points.isEmpty()) return rect();
    const QRectF frame = strokeFrame();
    // Points are stored as 0…1 of the frame and mapped back into widget coordinates.
    const auto at = [&](qsizetype i) {
        const QPointF f = current->points[i];
        return QPointF(frame.left() + f.x() * frame.width(), frame.top() + f.y() * frame.height());
    };
    const qsizetype n = current->points.size();
    // With a single point, a and b coincide and the box shrinks to that point plus the padding.
    const QPointF a = at(std::max<qsizetype>(0, n - 2));
    const QPointF b = at(n - 1);
    // Half the stroke's width scaled by the frame's shorter side, plus 2 pixels; width 0.02 on a
    // 400×300 frame gives 0.02 × 300 / 2 + 2 = 5 pixels.
    const qreal pad = current->width * std::min(frame.width(), frame.height()) / 2 + 2;
    return QRectF(a, b).normalized().adjusted(-pad, -pad, pad, pad).toAlignedRect();
}

void PaintingPad::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_layerStale = true;
}

void PaintingPad::report(QPointF position) {
    const QRectF frame = strokeFrame();
    // The position and frame size are passed along separately, so the state can normalise the
    // point itself.
    m_state.dragChanged(position - frame.topLeft(), frame.size(), strokeColor());
}

void PaintingPad::mousePressEvent(QMouseEvent* event) {
    // Other buttons and presses outside the frame are left to the base class, and no drag starts.
    if (event->button() != Qt::LeftButton || !strokeFrame().contains(event->position()))
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    report(event->position());
    event->accept();
}

void PaintingPad::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return QWidget::mouseMoveEvent(event);
    report(event->position());
    event->accept();
}

void PaintingPad::mouseReleaseEvent(QMouseEvent* event) {
    // A release of another button during a drag does not end it.
    if (!m_dragging || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    m_state.dragEnded();
    event->accept();
}

}  // namespace kelmora
