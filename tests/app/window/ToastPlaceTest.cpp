// The toast while it shows no message measures no words and keeps its place, whatever the window
// does meanwhile; a message then comes in at the top centre of the window as it is by then.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "GatedClock.h"
#include "app/window/ToastState.h"
#include "app/window/ToastView.h"

using namespace kelmora;

TEST(ToastPlace, NoMessageMeasuresNothingAndAMessageComesInAtTheTopCentre) {
    QWidget host;
    host.resize(900, 600);
    auto clock = std::make_shared<test::GatedClock>();
    ToastState state(clock);
    ToastView toast(state, &host);
    const QRect untouched = toast.geometry();

    // Made, and the window resized, with no message: the toast is neither laid out nor measured.
    host.resize(1200, 700);
    toast.place();
    EXPECT_TRUE(toast.isHidden());
    EXPECT_EQ(toast.geometry(), untouched);
    EXPECT_EQ(toast.label()->maximumHeight(), QWIDGETSIZE_MAX) << "its words were measured";

    // A message: centred at the top of the window's present width, one line tall.
    state.showToast(QStringLiteral("Copied to clipboard"));
    toast.settle();
    EXPECT_FALSE(toast.isHidden());
    EXPECT_NEAR(toast.geometry().center().x(), host.width() / 2, 1);
    EXPECT_EQ(toast.label()->maximumHeight(), toast.label()->fontMetrics().lineSpacing());
    EXPECT_EQ(toast.label()->text(), QStringLiteral("Copied to clipboard"));

    // Its time up: gone again, and a later resize leaves it be.
    ASSERT_EQ(clock->gates.size(), 1);
    ASSERT_TRUE(clock->end(0));
    ASSERT_FALSE(state.toast());
    toast.settle();
    EXPECT_TRUE(toast.isHidden());
    const QRect last = toast.geometry();
    host.resize(1000, 650);
    toast.place();
    EXPECT_EQ(toast.geometry(), last);
}
