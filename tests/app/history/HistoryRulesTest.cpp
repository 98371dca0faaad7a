// The version history's rules: the prompt search and the day headings on a fixed clock and
// time zone, across a clock change.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/history/HistoryRules.h"

using namespace kelmora;
using HistoryRules::Day;

namespace {

// Builds an entry with only the id, prompt and creation time set, leaving every other field at its
// default, so each test controls just the fields it names.
StoredGeneration made(const QString& id, const QDateTime& at, const QString& prompt = {}) {
    StoredGeneration g;
    g.id = id;
    g.prompt = prompt;
    g.createdAt = at;
    return g;
}

// Reduces a list to its ids in order, so one QStringList comparison checks both which entries came
// through and their order.
QStringList idsOf(const QList<StoredGeneration>& list) {
    QStringList out;
    for (const auto& g : list) out.append(g.id);
    return out;
}

const QTimeZone kBerlin("Europe/Berlin");

// Wall-clock time in Berlin, with minutes defaulting to zero; berlin(2025, 6, 12, 10) is 10:00
// local, 08:00 UTC in summer time.
QDateTime berlin(int y, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), kBerlin);
}

}  // namespace

TEST(HistoryDays, PlacesEachImageUnderItsHeading) {
    // Without time zone data for Berlin every case below would fail for a reason unrelated to the
    // rules, so the run stops here instead.
    ASSERT_TRUE(kBerlin.isValid());
    // Thursday 12 June 2025, 10:00 in Berlin (summer time, no change within 30 days back).
    const QDateTime now = berlin(2025, 6, 12, 10);
    struct Case {
        const char* what;
        QDateTime at;
        Day day;
    } cases[] = {
        {"00:05 today", berlin(2025, 6, 12, 0, 5), Day::today},
        {"later today (a clock behind)", berlin(2025, 6, 12, 23, 0), Day::today},
        {"23:50 yesterday", berlin(2025, 6, 11, 23, 50), Day::yesterday},
        {"00:00 yesterday", berlin(2025, 6, 11, 0, 0), Day::yesterday},
        {"3 days ago", berlin(2025, 6, 9, 10), Day::thisWeek},
        {"6 days 23 hours ago", now.addSecs(-(6 * 24 + 23) * 3600), Day::thisWeek},
        {"exactly 7 x 24 hours ago", now.addSecs(-7 * 24 * 3600), Day::earlier},
        {"one second under 7 days", now.addSecs(-7 * 24 * 3600 + 1), Day::thisWeek},
        {"30 days ago", now.addDays(-30), Day::earlier},
        {"tomorrow (a clock set back)", berlin(2025, 6, 13, 9), Day::thisWeek},
        {"a year ahead", now.addYears(1), Day::thisWeek},
        {"an unreadable date", QDateTime(), Day::earlier},
    };
    // The seven-day edge traced: 7 × 24 hours before 10:00 on the 12th is 10:00 on the 5th, which
    // is Earlier, while one second later is This week; a later time on today's date stays Today,
    // later dates count as This week, and an invalid QDateTime falls to Earlier.
    for (const auto& c : cases) EXPECT_EQ(HistoryRules::dayOf(c.at, now, kBerlin), c.day) << c.what;
}

TEST(HistoryDays, ThirtyHoursOverTwoCalendarDaysIsThisWeek) {
    // Made at 22:00 the day before yesterday, seen at 04:00: one whole day, two dates back.
    const QDateTime now = berlin(2025, 6, 12, 4);
    const QDateTime at = berlin(2025, 6, 10, 22);
    // 22:00 on the 10th to 04:00 on the 12th is 2 + 24 + 4 = 30 hours, with no clock change in
    // June between them.
    ASSERT_EQ(at.secsTo(now), 30 * 3600);
    // 22:00 on the 11th has come round but 22:00 on the 12th has not, so one whole day has passed
    // although the dates differ by two.
    EXPECT_EQ(HistoryRules::wholeDaysBetween(at, now, kBerlin), 1);
    // The date is older than yesterday's but under seven days back, so the entry goes under This
    // week.
    EXPECT_EQ(HistoryRules::dayOf(at, now, kBerlin), Day::thisWeek);
}

TEST(HistoryDays, CountsCalendarDaysAcrossAClockChange) {
    // Summer time ends on 26 October 2025 (that day has 25 hours): 7 x 24 hours later is
    // still before the same local time a week on, so only six whole days have passed.
    const QDateTime autumn = berlin(2025, 10, 20, 12);
    const QDateTime weekOfHoursOn = autumn.addSecs(7 * 24 * 3600);
    // The extra hour on the 26th means 168 hours after 12:00 on the 20th land at 11:00 local on
    // the 27th.
    EXPECT_EQ(weekOfHoursOn, berlin(2025, 10, 27, 11));
    EXPECT_EQ(HistoryRules::wholeDaysBetween(autumn, weekOfHoursOn, kBerlin), 6);
    EXPECT_EQ(HistoryRules::dayOf(autumn, weekOfHoursOn, kBerlin), Day::thisWeek);
    // At 12:00 on the 27th the same local time has come round a seventh time, 169 hours on, and
    // only then is the entry Earlier.
    EXPECT_EQ(HistoryRules::dayOf(autumn, berlin(2025, 10, 27, 12), kBerlin), Day::earlier);

    // Summer time starts on 30 March 2025 (23 hours): seven calendar days are 167 hours.
    const QDateTime spring = berlin(2025, 3, 25, 12);
    const QDateTime sevenDaysOn = berlin(2025, 4, 1, 12);
    // 12:00 on 25 March to 12:00 on 1 April is 168 hours less the hour lost on 30 March.
    EXPECT_EQ(spring.secsTo(sevenDaysOn), 167 * 3600);
    // Earlier is reached after 167 hours here, so the cutoff follows local days, not a fixed 168
    // hours.
    EXPECT_EQ(HistoryRules::dayOf(spring, sevenDaysOn, kBerlin), Day::earlier);
    EXPECT_EQ(HistoryRules::dayOf(spring, sevenDaysOn.addSecs(-1), kBerlin), Day::thisWeek);

    // "Today" is the local calendar day, whatever UTC says.
    const QDateTime lateNight = berlin(2025, 10, 26, 0, 30);  // 22:30 UTC the day before
    // 23:00 local on the 26th is 22:00 UTC on the 26th in winter time; the UTC dates differ, the
    // local dates match, so this is Today.
    EXPECT_EQ(HistoryRules::dayOf(lateNight, berlin(2025, 10, 26, 23), kBerlin), Day::today);
}

TEST(HistoryDays, BucketsKeepTheFixedOrderAndTheInputOrderInside) {
    const QDateTime now = berlin(2025, 6, 12, 10);
    const QList<StoredGeneration> entries = {
        made("old", now.addDays(-40)),     made("week1", now.addDays(-3)),
        made("today1", now.addSecs(-60)),  made("yday", now.addDays(-1)),
        made("today2", now.addSecs(-600)), made("week2", now.addDays(-2)),
    };
    // week1, three days old, stays before the newer week2, and today1 before today2, because
    // entries keep the order they were given in within each heading.
    const auto buckets = HistoryRules::buckets(entries, now, kBerlin);
    ASSERT_EQ(buckets.size(), 4);
    EXPECT_EQ(buckets[0].day, Day::today);
    EXPECT_EQ(idsOf(buckets[0].entries), QStringList({"today1", "today2"}));
    EXPECT_EQ(buckets[1].day, Day::yesterday);
    EXPECT_EQ(buckets[2].day, Day::thisWeek);
    EXPECT_EQ(idsOf(buckets[2].entries), QStringList({"week1", "week2"}));
    EXPECT_EQ(buckets[3].day, Day::earlier);
    QStringList titles;
    for (const auto& b : buckets) titles.append(HistoryRules::dayTitle(b.day));
    EXPECT_EQ(titles, QStringList({"Today", "Yesterday", "This week", "Earlier"}));

    // Headings without images are left out.
    const auto onlyOld = HistoryRules::buckets({made("a", now.addDays(-9))}, now, kBerlin);
    ASSERT_EQ(onlyOld.size(), 1);
    EXPECT_EQ(onlyOld[0].day, Day::earlier);
    // An empty history gives no headings at all.
    EXPECT_TRUE(HistoryRules::buckets({}, now, kBerlin).isEmpty());
}

TEST(HistorySearch, TrimsSpacesAndTabsOnlyAndSearchesThePromptAlone) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The negative prompt, model id and file all contain "cat", yet this entry matches none of the
    // cat queries.
    StoredGeneration negativeOnly = made("neg", now, "a dog on a sofa");
    negativeOnly.negativePrompt = QStringLiteral("cat");
    negativeOnly.modelID = QStringLiteral("cat-model");
    negativeOnly.file = QStringLiteral("cat.png");
    const QList<StoredGeneration> history = {
        made("a", now, "A CAT in the rain"),
        negativeOnly,
        made("b", now, "the tomcat sleeps"),
        made("c", now, "two cats"),
        made("d", now, "a bird"),
        made("e", now, "cat\nnewline"),
    };
    struct Case {
        QString query;
        QStringList ids;
    } cases[] = {
        {"", {"a", "neg", "b", "c", "d", "e"}},
        {"   \t ", {"a", "neg", "b", "c", "d", "e"}},
        {"  Cat \t", {"a", "b", "c", "e"}},
        {"\u00a0cat\u00a0", {"a", "b", "c", "e"}},  // no-break spaces count as spaces
        {"cat\n", {"e"}},                           // a line break stays part of the query
        {"zebra", {}},
    };
    // Matching ignores case and finds substrings, so "A CAT", "tomcat" and "cats" all match "cat";
    // an empty or blank query returns every entry in input order.
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(HistoryRules::filtered(history, c.query)), c.ids) << c.query.toStdString();
}

TEST(HistorySearch, TheFieldShowsFromSevenImages) {
    EXPECT_FALSE(HistoryRules::showsSearch(0));
    EXPECT_FALSE(HistoryRules::showsSearch(6));
    // Seven images is the first count that shows the field, with no upper limit.
    EXPECT_TRUE(HistoryRules::showsSearch(7));
    EXPECT_TRUE(HistoryRules::showsSearch(10'000));
}

TEST(HistoryPlaceholder, PulsesBetweenSixtyAndHundredPercentEvery1600Ms) {
    EXPECT_DOUBLE_EQ(HistoryRules::placeholderOpacity(0), 1.0);
    EXPECT_DOUBLE_EQ(HistoryRules::placeholderOpacity(0.8), 0.6);
    EXPECT_DOUBLE_EQ(HistoryRules::placeholderOpacity(1.6), 1.0);
    // A quarter period, 0.4 s, gives 0.8, halfway between the two extremes.
    EXPECT_NEAR(HistoryRules::placeholderOpacity(0.4), 0.8, 1e-9);
    // Samples negative times too, in steps of 0.13 s, so the bounds are checked off the period's
    // marks and before zero.
    for (double t = -5; t < 5; t += 0.13) {
        const double o = HistoryRules::placeholderOpacity(t);
        EXPECT_GE(o, 0.6 - 1e-9);
        EXPECT_LE(o, 1.0 + 1e-9);
    }
    // Ten seconds past midnight UTC on 1 January 2001 gives 10, so that midnight counts as zero.
    EXPECT_DOUBLE_EQ(HistoryRules::referenceSeconds(
                         QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), QTimeZone::utc())),
                     10.0);
}
