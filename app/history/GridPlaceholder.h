#pragma once
// The tile the version history shows while an image is being made: a highlighted card with a
// small spinner and a faint accent outline, pulsing between 60 % and 100 % opacity. The pulse
// is read from the clock every 0.8 s (a 1.6-second period) and not animated in between. The
// card and the spinner are painted straight with the pulse's opacity; each spinner frame
// repaints only the spinner's square, so a run's busy tile costs the window little.

#include <QTimer>
#include <QWidget>
#include <memory>

namespace kelmora {

class Clock;

class GridPlaceholder : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileHeight = 78;
    static constexpr int stepMs = 800;
    // The spinner's figure, in pixels, and how often it moves.
    static constexpr int spinnerSize = 16;

    GridPlaceholder(std::shared_ptr<Clock> clock, QWidget* parent = nullptr);

    // The opacity drawn now.
    qreal pulse() const { return m_pulse; }
    // Reads the clock again (what the 0.8 s timer does).
    void step();
    bool isPulsing() const { return m_timer.isActive(); }
    // Whether the spinner is moving (only while the tile shows): it redraws on the window's
    // frame beat, with every other spinner on screen.
    bool isSpinning() const;
    // The square the spinner's frames repaint, in the tile's coordinates.
    QRect spinnerRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    std::shared_ptr<Clock> m_clock;
    QTimer m_timer;
    qreal m_pulse = 1;
};

}  // namespace kelmora
