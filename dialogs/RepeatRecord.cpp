/*
 * Classifies the record once by its data type, then forwards every accessor to whichever of the
 * two pointers is set. The task pointer is tested first in each one.
 */
#include "dialogs/RepeatRecord.h"

#include "data/PrimaryTask.h"
#include "data/Schedule.h"

CRepeatRecord::CRepeatRecord(CBaseData* record)
{
    // A null record leaves both pointers null, so IsNull is true.
    if (!record)
        return;
    const int type = record->GetDataType();
    if (type == 5000)
        m_task = static_cast<CPrimaryTask*>(record);
    else if (type == 5010 || type == 5161)
        m_schedule = static_cast<CSchedule*>(record);
}

CBaseData* CRepeatRecord::Record() const
{
    return m_task ? static_cast<CBaseData*>(m_task) : static_cast<CBaseData*>(m_schedule);
}

// These return references into the record, so writes change it in place. Call them only when
// IsNull is false, because without a task they go through m_schedule.
WORD& CRepeatRecord::Repeat() { return m_task ? m_task->Repeat : m_schedule->Repeat; }
int& CRepeatRecord::EndFlag() { return m_task ? m_task->IsSetRepeatEndTime : m_schedule->IsSetRepeatEndDate; }
COleDateTime& CRepeatRecord::RepeatStartDate() { return m_task ? m_task->RepeatStartDate : m_schedule->RepeatStartDate; }
COleDateTime& CRepeatRecord::RepeatEndDate() { return m_task ? m_task->RepeatEndDate : m_schedule->RepeatEndDate; }
WORD& CRepeatRecord::RepeatTime() { return m_task ? m_task->RepeatTime : m_schedule->RepeatTime; }
WORD& CRepeatRecord::RepeatDayOfWeek() { return m_task ? m_task->RepeatDayOfWeek : m_schedule->RepeatDayOfWeek; }
WORD& CRepeatRecord::RepeatWeekOrder() { return m_task ? m_task->RepeatWeekOrder : m_schedule->RepeatWeekOrder; }

COleDateTime CRepeatRecord::Start() const
{
    return m_task ? m_task->TaskDate : m_schedule->StartTime;
}

COleDateTime CRepeatRecord::Reference() const
{
    // For a schedule, this is the day the appointment ends, so the first occurrence may not fall
    // before that day.
    return m_task ? m_task->TaskDate : m_schedule->EndTime;
}

COleDateTime CRepeatRecord::RepeatEndTime() const
{
    return m_task ? m_task->GetRepeatEndTime() : m_schedule->GetRepeatEndTime();
}

bool CRepeatRecord::IsLunar() const
{
    // A task is never lunar.
    return m_schedule && m_schedule->CalendarType == 1;
}
