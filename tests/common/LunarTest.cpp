/*
 * Tests the conversion between solar dates and lunar dates in CSolarToLunar, and the COleDateTime
 * wrappers SolarToLunarYMD and LunarToSolarYMD, against the month table LunarMonthTable, whose
 * first row is LunarFirstYear. The converters return 1 on success and 0 on refusal, and the
 * wrappers set their output fields to -1 when they refuse. The cases cover the epoch (solar
 * 1841-01-23 is lunar 1841-01-01), dates outside the table or not in the calendar, known dates
 * converted both ways, day and month checks on lunar input, the shape of the table, a round trip
 * over every day in range, and calls made from several threads at once.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "common/DateUtil.h"
#include "common/SolarToLunar.h"
#include "platform/OleDateTime.h"

namespace {

struct Ymd {
    int y, m, d;
};

::testing::AssertionResult SolarIs(const SolarDate& s, Ymd want)
{
    // Returning an AssertionResult lets a failed EXPECT_TRUE print both the date it got and the
    // date it expected, not just "false".
    if (s.year == want.y && s.month == want.m && s.day == want.d)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "solar " << s.year << "-" << s.month << "-" << s.day
                                         << ", expected " << want.y << "-" << want.m << "-" << want.d;
}

// Takes the row's day count from YearLength instead of adding up the month codes, so
// GeneratedTable checks the converter's own year length.
int RowSum(int row)
{
    return CSolarToLunar::YearLength(row);
}

} // namespace

TEST(Lunar, EpochConvertsBothWays)
{
    LunarDate lunar;
    // The epoch is the first day the table covers: its Dangi year is the year plus 2333, and its
    // weekday is its absolute day number mod 7.
    ASSERT_EQ(CSolarToLunar::SolarToLunar(1841, 1, 23, lunar), 1);
    EXPECT_EQ(lunar.year, 1841);
    EXPECT_EQ(lunar.month, 1);
    EXPECT_EQ(lunar.day, 1);
    EXPECT_EQ(lunar.isLeapMonth, 0);
    EXPECT_EQ(lunar.dangiYear, 1841 + 2333);
    EXPECT_EQ(CSolarToLunar::AbsoluteDayNumber(1841, 1, 23), LunarEpochDayNumber);
    EXPECT_EQ(lunar.weekday, LunarEpochDayNumber % 7);

    SolarDate solar;
    ASSERT_EQ(CSolarToLunar::LunarToSolar(1841, 1, 1, 0, solar), 1);
    EXPECT_TRUE(SolarIs(solar, {1841, 1, 23}));
}

TEST(Lunar, RefusesDaysOutsideTheTable)
{
    // Before lunar 1841-01-01, after 2043, and days that do not exist.
    for (Ymd day : {Ymd{1841, 1, 22}, Ymd{1841, 1, 1}, Ymd{1840, 12, 31}, Ymd{2044, 1, 1},
                    Ymd{1900, 2, 29}, Ymd{2025, 13, 1}, Ymd{2025, 4, 31}, Ymd{2025, 1, 0}}) {
        LunarDate lunar;
        EXPECT_EQ(CSolarToLunar::SolarToLunar(day.y, day.m, day.d, lunar), 0)
            << day.y << "-" << day.m << "-" << day.d;
        // A refused conversion leaves year at 0, so a caller can't mistake it for a real date.
        EXPECT_EQ(lunar.year, 0);
    }
    // Through the date-time wrapper: result 0 and -1 fields.
    for (Ymd day : {Ymd{1841, 1, 22}, Ymd{1840, 12, 31}, Ymd{2044, 1, 1}}) {
        int y = 0, m = 0, d = 0;
        // leap starts TRUE so the test can see the wrapper reset it to FALSE on failure, as it
        // sets the other fields to -1.
        BOOL leap = TRUE;
        EXPECT_EQ(SolarToLunarYMD(COleDateTime(day.y, day.m, day.d, 0, 0, 0), y, m, d, leap), 0);
        EXPECT_EQ(y, -1);
        EXPECT_EQ(m, -1);
        EXPECT_EQ(d, -1);
        EXPECT_FALSE(leap);
    }
    COleDateTime invalid;
    // An invalid COleDateTime is refused like an out-of-range day. The leap argument is left out,
    // so the wrapper must give it a default.
    invalid.SetStatus(COleDateTime::invalid);
    int y = 0, m = 0, d = 0;
    EXPECT_EQ(SolarToLunarYMD(invalid, y, m, d), 0);
    EXPECT_EQ(y, -1);
}

TEST(Lunar, KnownDates)
{
    struct Case {
        Ymd solar;
        Ymd lunar;
        int leap;
    };
    // Each case is also converted back. 2020-05-30 and 2020-04-30 share lunar 4/8 and differ only
    // in the leap flag, so that flag alone picks which solar day comes back.
    const Case cases[] = {
        {{2000, 2, 29}, {2000, 1, 25}, 0},
        {{2043, 12, 31}, {2043, 12, 1}, 0},
        {{2017, 6, 24}, {2017, 5, 1}, 1},  // leap fifth month
        {{2017, 2, 26}, {2017, 2, 1}, 0},  // converters built on ICU differ here
        {{2020, 5, 30}, {2020, 4, 8}, 1},
        {{2020, 4, 30}, {2020, 4, 8}, 0},
        {{2023, 1, 22}, {2023, 1, 1}, 0},  // Seollal 2023-2026
        {{2024, 2, 10}, {2024, 1, 1}, 0},
        {{2025, 1, 29}, {2025, 1, 1}, 0},
        {{2026, 2, 17}, {2026, 1, 1}, 0},
        {{2025, 10, 6}, {2025, 8, 15}, 0}, // Chuseok 2025
        {{2025, 1, 28}, {2024, 12, 29}, 0},
        {{2024, 2, 9}, {2023, 12, 30}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.solar.y << "-" << c.solar.m << "-" << c.solar.d);
        LunarDate lunar;
        ASSERT_EQ(CSolarToLunar::SolarToLunar(c.solar.y, c.solar.m, c.solar.d, lunar), 1);
        EXPECT_EQ(lunar.year, c.lunar.y);
        EXPECT_EQ(lunar.month, c.lunar.m);
        EXPECT_EQ(lunar.day, c.lunar.d);
        EXPECT_EQ(lunar.isLeapMonth, c.leap);
        SolarDate solar;
        ASSERT_EQ(CSolarToLunar::LunarToSolar(c.lunar.y, c.lunar.m, c.lunar.d, c.leap, solar), 1);
        EXPECT_TRUE(SolarIs(solar, c.solar));
    }
}

TEST(Lunar, LunarToSolarChoosesMonthAndChecksDay)
{
    SolarDate solar;
    // The leap flag only matters where the month has a leap month.
    ASSERT_EQ(CSolarToLunar::LunarToSolar(2025, 1, 1, 1, solar), 1);
    EXPECT_TRUE(SolarIs(solar, {2025, 1, 29}));
    // Day 30 of a 29-day month, day 30 of a 29-day leap month, bad months/years.
    EXPECT_EQ(CSolarToLunar::LunarToSolar(2024, 12, 30, 0, solar), 0);
    // The leap sixth month of 2025 has 29 days, so day 30 is refused while day 29 converts.
    EXPECT_EQ(CSolarToLunar::LunarToSolar(2025, 6, 30, 1, solar), 0);  // leap 6 has 29 days
    EXPECT_EQ(CSolarToLunar::LunarToSolar(2025, 6, 29, 1, solar), 1);
    EXPECT_EQ(CSolarToLunar::LunarToSolar(2025, 0, 1, 0, solar), 0);
    EXPECT_EQ(CSolarToLunar::LunarToSolar(2025, 13, 1, 0, solar), 0);
    EXPECT_EQ(CSolarToLunar::LunarToSolar(1840, 1, 1, 0, solar), 0);
    EXPECT_EQ(CSolarToLunar::LunarToSolar(2044, 1, 1, 0, solar), 0);
    EXPECT_EQ(CSolarToLunar::LunarToSolar(2025, 1, 0, 0, solar), 0);
}

TEST(Lunar, LunarToSolarYmdUsesTheOrdinaryMonth)
{
    // Anniversaries stay in the ordinary month even in 2020, whose fourth month
    // is followed by a leap fourth month.
    int y = 2020, m = 4, d = 8;
    // Converts in place. With no leap flag it takes the ordinary month, so lunar 2020-4-8 gives
    // 4/30, not the 5/30 of the leap fourth month.
    ASSERT_EQ(LunarToSolarYMD(y, m, d), 1);
    EXPECT_EQ(y, 2020);
    EXPECT_EQ(m, 4);
    EXPECT_EQ(d, 30);

    y = 2024, m = 12, d = 30;
    // Lunar 2024-12 has 29 days, so day 30 fails and every field is set to -1.
    EXPECT_EQ(LunarToSolarYMD(y, m, d), 0);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(d, -1);
}

TEST(Lunar, GeneratedTable)
{
    // Expected month codes for some rows. The row index is year minus LunarFirstYear and the month
    // index starts at 0.
    const std::vector<std::pair<int, std::vector<int>>> rows = {
        {1841, {1, 2, 4, 1, 1, 2, 1, 2, 1, 2, 2, 1}}, {1842, {2, 2, 1, 2, 1, 1, 2, 1, 2, 1, 2, 1}},
        {1900, {1, 2, 1, 1, 2, 1, 2, 5, 2, 2, 1, 2}}, {2012, {2, 1, 6, 2, 1, 2, 1, 1, 2, 1, 2, 1}},
        {2020, {2, 1, 2, 5, 2, 1, 1, 2, 1, 2, 1, 2}}, {2023, {1, 5, 2, 1, 2, 1, 2, 2, 1, 2, 1, 2}},
        {2025, {2, 1, 2, 1, 1, 5, 2, 1, 2, 2, 2, 1}}, {2043, {1, 2, 1, 1, 2, 1, 1, 2, 2, 1, 2, 2}},
    };
    for (const auto& [year, codes] : rows) {
        for (int m = 0; m < 12; ++m)
            EXPECT_EQ(LunarMonthTable[year - LunarFirstYear][m], codes[m]) << year << " month " << m + 1;
    }
    int leapYears = 0;
    const std::set<int> yearLengths = {354, 355, 383, 384, 385};
    for (int row = 0; row < LunarTableYears; ++row) {
        int leaps = 0;
        for (int m = 0; m < 12; ++m)
            leaps += LunarMonthTable[row][m] >= 3 ? 1 : 0;
        leapYears += leaps;
        EXPECT_TRUE(yearLengths.count(RowSum(row))) << LunarFirstYear + row << ": " << RowSum(row);
    }
    // The whole table holds 75 leap months. A changed or shifted row would most likely change this
    // count.
    EXPECT_EQ(leapYears, 75);
}

TEST(Lunar, EveryDayRoundTripsAndFollowsTheDayBefore)
{
    // Each solar day of the range converts, goes back to itself, and is the day
    // after the previous day's lunar date; the weekday follows the calendar.
    LunarDate prev;
    int days = 0;
    for (int y = 1841; y <= 2043; ++y) {
        const CSolarToLunar::MonthDayTable lengths = CSolarToLunar::MonthDays(y);
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= lengths[m - 1]; ++d) {
                // Solar days before 1841-01-23 lie before the epoch and are refused, so the walk
                // starts at the epoch.
                if (y == 1841 && m == 1 && d < 23)
                    continue;
                LunarDate lunar;
                ASSERT_EQ(CSolarToLunar::SolarToLunar(y, m, d, lunar), 1) << y << "-" << m << "-" << d;
                SolarDate back;
                ASSERT_EQ(CSolarToLunar::LunarToSolar(lunar.year, lunar.month, lunar.day,
                                                      lunar.isLeapMonth, back), 1);
                ASSERT_TRUE(SolarIs(back, {y, m, d}));
                ASSERT_EQ(back.weekday, lunar.weekday);
                if (days > 0) {
                    ASSERT_EQ(lunar.weekday, (prev.weekday + 1) % 7);
                    const bool nextDay = lunar.year == prev.year && lunar.month == prev.month
                        && lunar.isLeapMonth == prev.isLeapMonth && lunar.day == prev.day + 1;
                    // A new lunar month must start on day 1 after day 29 or 30. Together with the
                    // weekday check, this catches a skipped or repeated day anywhere in the table.
                    const bool newMonth = lunar.day == 1 && prev.day >= 29;
                    ASSERT_TRUE(nextDay || newMonth) << y << "-" << m << "-" << d;
                }
                prev = lunar;
                ++days;
            }
        }
    }
    // The number of days walked equals the inclusive span of absolute day numbers, so every day
    // from the epoch through 2043-12-31 converted exactly once.
    EXPECT_EQ(days, CSolarToLunar::AbsoluteDayNumber(2043, 12, 31) - LunarEpochDayNumber + 1);
}

TEST(Lunar, ConversionsMayRunOnSeveralThreads)
{
    // No shared writable state: threads converting leap and common years at
    // once all get the single-threaded answers.
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 20000; ++i) {
                // Even-numbered threads ask for 2000-02-29, which exists. Odd-numbered threads ask
                // for 1900-02-29, which 1900 (not a leap year) lacks, so they expect a refusal.
                const int year = (t % 2 == 0) ? 2000 : 1900;  // Feb 29 exists / does not
                LunarDate lunar;
                const int ok = CSolarToLunar::SolarToLunar(year, 2, 29, lunar);
                // Each thread counts in its own slot of failures, so the threads share no counter
                // and need no lock.
                if (ok != (t % 2 == 0 ? 1 : 0))
                    ++failures[t];
                SolarDate solar;
                if (!CSolarToLunar::LunarToSolar(2000, 1, 25, 0, solar) || solar.month != 2 || solar.day != 29)
                    ++failures[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
