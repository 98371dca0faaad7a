#pragma once
// The small capsule in the canvas's bottom right corner: a button that fits the generation
// area into view, and the canvas's magnification ("%100"). Zooming itself is done on the
// canvas.

#include <QWidget>

#include "app/design/PaintedLayer.h"

class QLabel;

namespace kelmora {

class CanvasState;
class TopIcon;

class ZoomControl : public QWidget {
    Q_OBJECT
public:
    ZoomControl(CanvasState& canvas, QWidget* parent = nullptr);

    TopIcon* fitButton() const { return m_fit; }
    QLabel* readout() const { return m_readout; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    CanvasState& m_canvas;
    TopIcon* m_fit;
    QLabel* m_readout;
    // The control's glass as last painted, laid over each frame of the canvas beneath.
    PaintedLayer m_layer;
};

}  // namespace kelmora
