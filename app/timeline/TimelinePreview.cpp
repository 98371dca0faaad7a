#include "TimelinePreview.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

#include "app/video/MediaPlayer.h"

namespace kelmora {

namespace {
// A segment counts as played this close to its trim-out (one tick's worth of slack is too much:
// the next clip would start late, not early).
constexpr double endSlack = 0.005;

qint64 toMs(double seconds) { return qint64(std::llround(seconds * 1000.0)); }
}  // namespace

TimelinePreview::TimelinePreview(QObject* parent)
    : QObject(parent),
      m_player(new MediaPlayer(MediaPlayer::Audio | MediaPlayer::Video, this)) {
    m_tick.setInterval(tickMs);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &TimelinePreview::tick);
    connect(m_player, &MediaPlayer::mediaStatusChanged, this,
            [this](MediaPlayer::MediaStatus status) {
                if (status == MediaPlayer::LoadedMedia || status == MediaPlayer::BufferedMedia)
                    applyPosition();
                if (status == MediaPlayer::EndOfMedia && m_playing) tick();
            });
}

TimelinePreview::~TimelinePreview() {
    m_tick.stop();
    m_player->stop();
}

void TimelinePreview::setPlan(const CompositionPlan& plan) {
    m_plan = plan;
    m_segment.reset();
    if (m_plan.segments.isEmpty()) {
        m_player->stop();
        m_player->setSource({});
        m_loadedUrl.clear();
        m_pendingSource.reset();
    }
}

void TimelinePreview::seekTo(double t) {
    const std::optional<int> s = m_plan.segmentAt(t);
    if (!s) {
        m_segment.reset();
        return;
    }
    const PlanSegment& seg = m_plan.segments[*s];
    const double local = std::clamp(t - seg.at, 0.0, seg.duration());
    enter(*s, seg.sourceStart + local);
}

void TimelinePreview::enter(int segment, double sourceTime) {
    const bool changed = m_segment != segment;
    m_segment = segment;
    const PlanSegment& seg = m_plan.segments[segment];
    m_lastSource = sourceTime;
    if (seg.url != m_loadedUrl) {
        m_loadedUrl = seg.url;
        ++m_loads;
        m_pendingSource = sourceTime;
        m_player->setSource(QUrl::fromLocalFile(seg.url));
        if (m_playing) m_player->play();
        else m_player->pause();  // loads the file and shows its first frame
        applyPosition();
    } else {
        m_pendingSource.reset();
        m_player->setPosition(toMs(sourceTime));
        if (m_playing && m_player->playbackState() != MediaPlayer::PlayingState)
            m_player->play();
    }
    if (changed) emit segmentChanged(segment);
}

void TimelinePreview::applyPosition() {
    if (!m_pendingSource) return;
    const MediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status == MediaPlayer::LoadingMedia || status == MediaPlayer::NoMedia) return;
    m_player->setPosition(toMs(*m_pendingSource));
    m_pendingSource.reset();
}

void TimelinePreview::play() {
    m_playing = true;
    if (m_segment) m_player->play();
    m_tick.start();
}

void TimelinePreview::pause() {
    m_playing = false;
    m_tick.stop();
    m_player->pause();
}

double TimelinePreview::time() const {
    if (!m_segment) return 0;
    const PlanSegment& seg = m_plan.segments[*m_segment];
    const double source = m_pendingSource ? *m_pendingSource : m_player->position() / 1000.0;
    return seg.at + std::clamp(source - seg.sourceStart, 0.0, seg.duration());
}

void TimelinePreview::tick() {
    if (!m_playing || !m_segment) return;
    const PlanSegment& seg = m_plan.segments[*m_segment];
    const bool ended = m_player->mediaStatus() == MediaPlayer::EndOfMedia;
    const double source = m_pendingSource ? *m_pendingSource : m_player->position() / 1000.0;
    if (ended || source >= seg.sourceEnd - endSlack) {
        const int next = *m_segment + 1;
        if (next >= m_plan.segments.size()) {
            m_player->pause();
            m_playing = false;
            m_tick.stop();
            emit timeChanged(m_plan.duration);
            emit finished();
            return;
        }
        const PlanSegment& following = m_plan.segments[next];
        // The next part of the same file plays on from where this one stopped.
        const bool continuous = following.url == seg.url && !ended &&
                                std::abs(following.sourceStart - seg.sourceEnd) < 0.001;
        if (continuous) {
            m_segment = next;
            emit segmentChanged(next);
        } else {
            enter(next, following.sourceStart);
        }
    }
    emit timeChanged(time());
}

}  // namespace kelmora
