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
#include <QWidget>

#include "app/canvas/PaintingPad.h"

namespace kelmora {

class SketchState;

class SketchPad : public PaintingPad {
    Q_OBJECT
public:
    static inline const QString hintText = QStringLiteral("Sketch a rough shape");
    static constexpr qreal cornerRadius = 16;

    SketchPad(SketchState& state, const QColor& bg, QWidget* parent = nullptr);

    // The drawing square in the pad's coordinates.
    QRectF square() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QRectF strokeFrame() const override { return square(); }
    QColor strokeColor() const override;
    void rebuildLayer() const override;

private:
    QColor m_bg;
};

}  // namespace kelmora
