#pragma once
// The preview's running order: which range of which file plays at which time of the preview.
// Built from the clips after every edit. A clip whose file has no picture track is left out and
// takes no preview time, and each clip contributes its real trimmed range (a 0.05 s source plays
// 0.05 s although the timeline counts it 0.1 s), so from such a clip on the preview's time and
// the timeline's positions differ.
//
//     const CompositionPlan plan = CompositionPlan::build(items, media);
//     if (auto s = plan.segmentAt(2.5)) player.play(plan.segments[*s].url, ...);

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "MediaProbe.h"
#include "TimelineModel.h"

namespace kelmora {

struct PlanSegment {
    int clip = 0;  // index in the timeline's clips
    QString url;
    double sourceStart = 0;
    double sourceEnd = 0;
    double at = 0;  // where it begins in the preview
    double duration() const { return sourceEnd - sourceStart; }
    bool operator==(const PlanSegment&) const = default;
};

struct CompositionPlan {
    QList<PlanSegment> segments;
    double duration = 0;

    // Files not in `media` are taken to have a picture track.
    static CompositionPlan build(const QList<TLClip>& items, const QHash<QString, MediaInfo>& media);
    // The segment playing at preview time `t`: the one holding it, the last one for a time at or
    // past the end, none for an empty plan.
    std::optional<int> segmentAt(double t) const;
};

}  // namespace kelmora
