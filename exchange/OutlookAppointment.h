#pragma once
// An appointment as the Outlook import keeps it: the values already in the
// planner's form (local times, flags, the all-day end), ready to become a
// schedule.
#include <QString>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;

class COutlookAppointment
{
public:
    virtual ~COutlookAppointment() = default;

    // Fills the schedule target (a CSchedule) from this record: content,
    // times, alarm code, repetition. 1; 0 when target is null or no schedule.
    int CopyToSchedule(CBaseData* target) const;
    // Outlook's weekday mask (bit 0 Sunday) in the planner's order (bit 6
    // Sunday): bit k of the result is bit 6 - k of mask.
    static WORD MirrorWeekdayMask(WORD mask);
    // The planner's alarm code of a reminder lead time in minutes.
    static WORD AlarmCode(int minutes);

    QString Subject;
    QString Body;
    COleDateTime CreationTime;
    COleDateTime LastModificationTime;
    COleDateTime Start;
    COleDateTime End;
    int AllDay = 0;
    int ReminderSet = 0;
    int ReminderMinutes = 0;
    int IsRecurring = 0;
    short RecurrenceType = 0;
    int Interval = 0;
    int HasEndDate = 0;
    COleDateTime PatternStartDate;
    COleDateTime PatternEndDate;
    short DayOfWeekMask = 0;
    // The week of a month-nth or year-nth pattern: 1-4, 5 the last.
    int Instance = 0;
};
