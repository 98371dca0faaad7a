// The dot pattern: how many dots a progress shows, where they go, and the spinner's cycle.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <cmath>
#include <limits>

#include "ImageDifference.h"
#include "ManualClock.h"
#include "app/design/Phyllotaxis.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/PhyllotaxisView.h"

using namespace kelmora;

TEST(Phyllotaxis, DotCountFollowsClampedProgress) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double progress;
        int dots;
    };
    const Case cases[] = {
        {-0.5, 6},  {nan, 6},     {-inf, 6},  {0.0, 6},   {0.01, 6},  {0.03, 6},
        {0.5, 116}, {0.999, 232}, {1.0, 233}, {1.7, 233}, {inf, 233},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_EQ(Phyllotaxis::dotCount(c.progress), c.dots);
        EXPECT_EQ(Phyllotaxis::dots(c.progress, 110, 110).size(), c.dots);
        PhyllotaxisView view(c.progress, 110);
        EXPECT_EQ(view.dotCount(), c.dots);
    }
}

TEST(Phyllotaxis, DotsSpiralOutFromTheCentreAndTurnPink) {
    const auto dots = Phyllotaxis::dots(1.0, 110, 110);
    ASSERT_EQ(dots.size(), 233);
    // First dot: at the centre, smallest, violet-blue.
    EXPECT_EQ(dots.front().centre, QPointF(55, 55));
    EXPECT_NEAR(dots.front().radius, 1.1, 1e-9);
    EXPECT_NEAR(dots.front().color.redF(), 0.52, 0.002);
    EXPECT_NEAR(dots.front().color.blueF(), 0.96, 0.002);
    EXPECT_NEAR(dots.front().color.alphaF(), 0.92, 0.002);
    // Outermost dot: near 0.46 × width from the centre, about 4.3 across, pink.
    const auto& last = dots.back();
    const double t = 232.0 / 233;
    EXPECT_NEAR(std::hypot(last.centre.x() - 55, last.centre.y() - 55), 0.46 * 110 * std::sqrt(t),
                1e-9);
    EXPECT_NEAR(last.radius, std::pow(t, 1.2) * 3.2 + 1.1, 1e-9);
    EXPECT_NEAR(last.color.redF(), 0.52 + 0.48 * t, 0.002);
    EXPECT_NEAR(last.color.blueF(), 0.96 - 0.45 * t, 0.002);
    // The second dot sits one golden angle round.
    const QPointF d = dots[1].centre - QPointF(55, 55);
    EXPECT_NEAR(std::atan2(d.y(), d.x()), Phyllotaxis::kGoldenAngle, 1e-9);
}

TEST(Phyllotaxis, SpinnerGrowsTurnsAndFadesOverItsCycle) {
    struct Case {
        double c;
        double progress;
        double rotation;
        double opacity;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0, 1.0},
        {0.31, 0.5, 9.3, 1.0},  // halfway through the growth:
                                // smoothstep(0.5) = 0.5
        {0.62, 1.0, 18.6, 1.0},
        {0.8, 1.0, 24.0, 1.0},
        {0.9, 1.0, 27.0, 0.3625},
        {0.999999, 1.0, 30.0, 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        const SpinnerFrame f = Phyllotaxis::spinnerFrameAt(c.c);
        EXPECT_NEAR(f.progress, c.progress, 1e-6);
        EXPECT_NEAR(f.rotation, c.rotation, 1e-4);
        EXPECT_NEAR(f.opacity, c.opacity, 1e-4);
    }
    // At the start of the next cycle the pattern jumps back: 6 dots, no turn, fully visible.
    const SpinnerFrame next = Phyllotaxis::spinnerFrame(3.8 * 2 + 1e-6);
    EXPECT_NEAR(next.rotation, 0, 1e-3);
    EXPECT_NEAR(next.opacity, 1, 1e-3);
    EXPECT_EQ(Phyllotaxis::dotCount(next.progress), 6);
    // The complete pattern shows from 62 % of the cycle on.
    EXPECT_EQ(Phyllotaxis::dotCount(Phyllotaxis::spinnerFrame(3.8 * 0.62).progress), 233);
}

TEST(Phyllotaxis, SpinnersShareOnePhaseFromTheClock) {
    // 1 January 2001 00:00 UTC plus 0.9 of a cycle.
    auto clock = std::make_shared<test::ManualClock>(
        QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(3420));
    PhyllotaxisSpinner a(28, nullptr, clock), b(44, nullptr, clock);
    EXPECT_NEAR(a.currentFrame().opacity, 0.3625, 1e-3);
    EXPECT_NEAR(b.currentFrame().rotation, a.currentFrame().rotation, 1e-9);
    clock->advance(std::chrono::milliseconds(380));  // 0.1 of a cycle later: a new cycle starts
    EXPECT_NEAR(a.currentFrame().rotation, 0, 1e-3);
    EXPECT_NEAR(a.currentFrame().opacity, 1, 1e-3);
}

TEST(Phyllotaxis, SmallFiguresLeaveRoomForTheOuterDots) {
    EXPECT_EQ(Phyllotaxis::overhang(110), 0);
    PhyllotaxisView big(1, 110);
    EXPECT_EQ(big.sizeHint(), QSize(110, 110));
    // At 24 the rim dots would poke 3.4 px past the square.
    PhyllotaxisSpinner small(24);
    EXPECT_GE(small.sizeHint().width(), 24 + 2 * 4);
}

TEST(Phyllotaxis, ASpinnersKeptFramesShowTheDotsItWouldDrawOverWhatLiesUnderIt) {
    // The dots laid straight over the background, as a spinner without kept frames would.
    const auto drawn = [](const PhyllotaxisSpinner& spinner, const QColor& ground, qreal dpr) {
        QImage out(spinner.size() * int(dpr), QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(dpr);
        out.fill(ground);
        Phyllotaxis::paintFrame(out, spinner.figureSize(), spinner.currentFrame());
        return out;
    };
    // Growing at full opacity, and fading out (opacity 0.36), at one and two device pixels per
    // pixel; each frame painted twice: drawn into its picture, then copied from it.
    for (const int atMs : {1178, 3420}) {
        for (const qreal dpr : {1.0, 2.0}) {
            SCOPED_TRACE(QStringLiteral("%1 ms, ratio %2").arg(atMs).arg(dpr).toStdString());
            auto clock = std::make_shared<test::ManualClock>(
                QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(atMs));
            const QColor ground(40, 44, 60);
            PhyllotaxisSpinner spinner(28, nullptr, clock);
            const QImage expected = drawn(spinner, ground, dpr);
            QImage bare(expected.size(), QImage::Format_ARGB32_Premultiplied);
            bare.fill(ground);
            for (int paint = 0; paint < 2; ++paint) {
                QImage shown(expected.size(), QImage::Format_ARGB32_Premultiplied);
                shown.setDevicePixelRatio(dpr);
                shown.fill(ground);
                spinner.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
                EXPECT_GT(test::largestChannelDifference(shown, bare), 64);  // the dots are there
                // Laid over a clear picture first, a faded dot's colour is rounded once more: at
                // most a few levels of 255 (4 over a whole cycle).
                EXPECT_LE(test::largestChannelDifference(shown, expected), 4) << "paint " << paint;
            }
        }
    }
}

TEST(Phyllotaxis, AFramesDotsLookAsAPaintersCirclesDo) {
    // The same frame drawn by a painter (antialiased circles, turned and faded by the painter)
    // and by paintFrame, over a clear picture: the sizes the studio's spinners come in, growing,
    // complete and fading, at one and two device pixels per pixel.
    for (const qreal size : {12.0, 16.0, 28.0, 62.0}) {
        for (const double at : {0.05, 0.3, 0.7, 0.93}) {
            for (const qreal dpr : {1.0, 2.0}) {
                SCOPED_TRACE(QStringLiteral("size %1, cycle %2, ratio %3")
                                 .arg(size)
                                 .arg(at)
                                 .arg(dpr)
                                 .toStdString());
                const SpinnerFrame f = Phyllotaxis::spinnerFrameAt(at);
                const int side = qCeil(size) + 2 * Phyllotaxis::overhang(size);
                QImage painted(QSize(side, side) * int(dpr), QImage::Format_ARGB32_Premultiplied);
                painted.setDevicePixelRatio(dpr);
                painted.fill(Qt::transparent);
                {
                    QPainter p(&painted);
                    const QPointF centre(side / 2.0, side / 2.0);
                    p.setOpacity(f.opacity);
                    p.translate(centre);
                    p.rotate(f.rotation);
                    p.translate(-centre);
                    Phyllotaxis::paint(
                        p, QRectF(centre - QPointF(size / 2, size / 2), QSizeF(size, size)),
                        f.progress);
                }
                QImage quick(painted.size(), QImage::Format_ARGB32_Premultiplied);
                quick.setDevicePixelRatio(dpr);
                quick.fill(Qt::transparent);
                Phyllotaxis::paintFrame(quick, size, f);
                // On average within a few levels of 255: the painter's circles are polygons a
                // little inside the true ones. A single pixel where dots crowd may differ by a
                // sixth.
                EXPECT_LE(test::meanChannelDifference(painted, quick), 4.0);
                const int largest = test::largestChannelDifference(painted, quick);
                EXPECT_LE(largest, 48);
                EXPECT_GT(largest, 0) << "both drew the same way: nothing to compare";
            }
        }
    }
}
