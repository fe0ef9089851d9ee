/*
 * Builds the day bounds of record dates by rebuilding a valid date at a fixed time of day, and
 * gives the fixed open repeat end.
 */
#include "data/RecordDate.h"

namespace {

COleDateTime AtTime(const COleDateTime& date, int hour, int minute, int second)
{
    // An invalid date is returned as it is, not rebuilt from its fields.
    if (date.GetStatus() != COleDateTime::valid)
        return date;
    return COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), hour, minute, second);
}

} // namespace

COleDateTime RecordDayEnd(const COleDateTime& date)
{
    return AtTime(date, 23, 59, 59);
}

COleDateTime RecordDayStart(const COleDateTime& date)
{
    return AtTime(date, 0, 0, 0);
}

COleDateTime RecordOpenRepeatEnd()
{
    return COleDateTime(9999, 12, 31, 23, 59, 59);
}
