#pragma once
// The small capsule the canvas lays over its bottom-left corner: three twinkling stars, the
// name of the generation area's size ("1:1", or "Custom" when it is none of the seven presets),
// a divider, the exact size ("1024×576"), and two buttons that re-centre the generation area
// and fit the canvas to it. It keeps no state; it follows the studio model's size.
//
// The canvas area places it 14 pixels from the left, above the prompt bar (132 pixels from the
// bottom while the selected model takes a negative prompt, else 104), at its sizeHint.
//
//     auto* aspect = new RatioControl(context, stage);

#include <QWidget>

#include "app/design/PaintedLayer.h"

class QLabel;

namespace kelmora {

struct WindowContext;
class IconButton;

class RatioControl : public QWidget {
    Q_OBJECT
public:
    RatioControl(WindowContext& context, QWidget* parent);

    QLabel* nameLabel() const { return m_name; }
    QLabel* sizeLabel() const { return m_size; }
    IconButton* centerButton() const { return m_center; }
    IconButton* fitButton() const { return m_fit; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    WindowContext& m_context;
    QLabel* m_name;
    QLabel* m_size;
    IconButton* m_center;
    IconButton* m_fit;
    // The control's glass as last painted, laid over each frame of the canvas beneath.
    PaintedLayer m_layer;
};

}  // namespace kelmora
