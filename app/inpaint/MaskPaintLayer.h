#pragma once
// The transparent layer over the image in the inpaint editor's paint pane. Drags anywhere in it
// become strokes of the editor's mask (SketchState's drawing protocol; a paint stroke is white,
// an eraser stroke black), and it shows the area the mask marks: every paint stroke in the
// accent colour at 55 %, each on its own so the tint deepens where strokes cross, and every
// eraser stroke takes away what earlier strokes drew along its path, so the image shows through
// again. The tinted area is exactly the area the rasterized mask marks white (MaskRaster).
//
// The committed strokes' tint is kept in a picture of the layer, remade only when they or the
// size change; a move repaints just the stretch of the stroke it added. The layer clips itself
// to the image area's rounded corners.
//
//     auto* layer = new MaskPaintLayer(session.mask(), imageArea);

#include <QImage>

#include "app/canvas/PaintingPad.h"

namespace kelmora {

class SketchState;

class MaskPaintLayer : public PaintingPad {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 16;

    explicit MaskPaintLayer(SketchState& state, QWidget* parent = nullptr);

    // The tint the layer shows at its size in device pixels (committed strokes and the stroke
    // in progress), before the rounded corners clip it.
    QImage tint() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QColor strokeColor() const override;
    void rebuildLayer() const override;
};

}  // namespace kelmora
