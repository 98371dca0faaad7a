#pragma once
// The timeline's live preview: plays the plan's segments back to back, each from its in-point to
// its out-point. Time comes from a clock started at play; every 0.03 s tick reports the preview
// time and asks for the picture showing at it, read exactly (not the nearest key frame) on the
// frame reader's thread. While a segment plays, the first picture of the next one is read ahead,
// so a hand-over shows it on the tick that crosses the cut. A paused seek shows the picture at
// the time asked, whichever file it lies in. Sound comes from a player on a thread of its own
// that follows the segments.
//
//     preview.setPlan(CompositionPlan::build(items, media));
//     preview.seekTo(2.0);   // frameChanged(picture at 2.0) soon after
//     preview.play();        // timeChanged(t) every 0.03 s; finished() after the last segment

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <optional>

#include "CompositionPlan.h"

namespace kelmora {

class PreviewFrames;
class PreviewSound;

class TimelinePreview : public QObject {
    Q_OBJECT
public:
    static constexpr int tickMs = 30;

    explicit TimelinePreview(QObject* parent = nullptr);
    ~TimelinePreview() override;

    void setPlan(const CompositionPlan& plan);
    const CompositionPlan& plan() const { return m_plan; }

    // Moves to preview time `t` (clamped to the plan) without changing play or pause.
    void seekTo(double t);
    void play();
    // Stops the clock; the time and the picture stay where it stopped.
    void pause();
    bool playing() const { return m_playing; }

    // The preview time now.
    double time() const;
    // The segment at the preview time; none for an empty plan.
    std::optional<int> currentSegment() const { return m_segment; }

    // The picture on screen (null before the first and for an empty plan), and the segment and
    // source time it was read for.
    const QImage& frame() const { return m_frame; }
    std::optional<int> frameSegment() const { return m_frameSegment; }
    double frameSource() const { return m_frameSource; }
    // Whether the picture for the last seek or tick is on screen (no read is on its way).
    bool pictureSettled() const;

signals:
    // Every tick while playing, and once where a pause stopped the clock.
    void timeChanged(double t);
    // The current segment changed (by a seek or a hand-over).
    void segmentChanged(int segment);
    // The last segment played to its end.
    void finished();
    // A new picture is on screen.
    void frameChanged(const QImage& frame);

private:
    // The segment and source time showing at preview time `t`.
    std::pair<int, double> locate(double t) const;
    void enter(int segment);
    void request(double t);
    void show(int segment, double source, const QImage& frame);
    void soundTo(int segment, double source);
    void tick();

    CompositionPlan m_plan;
    PreviewFrames* m_frames;
    PreviewSound* m_sound;
    QTimer m_tick;
    QElapsedTimer m_clock;
    // The preview time when paused, or where the clock started.
    double m_from = 0;
    bool m_playing = false;
    std::optional<int> m_segment;
    // First pictures of segments read ahead, by segment.
    QHash<int, QImage> m_ready;
    int m_shownRequest = 0;
    QImage m_frame;
    std::optional<int> m_frameSegment;
    double m_frameSource = 0;
};

}  // namespace kelmora
