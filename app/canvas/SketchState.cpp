/*
 * Implements the sketch model: each setter hands the new value and its signal to setIfChanged. A
 * drag builds m_current point by point, and dragEnded moves it into m_strokes.
 */
#include "SketchState.h"

#include <QPainter>

#include "kit/Observable.h"

namespace kelmora {

SketchState::SketchState(QObject* parent) : QObject(parent) {}

void SketchState::setStrokes(const QList<SketchStroke>& strokes) {
    setIfChanged(this, m_strokes, strokes, &SketchState::strokesChanged);
}

void SketchState::setCurrent(const std::optional<SketchStroke>& current) {
    setIfChanged(this, m_current, current, &SketchState::currentChanged);
}

void SketchState::setBrush(double brush) {
    setIfChanged(this, m_brush, brush, &SketchState::brushChanged);
}

void SketchState::setColor(const QColor& color) {
    setIfChanged(this, m_color, color, &SketchState::colorChanged);
}

void SketchState::setErasing(bool erasing) {
    setIfChanged(this, m_erasing, erasing, &SketchState::erasingChanged);
}

void SketchState::undo() {
    if (m_strokes.isEmpty()) return;
    // The list is edited as a copy and set through setStrokes, so strokesChanged is reported.
    QList<SketchStroke> next = m_strokes;
    next.removeLast();
    setStrokes(next);
}

void SketchState::dragChanged(QPointF location, QSizeF surface, const QColor& newStrokeColor) {
    // Written as !(x > 0) so that NaN sizes are rejected along with zero and negative ones.
    if (!(surface.width() > 0) || !(surface.height() > 0)) return;
    // For example, (50, 25) on a 200 × 100 surface gives (0.25, 0.25).
    const QPointF point(location.x() / surface.width(), location.y() / surface.height());
    if (!m_current) {
        // The width is read from m_brush now; a later setBrush leaves this stroke as it is.
        setCurrent(SketchStroke{QUuid::createUuid(), {point}, m_brush, newStrokeColor});
        return;
    }
    SketchStroke next = *m_current;
    next.points.append(point);
    setCurrent(next);
}

void SketchState::dragEnded() {
    if (!m_current) return;
    QList<SketchStroke> next = m_strokes;
    next.append(*m_current);
    setStrokes(next);
    // The stroke is committed before current is cleared, so no observer sees it missing from both.
    setCurrent(std::nullopt);
}

void SketchState::paint(QPainter& painter, double sx, double sy, double sw,
                        bool withCurrent) const {
    for (const SketchStroke& s : m_strokes) s.paint(painter, sx, sy, sw);
    if (withCurrent && m_current) m_current->paint(painter, sx, sy, sw);
}

}  // namespace kelmora
