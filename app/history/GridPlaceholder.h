#pragma once
// The tile the version history shows while an image is being made: a highlighted card with a
// small spinner and a faint accent outline, pulsing between 60 % and 100 % opacity. The pulse
// is read from the clock every 0.8 s (a 1.6-second period) and not animated in between.

#include <QTimer>
#include <QWidget>
#include <memory>

class QGraphicsOpacityEffect;

namespace kelmora {

class Clock;

class GridPlaceholder : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileHeight = 78;
    static constexpr int stepMs = 800;

    GridPlaceholder(std::shared_ptr<Clock> clock, QWidget* parent = nullptr);

    // The opacity drawn now.
    qreal pulse() const { return m_pulse; }
    // Reads the clock again (what the 0.8 s timer does).
    void step();
    bool isPulsing() const { return m_timer.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    std::shared_ptr<Clock> m_clock;
    QTimer m_timer;
    QGraphicsOpacityEffect* m_opacity;
    qreal m_pulse = 1;
};

}  // namespace kelmora
