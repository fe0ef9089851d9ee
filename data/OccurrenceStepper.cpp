/*
 * Turns a repeating task or appointment into a RepeatSeries and walks its occurrences lazily over
 * a range. The constructor runs Begin once, which places the walk a little before the range in
 * closed form and leaves m_done set when nothing can occur. Next hands out buffered spans and
 * calls Step only when the buffer is empty. Step ends the walk past the series or range end;
 * otherwise the kind's Step method emits zero or more spans through Emit and moves m_start on. A
 * weekly step can emit up to seven spans, hence the m_pending buffer.
 */
#include "data/OccurrenceStepper.h"

#include <algorithm>
#include <cmath>

#include "common/DateUtil.h"
#include "common/SolarToLunar.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"

namespace {

constexpr qint64 kSecondsPerDay = 86400;
constexpr int kLastYear = 9999;

bool IsValid(const COleDateTime& dt)
{
    return dt.GetStatus() == COleDateTime::valid;
}

// Rounds toward minus infinity: FloorDiv(-7, 2) is -4 where plain division gives -3.
qint64 FloorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Whole seconds since 1899-12-30 00:00:00 on the linear time line.
qint64 SecondsOf(const COleDateTime& dt)
{
    // Rounded to the nearest second so floating error in the day fraction is dropped: 1.5 days
    // gives 129600.
    return std::llround((dt - COleDateTime()).m_span * double(kSecondsPerDay));
}

COleDateTime AtSeconds(qint64 seconds)
{
    return NormalizeToSeconds(COleDateTime() + COleDateTimeSpan(double(seconds) / double(kSecondsPerDay)));
}

qint64 MonthIndex(const COleDateTime& dt)
{
    // March 2024 gives 2024 * 12 + 2 = 24290; the difference of two indexes counts whole months.
    return qint64(dt.GetYear()) * 12 + dt.GetMonth() - 1;
}

COleDateTime WithoutSeconds(const COleDateTime& dt)
{
    if (!IsValid(dt))
        return dt;
    return MakeDateTime(dt, dt.GetHour(), dt.GetMinute(), 0);
}

} // namespace

BOOL MakeRepeatSeries(const CBaseData* record, RepeatSeries& series)
{
    // A null record leaves series untouched; otherwise series is reset first, so a FALSE return
    // carries no fields of an earlier series.
    if (!record)
        return FALSE;
    series = RepeatSeries();
    switch (record->GetDataType()) {
    case DT_PRIMARYTASK: {
        const auto* task = static_cast<const CPrimaryTask*>(record);
        if (task->Repeat == 0)
            return FALSE;
        series.kind = task->Repeat;
        series.interval = task->RepeatTime;
        series.mask = task->RepeatDayOfWeek;
        series.order = task->RepeatWeekOrder;
        // A task keeps the default lunar flag and the default times of day.
        series.isTask = TRUE;
        series.start = task->RepeatStartDate;
        series.end = task->GetRepeatEndTime();
        return TRUE;
    }
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE: {
        const auto* schedule = static_cast<const CSchedule*>(record);
        if (schedule->Repeat == 0)
            return FALSE;
        series.kind = schedule->Repeat;
        series.interval = schedule->RepeatTime;
        series.mask = schedule->RepeatDayOfWeek;
        series.order = schedule->RepeatWeekOrder;
        series.lunar = schedule->CalendarType == 1 ? TRUE : FALSE;
        series.start = schedule->GetRepeatBaseTime();
        series.end = schedule->GetRepeatEndTime();
        series.startTime = schedule->StartTime;
        series.endTime = schedule->EndTime;
        // SeekLunarYear builds later lunar occurrences with seconds 0, so the start and end are
        // brought to the same form.
        if (series.lunar) {
            series.start = WithoutSeconds(series.start);
            series.end = WithoutSeconds(series.end);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

COccurrenceStepper::COccurrenceStepper(const RepeatSeries& series, const COleDateTime& rangeStart,
                                       const COleDateTime& rangeEnd)
    : m_series(series), m_rangeStart(rangeStart), m_rangeEnd(rangeEnd)
{
    Begin();
}

BOOL COccurrenceStepper::Next(COleDateTime& occStart, COleDateTime& occEnd)
{
    // A step may emit nothing, so steps repeat until something is pending. Spans from the step
    // that ends the walk are still returned, since m_done is checked only once the buffer is
    // empty.
    while (m_pendingPos >= m_pending.size()) {
        if (m_done)
            return FALSE;
        m_pending.clear();
        m_pendingPos = 0;
        Step();
    }
    occStart = m_pending[m_pendingPos].first;
    occEnd = m_pending[m_pendingPos].second;
    ++m_pendingPos;
    return TRUE;
}

void COccurrenceStepper::Emit(const COleDateTime& occStart, const COleDateTime& occEnd)
{
    m_pending.emplace_back(occStart, occEnd);
}

void COccurrenceStepper::Begin()
{
    // Every early return leaves the walk done; only a kind that is positioned to the end clears
    // it.
    m_done = true;
    const RepeatSeries& s = m_series;
    // An empty range overlaps nothing; an invalid start or end walks nowhere.
    if (!IsValid(s.start) || !IsValid(s.end) || !IsValid(m_rangeStart) || !IsValid(m_rangeEnd)
        || m_rangeStart > m_rangeEnd)
        return;
    // An interval of 0 or below steps one unit.
    m_step = s.interval > 0 ? s.interval : 1;
    m_year = s.start.GetYear();
    m_month = s.start.GetMonth();
    m_day = s.start.GetDay();
    m_hour = s.start.GetHour();
    m_minute = s.start.GetMinute();
    m_second = s.start.GetSecond();
    m_weekday = s.start.GetDayOfWeek();

    switch (s.kind) {
    case RepeatEveryNDays:
    case RepeatDaily:
    case RepeatWeekly: {
        // Step k starts at base + k steps. The first step whose span
        // (k to k + 1) reaches the range start is at least
        // (rangeStart - base) / step - 1; one step less is taken for safety.
        COleDateTime base = s.start;
        m_stepSeconds = qint64(m_step) * kSecondsPerDay;
        if (s.kind == RepeatWeekly) {
            // Weeks count from the Sunday 00:00 of the week holding the start.
            COleDateTime saturday;
            if (!GetWeekRange(s.start, base, saturday))
                return;
            m_stepSeconds *= 7;
        }
        m_baseSeconds = SecondsOf(base);
        // Example: interval 1, range start 10.5 days after base: FloorDiv(907200, 86400) is 10, so
        // the walk starts at step 9, one empty turn before the range.
        m_index = std::max<qint64>(0, FloorDiv(SecondsOf(m_rangeStart) - m_baseSeconds, m_stepSeconds) - 1);
        // Step 0 keeps the base exactly instead of a value rounded through seconds.
        m_start = m_index == 0 ? base : AtSeconds(m_baseSeconds + m_index * m_stepSeconds);
        break;
    }
    case RepeatMonthlyOnDay: {
        // Step i lies i * n months after the start, on the start's day, and
        // exists only when that month has the day. Its span runs one month,
        // so steps two intervals before the range's month cannot reach it.
        const qint64 from = std::max<qint64>(0, FloorDiv(MonthIndex(m_rangeStart) - MonthIndex(s.start), m_step) - 2);
        // When no later month has the start's day through the year 9999, the walk stays done.
        if (from == 0)
            m_start = s.start;
        else if (!SeekValidIndex(from))
            return;
        break;
    }
    case RepeatMonthlyOnWeekday:
    case RepeatYearlyOnWeekday: {
        m_months = s.kind == RepeatMonthlyOnWeekday ? m_step : m_step * 12;
        // The first occurrence is the start itself; step j lies on the
        // order-th weekday j steps of months later.
        qint64 from = 0;
        if (s.order >= 1 && s.order <= 5)
            from = std::max<qint64>(0, FloorDiv(MonthIndex(m_rangeStart) - MonthIndex(s.start), m_months) - 2);
        m_start = s.start;
        if (from > 0) {
            // This bound also keeps the month count within int before the cast below.
            if (from * m_months > qint64(kLastYear) * 12)
                return;
            if (!AddMonthsNthWeekday(m_start, int(from * m_months), s.order, m_weekday))
                return;
        }
        break;
    }
    case RepeatYearlyOnDate:
        if (s.lunar) {
            // The lunar date of the start recurs once every lunar year (in the
            // ordinary month of that number), whatever the interval. Lunar
            // year Y falls in solar Y or Y + 1, and a step's span runs one
            // year: lunar years before the range's year - 2 cannot reach it.
            if (!SolarToLunarYMD(s.start, m_lunarYear, m_lunarMonth, m_lunarDay))
                return;
            // Example: lunar start in 2000, range from 2024: from is 2022, m_lunarYear becomes
            // 2021, and SeekLunarYear first tries 2022.
            const int from = m_rangeStart.GetYear() - 2;
            if (from > m_lunarYear) {
                m_lunarYear = from - 1;
                if (!SeekLunarYear())
                    return;
            } else {
                m_start = s.start;
            }
        } else {
            const qint64 from = std::max<qint64>(0, FloorDiv(m_rangeStart.GetYear() - m_year, m_step) - 2);
            if (from == 0)
                m_start = s.start;
            else if (!SeekValidIndex(from))
                return;
        }
        break;
    default:
        return;
    }
    m_done = false;
}

bool COccurrenceStepper::SeekValidIndex(qint64 from)
{
    const bool monthly = m_series.kind == RepeatMonthlyOnDay;
    // m_index stays at the index found, so the next step continues from m_index + 1.
    for (m_index = from;; ++m_index) {
        int year, month;
        if (monthly) {
            // Example: January 2020, interval 1, index 13: 24240 + 13 = 24253, which is February
            // 2021.
            const qint64 monthIndex = qint64(m_year) * 12 + (m_month - 1) + m_index * m_step;
            if (monthIndex / 12 > kLastYear)
                return false;
            year = int(monthIndex / 12);
            month = int(monthIndex % 12) + 1;
        } else {
            const qint64 y = m_year + m_index * m_step;
            if (y > kLastYear)
                return false;
            year = int(y);
            month = m_month;
        }
        // A missing day, such as 31 April or 29 February in a common year, skips the index.
        if (IsValidDay(year, month, m_day)) {
            m_start = COleDateTime(year, month, m_day, m_hour, m_minute, m_second);
            return true;
        }
    }
}

bool COccurrenceStepper::SeekLunarYear()
{
    // A lunar year whose conversion fails is skipped; no year past LunarLastYear is tried.
    while (++m_lunarYear <= LunarLastYear) {
        int year = m_lunarYear, month = m_lunarMonth, day = m_lunarDay;
        if (LunarToSolarYMD(year, month, day)) {
            m_start = COleDateTime(year, month, day, m_hour, m_minute, 0);
            return true;
        }
    }
    return false;
}

void COccurrenceStepper::Step()
{
    ++m_steps;
    // The walk ends at the series end; occurrences only move on, so one that
    // starts after the range ends it too.
    if (m_start > m_series.end || m_start > m_rangeEnd) {
        m_done = true;
        return;
    }
    switch (m_series.kind) {
    case RepeatEveryNDays:
    case RepeatDaily:
        StepDays();
        break;
    case RepeatWeekly:
        StepWeeks();
        break;
    case RepeatMonthlyOnDay:
        StepMonthDay();
        break;
    case RepeatMonthlyOnWeekday:
    case RepeatYearlyOnWeekday:
        StepNthWeekday();
        break;
    case RepeatYearlyOnDate:
        StepYearDate();
        break;
    default:
        m_done = true;
        break;
    }
}

void COccurrenceStepper::StepDays()
{
    const COleDateTime cur = m_start;
    // Each step comes from the base and its index, not from the previous step, so rounding never
    // accumulates.
    const qint64 nextSeconds = m_baseSeconds + (m_index + 1) * m_stepSeconds;
    const COleDateTime following = AtSeconds(nextSeconds);
    COleDateTime next = following;
    // These kinds cut the span at the series end, never at the range end.
    if (!IsValid(next) || next > m_series.end)
        next = m_series.end;
    if (GetRangeOverlap(m_rangeStart, m_rangeEnd, cur, next) != 0)
        Emit(cur, next);
    ++m_index;
    // Past the representable dates there is no further step.
    if (!IsValid(following))
        m_done = true;
    m_start = following;
}

void COccurrenceStepper::StepWeeks()
{
    const COleDateTime cur = m_start; // a Sunday 00:00
    const COleDateTime following = AtSeconds(m_baseSeconds + (m_index + 1) * m_stepSeconds);
    COleDateTime next = following;
    if (!IsValid(next) || next > m_series.end)
        next = m_series.end;
    if (GetRangeOverlap(m_rangeStart, m_rangeEnd, cur, next) != 0) {
        const int curDay = DayNumber(cur);
        const int lastDay = DayNumber(next);
        const int firstDay = DayNumber(m_series.start);
        // Sunday first, Saturday last.
        for (int i = 7; i >= 1; --i) {
            // Bit i - 1 selects the day 7 - i days after Sunday: bit 6 is Sunday and bit 0 is
            // Saturday, so mask 65 gives both weekend days.
            if (!(m_series.mask & (1 << (i - 1))))
                continue;
            // lastDay is the span's end, so days past a series end inside this week are dropped.
            const int dayNumber = curDay + (7 - i);
            // Days of the series' first week before its first day are not
            // occurrences.
            if (dayNumber > lastDay || dayNumber < firstDay)
                continue;
            const COleDateTime day = AddDays(cur, 7 - i);
            if (!IsValid(day))
                continue;
            if (m_series.isTask) {
                // A task's occurrence starts and ends at the same moment.
                Emit(day, day);
                continue;
            }
            const COleDateTime& st = m_series.startTime;
            const COleDateTime& et = m_series.endTime;
            const COleDateTime occStart = MakeDateTime(day, st.GetHour(), st.GetMinute(), st.GetSecond());
            // The end is the start plus the appointment's length, with EndTime's clock: 22:00 to
            // 01:00 ends on the next date at 01:00.
            const COleDateTime occEnd =
                MakeDateTime(occStart + (et - st), et.GetHour(), et.GetMinute(), et.GetSecond());
            Emit(occStart, occEnd);
        }
    }
    ++m_index;
    if (!IsValid(following))
        m_done = true;
    m_start = following;
}

void COccurrenceStepper::StepMonthDay()
{
    const COleDateTime cur = m_start;
    // The span runs one month and, unlike the day kinds, is cut at the range end instead of the
    // series end.
    COleDateTime next = AddOneMonth(cur, MonthStepLastDay);
    if (IsValid(next) && GetRangeOverlap(m_rangeStart, m_rangeEnd, cur, next) != 0) {
        if (next > m_rangeEnd)
            next = m_rangeEnd;
        Emit(cur, next);
    }
    // The next index is sought whether or not this span was emitted.
    if (!SeekValidIndex(m_index + 1))
        m_done = true;
}

void COccurrenceStepper::StepNthWeekday()
{
    const COleDateTime cur = m_start;
    COleDateTime following = cur;
    // An order outside 1-5 cannot step: the start is the only occurrence.
    const bool stepped = AddMonthsNthWeekday(following, m_months, m_series.order, m_weekday) != 0;
    COleDateTime next = following;
    // This kind cuts at the series end, then at the range end.
    if (next > m_series.end)
        next = m_series.end;
    if (GetRangeOverlap(m_rangeStart, m_rangeEnd, cur, next) != 0) {
        if (next > m_rangeEnd)
            next = m_rangeEnd;
        Emit(cur, next);
    }
    if (!stepped)
        m_done = true;
    m_start = following;
}

void COccurrenceStepper::StepYearDate()
{
    const COleDateTime cur = m_start;
    COleDateTime next = AddOneYear(cur);
    if (IsValid(next) && GetRangeOverlap(m_rangeStart, m_rangeEnd, cur, next) != 0) {
        if (next > m_rangeEnd)
            next = m_rangeEnd;
        Emit(cur, next);
    }
    // Lunar series take the next lunar year that has the day, whatever the interval; solar series
    // take the next index with a valid date.
    const bool more = m_series.lunar ? SeekLunarYear() : SeekValidIndex(m_index + 1);
    if (!more)
        m_done = true;
}
