#pragma once
// An appointment: timed or all-day, solar or lunar, optionally repeating,
// optionally with an alarm.
#include "data/BaseData.h"
#include "platform/WinTypes.h"

class CSchedule : public CBaseData
{
public:
    CSchedule();
    CSchedule(const CSchedule& other) = default;
    CSchedule& operator=(const CSchedule& other) = default;
    ~CSchedule() override = default;

    // Every number gives Content.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 1; }

    COleDateTime GetStartTime() const { return StartTime; }
    COleDateTime GetEndTime() const { return EndTime; }
    // RepeatStartDate for a repeating appointment, else StartTime.
    COleDateTime GetRepeatBaseTime() const;
    // RepeatEndDate's day at 23:59:59 when IsSetRepeatEndDate is set, else
    // 9999-12-31 23:59:59.
    COleDateTime GetRepeatEndTime() const;

    QString Content;
    COleDateTime StartTime;
    COleDateTime EndTime;
    int Allday = 0;
    WORD Alarm = 0;  // alarm setting, 0 none
    COleDateTime NextAlarmTime;
    WORD Repeat = 0; // repeat kind, 0 none
    COleDateTime RepeatStartDate;
    COleDateTime RepeatEndDate;
    int IsSetRepeatEndDate = 0;
    WORD RepeatTime = 1; // interval
    WORD RepeatDayOfWeek = 0;
    WORD RepeatWeekOrder = 0;
    int CalendarType = 0; // 0 solar, 1 lunar
    int Category = 0;

protected:
    // For the Google appointment, which is a schedule of its own kind.
    explicit CSchedule(int dataType);
};
