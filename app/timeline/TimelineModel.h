#pragma once
// The timeline's records and the arithmetic every part of the editor uses: a clip's effective
// end and length (never under 0.1 s), where each clip starts on the sequence, the "m:ss" time
// format, the ruler's tick step, razor cuts, trims, drop-reordering and the title rules. Pure
// functions over plain values, so the editor state, the widgets, the export and the tests share
// one definition.
//
//     QList<TLClip> items = ...;
//     double at = Timeline::startOf(items, 2);   // where the third clip begins
//     Timeline::tc(3725) == u"62:05"_qs;

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace kelmora {

// One clip on the video track; times are seconds of the source file. `end` not after `start`
// (0 in particular) means up to the end of the source.
struct TLClip {
    QUuid id;
    QString url;  // the source file's path
    double start = 0;
    double end = 0;
    double sourceDur = 1.0;  // 1.0 when it could not be read

    double effectiveEnd() const { return start < end ? end : sourceDur; }
    // The time the clip takes on the timeline: at least 0.1 s.
    double length() const;
    bool operator==(const TLClip&) const = default;
};

// One title on the title track; times are seconds on the sequence. `end` not after `start`
// means up to the end of the sequence.
struct TLTitle {
    QUuid id;
    QString text;
    double start = 0;
    double end = 0;
    QString position = QStringLiteral("bottom");  // "top", "center" or "bottom"

    double effectiveEnd(double total) const { return end > start ? end : total; }
    bool operator==(const TLTitle&) const = default;
};

namespace Timeline {

inline constexpr double minLength = 0.1;
// The least a trim or a title's in/out keeps.
inline constexpr double minTrim = 0.2;
// A razor cut never lands this close to either edge of a clip.
inline constexpr double cutMargin = 0.1;
// Play from the start again when pressed this close to the end.
inline constexpr double restartMargin = 0.05;

// Lanes and zoom, in points.
inline constexpr double trackH = 56;
inline constexpr double titleH = 22;
inline constexpr double rulerH = 20;
inline constexpr double defaultPps = 70;
inline constexpr double minPps = 24;
inline constexpr double maxPps = 220;
inline constexpr double minBlockWidth = 20;
inline constexpr double minTitleWidth = 34;

// Sum of the clips' lengths; 0 for none.
double total(const QList<TLClip>& items);
// Where clip `i` begins on the sequence (0 ≤ i ≤ count; startOf(count) is the total).
double startOf(const QList<TLClip>& items, int i);
// A cross-fade in the rendered video lasts this long, or this share of the shortest clip when
// that is less; each overlaps the clips on either side of a cut.
inline constexpr double crossfadeLength = 0.5;
inline constexpr double crossfadeShare = 0.4;
// The length of the rendered video: the total, less one cross-fade per cut when they are on.
double exportLength(const QList<TLClip>& items, bool crossfade);
// The index of the clip under sequence time `t`: the last clip starting at or before it, or
// none for an empty timeline.
std::optional<int> clipAt(const QList<TLClip>& items, double t);

// "%d:%02d" of whole minutes and seconds, truncated toward zero; minutes never wrap to hours.
QString tc(double seconds);
// The ruler's tick step in seconds for a zoom.
int rulerStep(double pps);

// A new clip for a file: start 0, end 0 (to the end of the source), a fresh id.
TLClip makeClip(const QString& url, double sourceDur);
// A source duration as read from a file: a finite positive value stays, anything else is 1.0.
double usableDuration(double seconds);

// Cuts clip `i` at the sequence time `playhead`. Nothing when the cut would fall within 0.1 s of
// either edge; else the left part keeps the id and the right part gets a new one.
bool razorCut(QList<TLClip>& items, int i, double playhead);
// Trim of one edge by `deltaSeconds` from the value noted when the drag began.
void trimLeft(TLClip& clip, double notedStart, double deltaSeconds);
void trimRight(TLClip& clip, double notedEnd, double deltaSeconds);
// Where the dragged clip `n` lands when dropped `dragDX` points from its place; the list is
// changed in place. Returns the new index.
int dropReorder(QList<TLClip>& items, int n, double dragDX, double pps);

// A new "Title" at the playhead, three seconds long or up to the end of the sequence.
TLTitle makeTitle(double playhead, double total);
// "Set in" and "Set out" with the playhead; at least 0.2 s stays between in and out, and the
// start never goes before the sequence's beginning.
void setTitleIn(TLTitle& title, double playhead, double total);
void setTitleOut(TLTitle& title, double playhead);

}  // namespace Timeline

}  // namespace kelmora
