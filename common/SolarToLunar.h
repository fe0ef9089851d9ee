#pragma once
// Conversion between the Gregorian (solar) calendar and the Korean lunar
// calendar, for lunar years 1841-2043 (solar 1841-01-23 to 2043-12-31).
//
// The conversions keep no state between calls (the solar month lengths are a
// local of each call), so they may run on any thread.
#include <array>
#include <cstdint>

// Lunar years held by the table: 1841 .. 1841 + LunarTableYears - 1.
inline constexpr int LunarFirstYear = 1841;
inline constexpr int LunarTableYears = 203;
inline constexpr int LunarLastYear = LunarFirstYear + LunarTableYears - 1;

// One row per lunar year (index year - 1841), one code per month (index
// month - 1). Code: 1 = 29 days; 2 = 30 days; 3 = 29 days, then a leap month of
// 29; 4 = 29, leap 30; 5 = 30, leap 29; 6 = 30, leap 30. Generated at build
// time from resources/lunar-months-1841-2043.txt.
extern const std::uint16_t LunarMonthTable[LunarTableYears][12];

// Absolute day number (0001-01-01 of the proleptic Gregorian calendar = 1) of
// solar 1841-01-23, which is lunar 1841-01-01.
inline constexpr int LunarEpochDayNumber = 672069;

// A lunar date; all fields zero until a conversion fills them.
struct LunarDate {
    std::uint16_t year = 0;        // lunar year
    std::uint16_t dangiYear = 0;   // solar year + 2333 (Korean era year)
    std::uint16_t month = 0;       // lunar month 1-12
    std::uint16_t day = 0;         // lunar day 1-30
    std::uint16_t weekday = 0;     // 0 = Sunday
    std::uint8_t isLeapMonth = 0;  // 1 when the day lies in the leap month

    LunarDate() = default;
};

// A solar date; all fields zero until a conversion fills them.
struct SolarDate {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint8_t weekday = 0;  // 0 = Sunday

    SolarDate() = default;
};

class CSolarToLunar {
public:
    // The twelve solar month lengths of one year.
    using MonthDayTable = std::array<int, 12>;

    virtual ~CSolarToLunar();

    // Solar (year, month, day) to lunar: 1 on success; 0 for a date outside
    // solar 1841-01-23 .. 2043-12-31 or a month/day that does not exist.
    static int SolarToLunar(int year, int month, int day, LunarDate& out);

    // Lunar (year, month, day) to solar: 1 on success; 0 for a year outside
    // 1841-2043, a month outside 1-12 or a day beyond the chosen month. The leap
    // month is meant when leapFlag is set and that month has one.
    static int LunarToSolar(int lunarYear, int lunarMonth, int lunarDay, int leapFlag,
                            SolarDate& out);

    // Sets February of the table to 29 in a Gregorian leap year, else 28.
    static void SetFebruaryDays(MonthDayTable& table, int year);

    // The month lengths of the given solar year.
    static MonthDayTable MonthDays(int year);

    // Days from 0001-01-01 (= 1) of the proleptic Gregorian calendar; modulo 7
    // it is the weekday with 0 = Sunday.
    static int AbsoluteDayNumber(int year, int month, int day);

    // Days of a lunar month (code column "month") and of its leap month (0 when
    // the code has none).
    static int MonthLength(int code);
    static int LeapMonthLength(int code);

    // Days of one lunar year of the table (row = year - 1841).
    static int YearLength(int row);
};
