/*
 * build walks the clips in timeline order, drops those whose file is known to lack a picture track
 * and those with an empty range, and lays the rest end to end from 0; segmentAt then scans those
 * segments for the first whose end lies after the asked time.
 */
#include "CompositionPlan.h"

namespace kelmora {

CompositionPlan CompositionPlan::build(const QList<TLClip>& items,
                                       const QHash<QString, MediaInfo>& media) {
    CompositionPlan plan;
    double cursor = 0;
    for (int i = 0; i < items.size(); ++i) {
        const TLClip& c = items[i];
        const auto info = media.constFind(c.url);
        if (info != media.constEnd() && !info->hasVideo) continue;
        const double from = c.start;
        const double to = c.effectiveEnd();
        if (to <= from) continue;  // an empty range inserts nothing and takes no time
        plan.segments.append({i, c.url, from, to, cursor});
        cursor += to - from;
    }
    plan.duration = cursor;
    return plan;
}

std::optional<int> CompositionPlan::segmentAt(double t) const {
    if (segments.isEmpty()) return std::nullopt;
    for (int i = 0; i < segments.size(); ++i)
        if (t < segments[i].at + segments[i].duration()) return i;
    return int(segments.size()) - 1;
}

}  // namespace kelmora
