/*
 * Converts between solar and Korean lunar dates through one shared day count: days since lunar
 * 1841-01-01. SolarToLunar turns a solar date into an absolute day number, subtracts the epoch,
 * finds the lunar year in YearStarts by binary search, then walks that year's month codes.
 * LunarToSolar sums the same codes forward to a day count and peels off solar years and months.
 * YearStarts is the only state; it is built once and only read afterwards.
 */
#include "common/SolarToLunar.h"

#include <algorithm>

namespace {

bool IsGregorianLeapYear(int year)
{
    // Gregorian rule: 1900 is not a leap year (divisible by 100), but 2000 is (divisible by 400).
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int SolarYearLength(int year)
{
    return IsGregorianLeapYear(year) ? 366 : 365;
}

// Day offsets of each lunar year's first day from lunar 1841-01-01 (entry
// LunarTableYears is the day after the table). Built once, read-only after.
const std::array<int, LunarTableYears + 1>& YearStarts()
{
    // A function-local static, so it is built on the first call, and the language makes that
    // initialisation thread-safe.
    static const std::array<int, LunarTableYears + 1> starts = [] {
        std::array<int, LunarTableYears + 1> s{};
        for (int row = 0; row < LunarTableYears; ++row)
            s[row + 1] = s[row] + CSolarToLunar::YearLength(row);
        return s;
    }();
    return starts;
}

// Lunar 1841-01-01 falls on solar 1841-01-23 (January); nothing earlier is
// in the table.
constexpr int kEpochDay = 23;

} // namespace

CSolarToLunar::~CSolarToLunar() = default;

void CSolarToLunar::SetFebruaryDays(MonthDayTable& table, int year)
{
    table[1] = IsGregorianLeapYear(year) ? 29 : 28;
}

CSolarToLunar::MonthDayTable CSolarToLunar::MonthDays(int year)
{
    MonthDayTable table = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    SetFebruaryDays(table, year);
    return table;
}

int CSolarToLunar::AbsoluteDayNumber(int year, int month, int day)
{
    const int y = year - 1;
    // Adds the days of the y whole years before the given year. For 1841: 365*1840 + 460 - 18 + 4
    // = 672046, and January 23 then gives 672069, the LunarEpochDayNumber.
    int days = 365 * y + y / 4 - y / 100 + y / 400;
    const MonthDayTable table = MonthDays(year);
    for (int m = 1; m < month; ++m)
        days += table[m - 1];
    return days + day;
}

int CSolarToLunar::MonthLength(int code)
{
    switch (code) {
    case 1: case 3: case 4: return 29;
    case 2: case 5: case 6: return 30;
    // An unknown code gives 0, so it adds no days to any sum.
    default: return 0;
    }
}

int CSolarToLunar::LeapMonthLength(int code)
{
    switch (code) {
    case 3: case 5: return 29;
    case 4: case 6: return 30;
    default: return 0;
    }
}

int CSolarToLunar::YearLength(int row)
{
    if (row < 0 || row >= LunarTableYears)
        return 0;
    int days = 0;
    for (int m = 0; m < 12; ++m) {
        const int code = LunarMonthTable[row][m];
        // A leap month follows its regular month, so both count toward the year.
        days += MonthLength(code) + LeapMonthLength(code);
    }
    return days;
}

int CSolarToLunar::SolarToLunar(int year, int month, int day, LunarDate& out)
{
    if (year < LunarFirstYear || year > LunarLastYear || month < 1 || month > 12)
        return 0;
    const MonthDayTable table = MonthDays(year);
    if (day < 1 || day > table[month - 1])
        return 0;
    // The table starts at lunar 1841-01-01: the three weeks of solar 1841
    // before it have no lunar date here.
    if (year == LunarFirstYear && month == 1 && day < kEpochDay)
        return 0;

    const int absolute = AbsoluteDayNumber(year, month, day);
    const int offset = absolute - LunarEpochDayNumber;  // 0 = lunar 1841-01-01
    const auto& starts = YearStarts();
    // Any date at or past the day after the table's last lunar year is refused.
    if (offset >= starts[LunarTableYears])
        return 0;
    // The last row whose first day is not after the date.
    const int row = int(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    int n = offset - starts[row] + 1;

    int lunarMonth = 0;
    bool leap = false;
    // n is the 1-based day of the lunar year. It is reduced month by month, and the leap month is
    // checked right after its regular month.
    for (int m = 0; m < 12; ++m) {
        const int code = LunarMonthTable[row][m];
        const int length = MonthLength(code);
        if (n <= length) {
            lunarMonth = m + 1;
            break;
        }
        n -= length;
        const int leapLength = LeapMonthLength(code);
        if (leapLength > 0) {
            if (n <= leapLength) {
                lunarMonth = m + 1;
                leap = true;
                break;
            }
            n -= leapLength;
        }
    }
    if (lunarMonth == 0)
        return 0;

    out.year = static_cast<std::uint16_t>(LunarFirstYear + row);
    // Taken from the solar year, not the lunar one. A solar date before lunar New Year therefore
    // has a dangiYear one more than out.year + 2333.
    out.dangiYear = static_cast<std::uint16_t>(year + 2333);
    out.month = static_cast<std::uint16_t>(lunarMonth);
    out.day = static_cast<std::uint16_t>(n);
    out.weekday = static_cast<std::uint16_t>(absolute % 7);
    out.isLeapMonth = leap ? 1 : 0;
    return 1;
}

int CSolarToLunar::LunarToSolar(int lunarYear, int lunarMonth, int lunarDay, int leapFlag,
                                SolarDate& out)
{
    if (lunarYear < LunarFirstYear || lunarYear > LunarLastYear || lunarMonth < 1 || lunarMonth > 12)
        return 0;
    const int row = lunarYear - LunarFirstYear;
    const int code = LunarMonthTable[row][lunarMonth - 1];
    // leapFlag is ignored when the month has no leap month, so the regular month is used.
    const bool leap = leapFlag != 0 && LeapMonthLength(code) > 0;
    const int length = leap ? LeapMonthLength(code) : MonthLength(code);
    if (lunarDay < 1 || lunarDay > length)
        return 0;

    int n = YearStarts()[row];
    for (int m = 0; m < lunarMonth - 1; ++m) {
        const int c = LunarMonthTable[row][m];
        n += MonthLength(c) + LeapMonthLength(c);
    }
    if (leap)
        n += MonthLength(code);
    // Day n = 1 is lunar 1841-01-01, the 23rd day of solar 1841.
    n += lunarDay + (kEpochDay - 1);

    // n is now a 1-based day count within solar 1841. For example, lunar 1841-01-01 gives n = 0 +
    // 1 + 22 = 23, which becomes January 23.
    int year = LunarFirstYear;
    while (n > SolarYearLength(year)) {
        n -= SolarYearLength(year);
        ++year;
    }
    const MonthDayTable table = MonthDays(year);
    int month = 1;
    while (n > table[month - 1]) {
        n -= table[month - 1];
        ++month;
    }

    out.year = static_cast<std::uint16_t>(year);
    out.month = static_cast<std::uint16_t>(month);
    out.day = static_cast<std::uint16_t>(n);
    // Recomputed from the resulting solar date, so 0 = Sunday, as in SolarToLunar.
    out.weekday = static_cast<std::uint8_t>(AbsoluteDayNumber(year, month, n) % 7);
    return 1;
}
