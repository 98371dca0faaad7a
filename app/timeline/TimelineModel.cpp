/*
 * Implements the timeline arithmetic as free functions over plain records. Each clip's floored
 * length feeds total, startOf and clipAt, which lay clips back to back on the sequence. razorCut
 * and dropReorder use those positions to change a clip list in place, while the trim and title
 * functions clamp one record's bounds.
 */
#include "TimelineModel.h"

#include <algorithm>
#include <cmath>

namespace kelmora {

double TLClip::length() const {
    // The floor keeps even a fully trimmed clip on the timeline: start 4.95 with end 5.0 gives
    // 0.05, which becomes 0.1.
    return std::max(effectiveEnd() - start, Timeline::minLength);
}

namespace Timeline {

double total(const QList<TLClip>& items) {
    double sum = 0;
    for (const TLClip& c : items) sum += c.length();
    return sum;
}

double exportLength(const QList<TLClip>& items, bool crossfade) {
    const double sum = total(items);
    if (!crossfade || items.size() < 2) return sum;
    double shortest = items.front().length();
    for (const TLClip& c : items) shortest = std::min(shortest, c.length());
    // Example: clips of 3, 1 and 4 s with cross-fades on have a shortest of 1 s, so the fade is
    // min(0.5, 0.4) = 0.4 and two cuts give 8 − 0.8 = 7.2 s.
    const double fade = std::min(crossfadeLength, shortest * crossfadeShare);
    return sum - fade * double(items.size() - 1);
}

double startOf(const QList<TLClip>& items, int i) {
    double sum = 0;
    // An index past the count is clamped, so startOf(count) or more is the total; a negative index
    // runs no loop and gives 0.
    const int n = std::min<int>(i, int(items.size()));
    for (int k = 0; k < n; ++k) sum += items[k].length();
    return sum;
}

std::optional<int> clipAt(const QList<TLClip>& items, double t) {
    if (items.isEmpty()) return std::nullopt;
    double at = 0;
    for (int i = 0; i < items.size(); ++i) {
        const double next = at + items[i].length();
        // A time exactly on a boundary belongs to the later clip, and a time past the end falls
        // through to the last clip.
        if (t < next) return i;
        at = next;
    }
    return int(items.size()) - 1;
}

QString tc(double seconds) {
    // Non-finite input shows as 0:00; 3725.9 truncates to 3725 and prints "62:05".
    const long long s = std::isfinite(seconds) ? static_cast<long long>(std::trunc(seconds)) : 0;
    return QString::asprintf("%lld:%02lld", s / 60, std::llabs(s % 60));
}

int rulerStep(double pps) {
    if (pps >= 100) return 1;
    if (pps >= 50) return 2;
    return 5;
}

double usableDuration(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 1.0;
}

TLClip makeClip(const QString& url, double sourceDur) {
    TLClip c;
    c.id = QUuid::createUuid();
    c.url = url;
    c.sourceDur = usableDuration(sourceDur);
    return c;
}

bool razorCut(QList<TLClip>& items, int i, double playhead) {
    if (i < 0 || i >= items.size()) return false;
    const TLClip clip = items[i];
    // The cut point is found on the sequence, then moved into source time by adding clip.start.
    // Example: a clip at sequence 10 with start 2 and playhead 13 gives local 3, so the left part
    // ends and the right part starts at source 5.
    const double local = playhead - startOf(items, i);
    if (local <= cutMargin) return false;
    if (local >= clip.length() - cutMargin) return false;
    TLClip left = clip;
    left.end = clip.start + local;
    TLClip right = clip;
    right.start = clip.start + local;
    right.id = QUuid::createUuid();
    items[i] = left;
    items.insert(i + 1, right);
    return true;
}

void trimLeft(TLClip& clip, double notedStart, double deltaSeconds) {
    // The latest start that still leaves minTrim before the effective end; with end 0 that end is
    // sourceDur.
    const double bound = clip.effectiveEnd() - minTrim;
    // A clip shorter than the minimum cannot keep 0.2 s; it keeps its start inside the source.
    clip.start = std::max(std::min(std::max(notedStart + deltaSeconds, 0.0), bound), 0.0);
}

void trimRight(TLClip& clip, double notedEnd, double deltaSeconds) {
    // The dragged end is capped at sourceDur and kept at least minTrim after start. Example:
    // sourceDur 10 and start 9.9 give 10.1, which the next line cuts back to 10.
    const double wanted = std::max(clip.start + minTrim, std::min(notedEnd + deltaSeconds,
                                                                   clip.sourceDur));
    // Never past the source's end, even when that leaves less than 0.2 s.
    clip.end = std::min(wanted, clip.sourceDur);
}

int dropReorder(QList<TLClip>& items, int n, double dragDX, double pps) {
    if (n < 0 || n >= items.size()) return n;
    // The dragged block's centre in points: its original left edge, plus the drag offset, plus
    // half its width.
    const double centre = startOf(items, n) * pps + dragDX + items[n].length() * pps / 2;
    int before = 0;
    double left = 0;
    for (const TLClip& c : items) {
        const double w = c.length() * pps;
        // Counts the clips whose midpoint lies left of the centre. Example: three 2 s clips at 70
        // pps with clip 0 dragged +200 give centre 270 against midpoints 70, 210 and 350, so
        // before is 2.
        if (left + w / 2 < centre) ++before;
        left += w;
    }
    // The dragged clip counted itself when moved right. In the example, before drops to 1, so clip
    // 0 moves to index 1.
    if (n < before) --before;
    const int target = std::max(std::min(before, int(items.size()) - 1), 0);
    if (target != n) items.move(n, target);
    return target;
}

TLTitle makeTitle(double playhead, double total) {
    TLTitle t;
    t.id = QUuid::createUuid();
    t.text = QStringLiteral("Title");
    t.start = playhead;
    // A playhead within 3 s of the end gives a title that ends exactly at the total.
    t.end = playhead + 3 < total ? playhead + 3 : total;
    t.position = QStringLiteral("bottom");
    return t;
}

void setTitleIn(TLTitle& title, double playhead, double total) {
    // The in-point stays between 0 and 0.2 s before the effective end, so a playhead past the out
    // stops at out − 0.2.
    title.start = std::max(std::min(title.effectiveEnd(total) - minTrim, playhead), 0.0);
}

void setTitleOut(TLTitle& title, double playhead) {
    // A playhead before the in-point pushes the out to in + 0.2.
    title.end = std::max(title.start + minTrim, playhead);
}

}  // namespace Timeline

}  // namespace kelmora
