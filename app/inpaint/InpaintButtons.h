#pragma once
// The inpaint editor's own buttons, beside the sketch editor's tool and capsule buttons it
// shares (SketchButtons.h). Like those, each shrinks to 94 % while pressed in its own paint.
//
//   - InpaintActionButton: the sketch editor's action capsule (SketchActionButton) for Erase, in
//     blue, and Generate, in the accent, with another text while the host's edit runs.
//   - InpaintExpandButton: a chevron in a 30-point glass circle with a hairline, on the image's
//     edges.

#include <QColor>
#include <QString>

#include "app/sketch/SketchButtons.h"

namespace kelmora {

class InpaintActionButton : public SketchActionButton {
    Q_OBJECT
public:
    using SketchActionButton::SketchActionButton;
};

class InpaintExpandButton : public SketchPressButton {
    Q_OBJECT
public:
    static constexpr int diameter = 30;
    InpaintExpandButton(const QString& side, const QString& symbol, QWidget* parent = nullptr);

    QString side() const { return m_side; }
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintButton(QPainter& painter, const QRectF& box) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_side;
    QString m_symbol;
};

}  // namespace kelmora
