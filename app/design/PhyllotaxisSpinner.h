#pragma once
// The studio's busy indicator: the dot pattern growing, turning and fading in a 3.8-second loop.
// Its phase follows the clock, so every spinner on screen moves in step. It animates only while
// visible.
//
//     layout->addWidget(new PhyllotaxisSpinner(28, this));

#include <QTimer>
#include <QWidget>
#include <memory>

namespace kelmora {

class Clock;
struct SpinnerFrame;

class PhyllotaxisSpinner : public QWidget {
    Q_OBJECT
public:
    explicit PhyllotaxisSpinner(qreal size = 28, QWidget* parent = nullptr,
                                std::shared_ptr<Clock> clock = nullptr);

    qreal figureSize() const { return m_size; }
    // The frame the spinner shows at this moment.
    SpinnerFrame currentFrame() const;
    bool isAnimating() const { return m_timer.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    qreal m_size;
    std::shared_ptr<Clock> m_clock;
    QTimer m_timer;
};

}  // namespace kelmora
