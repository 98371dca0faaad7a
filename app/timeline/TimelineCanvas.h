#pragma once
// The timeline area's content: the ruler, the clip lane, the titles lane, the music lane and the
// playhead, drawn from the editor's state at x = t × pps. The pointer works on it as a user
// expects of an editor: a press on the ruler or on empty lane space scrubs; on a clip it selects
// (or cuts, with the razor) and a drag of 4 points moves the clip; the outer 10 points of a
// block are its trim handles (a drag of 10 points trims); a click on a title selects it.
//
// The music lane's look and click belong to the music tools, which fill it in with
// `setMusicLane`; without them it is an empty lane that scrubs like the rest.
//
//     auto* canvas = new TimelineCanvas(state, scrollArea);
//     canvas->setMusicLane([](QPainter& p, const QRectF& lane) { ... }, [] { pickMusic(); });

#include <QWidget>
#include <functional>
#include <optional>

namespace kelmora {

class TimelineState;

class TimelineCanvas : public QWidget {
    Q_OBJECT
public:
    // Vertical places of the lanes, in points from the content's top.
    static constexpr double clipLaneY = 24;
    static constexpr double titleLaneY = 86;
    static constexpr double musicLaneY = 114;
    static constexpr double contentH = 178;
    static constexpr double playheadH = 174;
    static constexpr double handleW = 10;
    static constexpr double dragStart = 4;
    static constexpr double trimStart = 10;

    using LanePainter = std::function<void(QPainter& painter, const QRectF& lane)>;

    TimelineCanvas(TimelineState& state, QWidget* parent = nullptr);

    void setMusicLane(LanePainter paint, std::function<void()> click);

    // Where things are drawn, for hit tests and tests.
    QRectF clipRect(int i) const;
    QRectF titleRect(int i) const;
    QRectF musicLaneRect() const;
    double contentWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Press { none, scrub, clip, trimLeft, trimRight, title, music };
    void relayout();
    void paintRuler(QPainter& p) const;
    void paintClips(QPainter& p) const;
    void paintTitles(QPainter& p) const;
    void paintPlayhead(QPainter& p) const;

    TimelineState& m_state;
    LanePainter m_musicPaint;
    std::function<void()> m_musicClick;
    Press m_press = Press::none;
    int m_pressIndex = -1;
    QPointF m_pressAt;
    bool m_moved = false;
};

}  // namespace kelmora
