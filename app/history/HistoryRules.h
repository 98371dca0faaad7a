#pragma once
// What the version history shows, without widgets: the prompt search, the day headings and how
// many thumbnails are built. The grid recomputes these on every change of the history or the
// search; they are linear in the history's size and keep no cache.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include "kit/GenerationStore.h"

namespace kelmora::HistoryRules {

// Thumbnails built at most: the first of the filtered history.
inline constexpr int maxShown = 40;
// The search field is offered from this many images on.
inline constexpr int searchFrom = 7;

// The history narrowed by the search text: spaces and tabs around it are ignored (line breaks
// are not), letter case is folded by text::searchFold ("istanbul" finds "İstanbul"), and only
// the prompt is searched. A blank query gives the
// history unchanged.
QList<StoredGeneration> filtered(const QList<StoredGeneration>& history, const QString& search);

// True when the search field is offered for a history of this size.
inline bool showsSearch(qsizetype historySize) {
    return historySize >= searchFrom;
}

// The day headings, in the order they are shown.
enum class Day { today, yesterday, thisWeek, earlier };
QString dayTitle(Day day);

struct DayBucket {
    Day day;
    QList<StoredGeneration> entries;  // in input order
    bool operator==(const DayBucket&) const = default;
};

// The day an image made at `createdAt` falls under, seen at `now` in `zone`: today's or
// yesterday's calendar day, else "This week" while fewer than seven whole days have passed (a
// day being the calendar's: 23 or 25 hours across a clock change; a date in the future counts
// here too), else "Earlier" (also for a date that cannot be read).
Day dayOf(const QDateTime& createdAt, const QDateTime& now, const QTimeZone& zone);

// Whole calendar days from `from` to `to` in `zone`, counted the way a wall calendar does:
// the number of times the same local time comes round again. Negative when `to` is earlier;
// none for an invalid date.
std::optional<qint64> wholeDaysBetween(const QDateTime& from, const QDateTime& to,
                                       const QTimeZone& zone);

// Groups entries under their day, headings in the fixed order (Today, Yesterday, This week,
// Earlier), each only when it has images; inside a heading the input order is kept.
QList<DayBucket> buckets(const QList<StoredGeneration>& entries, const QDateTime& now,
                         const QTimeZone& zone);

// The placeholder tile's opacity at `seconds` (since the product's reference date, 1 January
// 2001 UTC): a triangle wave between 0.6 and 1.0 with a period of 1.6 s.
double placeholderOpacity(double seconds);
// Seconds since that reference date.
double referenceSeconds(const QDateTime& at);

}  // namespace kelmora::HistoryRules
