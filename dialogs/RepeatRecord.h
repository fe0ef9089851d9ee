#pragma once
// The repetition fields of a schedule or of a primary task under one set of
// names: the two record kinds keep the same rule in differently named
// fields. A view over the record, which stays the caller's.
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;
class CPrimaryTask;
class CSchedule;

class CRepeatRecord
{
public:
    CRepeatRecord() = default;
    // A schedule (5010, 5161) or a primary task (5000); anything else is none.
    explicit CRepeatRecord(CBaseData* record);

    bool IsNull() const { return !m_schedule && !m_task; }
    bool IsTask() const { return m_task != nullptr; }
    CSchedule* Schedule() const { return m_schedule; }
    CPrimaryTask* Task() const { return m_task; }
    CBaseData* Record() const;

    WORD& Repeat();
    int& EndFlag(); // IsSetRepeatEndDate / IsSetRepeatEndTime
    COleDateTime& RepeatStartDate();
    COleDateTime& RepeatEndDate();
    WORD& RepeatTime();
    WORD& RepeatDayOfWeek();
    WORD& RepeatWeekOrder();

    // A schedule's StartTime, a task's TaskDate.
    COleDateTime Start() const;
    // The day the first occurrence may not lie before: a schedule's
    // EndTime, a task's TaskDate.
    COleDateTime Reference() const;
    COleDateTime RepeatEndTime() const;
    // A schedule on the lunar calendar.
    bool IsLunar() const;

private:
    CSchedule* m_schedule = nullptr;
    CPrimaryTask* m_task = nullptr;
};
