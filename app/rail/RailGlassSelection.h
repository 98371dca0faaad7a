#pragma once
// The glass mark behind the rail's current chip: a rounded rectangle (corner 16) of the
// ultra-thin material, the accent at 22 % and a white sheen fading downwards, with an accent
// hairline inside its edge. When the choice moves to another chip the mark glides there on a
// spring instead of jumping; when no chip is the choice it fades out where it is, and it fades
// in on the first chip chosen after that.
//
//     m_selection->moveTo(chip->geometry(), /*animated*/ true);
//     m_selection->moveTo(std::nullopt, true);   // no chip is the choice

#include <QWidget>
#include <optional>

namespace kelmora {

class SpringAnimation;

class RailGlassSelection : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 16;
    // The glide: a critically damped spring, about as quick as the panel's own change.
    static constexpr double response = 0.32;

    explicit RailGlassSelection(QWidget* parent);

    // Sends the mark to a chip's frame (in the parent's coordinates), or away.
    void moveTo(const std::optional<QRect>& target, bool animated);
    const std::optional<QRect>& target() const { return m_target; }

    // Where the mark is drawn right now, and how strongly (0 to 1).
    QRectF currentRect() const;
    qreal currentOpacity() const;
    bool isGliding() const;

    // The spring, for stepping time by hand (tests, offscreen rendering).
    SpringAnimation* animation() const { return m_spring; }
    // Ends a running glide or fade at its end.
    void settle();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void place();

    SpringAnimation* m_spring;
    std::optional<QRect> m_target;
};

}  // namespace kelmora
