#include "TimelinePreview.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

#include "PreviewFrames.h"
#include "PreviewSound.h"

namespace kelmora {

namespace {
// The picture for a segment's very end is the last one before its out-point: the out-point's
// own picture is trimmed away.
constexpr double beforeOut = 0.001;

}  // namespace

TimelinePreview::TimelinePreview(QObject* parent)
    : QObject(parent), m_frames(new PreviewFrames(this)), m_sound(new PreviewSound(this)) {
    m_tick.setInterval(tickMs);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &TimelinePreview::tick);
    connect(m_frames, &PreviewFrames::shown, this,
            [this](int request, int segment, double source, const QImage& frame) {
                // An answer overtaken by a newer picture already on screen is dropped.
                if (request <= m_shownRequest) return;
                m_shownRequest = request;
                show(segment, source, frame);
            });
    connect(m_frames, &PreviewFrames::prepared, this,
            [this](int segment, double, const QImage& frame) {
                if (segment < m_plan.segments.size()) m_ready.insert(segment, frame);
            });
}

TimelinePreview::~TimelinePreview() {
    m_tick.stop();
}

void TimelinePreview::setPlan(const CompositionPlan& plan) {
    m_plan = plan;
    m_segment.reset();
    m_ready.clear();
    m_frames->reset();
    m_shownRequest = m_frames->lastRequest();
    if (m_plan.segments.isEmpty()) {
        m_from = 0;
        m_sound->stop();
        show(-1, 0, {});
    }
}

std::pair<int, double> TimelinePreview::locate(double t) const {
    const int s = m_plan.segmentAt(t).value_or(0);
    const PlanSegment& seg = m_plan.segments[s];
    const double local = std::clamp(t - seg.at, 0.0, std::max(seg.duration() - beforeOut, 0.0));
    return {s, seg.sourceStart + local};
}

void TimelinePreview::seekTo(double t) {
    m_from = std::clamp(t, 0.0, m_plan.duration);
    if (m_plan.segments.isEmpty()) return;
    if (m_playing) m_clock.start();
    const auto [segment, source] = locate(m_from);
    // The picture asked for is read before the next segment's first one.
    request(m_from);
    enter(segment);
    if (m_playing) soundTo(segment, source);
}

void TimelinePreview::enter(int segment) {
    const bool changed = m_segment != segment;
    m_segment = segment;
    // The next segment's first picture, read while this one shows.
    const int next = segment + 1;
    if (next < m_plan.segments.size() && !m_ready.contains(next)) {
        const PlanSegment& following = m_plan.segments[next];
        m_frames->prepare(next, following.url, following.sourceStart);
    }
    if (changed) emit segmentChanged(segment);
}

void TimelinePreview::request(double t) {
    const auto [segment, source] = locate(t);
    m_frames->show(segment, m_plan.segments[segment].url, source);
}

void TimelinePreview::show(int segment, double source, const QImage& frame) {
    if (segment >= m_plan.segments.size()) return;
    m_frame = frame;
    m_frameSegment = segment < 0 ? std::nullopt : std::optional<int>(segment);
    m_frameSource = source;
    emit frameChanged(m_frame);
}

bool TimelinePreview::pictureSettled() const {
    return m_shownRequest >= m_frames->lastRequest();
}

void TimelinePreview::play() {
    m_playing = true;
    m_clock.start();
    if (m_segment) soundTo(*m_segment, locate(m_from).second);
    m_tick.start();
}

void TimelinePreview::pause() {
    const bool was = m_playing;
    m_from = time();
    m_playing = false;
    m_tick.stop();
    m_sound->pause();
    if (!was || m_plan.segments.isEmpty()) return;
    // The playhead and the picture settle where the clock stopped.
    emit timeChanged(m_from);
    request(m_from);
}

double TimelinePreview::time() const {
    if (!m_playing) return m_from;
    return std::min(m_from + double(m_clock.nsecsElapsed()) / 1e9, m_plan.duration);
}

void TimelinePreview::tick() {
    if (!m_playing || m_plan.segments.isEmpty()) return;
    const double t = time();
    if (t >= m_plan.duration) {
        m_from = m_plan.duration;
        m_playing = false;
        m_tick.stop();
        m_sound->pause();
        request(m_from);
        emit timeChanged(m_from);
        emit finished();
        return;
    }
    const auto [segment, source] = locate(t);
    if (segment != m_segment) {
        const std::optional<int> before = m_segment;
        enter(segment);
        const PlanSegment& seg = m_plan.segments[segment];
        // The picture read ahead goes on screen at once, ahead of any answer still on its way.
        if (const auto ready = m_ready.constFind(segment); ready != m_ready.constEnd()) {
            m_shownRequest = m_frames->lastRequest();
            show(segment, seg.sourceStart, *ready);
        }
        // The next part of the same file plays on in the sound player without a seek.
        const bool continuous =
            before && m_plan.segments[*before].url == seg.url &&
            std::abs(m_plan.segments[*before].sourceEnd - seg.sourceStart) < 0.001;
        if (!continuous) soundTo(segment, source);
    }
    request(t);
    emit timeChanged(t);
}

void TimelinePreview::soundTo(int segment, double source) {
    m_sound->playFrom(m_plan.segments[segment].url, source);
}

}  // namespace kelmora
