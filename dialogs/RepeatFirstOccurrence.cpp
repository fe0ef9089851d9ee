#include "dialogs/RepeatFirstOccurrence.h"

#include "common/DateUtil.h"

namespace {

using Result = RepeatFirstResult;

Result Make(Result::Status status, const COleDateTime& first = COleDateTime())
{
    Result r;
    r.status = status;
    r.first = first;
    return r;
}

bool RepeatFirstOccurrenceIsValid(const COleDateTime& dt)
{
    return dt.GetStatus() == COleDateTime::valid;
}

// A candidate at (year, month, day) with the start's time of day.
COleDateTime At(int year, int month, int day, const COleDateTime& time)
{
    return COleDateTime(year, month, day, time.GetHour(), time.GetMinute(), time.GetSecond());
}

// What a candidate means for a search that steps on after it: Found when it
// is a real occurrence on or after the reference day; the search ends when
// it reaches the repeat end day first.
enum class Step { Found, Next, EndReached };

Step Judge(const RepeatRuleInput& rule, const COleDateTime& candidate, bool valid)
{
    if (valid && DayNumber(candidate) >= DayNumber(rule.reference))
        return Step::Found;
    if (DayNumber(candidate) >= DayNumber(rule.repeatEnd))
        return Step::EndReached;
    return Step::Next;
}

// Steps of kinds 4-7: candidate(n) gives the n-th candidate and whether it is
// a real date; a candidate that cannot be made (past the year 9999) ends the
// search. Every path of the loop ends: candidates move on by at least one
// month each, and the date range ends at 9999-12-31.
template <typename Candidate>
Result Search(const RepeatRuleInput& rule, Candidate candidate)
{
    for (long n = 0;; ++n) {
        COleDateTime c;
        bool valid = false;
        if (!candidate(n, c, valid) || !RepeatFirstOccurrenceIsValid(c))
            return Make(Result::OutOfRange);
        switch (Judge(rule, c, valid)) {
        case Step::Found:
            return Make(Result::Found, c);
        case Step::EndReached:
            // A real occurrence before the reference day means the repetition
            // ends before the appointment does; a day that does not exist
            // has no occurrence left to offer.
            return Make(valid ? Result::EndBeforeFirst : Result::OutOfRange);
        case Step::Next:
            break;
        }
    }
}

Result Weekly(const RepeatRuleInput& rule)
{
    const int mask = rule.mask & WeekdayMaskAll;
    if (mask == 0 || rule.interval < 1)
        return Make(Result::OutOfRange);
    const COleDateTime next = GetNextMaskedDay(rule.reference, mask);
    COleDateTime day;
    if (RepeatFirstOccurrenceIsValid(next) && (mask & WeekdayBit(next.GetDayOfWeek())) && DayNumber(next) >= DayNumber(rule.reference)) {
        day = next;
    } else {
        // No chosen weekday is left in the reference's week: the series
        // starts on the first chosen weekday of the week interval weeks on.
        day = GetFirstMaskedDay(AddDays(rule.reference, rule.interval * 7), mask);
    }
    if (!RepeatFirstOccurrenceIsValid(day))
        return Make(Result::OutOfRange);
    return Make(Result::Found, At(day.GetYear(), day.GetMonth(), day.GetDay(), rule.start));
}

} // namespace

RepeatFirstResult FindFirstRepeatOccurrence(const RepeatRuleInput& rule)
{
    if (!RepeatFirstOccurrenceIsValid(rule.start) || !RepeatFirstOccurrenceIsValid(rule.reference) || !RepeatFirstOccurrenceIsValid(rule.repeatEnd) || rule.interval < 1)
        return Make(Result::OutOfRange);
    switch (rule.kind) {
    case RepeatWeekly:
        return Weekly(rule);
    case RepeatMonthlyOnDay:
        if (rule.day < 1 || rule.day > 31)
            return Make(Result::OutOfRange);
        return Search(rule, [&](long n, COleDateTime& c, bool& valid) {
            const long months = n * rule.interval;
            if (months > 12L * 10000)
                return false;
            c = AddMonthsToDay(rule.start, int(months), rule.day);
            // The month has the day only when the candidate landed on it;
            // otherwise AddMonthsToDay stands in with the month's last day.
            valid = c.GetDay() == rule.day && IsValidDay(c.GetYear(), c.GetMonth(), rule.day);
            return true;
        });
    case RepeatMonthlyOnWeekday:
        return Search(rule, [&](long n, COleDateTime& c, bool& valid) {
            const long months = n * rule.interval;
            if (months > 12L * 10000)
                return false;
            c = rule.start;
            valid = true;
            return AddMonthsNthWeekday(c, int(months), rule.order, rule.weekday) != 0;
        });
    case RepeatYearlyOnDate: {
        if (rule.day < 1 || rule.day > 31 || rule.month < 1 || rule.month > 12)
            return Make(Result::OutOfRange);
        if (rule.lunar)
            return rule.start < rule.repeatEnd ? Make(Result::Found, rule.start) : Make(Result::OutOfRange);
        const Result r = Search(rule, [&](long n, COleDateTime& c, bool& valid) {
            const long year = rule.start.GetYear() + n * rule.interval;
            if (year > 9999)
                return false;
            valid = IsValidDay(int(year), rule.month, rule.day);
            // A missing day (30 February) stands in as the month's last day,
            // only to tell whether the repeat end is reached.
            c = At(int(year), rule.month, valid ? rule.day : GetDaysInMonth(int(year), rule.month), rule.start);
            return true;
        });
        if (r.status == Result::Found && r.first >= rule.repeatEnd)
            return Make(Result::OutOfRange);
        return r;
    }
    case RepeatYearlyOnWeekday: {
        if (rule.month < 1 || rule.month > 12)
            return Make(Result::OutOfRange);
        const COleDateTime time = rule.task ? COleDateTime(0.0) : rule.start;
        const COleDateTime base = At(rule.start.GetYear(), rule.start.GetMonth(), 1, time);
        const Result r = Search(rule, [&](long n, COleDateTime& c, bool& valid) {
            if (rule.start.GetYear() + n * rule.interval > 9999)
                return false;
            c = AddYears(base, int(n * rule.interval), 0);
            valid = true;
            return RepeatFirstOccurrenceIsValid(c) && SetNthWeekdayOfMonth(c, rule.month, rule.order, rule.weekday) != 0;
        });
        if (r.status == Result::Found && r.first >= rule.repeatEnd)
            return Make(Result::OutOfRange);
        return r;
    }
    default:
        return Make(Result::OutOfRange);
    }
}

bool WeeklySpanFits(const COleDateTime& start, const COleDateTime& end, int mask)
{
    mask &= WeekdayMaskAll;
    const int span = DaysBetween(start, end);
    if (span <= 0 || mask == 0)
        return true;
    int first = 0;
    int last = 0;
    for (int w = 1; w <= 7; ++w) {
        if (mask & WeekdayBit(w)) {
            if (first == 0)
                first = w;
            last = w;
        }
    }
    if (CheckWeekdayMask(GetFirstMaskedDay(start, mask), mask, span))
        return false;
    return first + span < last && ((last + span) / 7 < 2 || (last + span) % 7 < first);
}
