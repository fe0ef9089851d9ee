#pragma once
// The occurrences of one repeating task or appointment over a range of time.
//
// A series is walked as the views have always drawn it: each occurrence is a
// span (occStart, occEnd) that runs to the next step of the series, cut at
// the series end or the range end as the kind asks, and it is produced when
// that span overlaps the range (GetRangeOverlap). Instead of walking from
// the series start, the stepper starts at the range: it computes in closed
// form the last step whose span can still reach the range (whole steps of
// days for the daily and weekly kinds, of months for the monthly and
// n-th-weekday kinds, of years or lunar years for the yearly kind) and walks
// from there. The output is the same as from the series start, and the cost
// does not grow with the age of a series.
//
// Kinds (RepeatKind): 1 and 2 every n days; 3 weekly on the WeekdayMask days
// every n weeks, never before the first day of the series; 4 monthly on the
// start's day every n months (months without that day are skipped); 5 monthly
// on the order-th weekday every n months; 6 yearly on the date every n years
// (29 February only in leap years), or on the lunar date every lunar year
// (the ordinary month of that number; the series ends after lunar 2043);
// 7 yearly on the order-th weekday of the start's month every n years. Any
// other kind has no occurrences. An interval of 0 steps one unit.
//
// Every walk ends: searches for a valid month or year stop past the year
// 9999, an invalid series start yields nothing.
#include <QtGlobal>

#include <utility>
#include <vector>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;

// The rule of one repeating record, as the stepper walks it.
struct RepeatSeries {
    int kind = 0;           // Repeat
    int interval = 1;       // RepeatTime
    int mask = 0;           // RepeatDayOfWeek (kind 3)
    int order = 0;          // RepeatWeekOrder (kinds 5 and 7; 5 = last)
    BOOL lunar = FALSE;     // an appointment on the lunar calendar (kind 6)
    BOOL isTask = FALSE;    // occurrences of a task's weekly kind last no time
    COleDateTime start;     // the first occurrence (the series start)
    COleDateTime end;       // no occurrence starts after this moment
    // The weekly kind of an appointment places each occurrence on its day at
    // StartTime's time of day, lasting EndTime - StartTime.
    COleDateTime startTime;
    COleDateTime endTime;
};

// The series of a repeating task (5000) or appointment (5010, 5161): start
// RepeatStartDate (the repeat base time of an appointment), end the repeat end
// (GetRepeatEndTime: the end day at 23:59:59, or 9999-12-31 23:59:59 without
// an end). A lunar appointment's start and end have their seconds set to 0.
// FALSE for a null record, another kind or Repeat 0.
BOOL MakeRepeatSeries(const CBaseData* record, RepeatSeries& series);

class COccurrenceStepper
{
public:
    // The occurrences of the series whose span overlaps
    // [rangeStart, rangeEnd].
    COccurrenceStepper(const RepeatSeries& series, const COleDateTime& rangeStart,
                       const COleDateTime& rangeEnd);

    // The next occurrence, in the order of the series; FALSE when there is
    // none left.
    BOOL Next(COleDateTime& occStart, COleDateTime& occEnd);

    // Turns of the walk so far (for tests of the cost).
    qint64 GetStepCount() const { return m_steps; }

private:
    void Begin();
    void Step();
    void StepDays();
    void StepWeeks();
    void StepMonthDay();
    void StepNthWeekday();
    void StepYearDate();
    // The next valid month (kind 4) or year (kind 6) of the arithmetic
    // sequence from index m_index on; FALSE past the year 9999.
    bool SeekValidIndex(qint64 from);
    // The next lunar year after m_lunarYear that has the series' lunar day.
    bool SeekLunarYear();
    void Emit(const COleDateTime& occStart, const COleDateTime& occEnd);

    RepeatSeries m_series;
    COleDateTime m_rangeStart;
    COleDateTime m_rangeEnd;
    int m_step = 1;           // the interval, at least 1
    bool m_done = false;
    qint64 m_steps = 0;

    COleDateTime m_start;     // the walk's current step (the loop's Start)
    // Daily and weekly kinds: step k lies at m_baseSeconds + k * m_stepSeconds.
    qint64 m_baseSeconds = 0;
    qint64 m_stepSeconds = 0;
    qint64 m_index = 0;       // k, or the month/year index of kinds 4 and 6
    // Kinds 4, 5, 6, 7: the start's calendar fields.
    int m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
    int m_weekday = 0;
    int m_months = 0;         // kinds 5 and 7: months per step
    int m_lunarYear = 0, m_lunarMonth = 0, m_lunarDay = 0;

    std::vector<std::pair<COleDateTime, COleDateTime>> m_pending;
    std::size_t m_pendingPos = 0;
};
