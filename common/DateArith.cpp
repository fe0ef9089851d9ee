// Date arithmetic and recurrence text on COleDateTime values. The functions
// keep no state between calls; "now" comes from the installed CClock.
#include "common/DateUtil.h"

#include <algorithm>
#include <functional>

#include <QStringList>

#include "common/SolarToLunar.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"

namespace {

// Steps dates by days, months, years and weekday patterns, and finds the next day a repeating
// series falls on. Bad input never throws: it is returned as it came or turned into an
// invalid-status value, so callers check IsValid after each step. Month arithmetic goes through
// ShiftMonth, which treats (year, month) as one running month count and rejects years outside
// 100..9999. TargetMonth also reports whether the day exists in the target month, and each
// caller's mode decides what happens when it does not. FindOccurrenceInRange builds a one-step
// function for each series kind and walks it forward past a reference day.
constexpr int kMaxYear = 9999;
constexpr int kMinYear = 100;

bool IsValid(const COleDateTime& dt)
{
    return dt.GetStatus() == COleDateTime::valid;
}

// The "no result" value for month and year steps: default-constructed, then marked invalid, so
// IsValid rejects it and later steps pass it through unchanged.
COleDateTime InvalidDateTime()
{
    COleDateTime dt;
    dt.SetStatus(COleDateTime::invalid);
    return dt;
}

// Moves (year, month) by n months; false when the result leaves the years a
// date-time value can hold.
bool ShiftMonth(int year, int month, long long n, int& outYear, int& outMonth)
{
    // The long long total keeps year * 12 plus a large n from overflowing. Example: January 2024
    // minus 2 gives index 24288 + 0 - 2 = 24286, so y = 2023 and m = 10, which is November 2023.
    const long long index = static_cast<long long>(year) * 12 + (month - 1) + n;
    long long y = index / 12;
    long long m = index % 12;
    // C++ division truncates toward zero, so a negative index leaves a negative remainder; this
    // turns the result into floor division so the month stays in 0..11.
    if (m < 0) {
        m += 12;
        --y;
    }
    if (y < kMinYear || y > kMaxYear)
        return false;
    outYear = static_cast<int>(y);
    outMonth = static_cast<int>(m) + 1;
    return true;
}

bool MaskHasWeekday(int mask, int weekday)
{
    return (mask & WeekdayBit(weekday)) != 0;
}

// dt n months on (or back); a day the target month lacks is handled by the
// caller through dayMissing.
struct MonthTarget {
    bool inRange = false;
    int year = 0;
    int month = 0;
    bool dayMissing = false;
};

// Example: 31 January stepped one month lands on February, where 31 is above 28 or 29, so
// dayMissing is set and the caller's mode decides the result.
MonthTarget TargetMonth(const COleDateTime& dt, long long n)
{
    MonthTarget t;
    t.inRange = ShiftMonth(dt.GetYear(), dt.GetMonth(), n, t.year, t.month);
    if (t.inRange)
        t.dayMissing = dt.GetDay() > GetDaysInMonth(t.year, t.month);
    return t;
}

COleDateTime SameTimeOn(const COleDateTime& dt, int year, int month, int day)
{
    return COleDateTime(year, month, day, dt.GetHour(), dt.GetMinute(), dt.GetSecond());
}

// Month-day a step lands on when the target month is short: the last day at
// 23:23:59. The odd time is what the stored series data have always carried.
COleDateTime ShortMonthLastDay(int year, int month)
{
    return COleDateTime(year, month, GetDaysInMonth(year, month), 23, 23, 59);
}

COleDateTime FirstOfFollowingMonth(int year, int month)
{
    // December rolls over to January of the next year through NextMonth; for example (2023, 12)
    // gives 1 January 2024 at 00:00.
    int y = year, m = month;
    NextMonth(y, m);
    return COleDateTime(y, m, 1, 0, 0, 0);
}

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// --- (year, month, day) integers -------------------------------------------

int PrevMonth(int& year, int& month)
{
    // Changes the year in place when January wraps back to December, and returns the new month.
    if (month <= 1) {
        month = 12;
        --year;
    } else {
        --month;
    }
    return month;
}

int NextMonth(int& year, int& month)
{
    if (month >= 12) {
        month = 1;
        ++year;
    } else {
        ++month;
    }
    return month;
}

void PrevDay(int& year, int& month, int& day)
{
    // Example: 1 March 2024 steps back to 29 February 2024 because the day count comes from the
    // month after the step.
    if (day > 1) {
        --day;
        return;
    }
    PrevMonth(year, month);
    day = GetDaysInMonth(year, month);
}

void AddDaysYMD(int& year, int& month, int& day, int n)
{
    const COleDateTime dt = AddDays(COleDateTime(year, month, day, 0, 0, 0), n);
    // If the step leaves the valid range, the three integers stay as they were.
    if (!IsValid(dt))
        return;
    year = dt.GetYear();
    month = dt.GetMonth();
    day = dt.GetDay();
}

void GetWeekBoundsYMD(int& year, int& month, int& day, int& year2, int& month2, int& day2)
{
    COleDateTime first, last;
    // On failure the six outputs are untouched; on success they hold the first and last day of
    // dt's week as GetWeekRange defines it.
    if (!GetWeekRange(COleDateTime(year, month, day, 0, 0, 0), first, last))
        return;
    year = first.GetYear();
    month = first.GetMonth();
    day = first.GetDay();
    year2 = last.GetYear();
    month2 = last.GetMonth();
    day2 = last.GetDay();
}

// --- date-time values -------------------------------------------------------

COleDateTime GetEndOfDay(const COleDateTime& dt)
{
    return MakeDateTime(dt, 23, 59, 59);
}

COleDateTime MakeDateTime(const COleDateTime& dt, int hour, int minute, int second)
{
    if (!IsValid(dt))
        return dt;
    // Any hour above 23 clamps the whole time to 23:59:59 and ignores the minute and second
    // passed. An invalid dt is returned as it came.
    if (hour > 23) {
        hour = 23;
        minute = 59;
        second = 59;
    }
    return COleDateTime(dt.GetYear(), dt.GetMonth(), dt.GetDay(), hour, minute, second);
}

COleDateTime DateWithCurrentTime(const COleDateTime& dt)
{
    const COleDateTime now = CClock::Current().Now();
    return MakeDateTime(dt, now.GetHour(), now.GetMinute(), now.GetSecond());
}

COleDateTime CombineDateTime(const COleDateTime& date, const COleDateTime& time)
{
    // With either input invalid, the result is a default-constructed value rather than the invalid
    // input.
    if (!IsValid(date) || !IsValid(time))
        return COleDateTime();
    return MakeDateTime(date, time.GetHour(), time.GetMinute(), time.GetSecond());
}

void SplitDateTime(const COleDateTime& dt, COleDateTime& date, COleDateTime& time)
{
    if (!IsValid(dt)) {
        date = dt;
        time = dt;
        return;
    }
    // The time output is a default value with only the clock fields set, so only its hour, minute
    // and second are meaningful.
    date = MakeDateTime(dt, 0, 0, 0);
    time = COleDateTime();
    time.SetTime(dt.GetHour(), dt.GetMinute(), dt.GetSecond());
}

COleDateTime ChangeYearMonth(const COleDateTime& dt, int year, int month)
{
    // Only the month is range-checked; the day is clamped to the target month's length. Example:
    // 31 January moved to February 2023 gives 28 February with the same time.
    if (!IsValid(dt) || month < 1 || month > 12)
        return dt;
    return SameTimeOn(dt, year, month, std::min(dt.GetDay(), GetDaysInMonth(year, month)));
}

int CompareDay(const COleDateTime& a, const COleDateTime& b)
{
    // Compares whole days only: two times on the same day compare equal whatever their clocks.
    const int da = DayNumber(a);
    const int db = DayNumber(b);
    return da < db ? -1 : (da > db ? 1 : 0);
}

int DaysBetween(const COleDateTime& a, const COleDateTime& b)
{
    // Positive when b is the later day; the time of day plays no part.
    return DayNumber(b) - DayNumber(a);
}

BOOL IsDayInRange(const COleDateTime& start, const COleDateTime& end, const COleDateTime& day)
{
    if (!IsValid(start) || !IsValid(end) || !IsValid(day))
        return FALSE;
    return CompareDay(start, day) <= 0 && CompareDay(day, end) <= 0;
}

double GetDayNumber(const COleDateTime& dt)
{
    return DayNumber(dt);
}

BOOL IsSameDay(const COleDateTime& a, const COleDateTime& b)
{
    return IsValid(a) && IsValid(b) && a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth()
        && a.GetDay() == b.GetDay();
}

int CompareDateTime(const COleDateTime& a, const COleDateTime& b, BOOL withSeconds)
{
    // Compares fields from year down to minute or second. With withSeconds FALSE, both seconds are
    // zeroed, so 10:05:59 and 10:05:00 compare equal.
    const int fa[] = {a.GetYear(), a.GetMonth(), a.GetDay(), a.GetHour(), a.GetMinute(),
                      withSeconds ? a.GetSecond() : 0};
    const int fb[] = {b.GetYear(), b.GetMonth(), b.GetDay(), b.GetHour(), b.GetMinute(),
                      withSeconds ? b.GetSecond() : 0};
    for (int i = 0; i < 6; ++i) {
        if (fa[i] != fb[i])
            return fa[i] > fb[i] ? 1 : -1;
    }
    return 0;
}

COleDateTime SubtractOneDay(const COleDateTime& dt)
{
    return AddDays(dt, -1);
}

COleDateTime SubtractDays(const COleDateTime& dt, int n)
{
    // A zero or negative n leaves dt unchanged instead of moving it forward.
    return n > 0 ? AddDays(dt, -n) : dt;
}

COleDateTime AddDays(const COleDateTime& dt, int n)
{
    if (!IsValid(dt))
        return dt;
    return dt + COleDateTimeSpan(n, 0, 0, 0);
}

COleDateTime SubtractMinutes(const COleDateTime& dt, int n)
{
    if (!IsValid(dt) || n < 1)
        return dt;
    COleDateTime day = dt;
    // Whole days come off first, so the step below never borrows more than one day.
    if (n >= 1440) {
        day = AddDays(day, -(n / 1440));
        n %= 1440;
    }
    const int minuteOfDay = dt.GetHour() * 60 + dt.GetMinute();
    int newMinute;
    // Example: 00:30 minus 45 minutes: 45 > 30, so the day goes back one and newMinute = 30 + 1440
    // - 45 = 1425, which is 23:45. Seconds always end at 0.
    if (n > minuteOfDay) {
        day = AddDays(day, -1);
        newMinute = minuteOfDay + 1440 - n;
    } else {
        newMinute = minuteOfDay - n;
    }
    return MakeDateTime(day, newMinute / 60, newMinute % 60, 0);
}

void GetFollowingWeek(const COleDateTime& dt, COleDateTime& first, COleDateTime& last)
{
    // The seven days from the day after dt onward, each keeping dt's time.
    first = AddDays(dt, 1);
    last = AddDays(first, 6);
}

int GetRangeOverlap(const COleDateTime& s1, const COleDateTime& e1, const COleDateTime& s2,
                    const COleDateTime& e2)
{
    // Result codes: 0 no overlap, which includes a first range starting after the second ends; 1
    // the first covers the second; 2 the first starts inside the second; 3 the first starts at or
    // before s2 and ends inside the second.
    if (s1 > e1 || e1 < s2)
        return 0;
    if (s1 <= s2 && e1 >= e2)
        return 1;
    if (s2 < s1 && s1 <= e2)
        return 2;
    if (e1 >= s2 && e1 <= e2)
        return 3;
    return 0;
}

COleDateTime SubtractOneMonth(const COleDateTime& dt)
{
    return SubtractMonths(dt, 1, 0);
}

COleDateTime SubtractMonths(const COleDateTime& dt, int n, int mode)
{
    if (!IsValid(dt))
        return dt;
    const MonthTarget t = TargetMonth(dt, -static_cast<long long>(n));
    if (!t.inRange)
        return InvalidDateTime();
    // Only mode 2 returns a value here: the target month's last day at midnight. That differs from
    // AddMonths, which uses 23:23:59. Example: 31 March minus 1 gives 28 or 29 February at 00:00.
    // Any other mode gives the invalid value.
    if (t.dayMissing) {
        if (mode == 2)
            return COleDateTime(t.year, t.month, GetDaysInMonth(t.year, t.month), 0, 0, 0);
        return InvalidDateTime();
    }
    return SameTimeOn(dt, t.year, t.month, dt.GetDay());
}

COleDateTime AddMonths(const COleDateTime& dt, int n, int mode)
{
    if (!IsValid(dt))
        return dt;
    const MonthTarget t = TargetMonth(dt, n);
    if (!t.inRange)
        return InvalidDateTime();
    // Example: 31 January 2023 plus 1. Mode 2 gives 28 February 23:23:59, mode 1 gives 1 March
    // 00:00, and any other mode gives the invalid value.
    if (t.dayMissing) {
        if (mode == 2)
            return ShortMonthLastDay(t.year, t.month);
        if (mode == 1)
            return FirstOfFollowingMonth(t.year, t.month);
        return InvalidDateTime();
    }
    return SameTimeOn(dt, t.year, t.month, dt.GetDay());
}

COleDateTime AddOneMonth(const COleDateTime& dt, int mode)
{
    if (!IsValid(dt))
        return dt;
    MonthTarget t = TargetMonth(dt, 1);
    if (!t.inRange)
        return InvalidDateTime();
    if (!t.dayMissing)
        return SameTimeOn(dt, t.year, t.month, dt.GetDay());
    // Unlike AddMonths, any mode other than 1 or 3 (0 included) falls through to the short month's
    // last day. Mode 3 instead moves on to the next month that has the day, so 31 January gives 31
    // March.
    if (mode == 1)
        return FirstOfFollowingMonth(t.year, t.month);
    if (mode == 3) {
        // At most two steps: no two months in a row are both short of a day.
        while (dt.GetDay() > GetDaysInMonth(t.year, t.month)) {
            if (!ShiftMonth(t.year, t.month, 1, t.year, t.month))
                return InvalidDateTime();
        }
        return SameTimeOn(dt, t.year, t.month, dt.GetDay());
    }
    return ShortMonthLastDay(t.year, t.month);
}

COleDateTime SubtractYears(const COleDateTime& dt, int n)
{
    // Always uses mode 2, so 29 February 2024 minus one year gives 28 February 2023 at 00:00.
    return SubtractMonths(dt, 12 * n, 2);
}

COleDateTime AddYears(const COleDateTime& dt, int n, int mode)
{
    if (!IsValid(dt))
        return dt;
    // Only 29 February can be missing; later multiples of n reach a leap year
    // or leave the years a value can hold, which ends the search.
    for (long long k = 1;; ++k) {
        // Mode 0 retries with 2n, 3n and so on years. Example: 29 February 2024 plus 1 tries 2025,
        // 2026 and 2027, then gives 29 February 2028. Any other mode hands the first miss to
        // AddMonths.
        const long long months = 12LL * n * k;
        int year = 0, month = 0;
        if (!ShiftMonth(dt.GetYear(), dt.GetMonth(), months, year, month))
            return InvalidDateTime();
        if (dt.GetDay() <= GetDaysInMonth(year, month))
            return SameTimeOn(dt, year, month, dt.GetDay());
        if (mode != 0)
            return AddMonths(dt, 12 * n, mode);
    }
}

COleDateTime AddOneYear(const COleDateTime& dt)
{
    // A day up to the 28th is in every month, so the twelve monthly steps
    // below land on the same day and time a year on; repetition code steps
    // many series by years.
    if (IsValid(dt)) {
        const int day = dt.GetDay();
        if (day <= 28) {
            const int year = dt.GetYear() + 1;
            return year > kMaxYear ? InvalidDateTime() : SameTimeOn(dt, year, dt.GetMonth(), day);
        }
    }
    // Days 29 to 31 take twelve AddOneMonth steps, and the first short month clamps the day for
    // all later steps. Example: 31 January 2023 gives 28 February 23:23:59, and 28 January 2024
    // 23:23:59 by the end.
    COleDateTime result = dt;
    for (int i = 0; i < 12 && IsValid(result); ++i)
        result = AddOneMonth(result, 0);
    return result;
}

COleDateTime AddMonthsToDay(const COleDateTime& dt, int n, int day)
{
    // Steps with mode 2, then moves to the requested day with dt's time when the landed month has
    // that day. Otherwise it keeps the short month's last day at 23:23:59.
    const COleDateTime stepped = AddMonths(dt, n, 2);
    if (!IsValid(stepped))
        return stepped;
    if (IsValidDay(stepped.GetYear(), stepped.GetMonth(), day))
        return SameTimeOn(dt, stepped.GetYear(), stepped.GetMonth(), day);
    return stepped;
}

int AddMonthsNthWeekday(COleDateTime& dt, int n, int nth, int weekday)
{
    if (!IsValid(dt) || nth < 1 || nth > 5 || weekday < 1 || weekday > 7)
        return 0;
    int year = 0, month = 0;
    if (!ShiftMonth(dt.GetYear(), dt.GetMonth(), n, year, month))
        return 0;
    int day;
    // Example of the nth 1..4 case: the 1st is a Wednesday (4) and the 2nd Monday (2) is wanted.
    // w1 > weekday, so day = 2 * 7 + 1 + (2 - 4) = 13. The largest day this can give is 28.
    if (nth <= 4) {
        const int w1 = COleDateTime(year, month, 1, 0, 0, 0).GetDayOfWeek();
        day = w1 <= weekday ? (nth - 1) * 7 + 1 + (weekday - w1) : nth * 7 + 1 + (weekday - w1);
    } else {
        // nth 5 means the last such weekday. Example: a 31-day month ending on Tuesday (3),
        // looking for Friday (6): 31 + 3 - 7 = 27.
        const int length = GetDaysInMonth(year, month);
        const int wLast = COleDateTime(year, month, length, 0, 0, 0).GetDayOfWeek();
        day = wLast >= weekday ? length - (wLast - weekday) : length + (weekday - wLast) - 7;
    }
    const COleDateTime result = SameTimeOn(dt, year, month, day);
    // On failure dt is left unchanged and 0 is returned.
    if (!IsValid(result))
        return 0;
    dt = result;
    return 1;
}

int SetNthWeekdayOfMonth(COleDateTime& dt, int month, int nth, int weekday)
{
    if (!IsValid(dt) || month < 1 || month > 12 || weekday < 1 || weekday > 7)
        return 0;
    const int year = dt.GetYear();
    // Uses dt's own year. Example: a 30-day month whose 1st is a Wednesday (4), looking for Sunday
    // (1): firstMatch = 1 + 4 = 5 and count = 25 / 7 + 1 = 4, so nth 5 picks the 26th.
    const int w1 = COleDateTime(year, month, 1, 0, 0, 0).GetDayOfWeek();
    const int firstMatch = 1 + (weekday - w1 + 7) % 7;
    const int length = GetDaysInMonth(year, month);
    const int count = (length - firstMatch) / 7 + 1;
    // An nth the month does not reach (or below 1) takes the last match.
    const int pick = (nth >= 1 && nth <= count) ? nth : count;
    dt = SameTimeOn(dt, year, month, firstMatch + 7 * (pick - 1));
    return 1;
}

int GetWeekdayOrdinal(const COleDateTime& dt)
{
    if (!IsValid(dt))
        return 0;
    // Days 1–7 give 1, 8–14 give 2, and so on up to 29–31, which give 5; AddMonthsNthWeekday reads
    // 5 as the last such weekday.
    return (dt.GetDay() - 1) / 7 + 1;
}

int GetWeekRange(const COleDateTime& dt, COleDateTime& first, COleDateTime& last)
{
    if (!IsValid(dt))
        return 0;
    // Moves back to the day whose GetDayOfWeek is 1, then on to the one whose value is 7. On
    // failure first and last are untouched.
    const COleDateTime sunday = AddDays(dt, 1 - dt.GetDayOfWeek());
    const COleDateTime saturday = AddDays(sunday, 6);
    if (!IsValid(sunday) || !IsValid(saturday))
        return 0;
    first = MakeDateTime(sunday, 0, 0, 0);
    last = GetEndOfDay(saturday);
    return 1;
}

BOOL CheckWeekdayMask(const COleDateTime& dt, int mask, int n)
{
    if (!IsValid(dt))
        return FALSE;
    // Walks the masked weekdays of dt's week in order. A masked day at or before ref moves ref and
    // its n-day limit there. The result is TRUE once a masked day falls 1..n days after ref.
    // Example: dt a Wednesday with Monday and Thursday masked: n = 2 gives FALSE (the limit after
    // Monday is Wednesday), n = 3 gives TRUE.
    COleDateTime ref = dt;
    COleDateTime limit = AddDays(ref, n);
    const int dtWeekday = dt.GetDayOfWeek();
    for (int weekday = 1; weekday <= 7; ++weekday) {
        if (!MaskHasWeekday(mask, weekday))
            continue;
        const COleDateTime day = AddDays(dt, weekday - dtWeekday);
        if (!IsValid(day))
            continue;
        if (day > ref && day <= limit)
            return TRUE;
        if (day <= ref) {
            ref = day;
            limit = AddDays(day, n);
        }
    }
    return FALSE;
}

COleDateTime GetFirstMaskedDay(const COleDateTime& dt, int mask)
{
    if (!IsValid(dt))
        return dt;
    // The first masked weekday of dt's week, at midnight. With an empty mask the result is the end
    // (23:59:59) of the week's day 7.
    const int dtWeekday = dt.GetDayOfWeek();
    for (int weekday = 1; weekday <= 7; ++weekday) {
        if (MaskHasWeekday(mask, weekday))
            return MakeDateTime(AddDays(dt, weekday - dtWeekday), 0, 0, 0);
    }
    return GetEndOfDay(AddDays(dt, 7 - dtWeekday));
}

COleDateTime GetNextMaskedDay(const COleDateTime& dt, int mask)
{
    if (!IsValid(dt))
        return dt;
    const int dtWeekday = dt.GetDayOfWeek();
    // Searches from dt's own weekday onward, so today counts. If no masked day remains, dt is
    // returned unchanged.
    for (int weekday = dtWeekday; weekday <= 7; ++weekday) {
        if (MaskHasWeekday(mask, weekday))
            return GetEndOfDay(AddDays(dt, weekday - dtWeekday));
    }
    return dt;
}

int SolarToLunarYMD(const COleDateTime& dt, int& year, int& month, int& day, BOOL& leapMonth)
{
    // Outputs are reset before any check, so every failure leaves -1 in the three numbers and
    // FALSE in leapMonth.
    year = month = day = -1;
    leapMonth = FALSE;
    if (!IsValid(dt))
        return 0;
    LunarDate lunar;
    if (!CSolarToLunar::SolarToLunar(dt.GetYear(), dt.GetMonth(), dt.GetDay(), lunar))
        return 0;
    year = lunar.year;
    month = lunar.month;
    day = lunar.day;
    leapMonth = lunar.isLeapMonth ? TRUE : FALSE;
    return 1;
}

int SolarToLunarYMD(const COleDateTime& dt, int& year, int& month, int& day)
{
    BOOL leapMonth = FALSE;
    return SolarToLunarYMD(dt, year, month, day, leapMonth);
}

int LunarToSolarYMD(int& year, int& month, int& day)
{
    // Anniversaries on a lunar date are kept in the ordinary month of that
    // number, also in a year that adds a leap month after it.
    SolarDate solar;
    // On failure all three numbers become -1; on success they are replaced by the solar date.
    if (!CSolarToLunar::LunarToSolar(year, month, day, 0, solar)) {
        year = month = day = -1;
        return 0;
    }
    year = solar.year;
    month = solar.month;
    day = solar.day;
    return 1;
}

BOOL FindOccurrenceInRange(const COleDateTime& ref, const COleDateTime& start,
                           const COleDateTime& end, int kind, int n, int mask,
                           COleDateTime& out, BOOL /*lunar: the yearly step is the same*/)
{
    // TRUE only when out ends valid, after ref and no later than end. out is set even on failure,
    // so callers must read the return value.
    out = start;
    if (!IsValid(ref) || !IsValid(start) || !IsValid(end))
        return FALSE;

    const auto inRange = [&]() {
        return IsValid(out) && out <= end && out > ref ? TRUE : FALSE;
    };

    // This kind takes a single jump from start and does not loop past ref. With none of the low
    // seven mask bits set, it jumps n whole weeks.
    if (kind == 3) {
        const int w = start.GetDayOfWeek();
        int days = 0;
        if ((mask & 0x7F) == 0) {
            days = 7 * n;
        } else {
            for (int d = w + 1; d <= 7 && days == 0; ++d) {
                if (MaskHasWeekday(mask, d))
                    days = d - w;
            }
            // With no masked day later in start's week, it jumps to the first masked day n - 1
            // weeks further on. Example: start Wednesday (4), only Monday (2) masked, n = 2: (1) *
            // 7 + 3 + 2 = 12 days, Monday of the week after next.
            for (int d = 1; d <= w && days == 0; ++d) {
                if (MaskHasWeekday(mask, d))
                    days = (n - 1) * 7 + (7 - w) + d;
            }
        }
        if (days <= 0)
            return FALSE;
        out = AddDays(start, days);
        return inRange();
    }

    // One step from the current candidate; an invalid value ends the search.
    std::function<COleDateTime(const COleDateTime&)> step;
    const int startDay = start.GetDay();
    const int startMonth = start.GetMonth();
    const int startWeekday = start.GetDayOfWeek();
    int year = start.GetYear();
    switch (kind) {
    case 1:
        // A zero or negative n leaves next no later than out, which ends the loop below with
        // FALSE.
        step = [n](const COleDateTime& cur) { return AddDays(cur, n); };
        break;
    case 2:
        // This kind steps one day at a time and ignores n.
        step = [](const COleDateTime& cur) { return AddDays(cur, 1); };
        break;
    case 4:
        if (n < 1)
            return FALSE;
        step = [n, startDay](const COleDateTime& cur) { return AddMonthsToDay(cur, n, startDay); };
        break;
    case 5: {
        if (n < 1)
            return FALSE;
        const int nth = GetWeekdayOrdinal(start);
        // The first step (0 months) puts the start on its own nth weekday.
        if (!AddMonthsNthWeekday(out, 0, nth, startWeekday))
            return FALSE;
        step = [n, nth, startWeekday](const COleDateTime& cur) {
            COleDateTime next = cur;
            return AddMonthsNthWeekday(next, n, nth, startWeekday) ? next : InvalidDateTime();
        };
        break;
    }
    case 6:
        if (year < 1000 || n < 1)
            return FALSE;
        // The lambda ignores its argument and advances the captured local year, so each call moves
        // on from the year the last call reached. Example: 29 February 2024 with n = 1 returns 29
        // February 2028.
        step = [&year, n, start, startMonth, startDay](const COleDateTime&) {
            // A date the year lacks (29 February) is skipped, n years at a time.
            for (year += n; year <= kMaxYear; year += n) {
                if (IsValidDay(year, startMonth, startDay))
                    return SameTimeOn(start, year, startMonth, startDay);
            }
            return InvalidDateTime();
        };
        break;
    case 7: {
        const int nth = GetWeekdayOrdinal(start);
        COleDateTime base(start.GetYear(), startMonth, 1, 0, 0, 0);
        // The mutable base carries the year from one call to the next; each call adds n years to
        // the first of start's month, then picks that month's nth start weekday.
        step = [base, n, nth, startMonth, startWeekday](const COleDateTime&) mutable {
            base = AddYears(base, n, 2);
            if (!IsValid(base) || !SetNthWeekdayOfMonth(base, startMonth, nth, startWeekday))
                return InvalidDateTime();
            return base;
        };
        break;
    }
    default:
        return FALSE;
    }

    while (true) {
        // The walk stops as soon as out is on a day after ref or after end; the range is checked
        // only once, at the end.
        if (IsValid(out) && CompareDay(out, ref) > 0)
            break;
        if (CompareDay(out, end) > 0)
            break;
        const COleDateTime next = step(out);
        // A step that fails or does not advance returns FALSE, so a series can never loop forever.
        if (!IsValid(next) || next <= out)
            return FALSE;  // the series cannot move forward: no result
        out = next;
    }
    return inRange();
}

// --- texts ------------------------------------------------------------------

WORD UILanguageId()
{
    // Returns the Korean identifier whatever the system is set to.
    return kLanguageKorean;
}

QString FormatDate(const COleDateTime& dt)
{
    if (!IsValid(dt))
        return QString();
    // Four-digit year, two-digit month and day, each number followed by its unit.
    return QString::asprintf("%04d년 %02d월 %02d일", dt.GetYear(), dt.GetMonth(), dt.GetDay());
}

QString FormatYearMonth(const COleDateTime& dt)
{
    if (!IsValid(dt))
        return QString();
    return QString::asprintf("%04d년 %02d월", dt.GetYear(), dt.GetMonth());
}

QString FormatMonthDay(const COleDateTime& dt)
{
    if (!IsValid(dt))
        return QString();
    return QString::asprintf("%02d월 %02d일", dt.GetMonth(), dt.GetDay());
}

QString FormatShortDateTime(const COleDateTime& dt)
{
    if (!IsValid(dt))
        return QString();
    // Two-digit year: 5 March 2024 at 09:07 gives "24-03-05 09:07".
    return QString::asprintf("%02d-%02d-%02d %02d:%02d", dt.GetYear() % 100, dt.GetMonth(),
                             dt.GetDay(), dt.GetHour(), dt.GetMinute());
}

QString GetWeekdayName(int weekday, BOOL shortName)
{
    if (weekday < 1 || weekday > 7)
        return QString();
    // The seven names sit under consecutive string ids, weekday 1 at the base id of the short or
    // the full set.
    return StringTableText((shortName ? IDS_10164 : IDS_10389) + weekday - 1);
}

QString GetRepeatDescription(const COleDateTime& start, int kind, int n, int mask, int nth,
                             BOOL lunar)
{
    const QString weekdayName = GetWeekdayName(start.GetDayOfWeek(), FALSE);
    switch (kind) {
    // Kinds 1 and 2 share one text; an n below 2 gives the every-day wording without a number.
    case 1:
    case 2:
        return n < 2 ? Utf8("매일") : QString::asprintf("매 %d일 마다", n);
    case 3: {
        // Lists the short names of the masked weekdays in weekday order, joined by commas, after
        // the week count.
        QStringList names;
        for (int weekday = 1; weekday <= 7; ++weekday) {
            if (MaskHasWeekday(mask, weekday))
                names << GetWeekdayName(weekday, TRUE);
        }
        return QString::asprintf("매 %d주 ", n) + names.join(QStringLiteral(", "))
            + Utf8("요일 마다");
    }
    case 4:
        return QString::asprintf("매 %d달 마다 %02d일", n, start.GetDay());
    case 5:
        // As in AddMonthsNthWeekday, nth 5 uses the "last" wording instead of a number.
        if (nth == 5)
            return QString::asprintf("매 %d달 마지막 ", n) + weekdayName;
        return QString::asprintf("매 %d달 %d번째 ", n, nth) + weekdayName;
    case 6:
        // The lunar text ignores n and shows the lunar month and day of start. If start has no
        // lunar date, it falls back to the dash.
        if (lunar) {
            int y = -1, m = -1, d = -1;
            if (!SolarToLunarYMD(start, y, m, d))
                return QStringLiteral("-");  // no lunar date to show
            return QString::asprintf("매년 %02d월 %02d일(음)", m, d);
        }
        return QString::asprintf("매 %d년 %02d월%02d일", n, start.GetMonth(), start.GetDay());
    case 7:
        // nth 5 again takes the "last" wording, here with start's month.
        if (nth == 5)
            return QString::asprintf("매 %d년 %02d월 마지막 ", n, start.GetMonth()) + weekdayName;
        return QString::asprintf("매 %d년 %02d월 %d번째 ", n, start.GetMonth(), nth) + weekdayName;
    default:
        return QStringLiteral("-");
    }
}
