/*
 * Pure rules behind the history grid: filtering entries by a case-folded prompt search, sorting
 * them under day headings relative to a given moment and zone, and the pulsing opacity of
 * placeholder tiles. `buckets` calls `dayOf` for each entry. `dayOf` only falls back to
 * `wholeDaysBetween` after the same-day and previous-day checks fail. Every function takes `now`
 * and the zone as arguments, so none reads the clock.
 */
#include "HistoryRules.h"

#include <array>
#include <cmath>

#include "kit/TextSearch.h"
#include "kit/TextTrim.h"

namespace kelmora::HistoryRules {

QList<StoredGeneration> filtered(const QList<StoredGeneration>& history, const QString& search) {
    // The query is folded once here, and each prompt is folded the same way below, so both sides
    // are compared in the same form.
    const QString query = text::searchFold(text::trimSpaces(search));
    // A blank query returns the input list itself, without going through the loop.
    if (query.isEmpty()) return history;
    QList<StoredGeneration> out;
    for (const StoredGeneration& entry : history)
        if (text::searchFold(entry.prompt).contains(query)) out.append(entry);
    return out;
}

QString dayTitle(Day day) {
    switch (day) {
        case Day::today:
            return QStringLiteral("Today");
        case Day::yesterday:
            return QStringLiteral("Yesterday");
        case Day::thisWeek:
            return QStringLiteral("This week");
        case Day::earlier:
            break;
    }
    return QStringLiteral("Earlier");
}

std::optional<qint64> wholeDaysBetween(const QDateTime& from, const QDateTime& to,
                                       const QTimeZone& zone) {
    if (!from.isValid() || !to.isValid()) return std::nullopt;
    const QDateTime start = from.toTimeZone(zone);
    const QDateTime end = to.toTimeZone(zone);
    // `daysTo` counts calendar dates only. Monday 23:00 to Tuesday 01:00 gives 1 here, and the
    // steps below correct it.
    qint64 days = start.date().daysTo(end.date());
    // The same local time that many days on; a day across a clock change is 23 or 25 hours.
    const QDateTime again = start.addDays(days);
    // Moving that many days on can leave the range `QDateTime` can represent; no count is given
    // then.
    if (!again.isValid()) return std::nullopt;
    // Tracing Monday 23:00 to Tuesday 01:00: days is 1, `again` is Tuesday 23:00, which is after
    // `end`, so days drops to 0 because less than a whole day has passed.
    if (days > 0 && again > end) --days;
    // This is the mirror case for `to` earlier than `from`: the count moves back toward zero while
    // the whole day is not yet complete.
    if (days < 0 && again < end) ++days;
    return days;
}

Day dayOf(const QDateTime& createdAt, const QDateTime& now, const QTimeZone& zone) {
    if (!createdAt.isValid() || !now.isValid()) return Day::earlier;
    const QDate made = createdAt.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    // The calendar checks come first. An image made yesterday at 23:00 and seen at 00:30 is
    // "Yesterday", even though `wholeDaysBetween` gives 0.
    if (made == today) return Day::today;
    if (made == today.addDays(-1)) return Day::yesterday;
    const auto days = wholeDaysBetween(createdAt, now, zone);
    // A negative count, meaning a future date, does not reach 7 and falls through to "This week".
    if (!days || *days >= 7) return Day::earlier;
    // Fewer than seven whole days, or a date in the future (a clock that was set back).
    return Day::thisWeek;
}

QList<DayBucket> buckets(const QList<StoredGeneration>& entries, const QDateTime& now,
                         const QTimeZone& zone) {
    std::array<QList<StoredGeneration>, 4> byDay;
    for (const StoredGeneration& entry : entries)
        byDay[size_t(dayOf(entry.createdAt, now, zone))].append(entry);
    QList<DayBucket> out;
    for (size_t i = 0; i < byDay.size(); ++i)
        if (!byDay[i].isEmpty()) out.append({Day(i), byDay[i]});
    return out;
}

double placeholderOpacity(double seconds) {
    constexpr double period = 1.6;
    double phase = std::fmod(seconds, period);
    // `fmod` keeps the sign of `seconds`, so -0.4 gives -0.4 and is shifted here to 1.2, keeping
    // the phase in [0, 1.6).
    if (phase < 0) phase += period;
    // At phase 0 this is 0.6 + 0.8 × 0.5 = 1.0, at 0.4 it is 0.8, and at 0.8 it is 0.6, after
    // which it climbs back to 1.0.
    return 0.6 + 2 * 0.4 * std::abs(0.5 - phase / period);
}

double referenceSeconds(const QDateTime& at) {
    // 1 January 2001, 00:00 UTC.
    constexpr qint64 referenceMs = 978'307'200'000;
    return double(at.toMSecsSinceEpoch() - referenceMs) / 1000.0;
}

}  // namespace kelmora::HistoryRules
