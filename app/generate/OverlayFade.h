#pragma once
// How the canvas overlays of the generation workflow come and go: a fade, with an optional
// slide from the top edge, on the studio's list spring (response 0.5 s, no overshoot). The fade
// is a graphics effect that exists only while the overlay moves, so a settled overlay paints
// like any widget (and its buttons keep their own press effects). While it fades, the effect
// draws a picture of the overlay taken again when the content moves, and at most every
// fadeRefreshMs for other changes (a spinner turning inside): the fade does not paint the
// whole overlay for every frame of an animation in it.
//
//     m_fade = new OverlayFade(this, 16, [this] { place(); });
//     m_fade->present(!queue.isEmpty());

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace kelmora {

class SpringAnimation;
class FadeEffect;

class OverlayFade : public QObject {
    Q_OBJECT

public:
    // `slide`: how far above its place the overlay starts (0: fade only). `moved` is called on
    // every frame so the owner can place its content at offset().
    OverlayFade(QWidget* target, qreal slide, std::function<void()> moved = {});

    // Shows or hides the overlay with the motion; a repeated call changes nothing.
    void present(bool show);
    bool presented() const { return m_presented; }
    // Ends the motion at once.
    void settle();
    // The content's vertical offset now (0 when in place, -slide when away).
    qreal offset() const;
    // The opacity the overlay is drawn with now (1 once settled in view).
    qreal opacity() const;

    static constexpr int fadeRefreshMs = 250;

private:
    void frame();
    void finish();

    QWidget* m_target;
    qreal m_slide;
    std::function<void()> m_moved;
    SpringAnimation* m_motion;
    QPointer<FadeEffect> m_effect;
    int m_lastOffset = 0;
    bool m_presented = false;
};

}  // namespace kelmora
