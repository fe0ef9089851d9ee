#include "common/DateUtil.h"

#include <cmath>

int DayNumber(const COleDateTime& value)
{
    // Only a value no date can hold (not a number, or past the int range)
    // reads as 0 instead of an undefined conversion.
    if (!std::isfinite(value.m_dt) || std::fabs(value.m_dt) >= 2147483647.0)
        return 0;
    return int(value.m_dt);
}

BOOL IsLeapYear(int year)
{
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? TRUE : FALSE;
}

int GetDaysInMonth(int year, int month)
{
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

BOOL IsValidDay(int year, int month, int day)
{
    return (day >= 1 && day <= GetDaysInMonth(year, month)) ? TRUE : FALSE;
}
