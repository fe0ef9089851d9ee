/*
 * These tests check COleDateTime and COleDateTimeSpan. A value converts between calendar fields
 * and the stored day count m_dt, where 0.0 is 1899-12-30 00:00, and back. The tests cover the
 * valid range, rounding to the nearest second, DayOfDate, arithmetic and order in real time, how
 * invalid and null statuses carry through, span parts, Format, and reading the current time from
 * the installed clock. Stamp and ExpectFields are shared by most tests, both as constructor input
 * and as the expected fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/FakeClock.h"
#include "platform/OleDateTime.h"

namespace {

struct Stamp
{
    int year, month, day, hour, minute, second;
};

// Checks the status first, because an invalid value reads -1 from every getter, so a wrong field
// alone would not show the cause.
void ExpectFields(const COleDateTime& value, const Stamp& s)
{
    EXPECT_EQ(value.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(value.GetYear(), s.year);
    EXPECT_EQ(value.GetMonth(), s.month);
    EXPECT_EQ(value.GetDay(), s.day);
    EXPECT_EQ(value.GetHour(), s.hour);
    EXPECT_EQ(value.GetMinute(), s.minute);
    EXPECT_EQ(value.GetSecond(), s.second);
}

} // namespace

// Fields to the stored double and back, across the whole range and on both
// sides of 1899-12-30 (where the OLE layout turns negative).
TEST(OleDateTime, FieldsAndDoublesAgree)
{
    // dayOfWeek counts 1 as Sunday: 1899-12-31 gives 1 and 1899-12-30 gives 7. dayOfYear starts at
    // 1, so 2025-03-07 is 31 + 28 + 7 = 66.
    struct Case
    {
        Stamp stamp;
        double dt;
        int dayOfWeek;
        int dayOfYear;
    };
    // Worked negative case: -1.25 has whole part -1, which is 1899-12-29. Its fraction .25 counts
    // forward from that day's start, which is 06:00. In the same way, 0.75 is 18:00 on 1899-12-30.
    // 2024-12-31 reads as day 366 because 2024 is a leap year.
    const Case cases[] = {
        {{1900, 1, 1, 0, 0, 0}, 2.0, 2, 1},
        {{2025, 3, 7, 0, 0, 0}, 45723.0, 6, 66},
        {{9999, 12, 31, 0, 0, 0}, 2958465.0, 6, 365},
        {{100, 1, 1, 0, 0, 0}, -657434.0, 6, 1},
        {{1899, 12, 30, 0, 0, 0}, 0.0, 7, 364},
        {{1899, 12, 31, 0, 0, 0}, 1.0, 1, 365},
        {{1899, 12, 29, 6, 0, 0}, -1.25, 6, 363},
        {{1899, 12, 30, 18, 0, 0}, 0.75, 7, 364},
        {{2024, 12, 31, 12, 0, 0}, 45657.5, 3, 366},
        {{2000, 2, 29, 0, 0, 0}, 36585.0, 3, 60},
    };
    // Each case runs both ways. The fields must build exactly dt, and dt read back must give the
    // same fields, weekday and day of year.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        const Stamp& s = c.stamp;
        const COleDateTime built(s.year, s.month, s.day, s.hour, s.minute, s.second);
        EXPECT_EQ(built.GetStatus(), COleDateTime::valid);
        EXPECT_DOUBLE_EQ(built.m_dt, c.dt);
        const COleDateTime read(c.dt);
        ExpectFields(read, s);
        EXPECT_EQ(read.GetDayOfWeek(), c.dayOfWeek);
        EXPECT_EQ(read.GetDayOfYear(), c.dayOfYear);
    }
}

// The valid range is 100-01-01 to 9999-12-31. Each bad stamp breaks one rule: year 10000, month 13
// or 0, one second before year 100, Feb 29 in 2025, Feb 30 in the leap year 2024, April 31, day 0,
// hour 24, minute 60, second 60, or a negative hour.
TEST(OleDateTime, OutOfRangeGivesInvalid)
{
    const Stamp bad[] = {
        {10000, 1, 1, 0, 0, 0}, {2025, 13, 1, 0, 0, 0}, {2025, 0, 1, 0, 0, 0},
        {99, 12, 31, 23, 59, 59}, {2025, 2, 29, 0, 0, 0}, {2024, 2, 30, 0, 0, 0},
        {2025, 4, 31, 0, 0, 0}, {2025, 1, 0, 0, 0, 0}, {2025, 1, 1, 24, 0, 0},
        {2025, 1, 1, 0, 60, 0}, {2025, 1, 1, 0, 0, 60}, {2025, 1, 1, -1, 0, 0},
    };
    for (const Stamp& s : bad) {
        SCOPED_TRACE(testing::Message() << s.year << '-' << s.month << '-' << s.day << ' ' << s.hour
                                        << ':' << s.minute << ':' << s.second);
        const COleDateTime value(s.year, s.month, s.day, s.hour, s.minute, s.second);
        EXPECT_EQ(value.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(value.GetYear(), -1);
        EXPECT_EQ(value.GetDayOfWeek(), -1);
        COleDateTime set;
        // SetDateTime returns 1 on failure and, as SetDate shows below, 0 on success.
        EXPECT_EQ(set.SetDateTime(s.year, s.month, s.day, s.hour, s.minute, s.second), 1);
        EXPECT_EQ(set.GetStatus(), COleDateTime::invalid);
    }
    // 2958466.0 is the day after 9999-12-31, which is 2958465. -657435.5 lies before 100-01-01,
    // which is -657434. NaN, infinity and 1e300 have no date.
    for (double dt : {2958466.0, -657434.5 - 1.0, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity(), 1e300}) {
        SCOPED_TRACE(dt);
        EXPECT_EQ(COleDateTime(dt).GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(COleDateTime(dt).GetHour(), -1);
    }
    // The last second of the range is valid; half a second later it rounds
    // past the end.
    EXPECT_EQ(COleDateTime(9999, 12, 31, 23, 59, 59).GetStatus(), COleDateTime::valid);
    // This is 23:59:59.6 on 9999-12-31, which rounds to 10000-01-01 00:00:00.
    EXPECT_EQ(COleDateTime(2958466.0 - 0.4 / 86400).GetStatus(), COleDateTime::invalid);
    // A failed set leaves no stale valid value behind; a later good one recovers.
    COleDateTime value(2025, 3, 7, 0, 0, 0);
    EXPECT_EQ(value.SetDate(2025, 2, 30), 1);
    EXPECT_EQ(value.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(value.SetDate(2025, 2, 28), 0);
    EXPECT_EQ(value.GetStatus(), COleDateTime::valid);
}

TEST(OleDateTime, FieldsRoundToTheNearestSecond)
{
    const double halfSecond = 0.5 / 86400;
    // 45723.999999 is 0.0864 s before midnight, so it rounds into 2025-03-08. The weekday also
    // follows the rounded day and turns into Saturday (7).
    ExpectFields(COleDateTime(45723.999999), {2025, 3, 8, 0, 0, 0});
    EXPECT_EQ(COleDateTime(45723.999999).GetDayOfWeek(), 7);
    // 0.98 of half a second is 0.49 s past noon and rounds down. At 1.02 it is 0.51 s and rounds
    // up to 12:00:01.
    ExpectFields(COleDateTime(45723.5 + 0.98 * halfSecond), {2025, 3, 7, 12, 0, 0});
    ExpectFields(COleDateTime(45723.5 + 1.02 * halfSecond), {2025, 3, 7, 12, 0, 1});
    // Negative: the fraction still counts forward from the start of the day.
    ExpectFields(COleDateTime(-1.25 - 0.4 * halfSecond), {1899, 12, 29, 6, 0, 0});
    // Day -1 plus a fraction 0.0864 s short of a whole day rounds up to midnight of the next day,
    // 1899-12-30.
    ExpectFields(COleDateTime(-1.999999), {1899, 12, 30, 0, 0, 0});
    // The whole part of -0.5 is 0 and the fraction .5 is noon, so -0.5 and 0.5 name the same
    // moment.
    ExpectFields(COleDateTime(-0.5), {1899, 12, 30, 12, 0, 0});

    // NormalizeToSeconds gives back the rounded moment as an exact double, here 45724.0.
    EXPECT_EQ(NormalizeToSeconds(COleDateTime(45723.999999)).m_dt, 45724.0);
    // The negative layout is kept: the result is -1.25, not a positive double for the same moment.
    EXPECT_EQ(NormalizeToSeconds(COleDateTime(-1.25 - 0.4 * halfSecond)).m_dt, -1.25);
    const COleDateTime noon = NormalizeToSeconds(COleDateTime(45723.5 + 0.7 * halfSecond));
    EXPECT_EQ(noon, COleDateTime(2025, 3, 7, 12, 0, 0));
    // Normalizing twice changes nothing.
    EXPECT_EQ(NormalizeToSeconds(noon).m_dt, noon.m_dt);
    COleDateTime invalid(2025, 13, 1, 0, 0, 0);
    // Invalid and null statuses pass through unchanged rather than being rounded.
    EXPECT_EQ(NormalizeToSeconds(invalid).GetStatus(), COleDateTime::invalid);
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    EXPECT_EQ(NormalizeToSeconds(null).GetStatus(), COleDateTime::null);
}

// The day of a date is the one its fields name, so that differences of days
// count calendar days, before 1899-12-30 and across a rounded midnight too.
TEST(OleDateTime, DayOfDateNamesTheDayOfTheFields)
{
    const double halfSecond = 0.5 / 86400;
    // The expected day is the m_dt of midnight on the date the fields name. For 45723.999999 that
    // is 45724, because the time rounds past midnight. For -1.999999 it is 0 for the same reason.
    // -0.5 also gives 0, since its whole part names 1899-12-30.
    const std::pair<COleDateTime, qint64> cases[] = {
        {COleDateTime(0.0), 0},
        {COleDateTime(45723.75), 45723},
        {COleDateTime(45723.999999), 45724},
        {COleDateTime(45723.5 + 0.98 * halfSecond), 45723},
        {COleDateTime(-1.25), -1},
        {COleDateTime(-1.999999), 0},
        {COleDateTime(-0.5), 0},
        {COleDateTime(100, 1, 1, 0, 0, 0), COleDateTime(100, 1, 1, 0, 0, 0).m_dt},
    };
    for (const auto& [value, expected] : cases) {
        // The day is preset to 7, a value no case expects, so a call that never writes it is
        // caught.
        qint64 day = 7;
        EXPECT_TRUE(DayOfDate(value, day)) << value.m_dt;
        EXPECT_EQ(day, expected) << value.m_dt;
        // Cross-check: midnight rebuilt from the read fields must equal the returned day.
        // 1899-12-29 00:00 is -1.0.
        const COleDateTime date(value.GetYear(), value.GetMonth(), value.GetDay(), 0, 0, 0);
        EXPECT_EQ(double(day), date.m_dt) << value.m_dt;
    }
    COleDateTime invalid(2025, 13, 1, 0, 0, 0);
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    qint64 day = 0;
    // DayOfDate returns false for invalid and null values. The test checks only the result, not
    // the day.
    EXPECT_FALSE(DayOfDate(invalid, day));
    EXPECT_FALSE(DayOfDate(null, day));
}

// Arithmetic and order run in linear time, not on the raw doubles, which
// run backwards within a day before 1899-12-30.
TEST(OleDateTime, ArithmeticIsLinear)
{
    const COleDateTimeSpan day(1.0);
    // -1.25 is 1899-12-29 06:00. One day later is 1899-12-30 06:00, which is stored as 0.25.
    EXPECT_EQ((COleDateTime(-1.25) + day).m_dt, 0.25);
    EXPECT_EQ((COleDateTime(0.25) - day).m_dt, -1.25);
    // 1899-12-29 06:00 minus 1899-12-30 00:00 is -18 h, which is -0.75 days.
    EXPECT_EQ((COleDateTime(-1.25) - COleDateTime(0.0)).m_span, -0.75);
    // 1899-12-29 18:00 minus 06:00 of that day is +12 h. The raw doubles differ by -0.5.
    EXPECT_EQ((COleDateTime(-1.75) - COleDateTime(-1.25)).m_span, 0.5);
    // 2.5 is 1900-01-01 12:00. Three days back is 1899-12-29 12:00, and 18 h later it is 06:00 on
    // 1899-12-30.
    COleDateTime walk(2.5);
    walk -= COleDateTimeSpan(3.0); // 1899-12-29 12:00
    ExpectFields(walk, {1899, 12, 29, 12, 0, 0});
    walk += COleDateTimeSpan(0, 18, 0, 0);
    ExpectFields(walk, {1899, 12, 30, 6, 0, 0});

    // 1899-12-29 18:00 is after 06:00 of that day although its double is smaller.
    EXPECT_TRUE(COleDateTime(-1.75) > COleDateTime(-1.25));
    // 1899-12-29 06:00 comes before 1899-12-30 12:00.
    EXPECT_TRUE(COleDateTime(-1.25) < COleDateTime(-0.5));
    // -0.25 and 0.25 are the same moment, 1899-12-30 06:00.
    EXPECT_TRUE(COleDateTime(-0.25) == COleDateTime(0.25));
    EXPECT_TRUE(COleDateTime(2025, 3, 7, 10, 0, 0) <= COleDateTime(2025, 3, 7, 10, 0, 0));
    EXPECT_TRUE(COleDateTime(2025, 3, 7, 10, 0, 0) != COleDateTime(2025, 3, 7, 10, 0, 1));
}

// Invalid wins over null. Date arithmetic keeps the date's status, an invalid span makes the date
// invalid, and date minus date gives a span with the carried status.
TEST(OleDateTime, InvalidAndNullStayThroughArithmetic)
{
    const COleDateTime invalid(2025, 13, 1, 0, 0, 0);
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    const COleDateTime good(2025, 3, 7, 0, 0, 0);
    COleDateTimeSpan badSpan(1.0);
    badSpan.SetStatus(COleDateTimeSpan::invalid);

    EXPECT_EQ((invalid + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((invalid - COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((good + badSpan).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((null + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
    EXPECT_EQ((good - invalid).GetStatus(), COleDateTimeSpan::invalid);
    EXPECT_EQ((null - good).GetStatus(), COleDateTimeSpan::null);
    EXPECT_EQ((badSpan + COleDateTimeSpan(1.0)).GetStatus(), COleDateTimeSpan::invalid);
    EXPECT_EQ((badSpan * 2.0).GetStatus(), COleDateTimeSpan::invalid);
    // Stepping past either end of the range.
    EXPECT_EQ((COleDateTime(9999, 12, 31, 12, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(),
              COleDateTime::invalid);
    // One second before 100-01-01 leaves the range at its lower end.
    EXPECT_EQ((COleDateTime(100, 1, 1, 0, 0, 0) - COleDateTimeSpan(0, 0, 0, 1)).GetStatus(),
              COleDateTime::invalid);
    // An invalid value formats as an empty string, whatever the pattern.
    EXPECT_EQ(invalid.Format("%Y"), QString());
}

TEST(OleDateTime, SpanParts)
{
    // The arguments are days, hours, minutes and seconds.
    const COleDateTimeSpan span(3, 1, 5, 12);
    EXPECT_EQ(span.GetDays(), 3);
    EXPECT_EQ(span.GetHours(), 1);
    EXPECT_EQ(span.GetMinutes(), 5);
    EXPECT_EQ(span.GetSeconds(), 12);
    EXPECT_EQ(span.GetTotalDays(), 3.0);
    // Totals are whole units: 73 h 5 min 12 s gives 73.0 total hours and 4385.0 total minutes.
    EXPECT_EQ(span.GetTotalHours(), 73.0);
    EXPECT_EQ(span.GetTotalMinutes(), 4385.0);
    EXPECT_EQ(span.GetTotalSeconds(), 263112.0);

    // -18 h has no whole day, and its hour part keeps the sign.
    const COleDateTimeSpan back(-0.75);
    EXPECT_EQ(back.GetDays(), 0);
    EXPECT_EQ(back.GetHours(), -18);
    EXPECT_EQ(back.GetTotalHours(), -18.0);
    // 59.6 seconds reads as one minute.
    const COleDateTimeSpan almost(59.6 / 86400);
    EXPECT_EQ(almost.GetMinutes(), 1);
    EXPECT_EQ(almost.GetSeconds(), 0);
    // From 23:00:30 to the next midnight is 59 min 30 s, which is 3570 s.
    EXPECT_EQ((COleDateTime(2025, 3, 8, 0, 0, 0) - COleDateTime(2025, 3, 7, 23, 0, 30)).GetTotalSeconds(),
              3570.0);
}

// %% gives one %. Non-ASCII text in the pattern is copied as-is. An unknown code such as %Q, and a
// lone % at the end, are copied as written.
TEST(OleDateTime, Format)
{
    const COleDateTime morning(2025, 3, 7, 9, 5, 3);
    EXPECT_EQ(morning.Format("%Y-%m-%d %H:%M:%S"), QStringLiteral("2025-03-07 09:05:03"));
    EXPECT_EQ(morning.Format("%y/%m/%d 100%%"), QStringLiteral("25/03/07 100%"));
    EXPECT_EQ(morning.Format("%Y년 %m월"), QStringLiteral("2025년 03월"));
    EXPECT_EQ(morning.Format("%Q%"), QStringLiteral("%Q%"));
    const struct
    {
        int hour, minute;
        const char* text;
    } twelveHour[] = {{0, 15, "12:15AM"}, {9, 0, "09:00AM"}, {12, 0, "12:00PM"}, {21, 30, "09:30PM"}};
    for (const auto& c : twelveHour)
        EXPECT_EQ(COleDateTime(2025, 3, 7, c.hour, c.minute, 0).Format("%I:%M%p"), QString::fromUtf8(c.text));
}

// GetCurrentTime reads the installed clock. Install(nullptr) goes back to the system clock, which
// gives a valid current date.
TEST(OleDateTime, CurrentTimeComesFromTheClock)
{
    CFakeClock clock(COleDateTime(2025, 3, 7, 14, 5, 9));
    CClock::Install(&clock);
    EXPECT_EQ(COleDateTime::GetCurrentTime(), COleDateTime(2025, 3, 7, 14, 5, 9));
    CClock::Install(nullptr);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    EXPECT_EQ(now.GetStatus(), COleDateTime::valid);
    EXPECT_GE(now.GetYear(), 2024);
}
