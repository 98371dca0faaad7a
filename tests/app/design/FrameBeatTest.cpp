// The window's frame beat: who is on it, and that everything moving on screen repaints in one
// paint of the window per frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QTest>
#include <memory>

#include "TestEnv.h"
#include "app/design/FrameBeat.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Spring.h"
#include "app/history/GridPlaceholder.h"

using namespace kelmora;

namespace {

// Counts the events of one kind an object receives.
class EventCount : public QObject {
public:
    EventCount(QObject* watched, QEvent::Type type) : m_type(type) {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type) ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

// A widget that repaints whenever its spring moves.
class SpringBox : public QWidget {
public:
    // A slow spring: it is still moving seconds later, however busy the machine.
    explicit SpringBox(QWidget* parent) : QWidget(parent), spring(4.0, 1.0, this) {
        setFixedSize(40, 40);
        connect(&spring, &SpringAnimation::frame, this, qOverload<>(&QWidget::update));
        spring.jumpTo({0});
    }
    SpringAnimation spring;

protected:
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

TEST(FrameBeat, EverythingMovingOnScreenRepaintsInOnePaintOfTheWindowAFrame) {
    QWidget window;
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.resize(400, 120);
    auto* row = new QHBoxLayout(&window);
    auto* first = new PhyllotaxisSpinner(28, &window);
    auto* second = new PhyllotaxisSpinner(14, &window);
    auto* tile = new GridPlaceholder(nullptr, &window);
    auto* box = new SpringBox(&window);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second),
                       static_cast<QWidget*>(tile), static_cast<QWidget*>(box)}) {
        row->addWidget(w);
        w->hide();
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Each starts moving a few milliseconds after the one before, as they do in the studio
    // (the spinners as their overlays appear, the spring as a tile moves).
    first->show();
    QTest::qWait(5);
    second->show();
    QTest::qWait(5);
    tile->show();
    QTest::qWait(5);
    box->show();
    box->spring.animateTo({1000});
    ASSERT_TRUE(first->isAnimating() && second->isAnimating() && tile->isSpinning() &&
                box->spring.isRunning());
    QTest::qWait(50);

    EventCount windowPaints(&window, QEvent::UpdateRequest);
    EventCount firstPaints(first, QEvent::Paint);
    EventCount secondPaints(second, QEvent::Paint);
    EventCount boxPaints(box, QEvent::Paint);
    QTest::qWait(400);

    // About 25 frames: each moving widget painted in each, and the window painted once a frame,
    // not once for each of them.
    EXPECT_GE(firstPaints.count, 5);
    EXPECT_LE(windowPaints.count, firstPaints.count + 2);
    EXPECT_LE(windowPaints.count, secondPaints.count + 2);
    EXPECT_LE(windowPaints.count, boxPaints.count + 2);
}

TEST(FrameBeat, BeatsOnlyForItsMembersWhileItHasAny) {
    FrameBeat beat;
    auto a = std::make_unique<QObject>();
    auto b = std::make_unique<QObject>();
    int aCalls = 0, bCalls = 0, replaced = 0;
    EXPECT_NE(beat.state(), QAbstractAnimation::Running);

    beat.join(a.get(), [&] { ++aCalls; });
    beat.join(b.get(), [&] { ++replaced; });
    beat.join(b.get(), [&] { ++bCalls; });  // joining again replaces the call
    EXPECT_EQ(beat.memberCount(), 2);
    EXPECT_EQ(beat.state(), QAbstractAnimation::Running);
    EXPECT_EQ(aCalls + bCalls, 0) << "no member is called as it joins";
    ASSERT_TRUE(test::waitUntil([&] { return aCalls >= 3 && bCalls >= 3; }, 3000));
    EXPECT_EQ(replaced, 0);

    beat.leave(a.get());
    EXPECT_FALSE(beat.has(a.get()));
    EXPECT_EQ(beat.state(), QAbstractAnimation::Running);
    const int aBefore = aCalls;
    // A member destroyed leaves by itself, and the beat stops with its last member.
    b.reset();
    EXPECT_EQ(beat.memberCount(), 0);
    EXPECT_NE(beat.state(), QAbstractAnimation::Running);
    QTest::qWait(60);
    EXPECT_EQ(aCalls, aBefore);

    beat.leave(a.get());  // leaving twice is harmless
    EXPECT_EQ(beat.memberCount(), 0);

    // Whichever member a beat calls first makes both leave: the other, gone, is not called.
    auto c = std::make_unique<QObject>();
    int calls = 0;
    const auto bothLeave = [&] {
        ++calls;
        beat.leave(a.get());
        beat.leave(c.get());
    };
    beat.join(a.get(), bothLeave);
    beat.join(c.get(), bothLeave);
    ASSERT_TRUE(test::waitUntil([&] { return calls > 0; }, 3000));
    QTest::qWait(60);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(beat.state(), QAbstractAnimation::Running);
}

TEST(FrameBeat, SpinnersAndSpringsAreOnItOnlyWhileTheyMove) {
    QWidget window;
    window.resize(200, 100);
    auto* spinner = new PhyllotaxisSpinner(20, &window);
    SpringAnimation spring(0.3, 1.0);
    spring.jumpTo({0});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FrameBeat& beat = FrameBeat::shared();
    EXPECT_TRUE(beat.has(spinner));
    EXPECT_FALSE(beat.has(&spring)) << "a spring at rest is off the beat";

    spinner->hide();
    EXPECT_FALSE(beat.has(spinner));

    int finished = 0;
    QObject::connect(&spring, &SpringAnimation::finished, [&] { ++finished; });
    spring.animateTo({10});
    EXPECT_TRUE(beat.has(&spring));
    ASSERT_TRUE(test::waitUntil([&] { return !spring.isRunning(); }, 5000));
    EXPECT_EQ(finished, 1);
    EXPECT_DOUBLE_EQ(spring.value(0), 10);
    EXPECT_FALSE(beat.has(&spring));

    // A jump stops a moving spring at once.
    spring.animateTo({-10});
    spring.jumpTo({3});
    EXPECT_FALSE(beat.has(&spring));
    EXPECT_EQ(finished, 2);

    // A spinner destroyed while it turns leaves the beat.
    spinner->show();
    ASSERT_TRUE(beat.has(spinner));
    delete spinner;
    EXPECT_EQ(beat.memberCount(), 0);
}
