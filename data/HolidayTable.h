#pragma once
// Korean public holidays and the text the calendars show under a day's number.
// The document owns one table (built with InitHolidays(1)) and forwards its
// holiday questions here; the table needs no database.
#include <QString>
#include <vector>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

// One row of the holiday table. Years are solar years; Month and Day are solar
// or lunar by IsSolar.
struct Holiday {
    int FirstYear = 0;
    int LastYear = 0;   // 9999 = still in force
    int Month = 0;
    int Day = 0;
    BYTE IsSolar = 0;   // 1 solar date, 0 lunar date
    BYTE IsDayOff = 0;  // 1 the day is a day off
    QString Name;       // a single blank for the days beside New Year and Chuseok
};

// Day kinds reported by GetLunarDateText.
enum HolidayDayKind : int {
    DAYKIND_ORDINARY = 1,
    DAYKIND_DAYOFF = 2,
};

class CHolidayTable {
public:
    // Empties the table; with bit 0 of flags set, fills it with the Korean
    // holidays in their fixed order (the first matching row wins).
    void InitHolidays(int flags);

    // dayKind = DAYKIND_DAYOFF when the day is a holiday with a day off, else
    // DAYKIND_ORDINARY. When text is given it receives the holiday name followed
    // by a blank and the lunar note ("month/day" on lunar days 1 and 15), or the
    // lunar note alone, or "".
    void GetLunarDateText(const COleDateTime& day, int& dayKind, QString* text) const;

    const std::vector<Holiday>& Rows() const { return m_holidays; }

private:
    std::vector<Holiday> m_holidays;
};
