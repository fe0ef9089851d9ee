#pragma once
// Calendar arithmetic on plain (year, month, day) integers and on date-time
// values (platform/OleDateTime.h).
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

// --- Data model -------------------------------------------------------------

// The whole-day part of a date-time: its double cut toward zero. Whole-day
// comparisons compare this number (45723 is 2025-03-07).
int DayNumber(const COleDateTime& value);

// A set of weekdays in 7 bits, Sunday in the highest.
enum WeekdayMask : int {
    WeekdayMaskSaturday = 1 << 0,
    WeekdayMaskFriday = 1 << 1,
    WeekdayMaskThursday = 1 << 2,
    WeekdayMaskWednesday = 1 << 3,
    WeekdayMaskTuesday = 1 << 4,
    WeekdayMaskMonday = 1 << 5,
    WeekdayMaskSunday = 1 << 6,
    WeekdayMaskAll = 0x7F,
};

// The mask bit of a weekday as COleDateTime::GetDayOfWeek numbers them
// (1 = Sunday ... 7 = Saturday); 0 for any other number.
constexpr int WeekdayBit(int dayOfWeek)
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? 1 << (7 - dayOfWeek) : 0;
}

// How an item repeats; each kind has an interval n.
enum RepeatKind : int {
    RepeatEveryNDays = 1,        // every n days
    RepeatDaily = 2,             // every day
    RepeatWeekly = 3,            // on the WeekdayMask days every n weeks
    RepeatMonthlyOnDay = 4,      // on the start's day every n months
    RepeatMonthlyOnWeekday = 5,  // on the nth weekday every n months (nth 5 = last)
    RepeatYearlyOnDate = 6,      // on the date (solar or lunar) every n years
    RepeatYearlyOnWeekday = 7,   // on the nth weekday of the start's month every n years
};

// What the month-stepping functions do when the day does not exist in the
// target month.
enum MonthStepMode : int {
    MonthStepKeepDay = 0,        // keep it (the result is invalid)
    MonthStepNextMonthFirst = 1, // the first of the following month at 00:00:00
    MonthStepLastDay = 2,        // the target month's last day
    MonthStepSeekMonth = 3,      // step on month by month until a month has the day
};

// --- Calendar on (year, month, day) integers -------------------------------

// Gregorian rule: divisible by 4 and not by 100, or divisible by 400.
BOOL IsLeapYear(int year);
// The length of month 1-12 (February 29 in a leap year); 0 for another month.
int GetDaysInMonth(int year, int month);
// Day 1 up to the month's length.
BOOL IsValidDay(int year, int month, int day);

// ---------------------------------------------------------------------------
// Date arithmetic and recurrence text (common/DateArith.cpp).
//
// Invalid date-time values pass through the stepping functions unchanged, or
// make them return 0; nothing here shows anything to the user. Month-stepping
// functions take a MonthStepMode for a day the target month lacks. No function
// keeps state between calls: all of them may run on any thread.
// ---------------------------------------------------------------------------

// On (year, month, day) integers.
int PrevMonth(int& year, int& month);   // returns the new month
int NextMonth(int& year, int& month);   // returns the new month
void PrevDay(int& year, int& month, int& day);
// Adds n days; the date is left alone when it is not a valid day.
void AddDaysYMD(int& year, int& month, int& day, int n);
// The first triple becomes the Sunday, the second the Saturday of the week
// holding the date (both left alone for an invalid date).
void GetWeekBoundsYMD(int& year, int& month, int& day, int& year2, int& month2, int& day2);

// On date-time values.
COleDateTime GetEndOfDay(const COleDateTime& dt);  // same date, 23:59:59
// The date of dt at that time; an hour above 23 gives 23:59:59.
COleDateTime MakeDateTime(const COleDateTime& dt, int hour, int minute, int second);
// The date of dt at the current local time of day (CClock).
COleDateTime DateWithCurrentTime(const COleDateTime& dt);
// The date of the first with the time of the second; COleDateTime() (0.0) when
// either is invalid.
COleDateTime CombineDateTime(const COleDateTime& date, const COleDateTime& time);
// date = dt at 00:00:00, time = dt's time of day on day 0.
void SplitDateTime(const COleDateTime& dt, COleDateTime& date, COleDateTime& time);
// dt moved to that year and month, the day cut to the month's length.
COleDateTime ChangeYearMonth(const COleDateTime& dt, int year, int month);
int CompareDay(const COleDateTime& a, const COleDateTime& b);  // -1, 0, 1 by whole day
int DaysBetween(const COleDateTime& a, const COleDateTime& b); // DayNumber(b) - DayNumber(a)
// All three valid and start <= day <= end by whole days.
BOOL IsDayInRange(const COleDateTime& start, const COleDateTime& end, const COleDateTime& day);
double GetDayNumber(const COleDateTime& dt);
// Both valid and year, month and day agree.
BOOL IsSameDay(const COleDateTime& a, const COleDateTime& b);
// Compared to the minute (to the second with withSeconds): 0 equal, 1 when a is
// later, -1 when a is earlier.
int CompareDateTime(const COleDateTime& a, const COleDateTime& b, BOOL withSeconds);
COleDateTime SubtractOneDay(const COleDateTime& dt);
COleDateTime SubtractDays(const COleDateTime& dt, int n);
COleDateTime AddDays(const COleDateTime& dt, int n);
// n minutes back, second 0; dt unchanged when invalid or n < 1.
COleDateTime SubtractMinutes(const COleDateTime& dt, int n);
// first = dt + 1 day, last = first + 6 days.
void GetFollowingWeek(const COleDateTime& dt, COleDateTime& first, COleDateTime& last);
// How [s1, e1] lies against [s2, e2]: 0 apart (or s1 > e1), 1 it covers it, 2
// it starts inside it, 3 it ends inside it.
int GetRangeOverlap(const COleDateTime& s1, const COleDateTime& e1, const COleDateTime& s2,
                    const COleDateTime& e2);
// One month back, day and time kept (invalid when the month lacks the day).
COleDateTime SubtractOneMonth(const COleDateTime& dt);
// n months back; mode 2: a missing day becomes the month's last day at 00:00:00.
COleDateTime SubtractMonths(const COleDateTime& dt, int n, int mode);
// n months on; a missing day: mode 2 the month's last day at 23:23:59, mode 1
// the first of the month after at 00:00:00, other modes invalid.
COleDateTime AddMonths(const COleDateTime& dt, int n, int mode);
// One month on; a missing day: mode 1 the first of the month after at 00:00:00,
// mode 3 the next month that has the day, any other mode the last day at
// 23:23:59.
COleDateTime AddOneMonth(const COleDateTime& dt, int mode);
COleDateTime SubtractYears(const COleDateTime& dt, int n);
// n years on; when the day is missing (29 February) mode 0 tries 2n, 3n ...
// years, another mode applies AddMonths' rule. Invalid input comes back at
// once; a search that passes the year 9999 gives an invalid value.
COleDateTime AddYears(const COleDateTime& dt, int n, int mode);
// Twelve AddOneMonth steps with mode 0.
COleDateTime AddOneYear(const COleDateTime& dt);
// n months on, on the given day with dt's time when that month has it; else the
// month's last day at 23:23:59.
COleDateTime AddMonthsToDay(const COleDateTime& dt, int n, int day);
// dt moved n months on to the nth (1-4, 5 = last) weekday (1 = Sunday) of that
// month, time kept. 0 and dt untouched for an invalid dt, an nth outside 1-5, a
// weekday outside 1-7 or a month past the year 9999; else 1.
int AddMonthsNthWeekday(COleDateTime& dt, int n, int nth, int weekday);
// dt becomes the nth weekday of that month of its year (the last one when the
// month has fewer), time kept. 0 for an invalid dt, month or weekday; else 1.
int SetNthWeekdayOfMonth(COleDateTime& dt, int month, int nth, int weekday);
// Which occurrence (1-5) of its weekday dt is in its month; 0 when invalid.
int GetWeekdayOrdinal(const COleDateTime& dt);
// Sunday 00:00:00 and Saturday 23:59:59 of dt's week; 0 and nothing written
// for an invalid dt.
int GetWeekRange(const COleDateTime& dt, COleDateTime& first, COleDateTime& last);
// TRUE when a mask day of dt's week (Sunday first, at dt's time of day) lies
// after the running reference and within n days of it.
BOOL CheckWeekdayMask(const COleDateTime& dt, int mask, int n);
// The first mask day of dt's week at 00:00:00; Saturday 23:59:59 for an empty
// mask.
COleDateTime GetFirstMaskedDay(const COleDateTime& dt, int mask);
// The first mask day of dt's week on or after dt's day, at 23:59:59; dt when
// there is none.
COleDateTime GetNextMaskedDay(const COleDateTime& dt, int mask);
// The lunar date of dt: 1, or 0 with all fields -1 when dt is invalid or
// outside solar 1841-01-23 .. 2043-12-31. The second form also says whether
// the day lies in a leap month.
int SolarToLunarYMD(const COleDateTime& dt, int& year, int& month, int& day);
int SolarToLunarYMD(const COleDateTime& dt, int& year, int& month, int& day, BOOL& leapMonth);
// A lunar date (of the ordinary month, never the leap month of that number) to
// solar: 1, or 0 with all fields -1.
int LunarToSolarYMD(int& year, int& month, int& day);
// The first occurrence of a series (RepeatKind kind, interval n, WeekdayMask
// mask) from start whose day is after ref's day; out holds it. TRUE when it
// is valid, after ref and not after end. A series that cannot move forward
// (an interval of 0, a step past the year 9999) ends the search with FALSE.
BOOL FindOccurrenceInRange(const COleDateTime& ref, const COleDateTime& start,
                           const COleDateTime& end, int kind, int n, int mask,
                           COleDateTime& out, BOOL lunar);

// The program's interface language id (1042 = Korean). The planner runs in
// Korean only; texts that depend on the language take the id as an argument
// defaulting to this, so both forms stay reachable.
WORD UILanguageId();
constexpr WORD kLanguageKorean = 1042;

// Korean texts; "" for an invalid value.
QString FormatDate(const COleDateTime& dt);            // "2025년 03월 07일"
QString FormatYearMonth(const COleDateTime& dt);       // "2025년 03월"
QString FormatMonthDay(const COleDateTime& dt);        // "03월 07일"
QString FormatShortDateTime(const COleDateTime& dt);   // "25-03-07 09:30"
// Weekday 1 (Sunday) .. 7: "일" .. "토" with shortName, else "일요일" ..
// "토요일"; "" for other values.
QString GetWeekdayName(int weekday, BOOL shortName);
// The Korean text of a repetition rule ("매 1주 월, 수요일 마다"); "-" for a
// kind outside 1-7.
QString GetRepeatDescription(const COleDateTime& start, int kind, int n, int mask, int nth,
                             BOOL lunar);
