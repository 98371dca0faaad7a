#pragma once
// The square surface the user draws on. It fills the space it is given with a centred square of
// the smaller side, painted in the pad's background with the committed strokes and, on top, the
// stroke being drawn; points and widths are fractions of that square. A press starts a stroke
// and every move adds a point (SketchState's drawing protocol); the release commits it. A new
// stroke is drawn in the background colour while erasing, so erasing looks like the empty pad.
//
// The committed strokes are kept in a picture of the square, remade only when they or the size
// change; a move repaints just the stretch of the stroke it added. The corners are rounded
// (radius 16) with a faint hairline, and while nothing is drawn the hint "Sketch a rough shape"
// sits in the middle.
//
//     auto* pad = new SketchPad(sketch, SketchRules::padBG(), this);

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace kelmora {

class SketchState;

class SketchPad : public QWidget {
    Q_OBJECT
public:
    static inline const QString hintText = QStringLiteral("Sketch a rough shape");
    static constexpr qreal cornerRadius = 16;

    SketchPad(SketchState& state, const QColor& bg, QWidget* parent = nullptr);

    // The drawing square in the pad's coordinates.
    QRectF square() const;
    // The square's picture of the committed strokes is up to date (tests).
    bool layerCached() const { return !m_layer.isNull() && !m_layerStale; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void report(QPointF position);
    void rebuildLayer();
    // The area the newest stretch of the current stroke covers, in the pad's coordinates.
    QRect currentTail() const;

    SketchState& m_state;
    QColor m_bg;
    QImage m_layer;
    bool m_layerStale = true;
    bool m_dragging = false;
};

}  // namespace kelmora
