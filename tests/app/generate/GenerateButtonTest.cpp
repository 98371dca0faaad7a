// The Generate button while a run goes: its hourglass pulses, and each of the pulse's frames
// repaints the symbol's pixels only, leaving the label, the capsule under the button and the
// panels under that as they are, while the screen shows what painting the whole button afresh
// would show.
#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "ImageDifference.h"
#include "TestEnv.h"
#include "app/generate/GenerateControl.h"

using namespace kelmora;

namespace {

// Qt's animations, moved by hand: time stands still between two advances.
class HandDrivenAnimations : public QAnimationDriver {
public:
    HandDrivenAnimations() { install(); }
    ~HandDrivenAnimations() override { uninstall(); }
    void moveTo(qint64 ms) {
        m_now = ms;
        advance();
    }
    qint64 elapsed() const override { return m_now; }

private:
    qint64 m_now = 0;
};

// What the button sits on: a ground with a gradient, so pixels left behind by a frame would show,
// and a record of each paint's region.
class Ground : public QWidget {
public:
    using QWidget::QWidget;
    QList<QRect> painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        painted.append(event->rect());
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(40, 60, 140));
        g.setColorAt(1, QColor(230, 150, 80));
        p.fillRect(rect(), g);
    }
};

QImage onScreen(QWidget& window) {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .copy(window.rect())
        .convertToFormat(QImage::Format_RGB32);
}

QImage paintedAfresh(QWidget& window) {
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(GenerateButton, ThePulseRepaintsTheSymbolOnlyAndTheScreenShowsTheWholeButton) {
    HandDrivenAnimations clock;
    Ground ground;
    ground.resize(320, 80);
    auto* button = new GenerateButton(&ground);
    button->setLabel(GenerateReadiness::generateLabel(true, false, false));
    button->setGeometry(QRect(QPoint(20, 18), button->sizeHint()));
    ground.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ground));
    QCoreApplication::processEvents();
    const QImage atRest = paintedAfresh(ground);

    const QRect buttonOnGround = button->geometry();
    // The pulse's frames, each a different shade from the one before (its period is 1.2 s).
    for (int ms : {300, 600, 900, 1100}) {
        SCOPED_TRACE(ms);
        ground.painted.clear();
        clock.moveTo(ms);
        ASSERT_TRUE(test::waitUntil([&] { return !ground.painted.isEmpty(); }));
        QCoreApplication::processEvents();
        for (const QRect& r : ground.painted) {
            EXPECT_TRUE(buttonOnGround.contains(r)) << r.x() << "," << r.y() << " " << r.width();
            EXPECT_LT(r.width(), buttonOnGround.width() / 3) << "more than the symbol repainted";
        }
        // Within a shade of rounding: the ground's gradient comes out a level apart in places when
        // painted into the window's picture or into a grab.
        EXPECT_LE(test::largestChannelDifference(onScreen(ground), paintedAfresh(ground)), 1);
        if (ms == 600) {
            // The deepest shade: the symbol is dimmed.
            EXPECT_GT(test::largestChannelDifference(paintedAfresh(ground), atRest), 64);
        }
    }
}
