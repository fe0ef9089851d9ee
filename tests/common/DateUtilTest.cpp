/*
 * Checks the calendar primitives the date arithmetic builds on: leap years and month lengths, the
 * day number taken from the stored double, and the mapping from weekday numbers to mask bits.
 */
#include <gtest/gtest.h>

#include "common/DateUtil.h"

TEST(DateUtil, MonthLengthsAndLeapYears)
{
    // 1900 and 2100 are divisible by 100 but not by 400 and so are not leap years, while 1600 and
    // 2000 are.
    const struct
    {
        int year;
        BOOL leap;
    } years[] = {{2024, TRUE}, {2025, FALSE}, {1900, FALSE}, {2000, TRUE}, {2100, FALSE}, {1600, TRUE}};
    for (const auto& y : years) {
        SCOPED_TRACE(y.year);
        EXPECT_EQ(IsLeapYear(y.year), y.leap);
        EXPECT_EQ(GetDaysInMonth(y.year, 2), y.leap ? 29 : 28);
        EXPECT_EQ(IsValidDay(y.year, 2, 29), y.leap);
    }
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(GetDaysInMonth(2025, month), lengths[month - 1]);
        EXPECT_TRUE(IsValidDay(2025, month, lengths[month - 1]));
        EXPECT_FALSE(IsValidDay(2025, month, lengths[month - 1] + 1));
        EXPECT_FALSE(IsValidDay(2025, month, 0));
    }
    // Months outside 1 to 12 have 0 days, so no day in them is valid.
    EXPECT_EQ(GetDaysInMonth(2025, 0), 0);
    EXPECT_EQ(GetDaysInMonth(2025, 13), 0);
    EXPECT_FALSE(IsValidDay(2025, 13, 1));
}

TEST(DateUtil, DayNumberTruncatesTheDouble)
{
    // Any time on 2025-03-07 keeps the whole-day part 45723.
    EXPECT_EQ(DayNumber(COleDateTime(2025, 3, 7, 23, 59, 59)), 45723);
    EXPECT_EQ(DayNumber(COleDateTime(45723.999999)), 45723);
    // Before 1899-12-30 the integer part is the day: -1.25 is 1899-12-29 06:00.
    EXPECT_EQ(DayNumber(COleDateTime(-1.25)), -1);
    // -0.25 is 1899-12-30 06:00, so its day is 0 by truncation toward zero, not -1 as flooring
    // would give.
    EXPECT_EQ(DayNumber(COleDateTime(-0.25)), 0);
}

TEST(DateUtil, WeekdayMaskBits)
{
    // Sunday takes 0x40 and Saturday 0x01; numbers 0 and 8 map to no bit.
    EXPECT_EQ(WeekdayBit(1), WeekdayMaskSunday);
    EXPECT_EQ(WeekdayBit(1), 0x40);
    EXPECT_EQ(WeekdayBit(2), WeekdayMaskMonday);
    EXPECT_EQ(WeekdayBit(7), WeekdayMaskSaturday);
    EXPECT_EQ(WeekdayBit(7), 0x01);
    EXPECT_EQ(WeekdayBit(0), 0);
    EXPECT_EQ(WeekdayBit(8), 0);
    EXPECT_EQ(WeekdayBit(COleDateTime(2025, 3, 7, 0, 0, 0).GetDayOfWeek()), WeekdayMaskFriday);
}
