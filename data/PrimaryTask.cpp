/*
 * Builds a task with its four dates set to the record default date, and turns its Status and
 * Priority numbers into string-table texts and its dates into day bounds.
 */
#include "data/PrimaryTask.h"

#include "data/RecordDate.h"
#include "platform/StringTable.h"

CPrimaryTask::CPrimaryTask()
    : CBaseData(DT_PRIMARYTASK),
      TaskDate(RecordDefaultDate()),
      DelayTime(RecordDefaultDate()),
      RepeatStartDate(RecordDefaultDate()),
      RepeatEndDate(RecordDefaultDate())
{
}

QString* CPrimaryTask::GetString(int)
{
    return &Content;
}

QString CPrimaryTask::GetStatusText() const
{
    // The texts are consecutive entries; a value past the list must not
    // borrow the next list's text.
    if (Status > 6)
        return QString();
    return StringTableText(IDS_10336 + Status);
}

QString CPrimaryTask::GetPriorityText() const
{
    // Priority 9 reads IDS_10343 + 9, the last text of the list; 10 and above give an empty text.
    if (Priority > 9)
        return QString();
    return StringTableText(IDS_10343 + Priority);
}

COleDateTime CPrimaryTask::GetTaskDay() const
{
    return RecordDayStart(TaskDate);
}

COleDateTime CPrimaryTask::GetRepeatEndTime() const
{
    // With no end set, the repeat runs to RecordOpenRepeatEnd.
    if (IsSetRepeatEndTime != 0)
        return RecordDayEnd(RepeatEndDate);
    return RecordOpenRepeatEnd();
}
