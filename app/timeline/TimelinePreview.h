#pragma once
// The timeline's live preview. A player cannot play a composition, so one MediaPlayer plays
// the plan's segments in turn: a seek loads the file of the segment under that time (only when
// it is not loaded already) and moves to the matching source time; while playing, a 0.03 s tick
// reads the player's position, reports the preview time and hands over to the next segment when
// the current one reaches its trim-out (the next part of the same file plays on without a seek).
// Frames come from `player()`'s frameChanged, which the editor's preview surface draws.
//
//     preview.setPlan(CompositionPlan::build(items, media));
//     preview.seekTo(2.0);
//     preview.play();   // timeChanged(t) every 0.03 s; finished() after the last segment

#include <QObject>
#include <QTimer>
#include <optional>

#include "CompositionPlan.h"

namespace kelmora {

class MediaPlayer;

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
    void pause();
    bool playing() const { return m_playing; }

    // The preview time now, from the player's position in the current segment.
    double time() const;
    // The segment loaded in the player; none for an empty plan.
    std::optional<int> currentSegment() const { return m_segment; }
    // How many times a file was loaded into the player (each is a slow pipeline rebuild).
    int loads() const { return m_loads; }

    MediaPlayer* player() const { return m_player; }

signals:
    // Every tick while playing.
    void timeChanged(double t);
    // The current segment changed (by a seek or a hand-over).
    void segmentChanged(int segment);
    // The last segment played to its end.
    void finished();

private:
    void enter(int segment, double sourceTime);
    void applyPosition();
    void tick();

    CompositionPlan m_plan;
    MediaPlayer* m_player;
    QTimer m_tick;
    std::optional<int> m_segment;
    QString m_loadedUrl;
    // The source time to go to once the loaded file is ready.
    std::optional<double> m_pendingSource;
    double m_lastSource = 0;
    bool m_playing = false;
    int m_loads = 0;
};

}  // namespace kelmora
