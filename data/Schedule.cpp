/*
 * Constructs appointments with default dates and gives their text and repeat bounds, and a derived
 * kind passes its own data type through the second constructor.
 */
#include "data/Schedule.h"

#include "data/RecordDate.h"

CSchedule::CSchedule() : CSchedule(DT_SCHEDULE)
{
}

CSchedule::CSchedule(int dataType)
    : CBaseData(dataType),
      StartTime(RecordDefaultDate()),
      EndTime(RecordDefaultDate()),
      NextAlarmTime(RecordDefaultDate()),
      RepeatStartDate(RecordDefaultDate()),
      RepeatEndDate(RecordDefaultDate())
{
}

// Every index gives Content.
QString* CSchedule::GetString(int)
{
    return &Content;
}

COleDateTime CSchedule::GetRepeatBaseTime() const
{
    // An appointment that does not repeat uses its start time as the base.
    return Repeat != 0 ? RepeatStartDate : StartTime;
}

COleDateTime CSchedule::GetRepeatEndTime() const
{
    // The end date counts up to its last second.
    if (IsSetRepeatEndDate != 0)
        return RecordDayEnd(RepeatEndDate);
    return RecordOpenRepeatEnd();
}
