/*
 * Answers whether the series of a repeating task or appointment overlaps a visible range, taking
 * the span from the record's repeat start to its repeat end.
 */
#include "data/RepeatView.h"

#include "data/PrimaryTask.h"
#include "data/Schedule.h"

BOOL IsSeriesInVisibleRange(const CBaseData* record, const COleDateTime& visibleStart,
                            const COleDateTime& visibleEnd)
{
    if (!record)
        return FALSE;
    COleDateTime first, last;
    switch (record->GetDataType()) {
    case DT_PRIMARYTASK: {
        const auto* task = static_cast<const CPrimaryTask*>(record);
        if (task->Repeat == 0)
            return FALSE;
        first = task->RepeatStartDate;
        last = task->GetRepeatEndTime();
        break;
    }
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE: {
        const auto* schedule = static_cast<const CSchedule*>(record);
        if (schedule->Repeat == 0)
            return FALSE;
        first = schedule->RepeatStartDate;
        // A series without an end goes on to 9999-12-31 23:59:59.
        last = schedule->GetRepeatEndTime();
        break;
    }
    default:
        return FALSE;
    }
    // Both ends are inclusive, so a series that ends exactly at visibleStart still counts.
    return first <= visibleEnd && last >= visibleStart ? TRUE : FALSE;
}
