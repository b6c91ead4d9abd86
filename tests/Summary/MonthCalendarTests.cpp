/*
 * Tests the date picker's arithmetic and state in Berlin time: the grid of days, the joining of a
 * day with a time, and the marks, limits and paging built on them. Instants go in as UTC and are
 * turned back to local dates for checking, so a calendar that forgot its zone would fail. Two days
 * with clock changes cover local times that are missing or occur twice.
 */
#include "Summary/LocalTime.h"
#include "SharedFixtures.h"
#include "Summary/MonthCalendar.h"

#include <gtest/gtest.h>

using namespace tx;

namespace {

using tx::test::kBerlin;

// Local midnight in Berlin falls on the previous UTC date: 1 June 00:00 becomes 31 May 22:00 UTC.
QDateTime berlin(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), kBerlin).toUTC();
}

QDate localDate(const QDateTime& instant) { return instant.toTimeZone(kBerlin).date(); }

TEST(MonthCalendar, GridIsSixMondayFirstWeeksOfLocalMidnights) {
    // June 2026 starts on a Monday, March 2026 on a Sunday.
    EXPECT_EQ(localDate(MonthCalendar::gridDays(berlin(2026, 6, 17, 15), kBerlin).first()), QDate(2026, 6, 1));
    // A month starting on a Sunday needs the longest lead-in, six days of the month before: 23 to
    // 28 February.
    EXPECT_EQ(localDate(MonthCalendar::gridDays(berlin(2026, 3, 2), kBerlin).first()), QDate(2026, 2, 23));
    for (int month = 1; month <= 12; ++month) {
        // 2028 is a leap year, and its months include both clock changes. Stepping by 24 hours
        // would drift off midnight there, so each day has to be found by its date.
        const auto days = MonthCalendar::gridDays(berlin(2028, month, 10), kBerlin);
        ASSERT_EQ(days.size(), 42) << month;
        EXPECT_EQ(localDate(days.first()).dayOfWeek(), 1);
        for (qsizetype i = 0; i < days.size(); ++i) {
            EXPECT_EQ(days[i].toTimeZone(kBerlin).time(), QTime(0, 0));
            EXPECT_EQ(localDate(days[i]), localDate(days.first()).addDays(i));
        }
    }
}

TEST(MonthCalendar, MergingKeepsWholeSecondsAndFollowsClockChanges) {
    // The day comes from the first argument and the time from the second; 45.6 seconds are cut to
    // 45.
    EXPECT_EQ(MonthCalendar::merging(berlin(2026, 5, 20), berlin(2026, 5, 2, 14, 30, 45, 600), kBerlin),
              berlin(2026, 5, 20, 14, 30, 45));
    // 02:30 does not exist on 29 March 2026: the next existing time is 03:00 summer time.
    const QDateTime spring = MonthCalendar::merging(berlin(2026, 3, 29), berlin(2026, 3, 1, 2, 30), kBerlin);
    EXPECT_EQ(spring, QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC));
    // 02:30 happens twice on 25 October 2026: the first is still summer time.
    const QDateTime autumn = MonthCalendar::merging(berlin(2026, 10, 25), berlin(2026, 10, 1, 2, 30), kBerlin);
    // 00:30 UTC is 02:30 at two hours ahead; the second 02:30 would be 01:30 UTC.
    EXPECT_EQ(autumn, QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC));
}

TEST(MonthCalendar, MinimumDayTodayAndSelectionMarks) {
    MonthCalendar calendar(nullptr, kBerlin);
    calendar.setFrozenToday(berlin(2026, 3, 12, 9));
    // The minimum is later in the day than both today's time and the selection, yet 12 March stays
    // enabled: limits go by whole days.
    calendar.setMinDate(berlin(2026, 3, 12, 15));
    calendar.setSelection(berlin(2026, 3, 12, 14, 30, 45));
    EXPECT_EQ(calendar.title(), "March 2026");
    EXPECT_FALSE(calendar.canPageBack());

    const auto days = calendar.days();
    // The result is dereferenced unchecked, so the date must be in the grid, here 23 February to 5
    // April.
    const auto at = [&](QDate date) {
        return *std::find_if(days.begin(), days.end(), [&](const CalendarDay& d) { return localDate(d.day) == date; });
    };
    const CalendarDay today = at(QDate(2026, 3, 12));
    EXPECT_TRUE(today.isToday && today.isSelected && !today.isDisabled);
    EXPECT_EQ(today.accessibleName, "March 12, today");
    const CalendarDay yesterday = at(QDate(2026, 3, 11));
    EXPECT_TRUE(yesterday.isDisabled);
    EXPECT_EQ(yesterday.accessibleName, "March 11, unavailable");
    const CalendarDay april = at(QDate(2026, 4, 1));
    EXPECT_FALSE(april.isInMonth);
    EXPECT_EQ(april.monthName, "April");

    calendar.choose(april.day);  // outside the month: chosen, no paging
    // Choosing a day changes the date and keeps the time already selected, down to the second.
    EXPECT_EQ(calendar.selection(), berlin(2026, 4, 1, 14, 30, 45));
    EXPECT_EQ(calendar.title(), "March 2026");
    calendar.page(1);
    EXPECT_EQ(calendar.title(), "April 2026");
    EXPECT_TRUE(calendar.canPageBack());
    calendar.setSelection(berlin(2026, 9, 1, 10));  // from outside: the month shown stays
    EXPECT_EQ(calendar.title(), "April 2026");
}

TEST(MonthCalendar, OpensOnTheSelectionsMonthEvenBeforeTheMinimum) {
    MonthCalendar calendar(nullptr, kBerlin);
    calendar.setMinDate(berlin(2026, 5, 10, 8));
    calendar.setSelection(berlin(2026, 4, 20, 10));
    EXPECT_EQ(calendar.title(), "April 2026");
    EXPECT_FALSE(calendar.canPageBack());
    // The April grid runs from 30 March to 10 May, so its last cell is the only one enabled.
    for (const CalendarDay& day : calendar.days()) EXPECT_EQ(day.isDisabled, localDate(day.day) < QDate(2026, 5, 10));

    MonthCalendar unlimited(nullptr, kBerlin);
    unlimited.setSelection(berlin(2026, 4, 20, 10));
    EXPECT_TRUE(unlimited.canPageBack());
}

}  // namespace
