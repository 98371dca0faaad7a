#pragma once
// A surface the user paints strokes on: the sketch editor's pad and the inpaint editor's mask
// layer. It watches one SketchState, keeps a picture of the committed strokes (made again when
// they change or the size does), repaints only the newest stretch of a stroke in progress, and
// turns a left-button drag inside its stroke frame into the state's drawing protocol.
//
// A subclass says where strokes lie (strokeFrame: the points 0…1 of a stroke span it), which
// colour a new stroke takes, how the committed strokes are drawn into the picture, and paints.

#include <QColor>
#include <QImage>
#include <QWidget>

namespace kelmora {

class SketchState;

class PaintingPad : public QWidget {
    Q_OBJECT
public:
    // The picture of the committed strokes is up to date (tests).
    bool layerCached() const { return !m_layer.isNull() && !m_layerStale; }

protected:
    PaintingPad(SketchState& state, QWidget* parent);

    SketchState& state() const { return m_state; }
    // The rectangle a stroke's points span, in this widget's coordinates.
    virtual QRectF strokeFrame() const { return QRectF(rect()); }
    // The colour of a stroke that starts now.
    virtual QColor strokeColor() const = 0;
    // Draws the committed strokes into m_layer, sized for the frame in device pixels.
    virtual void rebuildLayer() const = 0;
    // The area the newest stretch of the current stroke covers.
    QRect currentTail() const;

    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    mutable QImage m_layer;
    mutable bool m_layerStale = true;

private:
    void report(QPointF position);

    SketchState& m_state;
    bool m_dragging = false;
};

}  // namespace kelmora
