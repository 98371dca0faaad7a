#pragma once
// The capsule label of the prompt bar's model and aspect menus: a small symbol, a semibold
// title on one line and a chevron, 9 pixels in from the sides and 5 from top and bottom, on a
// tinted capsule with a hairline. A title too long for the widest allowed capsule is elided.
// Clicking it opens its menu (the owner pops the menu up from `clicked`).
//
//     auto* model = new CapsuleButton(u"cpu"_qs, 5, this);
//     model->setColors(DT::accent, DT::alpha(DT::accent, 0.13), DT::alpha(DT::accent, 0.35));
//     model->setMaximumWidth(190);

#include <QAbstractButton>
#include <QColor>

#include "app/design/PaintedLayer.h"

namespace kelmora {

class CapsuleButton : public QAbstractButton {
    Q_OBJECT
public:
    CapsuleButton(const QString& symbol, int spacing, QWidget* parent = nullptr);

    // The text and symbol colour, the capsule's fill and its outline.
    void setColors(const QColor& content, const QColor& fill, const QColor& outline);
    void setTitle(const QString& title);
    QString title() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintCapsule(QPainter& p) const;

    QString m_symbol;
    int m_spacing;
    QColor m_content, m_fill, m_outline;
    // The capsule as last painted for its state: over the canvas, every frame beneath repaints
    // the button, which then lays this instead of drawing its words and symbols again.
    PaintedLayer m_layer;
};

}  // namespace kelmora
