/*
 * Checks the date arithmetic, weekday-mask, recurrence and text helpers of DateUtil against
 * expected results. Most tests build a table of named cases whose computed value is rendered by
 * Text and compared as a string, so an invalid result and a formatted date can sit in the same
 * column. D, Invalid and Text are the shared helpers, and two weekday-mask constants are shortened
 * to kMon and kWed. DaysMinutesAndComparisons installs a fake clock for one call and installs
 * nullptr again before its local clock is destroyed.
 */
#include <gtest/gtest.h>

#include "common/DateUtil.h"
#include "platform/Clock.h"
#include "platform/FakeClock.h"
#include "platform/OleDateTime.h"

namespace {

COleDateTime D(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return COleDateTime(y, m, d, h, mi, s);
}

// A default value with its status forced to invalid, used to check that each helper passes an
// invalid input through or reports failure.
COleDateTime Invalid()
{
    COleDateTime dt;
    dt.SetStatus(COleDateTime::invalid);
    return dt;
}

// Any status other than valid becomes the single word "invalid", so a table row can expect failure
// as a plain string; valid values print down to the second.
std::string Text(const COleDateTime& dt)
{
    if (dt.GetStatus() != COleDateTime::valid)
        return "invalid";
    return dt.Format("%Y-%m-%d %H:%M:%S").toStdString();
}

const int kMon = WeekdayMaskMonday;
const int kWed = WeekdayMaskWednesday;

} // namespace

TEST(DateArith, MonthAndYearSteps)
{
    struct Case {
        const char* name;
        COleDateTime got;
        const char* want;
    };
    // January 31 at 10:00 is the start for most rows because February has no 31st, which makes
    // each mode's handling of a missing day visible: mode 2 gives February 28 at 23:23:59, mode 1
    // rolls over to March 1 at midnight, and mode 0 gives invalid.
    const COleDateTime jan31 = D(2025, 1, 31, 10, 0, 0);
    // Thirteen months from January 31 lands on February 31, 2026 and is invalid in mode 0, while
    // fourteen lands on March 31 and keeps 10:00; AddYears mode 0 from February 29 jumps to the
    // next year that has the day, so 2024 gives 2028, and 2000 plus 100 gives 2400 because 2100,
    // 2200 and 2300 are not leap years; from 9996 that year would be 10000, so the result is
    // invalid.
    const Case cases[] = {
        {"AddMonths mode 2", AddMonths(jan31, 1, 2), "2025-02-28 23:23:59"},
        {"AddMonths mode 1", AddMonths(jan31, 1, 1), "2025-03-01 00:00:00"},
        {"AddMonths mode 0", AddMonths(jan31, 1, 0), "invalid"},
        {"AddMonths across years", AddMonths(jan31, 13, 0), "invalid"},
        {"AddMonths 14", AddMonths(jan31, 14, 0), "2026-03-31 10:00:00"},
        {"AddMonths back", AddMonths(jan31, -2, 2), "2024-11-30 23:23:59"},
        {"AddMonths past 9999", AddMonths(D(9999, 12, 1), 1, 2), "invalid"},
        {"SubtractMonths mode 2", SubtractMonths(D(2025, 3, 31), 1, 2), "2025-02-28 00:00:00"},
        {"SubtractMonths mode 2 keeps time", SubtractMonths(D(2025, 3, 15, 8, 0, 0), 14, 2), "2024-01-15 08:00:00"},
        {"SubtractOneMonth", SubtractOneMonth(D(2025, 3, 31)), "invalid"},
        {"SubtractYears", SubtractYears(D(2024, 2, 29, 9, 0, 0), 1), "2023-02-28 00:00:00"},
        {"AddOneMonth mode 0", AddOneMonth(jan31, 0), "2025-02-28 23:23:59"},
        {"AddOneMonth mode 1", AddOneMonth(jan31, 1), "2025-03-01 00:00:00"},
        {"AddOneMonth mode 3", AddOneMonth(jan31, 3), "2025-03-31 10:00:00"},
        {"AddOneYear", AddOneYear(jan31), "2026-01-28 23:23:59"},
        {"AddOneYear day 28", AddOneYear(D(2024, 2, 28, 7, 8, 9)), "2025-02-28 07:08:09"},
        {"AddOneYear into 9999", AddOneYear(D(9998, 12, 15)), "9999-12-15 00:00:00"},
        {"AddOneYear past 9999", AddOneYear(D(9999, 1, 15)), "invalid"},
        {"AddYears mode 0 from 29 Feb", AddYears(D(2024, 2, 29), 1, 0), "2028-02-29 00:00:00"},
        {"AddYears mode 2 from 29 Feb", AddYears(D(2024, 2, 29), 1, 2), "2025-02-28 23:23:59"},
        {"AddYears by 100 from 29 Feb", AddYears(D(2000, 2, 29), 100, 0), "2400-02-29 00:00:00"},
        {"AddYears past 9999", AddYears(D(9996, 2, 29), 1, 0), "invalid"},
        {"AddYears ordinary", AddYears(D(2025, 3, 7, 1, 2, 3), 2, 0), "2027-03-07 01:02:03"},
        {"AddMonthsToDay has the day", AddMonthsToDay(D(2025, 2, 28, 23, 23, 59), 1, 31), "2025-03-31 23:23:59"},
        {"AddMonthsToDay short month", AddMonthsToDay(jan31, 1, 31), "2025-02-28 23:23:59"},
        {"AddMonthsToDay other day", AddMonthsToDay(D(2025, 1, 10, 7, 0, 0), 2, 30), "2025-03-30 07:00:00"},
    };
    // Each row's name is streamed into the failure message, so a failing row identifies itself.
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.got), c.want) << c.name;

    // An invalid value comes back at once, unchanged.
    for (int mode = 0; mode <= 3; ++mode) {
        EXPECT_EQ(AddYears(Invalid(), 1, mode).GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(AddMonths(Invalid(), 1, mode).GetStatus(), COleDateTime::invalid);
    }
}

TEST(DateArith, NthWeekday)
{
    // AddMonthsNthWeekday changes dt in place and returns 1 on success; its arguments are the
    // month step, the ordinal and a weekday numbered 1 for Sunday to 7 for Saturday, here 3 for
    // Tuesday.
    COleDateTime dt = D(2025, 12, 9, 10, 30, 0);
    ASSERT_EQ(AddMonthsNthWeekday(dt, 2, 2, 3), 1);  // second Tuesday, two months on
    EXPECT_EQ(Text(dt), "2026-02-10 10:30:00");

    dt = D(2025, 1, 31, 9, 0, 0);
    // February 2025 has Fridays on the 7th, 14th, 21st and 28th only, so ordinal 5 resolves to the
    // last one, the 28th, rather than failing.
    ASSERT_EQ(AddMonthsNthWeekday(dt, 1, 5, 6), 1);  // last Friday of February
    EXPECT_EQ(Text(dt), "2025-02-28 09:00:00");
    ASSERT_EQ(AddMonthsNthWeekday(dt, 1, 5, 2), 1);  // last Monday of March
    EXPECT_EQ(Text(dt), "2025-03-31 09:00:00");
    // A step of 0 stays in March and only moves to the requested weekday; 09:00 survives the whole
    // chain because each call reuses dt.
    ASSERT_EQ(AddMonthsNthWeekday(dt, 0, 1, 7), 1);  // first Saturday of March
    EXPECT_EQ(Text(dt), "2025-03-01 09:00:00");

    // nth outside 1-5, a bad weekday, an invalid value or a month past 9999:
    // 0, and the value stays as it was.
    const COleDateTime before = dt;
    // Comparing with before after every call catches any partial change made by a call that
    // returns 0.
    for (auto [nth, weekday] : {std::pair{0, 3}, std::pair{6, 3}, std::pair{-1, 3}, std::pair{2, 0},
                                std::pair{2, 8}}) {
        EXPECT_EQ(AddMonthsNthWeekday(dt, 2, nth, weekday), 0) << nth << " " << weekday;
        EXPECT_EQ(dt, before);
    }
    // December 9999 plus one month would fall in year 10000.
    COleDateTime late = D(9999, 12, 1);
    EXPECT_EQ(AddMonthsNthWeekday(late, 1, 1, 1), 0);
    COleDateTime invalid = Invalid();
    EXPECT_EQ(AddMonthsNthWeekday(invalid, 1, 1, 1), 0);

    // SetNthWeekdayOfMonth: March 2025 has five Mondays and four Tuesdays.
    struct Case {
        int nth, weekday;
        const char* want;
    };
    // Unlike AddMonthsNthWeekday, this call accepts ordinals outside 1 to 5: 5 on Tuesday, which
    // March has only four of, and 9 both give the last one, the 25th, and 0 gives the last
    // Saturday, the 29th. The July day of the input is replaced while its 08:15 time stays, and
    // month 13 returns 0.
    for (const Case& c : {Case{2, 3, "2025-03-11 08:15:00"}, Case{5, 2, "2025-03-31 08:15:00"},
                          Case{5, 3, "2025-03-25 08:15:00"}, Case{9, 3, "2025-03-25 08:15:00"},
                          Case{0, 7, "2025-03-29 08:15:00"}, Case{1, 7, "2025-03-01 08:15:00"}}) {
        COleDateTime v = D(2025, 7, 20, 8, 15, 0);
        ASSERT_EQ(SetNthWeekdayOfMonth(v, 3, c.nth, c.weekday), 1);
        EXPECT_EQ(Text(v), c.want) << c.nth << " " << c.weekday;
    }
    COleDateTime v = D(2025, 7, 20);
    EXPECT_EQ(SetNthWeekdayOfMonth(v, 13, 1, 1), 0);

    // GetWeekdayOrdinal counts which occurrence of its weekday the day is within its month: days 1
    // to 7 give 1, day 8 gives 2 and day 31 gives 5; an invalid value gives 0.
    EXPECT_EQ(GetWeekdayOrdinal(D(2025, 3, 1)), 1);
    EXPECT_EQ(GetWeekdayOrdinal(D(2025, 3, 7)), 1);
    EXPECT_EQ(GetWeekdayOrdinal(D(2025, 3, 8)), 2);
    EXPECT_EQ(GetWeekdayOrdinal(D(2025, 3, 31)), 5);
    EXPECT_EQ(GetWeekdayOrdinal(Invalid()), 0);
}

TEST(DateArith, DaysMinutesAndComparisons)
{
    // Subtracting 45 minutes from 00:30 crosses midnight into February 28; the next rows show
    // seconds are dropped, with 20 seconds vanishing, except when 0 minutes are subtracted and the
    // value comes back as it was.
    EXPECT_EQ(Text(SubtractMinutes(D(2025, 3, 1, 0, 30, 0), 45)), "2025-02-28 23:45:00");
    EXPECT_EQ(Text(SubtractMinutes(D(2025, 3, 1, 0, 30, 20), 1440 + 45)), "2025-02-27 23:45:00");
    EXPECT_EQ(Text(SubtractMinutes(D(2025, 3, 1, 10, 30, 20), 30)), "2025-03-01 10:00:00");
    EXPECT_EQ(Text(SubtractMinutes(D(2025, 3, 1, 10, 30, 20), 0)), "2025-03-01 10:30:20");

    // Taking the first pair as one range and the last pair as the other: 1 when the first covers
    // the second, 2 when it starts inside the second and runs past its end, 3 when it starts
    // before and ends inside, 0 when they do not meet or the first range is reversed.
    EXPECT_EQ(GetRangeOverlap(10.0, 20.0, 12.0, 18.0), 1);
    EXPECT_EQ(GetRangeOverlap(15.0, 25.0, 10.0, 20.0), 2);
    EXPECT_EQ(GetRangeOverlap(5.0, 15.0, 10.0, 20.0), 3);
    EXPECT_EQ(GetRangeOverlap(5.0, 8.0, 10.0, 20.0), 0);
    EXPECT_EQ(GetRangeOverlap(21.0, 25.0, 10.0, 20.0), 0);
    EXPECT_EQ(GetRangeOverlap(20.0, 10.0, 10.0, 20.0), 0);

    // Whole days, also before 1899-12-30 where the stored double is negative.
    EXPECT_EQ(CompareDay(D(2025, 3, 7, 23, 59, 59), D(2025, 3, 7)), 0);
    // Only the day counts, so one second before midnight of the 6th is still the earlier day.
    EXPECT_EQ(CompareDay(D(2025, 3, 6, 23, 59, 59), D(2025, 3, 7)), -1);
    // The start, 1899-12-29 18:00, is stored as -1.75 and the end as about 2.04; counting calendar
    // days gives 3, where subtracting the raw doubles would give about 3.79.
    EXPECT_EQ(DaysBetween(D(1899, 12, 29, 18, 0, 0), D(1900, 1, 1, 1, 0, 0)), 3);
    EXPECT_EQ(DaysBetween(D(2025, 3, 7), D(2025, 3, 1)), -6);
    // Read as a range from the first argument's day to the second's, with the third being tested:
    // 23:00 on the 7th still falls on the end day, the 8th does not, and an invalid bound gives
    // FALSE.
    EXPECT_TRUE(IsDayInRange(D(2025, 3, 1, 12, 0, 0), D(2025, 3, 7), D(2025, 3, 7, 23, 0, 0)));
    EXPECT_FALSE(IsDayInRange(D(2025, 3, 1), D(2025, 3, 7), D(2025, 3, 8)));
    EXPECT_FALSE(IsDayInRange(D(2025, 3, 1), Invalid(), D(2025, 3, 2)));
    EXPECT_TRUE(IsSameDay(D(2025, 3, 7, 1, 0, 0), D(2025, 3, 7, 23, 0, 0)));
    // Two invalid values are not the same day.
    EXPECT_FALSE(IsSameDay(Invalid(), Invalid()));
    // With FALSE the seconds are ignored, so 10 and 50 seconds past 09:00 compare equal, while
    // TRUE counts them and gives -1; 09:01:00 against 09:00:59 differs at the minute either way.
    EXPECT_EQ(CompareDateTime(D(2025, 3, 7, 9, 0, 10), D(2025, 3, 7, 9, 0, 50), FALSE), 0);
    EXPECT_EQ(CompareDateTime(D(2025, 3, 7, 9, 0, 10), D(2025, 3, 7, 9, 0, 50), TRUE), -1);
    EXPECT_EQ(CompareDateTime(D(2025, 3, 7, 9, 1, 0), D(2025, 3, 7, 9, 0, 59), FALSE), 1);

    EXPECT_EQ(Text(AddDays(D(2025, 2, 27, 6, 0, 0), 2)), "2025-03-01 06:00:00");
    EXPECT_EQ(Text(SubtractDays(D(2025, 3, 1), 2)), "2025-02-27 00:00:00");
    EXPECT_EQ(Text(SubtractOneDay(D(1900, 1, 1))), "1899-12-31 00:00:00");
    EXPECT_EQ(SubtractOneDay(Invalid()).GetStatus(), COleDateTime::invalid);
    // The date is kept and the time becomes the day's last second.
    EXPECT_EQ(Text(GetEndOfDay(D(2025, 3, 7, 8, 0, 0))), "2025-03-07 23:59:59");
    // Hour 24 gives that day's last second, not the next midnight.
    EXPECT_EQ(Text(MakeDateTime(D(2025, 3, 7), 24, 0, 0)), "2025-03-07 23:59:59");
    // Day 31 is clamped to the 28 days of February 2025 and the time is kept.
    EXPECT_EQ(Text(ChangeYearMonth(D(2024, 3, 31, 5, 6, 7), 2025, 2)), "2025-02-28 05:06:07");
    // The date comes from the first argument and the time from the second; with an invalid date
    // the stored double is 0.0.
    EXPECT_EQ(Text(CombineDateTime(D(2025, 3, 7), D(2000, 1, 1, 13, 14, 15))), "2025-03-07 13:14:15");
    EXPECT_EQ(CombineDateTime(Invalid(), D(2025, 3, 7)).m_dt, 0.0);

    COleDateTime date, time;
    // date gets midnight of the day and time gets the time of day on 1899-12-30, which is day 0 of
    // the stored double.
    SplitDateTime(D(2025, 3, 7, 13, 14, 15), date, time);
    EXPECT_EQ(Text(date), "2025-03-07 00:00:00");
    EXPECT_EQ(Text(time), "1899-12-30 13:14:15");

    // The date comes from the argument and the time from the installed clock, here 14:05:09 from
    // the fake; clock is a local, so nullptr is installed before the test returns.
    CFakeClock clock(D(2025, 1, 1, 14, 5, 9));
    CClock::Install(&clock);
    EXPECT_EQ(Text(DateWithCurrentTime(D(2025, 3, 7, 1, 0, 0))), "2025-03-07 14:05:09");
    CClock::Install(nullptr);

    // PrevDay steps y, m, d back in place: March 1 becomes February 28 in 2025.
    int y = 2025, m = 3, d = 1;
    PrevDay(y, m, d);
    EXPECT_EQ(std::tuple(y, m, d), std::tuple(2025, 2, 28));
    // PrevMonth and NextMonth move both m and y in place and return the new month: January 2024
    // goes back to December 2023, then forward to January 2024.
    y = 2024, m = 1;
    EXPECT_EQ(PrevMonth(y, m), 12);
    EXPECT_EQ(y, 2023);
    EXPECT_EQ(NextMonth(y, m), 1);
    EXPECT_EQ(y, 2024);
    // Three days from December 30 cross into the next year: the 31st, January 1, January 2.
    y = 2024, m = 12, d = 30;
    AddDaysYMD(y, m, d, 3);
    EXPECT_EQ(std::tuple(y, m, d), std::tuple(2025, 1, 2));
    y = 2025, m = 2, d = 30;
    // February 30, 2025 is not a real day, so no step is taken and y, m, d keep their values.
    AddDaysYMD(y, m, d, 3);  // not a day: left alone
    EXPECT_EQ(std::tuple(y, m, d), std::tuple(2025, 2, 30));
    // y, m, d become the Sunday that starts their week and y2, m2, d2 receive the Saturday that
    // ends it; Saturday March 1 gives February 23 to March 1.
    int y2 = 0, m2 = 0, d2 = 0;
    y = 2025, m = 3, d = 1;  // a Saturday
    GetWeekBoundsYMD(y, m, d, y2, m2, d2);
    EXPECT_EQ(std::tuple(y, m, d, y2, m2, d2), std::tuple(2025, 2, 23, 2025, 3, 1));
}

TEST(DateArith, Weeks)
{
    COleDateTime first, last;
    // Weeks run Sunday to Saturday: Wednesday March 5 gives Sunday the 2nd at midnight through
    // Saturday the 8th at 23:59:59.
    ASSERT_EQ(GetWeekRange(D(2025, 3, 5, 10, 0, 0), first, last), 1);
    EXPECT_EQ(Text(first), "2025-03-02 00:00:00");
    EXPECT_EQ(Text(last), "2025-03-08 23:59:59");
    COleDateTime untouched = D(2000, 1, 1);
    COleDateTime untouched2 = untouched;
    // An invalid date returns 0 and leaves first as it was.
    EXPECT_EQ(GetWeekRange(Invalid(), untouched, untouched2), 0);
    EXPECT_EQ(Text(untouched), "2000-01-01 00:00:00");

    // The next week starts the Sunday after the given day, and unlike GetWeekRange both ends are
    // at midnight.
    GetFollowingWeek(D(2025, 3, 8), first, last);
    EXPECT_EQ(Text(first), "2025-03-09 00:00:00");
    EXPECT_EQ(Text(last), "2025-03-15 00:00:00");

    const COleDateTime wed = D(2025, 3, 5, 10, 0, 0);
    // The first day of the week whose bit is in the mask, here Monday March 3 at midnight; with no
    // bits the result is the week's last second.
    EXPECT_EQ(Text(GetFirstMaskedDay(wed, kMon | kWed)), "2025-03-03 00:00:00");
    EXPECT_EQ(Text(GetFirstMaskedDay(wed, 0)), "2025-03-08 23:59:59");
    // From Wednesday, a mask holding Wednesday gives that day's 23:59:59, Monday and Friday move
    // on to Friday the 7th, and Monday alone has nothing later in the week, so dt comes back
    // unchanged.
    EXPECT_EQ(Text(GetNextMaskedDay(wed, kMon | kWed)), "2025-03-05 23:59:59");
    EXPECT_EQ(Text(GetNextMaskedDay(wed, kMon | WeekdayMaskFriday)), "2025-03-07 23:59:59");
    EXPECT_EQ(Text(GetNextMaskedDay(wed, kMon)), "2025-03-05 10:00:00");

    // Monday becomes the reference; Friday 10:00 is 4 days after it.
    EXPECT_FALSE(CheckWeekdayMask(wed, kMon | WeekdayMaskFriday, 3));
    EXPECT_TRUE(CheckWeekdayMask(wed, kMon | WeekdayMaskFriday, 4));
    EXPECT_TRUE(CheckWeekdayMask(wed, WeekdayMaskThursday, 1));
    EXPECT_TRUE(CheckWeekdayMask(wed, kMon | kWed, 7));  // Wednesday is 2 days after Monday
    EXPECT_FALSE(CheckWeekdayMask(wed, kWed, 7));       // only dt itself
    EXPECT_FALSE(CheckWeekdayMask(wed, 0, 7));
}

TEST(DateArith, FindOccurrenceInRange)
{
    struct Case {
        const char* name;
        int kind, n, mask;
        COleDateTime start, ref;
        BOOL found;
        const char* out;
    };
    const COleDateTime far = D(2100, 1, 1);
    // Row names give the kinds: 1 every n days, 2 daily, 3 every n weeks on the mask days, 4 every
    // n months, 5 every n months on the same nth weekday, 6 every n years and 7 yearly on the nth
    // weekday; far is an end no row reaches, and an interval of 0, a year past 9999 or an unknown
    // kind returns FALSE with out left at start.
    const Case cases[] = {
        {"daily", 2, 1, 0, D(2025, 3, 1, 9, 0, 0), D(2025, 3, 10, 12, 0, 0), TRUE, "2025-03-11 09:00:00"},
        {"every 3 days", 1, 3, 0, D(2025, 3, 1, 9, 0, 0), D(2025, 3, 10, 12, 0, 0), TRUE, "2025-03-13 09:00:00"},
        {"start already after ref", 1, 3, 0, D(2025, 3, 1, 9, 0, 0), D(2025, 2, 10), TRUE, "2025-03-01 09:00:00"},
        {"every 0 days ends", 1, 0, 0, D(2025, 3, 1, 9, 0, 0), D(2025, 3, 10), FALSE, "2025-03-01 09:00:00"},
        {"weekly next mask day", 3, 1, kMon | kWed, D(2025, 3, 5, 9, 0, 0), D(2025, 3, 5), TRUE, "2025-03-10 09:00:00"},
        {"fortnightly", 3, 2, kMon | kWed, D(2025, 3, 5, 9, 0, 0), D(2025, 3, 5), TRUE, "2025-03-17 09:00:00"},
        {"weekly later same week", 3, 2, WeekdayMaskSaturday, D(2025, 3, 5, 9, 0, 0), D(2025, 3, 5), TRUE, "2025-03-08 09:00:00"},
        {"weekly empty mask", 3, 2, 0, D(2025, 3, 5, 9, 0, 0), D(2025, 3, 5), TRUE, "2025-03-19 09:00:00"},
        {"monthly on the 31st", 4, 1, 0, D(2025, 1, 31, 9, 0, 0), D(2025, 2, 15), TRUE, "2025-02-28 23:23:59"},
        {"monthly after a short month", 4, 1, 0, D(2025, 1, 31, 9, 0, 0), D(2025, 3, 15), TRUE, "2025-03-31 23:23:59"},
        {"monthly interval 0 ends", 4, 0, 0, D(2025, 1, 31), D(2025, 3, 15), FALSE, "2025-01-31 00:00:00"},
        {"second Tuesday", 5, 1, 0, D(2025, 3, 11, 9, 0, 0), D(2025, 3, 20), TRUE, "2025-04-08 09:00:00"},
        {"last Monday", 5, 1, 0, D(2025, 3, 31, 9, 0, 0), D(2025, 4, 1), TRUE, "2025-04-28 09:00:00"},
        {"yearly 29 February", 6, 1, 0, D(2024, 2, 29, 8, 0, 0), D(2024, 3, 1), TRUE, "2028-02-29 08:00:00"},
        {"yearly past 9999 ends", 6, 1, 0, D(9996, 2, 29), D(9996, 3, 1), FALSE, "9996-02-29 00:00:00"},
        {"yearly interval 0 ends", 6, 0, 0, D(2024, 5, 1), D(2024, 6, 1), FALSE, "2024-05-01 00:00:00"},
        {"yearly second Tuesday of March", 7, 1, 0, D(2025, 3, 11, 9, 0, 0), D(2025, 3, 20), TRUE, "2026-03-10 00:00:00"},
        {"no such kind", 8, 1, 0, D(2025, 3, 11), D(2025, 3, 20), FALSE, "2025-03-11 00:00:00"},
    };
    for (const Case& c : cases) {
        COleDateTime out;
        EXPECT_EQ(FindOccurrenceInRange(c.ref, c.start, far, c.kind, c.n, c.mask, out, FALSE), c.found) << c.name;
        EXPECT_EQ(Text(out), c.out) << c.name;
    }

    // The first occurrence after ref lies past the end: found but not in range.
    COleDateTime out;
    EXPECT_FALSE(FindOccurrenceInRange(D(2025, 3, 10), D(2025, 3, 1, 9, 0, 0), D(2025, 3, 11, 8, 0, 0),
                                       2, 1, 0, out, FALSE));
    // out still holds 09:00 on the 11th although the call returns FALSE, because the end is 08:00
    // that day.
    EXPECT_EQ(Text(out), "2025-03-11 09:00:00");
}

TEST(DateArith, Texts)
{
    const COleDateTime dt = D(2025, 3, 7, 9, 5, 0);  // a Friday
    // Dates are written with Korean year, month and day suffixes; an invalid date gives an empty
    // string.
    EXPECT_EQ(FormatDate(dt), QStringLiteral("2025년 03월 07일"));
    EXPECT_EQ(FormatYearMonth(dt), QStringLiteral("2025년 03월"));
    EXPECT_EQ(FormatMonthDay(dt), QStringLiteral("03월 07일"));
    // The short form uses a two-digit year and 24-hour time.
    EXPECT_EQ(FormatShortDateTime(dt), QStringLiteral("25-03-07 09:05"));
    EXPECT_TRUE(FormatDate(Invalid()).isEmpty());

    // Weekday numbers run 1 for Sunday to 7 for Saturday; TRUE asks for the one-character name and
    // FALSE for the full name, while 0 and 8 give an empty string.
    EXPECT_EQ(GetWeekdayName(1, TRUE), QStringLiteral("일"));
    EXPECT_EQ(GetWeekdayName(7, TRUE), QStringLiteral("토"));
    EXPECT_EQ(GetWeekdayName(1, FALSE), QStringLiteral("일요일"));
    EXPECT_EQ(GetWeekdayName(6, FALSE), QStringLiteral("금요일"));
    EXPECT_TRUE(GetWeekdayName(0, TRUE).isEmpty());
    EXPECT_TRUE(GetWeekdayName(8, FALSE).isEmpty());

    struct Case {
        COleDateTime start;
        int kind, n, mask, nth;
        BOOL lunar;
        const char* want;
    };
    // Kinds 1 and 2 both give the plain daily text when the interval is 1 or 0; nth 5 is written
    // as the last weekday; a lunar yearly series is described from the lunar date of start, and a
    // start in 1800 with no lunar date gives "-" like kinds 0 and 8.
    const Case cases[] = {
        {dt, 1, 1, 0, 0, FALSE, "매일"},
        {dt, 2, 0, 0, 0, FALSE, "매일"},
        {dt, 1, 3, 0, 0, FALSE, "매 3일 마다"},
        {dt, 3, 1, kMon | kWed, 0, FALSE, "매 1주 월, 수요일 마다"},
        {dt, 3, 2, WeekdayMaskAll, 0, FALSE, "매 2주 일, 월, 화, 수, 목, 금, 토요일 마다"},
        {dt, 4, 2, 0, 0, FALSE, "매 2달 마다 07일"},
        {dt, 5, 1, 0, 1, FALSE, "매 1달 1번째 금요일"},
        {dt, 5, 3, 0, 5, FALSE, "매 3달 마지막 금요일"},
        {dt, 6, 1, 0, 0, FALSE, "매 1년 03월07일"},
        {D(2019, 5, 12, 10, 0, 0), 6, 1, 0, 0, TRUE, "매년 04월 08일(음)"},
        {D(1800, 5, 12), 6, 1, 0, 0, TRUE, "-"},  // no lunar date
        {dt, 7, 2, 0, 1, FALSE, "매 2년 03월 1번째 금요일"},
        {dt, 7, 1, 0, 5, FALSE, "매 1년 03월 마지막 금요일"},
        {dt, 0, 1, 0, 0, FALSE, "-"},
        {dt, 8, 1, 0, 0, FALSE, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRepeatDescription(c.start, c.kind, c.n, c.mask, c.nth, c.lunar), QString::fromUtf8(c.want))
            << c.want;
}
