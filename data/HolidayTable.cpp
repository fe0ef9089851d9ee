/*
 * Builds the holiday table from a fixed list and tells, for one solar date, whether it is a day
 * off and what text goes under it. InitHolidays copies kHolidays into m_holidays in order.
 * GetLunarDateText converts the date to lunar, notes lunar days 1 and 15, treats the last day of a
 * 29-day twelfth month as day 30, then takes the first row whose year range and date match.
 */
#include "data/HolidayTable.h"

#include "common/DateUtil.h"

namespace {

// One compile-time row, copied field for field into a Holiday by InitHolidays; name is UTF-8 text.
struct HolidayRow {
    int firstYear;
    int lastYear;
    int month;
    int day;
    bool solar;
    bool dayOff;
    const char* name;
};

// Substitute holidays and other later rule changes are deliberately absent:
// the calendars show exactly this table.
constexpr HolidayRow kHolidays[] = {
    {1950, 9999, 1, 1, true, true, "신정"},
    {1950, 1998, 1, 2, true, true, " "},
    {1950, 1990, 1, 3, true, true, " "},
    {1949, 9999, 3, 1, true, true, "삼일절"},
    {1970, 9999, 5, 5, true, true, "어린이날"},
    {1956, 9999, 6, 6, true, true, "현충일"},
    {1948, 2007, 7, 17, true, true, "제헌절"},
    {2008, 9999, 7, 17, true, false, "제헌절"},
    {1949, 9999, 8, 15, true, true, "광복절"},
    {1949, 9999, 10, 3, true, true, "개천절"},
    {1970, 1989, 10, 9, true, true, "한글날"},
    {1990, 2012, 10, 9, true, false, "한글날"},
    {2013, 9999, 10, 9, true, true, "한글날"},
    {1949, 9999, 12, 25, true, true, "크리스마스"},
    {1989, 9999, 12, 30, false, true, " "},
    {1989, 9999, 1, 1, false, true, "설날"},
    {1989, 9999, 1, 2, false, true, " "},
    {1975, 9999, 4, 8, false, true, "석가탄신일"},
    {1949, 9999, 8, 14, false, true, " "},
    {1949, 9999, 8, 15, false, true, "추석"},
    {1949, 9999, 8, 16, false, true, " "},
};

// Lunar New Year's Eve is looked up as the 30th of the twelfth month, also in
// years whose twelfth month has only 29 days.
constexpr int kNewYearsEveFromLunarYear = 1988;

QString LunarNote(int month, int day)
{
    return QString::number(month) + QLatin1Char('/') + QString::number(day);
}

} // namespace

void CHolidayTable::InitHolidays(int flags)
{
    m_holidays.clear();
    // Without bit 0 the table stays empty, so every day is ordinary and shows only its lunar note.
    if ((flags & 1) == 0)
        return;
    m_holidays.reserve(std::size(kHolidays));
    for (const HolidayRow& row : kHolidays) {
        Holiday h;
        h.FirstYear = row.firstYear;
        h.LastYear = row.lastYear;
        h.Month = row.month;
        h.Day = row.day;
        h.IsSolar = row.solar ? 1 : 0;
        h.IsDayOff = row.dayOff ? 1 : 0;
        h.Name = QString::fromUtf8(row.name);
        m_holidays.push_back(h);
    }
}

void CHolidayTable::GetLunarDateText(const COleDateTime& day, int& dayKind, QString* text) const
{
    dayKind = DAYKIND_ORDINARY;
    if (text)
        text->clear();
    // An invalid date is ordinary, with empty text.
    if (day.GetStatus() != COleDateTime::valid)
        return;

    const int year = day.GetYear();
    const int month = day.GetMonth();
    const int dayOfMonth = day.GetDay();
    int lunarYear = -1, lunarMonth = -1, lunarDay = -1;
    BOOL leap = FALSE;
    SolarToLunarYMD(day, lunarYear, lunarMonth, lunarDay, leap);

    QString note;
    if (lunarDay == 1 || lunarDay == 15)
        note = LunarNote(lunarMonth, lunarDay);

    // Example: from lunar year 1988 on, a lunar 12/29 whose next day is not 12/30 (the month has
    // 29 days) becomes 12/30, so the lunar row for 12/30 matches it; when the next day is 12/30
    // the day stays 29.
    if (lunarYear >= kNewYearsEveFromLunarYear && lunarMonth == 12 && lunarDay == 29 && !leap) {
        int nextYear = -1, nextMonth = -1, nextDay = -1;
        SolarToLunarYMD(AddDays(day, 1), nextYear, nextMonth, nextDay);
        if (nextDay != 30)
            lunarDay = 30;
    }

    // Rows are tried in table order and the first match wins: a solar 10/9 in 2000 meets the
    // 1990–2012 row, so it shows its name but stays ordinary.
    for (const Holiday& h : m_holidays) {
        if (year < h.FirstYear || year > h.LastYear)
            continue;
        bool match;
        if (h.IsSolar)
            match = h.Month == month && h.Day == dayOfMonth;
        else  // a day of a leap month is never the holiday of that month number
            match = !leap && h.Month == lunarMonth && h.Day == lunarDay;
        if (!match)
            continue;
        if (text) {
            if (!h.IsSolar && note.isEmpty() && h.Name.isEmpty())
                note = LunarNote(lunarMonth, lunarDay);
            *text = h.Name + QLatin1Char(' ') + note;
        }
        if (h.IsDayOff == 1)
            dayKind = DAYKIND_DAYOFF;
        return;
    }
    // No row matched: the text is the lunar note alone, empty except on lunar days 1 and 15.
    if (text)
        *text = note;
}
