// Pressed buttons shrink, hovered cards lift.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "DesignTestEnv.h"
#include "app/design/DT.h"
#include "app/design/LiftEffect.h"
#include "app/design/Spring.h"

using namespace kelmora;

// PressableStyle(0.94) sets the scale the button settles at while held.
TEST(PressableStyle, ButtonShrinksWhilePressedAndSpringsBack) {
    test::applyStudioLook();
    QPushButton button(u"Install"_qs);
    button.resize(120, 34);
    PressableStyle(0.94).apply(&button);
    // LiftEffect::of hands back the effect installed on the button, the same object as its
    // graphicsEffect.
    auto* effect = LiftEffect::of(&button);
    EXPECT_EQ(effect, button.graphicsEffect());
    EXPECT_DOUBLE_EQ(effect->currentScale(), 1.0);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(60, 17));
    EXPECT_TRUE(effect->isPressed());
    // The spring is a child of the effect. Advancing it by hand steps simulated time, so the test
    // never waits on real timers.
    auto* spring = effect->findChild<SpringAnimation*>();
    ASSERT_NE(spring, nullptr);
    // After 0.05 s of spring time the scale has only started down from 1.0. settle then jumps to
    // the pressed resting value of 0.94.
    spring->advance(0.05);
    EXPECT_LT(effect->currentScale(), 1.0);
    effect->settle();
    EXPECT_NEAR(effect->currentScale(), 0.94, 1e-9);

    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(60, 17));
    EXPECT_FALSE(effect->isPressed());
    // The release spring is lively (damping 0.6): it swings past full size before settling.
    double peak = 0;
    // Sixty steps of 1/60 s is one simulated second. The peak keeps the largest scale seen, to
    // catch the overshoot past 1.0.
    for (int i = 0; i < 60; ++i) {
        spring->advance(1.0 / 60);
        peak = qMax(peak, effect->currentScale());
    }
    EXPECT_GT(peak, 1.0);
    // settle ends the swing at exactly full size, whatever point the spring had reached.
    effect->settle();
    EXPECT_DOUBLE_EQ(effect->currentScale(), 1.0);
}

TEST(HoverLift, CardLiftsWithAnAccentOutlineWhilePointerIsOver) {
    test::applyStudioLook();
    QWidget host;
    host.resize(200, 140);
    auto* card = new QWidget(&host);
    card->setGeometry(20, 20, 160, 100);
    card->setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, DT::card);
    card->setPalette(pal);
    // hoverLift and the pressable style share one effect on a widget, so LiftEffect::of returns
    // the effect hoverLift installed.
    hoverLift(card, 14);
    // Pressable and hover share one effect on a widget.
    LiftEffect* effect = LiftEffect::of(card);
    ASSERT_TRUE(effect->hoverRadius().has_value());
    host.setAttribute(Qt::WA_DontShowOnScreen);
    // The host must be shown, off-screen, for snapshots to paint the card with its effect.
    host.show();

    const QImage rest = test::snapshot(&host);
    QEvent enter(QEvent::Enter);
    // An Enter event sent straight to the card stands in for the pointer arriving, with no real
    // mouse movement.
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_TRUE(effect->isHovered());
    effect->settle();
    // A settled hover lifts the card to a scale of 1.015.
    EXPECT_NEAR(effect->currentScale(), 1.015, 1e-9);
    const QImage lifted = test::snapshot(&host);
    // The outline is accent; the card at rest has none.
    // Accent at 55 % over the card.
    const QColor outline(86, 66, 150);
    // The tolerance of 25 still tells the outline colour apart from the plain card at rest.
    EXPECT_EQ(test::countNear(rest, outline, 25), 0);
    EXPECT_GT(test::countNear(lifted, outline, 25), 100);
    // Brighter inside.
    EXPECT_GT(qGray(lifted.pixel(100, 70)), qGray(rest.pixel(100, 70)));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    effect->settle();
    EXPECT_DOUBLE_EQ(effect->hoverAmount(), 0.0);
    // After Leave and settling, the host must match the resting snapshot pixel for pixel, so
    // hovering leaves nothing behind.
    EXPECT_EQ(test::snapshot(&host), rest);
}
