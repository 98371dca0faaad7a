#pragma once
// The one-second beat that the running job cards and the run information redraw on. One
// ticker per window is shared by all of them (shared()), so every running clock on the canvas
// changes at the same moment; it beats only while a job of the queue is running. Tests make
// their own ticker and call tick() by hand; what the clocks show comes from the window's Clock.
//
//     connect(&SecondTicker::shared(generation), &SecondTicker::ticked, this, [this] { update();
//     });

#include <QObject>
#include <QTimer>

namespace kelmora {

class GenerationState;

class SecondTicker : public QObject {
    Q_OBJECT

public:
    static constexpr int intervalMs = 1000;

    explicit SecondTicker(QObject* parent = nullptr);

    // The window's ticker: a child of its generation state, made on first use, beating while
    // the queue holds a running job.
    static SecondTicker& shared(GenerationState& generation);

    void setActive(bool active);
    bool isActive() const { return m_timer.isActive(); }

public slots:
    // One beat now.
    void tick() { emit ticked(); }

signals:
    void ticked();

private:
    QTimer m_timer;
};

}  // namespace kelmora
