#include "exchange/CountedSeries.h"

#include <QDate>

namespace {

// The count-th occurrence of a daily rule, or of a weekly one on weekdays,
// with no other parts and no end date: counted by calendar arithmetic, as
// libical's iterator makes a calendar computation for every occurrence.
// False for any other rule, which the iterator then walks.
bool PlainCountedLast(const icalrecurrencetype& rule, const icaltimetype& start, int count, icaltimetype& last)
{
    const auto unused = [](const short* parts) { return parts[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    if ((rule.rscale && *rule.rscale) || !icaltime_is_null_time(rule.until) || count <= 0
        || !unused(rule.by_second) || !unused(rule.by_minute) || !unused(rule.by_hour)
        || !unused(rule.by_month_day) || !unused(rule.by_year_day) || !unused(rule.by_week_no)
        || !unused(rule.by_month) || !unused(rule.by_set_pos))
        return false;
    const QDate first(start.year, start.month, start.day);
    if (!first.isValid())
        return false;
    const qint64 interval = rule.interval > 0 ? rule.interval : 1;
    QDate day;
    if (rule.freq == ICAL_DAILY_RECURRENCE && unused(rule.by_day)) {
        day = first.addDays((count - 1) * interval);
    } else if (rule.freq == ICAL_WEEKLY_RECURRENCE && (interval == 1 || rule.week_start == ICAL_MONDAY_WEEKDAY)) {
        // Weekday bits by Qt's numbering (Monday 1 .. Sunday 7). The start
        // itself counts only on one of the rule's weekdays.
        int mask = 0;
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            if (icalrecurrencetype_day_position(rule.by_day[i]) != 0)
                return false;
            const int weekday = int(icalrecurrencetype_day_day_of_week(rule.by_day[i])); // 1 = Sunday
            if (weekday < 1 || weekday > 7)
                return false;
            mask |= 1 << (weekday == 1 ? 7 : weekday - 1);
        }
        if (!mask)
            mask = 1 << first.dayOfWeek();
        // Weeks run from Monday; every interval-th week from the start's.
        const QDate monday = first.addDays(1 - first.dayOfWeek());
        int left = count;
        for (qint64 week = 0; left > 0; week += interval) {
            for (int weekday = 1; weekday <= 7 && left > 0; ++weekday) {
                const QDate d = monday.addDays(week * 7 + weekday - 1);
                if (d >= first && (mask & (1 << weekday)) && --left == 0)
                    day = d;
            }
        }
    } else {
        return false;
    }
    if (!day.isValid() || day.year() > 9999)
        return false;
    last = start;
    last.year = day.year();
    last.month = day.month();
    last.day = day.day();
    return true;
}

} // namespace

icaltimetype CountedSeriesLast(const icalrecurrencetype& rule, const icaltimetype& start, int count)
{
    icaltimetype last = icaltime_null_time();
    if (count <= 0 || PlainCountedLast(rule, start, count, last))
        return last;
    return IteratedCountedSeriesLast(rule, start, count);
}

icaltimetype IteratedCountedSeriesLast(const icalrecurrencetype& rule, const icaltimetype& start, int count)
{
    icaltimetype last = icaltime_null_time();
    icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
    if (!it)
        return last;
    for (int n = 0; n < count; ++n) {
        const icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next))
            break;
        last = next;
    }
    icalrecur_iterator_free(it);
    return last;
}
