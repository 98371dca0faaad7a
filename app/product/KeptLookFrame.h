#pragma once
// A frame that keeps its look as drawn: its styled background and border (a style sheet's
// rounded card) are drawn once for each size and palette, and a repaint copies that drawing, a
// band of rows at a time. The results grid has one behind each tile's picture, and every new
// result moves each tile along, repainting them all.

#include <QFrame>
#include <QImage>

namespace kelmora {

class KeptLookFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

    // How many times the style has drawn the frame.
    int drawings() const { return m_drawings; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void drawLook(QPainter& painter);
    // Whether the style sheet gives it a background of its own, which it draws in paintEvent.
    bool m_styledBackground = false;
    QImage m_drawn;
    qint64 m_palette = 0;
    int m_drawings = 0;
};

}  // namespace kelmora
