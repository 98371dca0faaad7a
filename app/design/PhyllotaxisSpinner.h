#pragma once
// The studio's busy indicator: the dot pattern growing, turning and fading in a 3.8-second loop.
// Its phase follows the clock, so every spinner on screen moves in step, and it redraws on the
// window's frame beat (FrameBeat), so every spinner on screen repaints in the same frame. It
// animates only while visible.
//
// A cycle is drawn in `framesPerCycle` frames, one for each repaint. Each frame's up to 233
// antialiased dots cost about a tenth of a millisecond (Phyllotaxis::paintFrame), sixty times a
// second, while the studio's engine works beside it; so the frames are kept as pictures once
// drawn, shared by the visible spinners of one size, and copied on later cycles. They go when
// the last such spinner hides.
//
//     layout->addWidget(new PhyllotaxisSpinner(28, this));

#include <QWidget>
#include <memory>

class QPainter;

namespace kelmora {

class Clock;
struct SpinnerFrame;
struct SpinnerPictures;

class PhyllotaxisSpinner : public QWidget {
    Q_OBJECT
public:
    explicit PhyllotaxisSpinner(qreal size = 28, QWidget* parent = nullptr,
                                std::shared_ptr<Clock> clock = nullptr);

    // One frame every 15.8 ms: about as often as the spinner repaints.
    static constexpr int framesPerCycle = 240;

    qreal figureSize() const { return m_size; }
    // The frame the spinner shows at this moment.
    SpinnerFrame currentFrame() const;
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    // The frame of the cycle the clock is in.
    int currentIndex() const;
    // This size's frames at the paint device's pixel ratio; null where they are not kept.
    std::shared_ptr<SpinnerPictures> framesFor(qreal dpr);
    void paintFrame(QPainter& painter, const SpinnerFrame& frame) const;

    qreal m_size;
    std::shared_ptr<SpinnerPictures> m_frames;
    std::shared_ptr<Clock> m_clock;
};

}  // namespace kelmora
