#pragma once
// The timeline's music row: a rounded bar as long as the timeline (at least 40 pixels), tinted
// with the accent once music is chosen, showing the music symbol and the file's name, or "No
// music". A click anywhere on it chooses the music.

#include <QWidget>

namespace kelmora {

class TimelineExportState;

class TimelineMusicLane : public QWidget {
    Q_OBJECT
public:
    static constexpr int trackH = 56;

    TimelineMusicLane(TimelineExportState& state, QWidget* parent = nullptr);

    // The timeline's length in seconds and its zoom in pixels per second.
    void setExtent(double total, double pps);
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TimelineExportState& m_state;
    double m_total = 0;
    double m_pps = 70;
};

}  // namespace kelmora
