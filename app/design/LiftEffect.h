#pragma once
// How buttons and cards answer the pointer: a button shrinks while pressed (PressableStyle) and
// a card lifts while the pointer is over it (hoverLift: an accent outline, 1.5 % larger, a
// touch brighter). Both are drawn by one graphics effect on the widget, so they work on any
// widget and its children and combine on one widget.
//
//     PressableStyle(0.94).apply(generateButton);   // shrink to 94 % while pressed
//     hoverLift(blueprintCard, 14);                  // corner radius of the card's outline

#include <QAbstractButton>
#include <QGraphicsEffect>
#include <QPointer>
#include <optional>

class QVariantAnimation;

namespace kelmora {

class SpringAnimation;

class LiftEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit LiftEffect(QWidget* target);

    // The widget's LiftEffect, created when it has none yet.
    static LiftEffect* of(QWidget* widget);

    // Scale while pressed (1 = no press feedback). Follows the button's pressed state.
    void setPressScale(qreal scale);
    qreal pressScale() const { return m_pressScale; }
    void trackButton(QAbstractButton* button);

    // Turns the hover lift on with this outline radius.
    void setHoverRadius(qreal radius);
    std::optional<qreal> hoverRadius() const { return m_hoverRadius; }

    void setPressed(bool pressed);
    void setHovered(bool hovered);
    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }

    // The scale drawn right now, and how far the hover lift has come (0 to 1).
    qreal currentScale() const;
    qreal hoverAmount() const { return m_hoverAmount; }

    // Ends running animations at their targets (tests, offscreen rendering).
    void settle();

protected:
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& rect) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // On while the widget shows pressed or lifted, off at rest.
    void syncEnabled();

    QPointer<QWidget> m_target;
    QPointer<QAbstractButton> m_tracked;
    qreal m_pressScale = 1;
    std::optional<qreal> m_hoverRadius;
    bool m_pressed = false;
    bool m_hovered = false;
    qreal m_hoverAmount = 0;
    SpringAnimation* m_press;
    QVariantAnimation* m_hover;
};

// The button style that shrinks a button to `scale` while it is pressed, on a lively spring
// (response 0.3 s, damping 0.6). The whole studio uses 0.94.
class PressableStyle {
public:
    explicit PressableStyle(qreal scale = 0.94) : m_scale(scale) {}
    qreal scale() const { return m_scale; }
    void apply(QAbstractButton* button) const;

private:
    qreal m_scale;
};

// Lifts a card while the pointer is over it: a 1-pixel accent outline (55 %) inside a rounded
// rectangle of `radius`, scale 1.015 and brightness +0.05, easing out over 0.14 s.
void hoverLift(QWidget* widget, qreal radius);

}  // namespace kelmora
