#include "exchange/OutlookAppointment.h"

#include "common/DateUtil.h"
#include "data/Schedule.h"

WORD COutlookAppointment::MirrorWeekdayMask(WORD mask)
{
    WORD mirrored = 0;
    for (int k = 0; k <= 6; ++k) {
        if (mask & (1 << (6 - k)))
            mirrored |= WORD(1 << k);
    }
    return mirrored;
}

WORD COutlookAppointment::AlarmCode(int minutes)
{
    switch (minutes) {
    case 0:
        return 1;
    case 5:
    case 10:
        return 2;
    case 15:
        return 3;
    case 30:
        return 4;
    case 60:
        return 5;
    case 1440:
        return 6;
    case 4320:
        return 7;
    case 10080:
        return 8;
    default:
        return 1;
    }
}

int COutlookAppointment::CopyToSchedule(CBaseData* target) const
{
    auto* schedule = dynamic_cast<CSchedule*>(target);
    if (!schedule)
        return 0;
    schedule->SetCreateTime(CreationTime);
    schedule->SetModifyTime(LastModificationTime);
    schedule->Content = Subject + QStringLiteral("\r\n") + Body;
    schedule->StartTime = Start;
    schedule->EndTime = End;
    schedule->Allday = AllDay;
    schedule->Alarm = ReminderSet == 1 ? AlarmCode(ReminderMinutes) : 0;
    if (IsRecurring == 0) {
        schedule->Repeat = 0;
        return 1;
    }
    switch (RecurrenceType) {
    case 0:
        schedule->Repeat = 1;
        break;
    case 1:
        schedule->Repeat = 3;
        schedule->RepeatDayOfWeek = MirrorWeekdayMask(WORD(DayOfWeekMask));
        break;
    case 2:
        schedule->Repeat = 4;
        break;
    case 3:
        schedule->Repeat = 5;
        break;
    case 5:
        schedule->Repeat = 6;
        break;
    case 6:
        schedule->Repeat = 7;
        break;
    default:
        break;
    }
    // The weekday of these two kinds comes from the series start; the week
    // of the month is the pattern's.
    if (RecurrenceType == 3 || RecurrenceType == 6)
        schedule->RepeatWeekOrder = WORD(Instance);
    schedule->RepeatTime = WORD(Interval);
    schedule->RepeatStartDate = PatternStartDate;
    if (RecurrenceType == 1) {
        COleDateTime sunday, saturday;
        if (GetWeekRange(PatternStartDate, sunday, saturday))
            schedule->RepeatStartDate = sunday;
    }
    schedule->IsSetRepeatEndDate = HasEndDate;
    schedule->RepeatEndDate = HasEndDate == 1 ? PatternEndDate : AddYears(schedule->RepeatStartDate, 20, 2);
    return 1;
}
