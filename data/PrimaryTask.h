#pragma once
// A prioritised task of one day.
#include "data/BaseData.h"
#include "platform/WinTypes.h"

class CPrimaryTask : public CBaseData
{
public:
    CPrimaryTask();
    CPrimaryTask(const CPrimaryTask& other) = default;
    CPrimaryTask& operator=(const CPrimaryTask& other) = default;
    ~CPrimaryTask() override = default;

    // Every number gives Content.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 1; }

    // "완료" .. "미설정" for Status 0..6; "" for a value outside the list.
    QString GetStatusText() const;
    // "A0" .. "C2", "미설정" for Priority 0..9; "" for a value outside the list.
    QString GetPriorityText() const;
    // TaskDate at 00:00:00.
    COleDateTime GetTaskDay() const;
    COleDateTime GetRepeatStartDate() const { return RepeatStartDate; }
    // RepeatEndDate's day at 23:59:59 when IsSetRepeatEndTime is set, else
    // 9999-12-31 23:59:59.
    COleDateTime GetRepeatEndTime() const;

    QString Content;
    WORD Status = 6;    // 0 done .. 6 not set
    WORD Priority = 3;  // 0 A0 .. 8 C2, 9 not set
    COleDateTime TaskDate;
    COleDateTime DelayTime;
    WORD Repeat = 0;    // repeat kind, 0 none
    int IsSetRepeatEndTime = 0;
    COleDateTime RepeatStartDate;
    COleDateTime RepeatEndDate;
    WORD RepeatDayOfWeek = 0;
    WORD RepeatTime = 1;  // interval
    int Delayed = 0;
    WORD RepeatWeekOrder = 0;
};
