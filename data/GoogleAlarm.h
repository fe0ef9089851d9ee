#pragma once
// A set of up to five reminders of a calendar event or of a calendar's
// defaults.
#include "data/BaseData.h"

class CGoogleAlarm : public CBaseData
{
public:
    // Reminder methods.
    enum Method : int {
        MethodNone = 0,
        MethodEmail = 1,
        MethodPopup = 2,
        MethodSms = 3,
        MethodCalendarDefault = 4,  // first slot only: the calendar's defaults apply
    };
    static constexpr int SlotCount = 5;

    CGoogleAlarm();
    CGoogleAlarm(const CGoogleAlarm& other) = default;
    CGoogleAlarm& operator=(const CGoogleAlarm& other) = default;
    ~CGoogleAlarm() override = default;

    // No text fields.
    QString* GetString(int) override { return nullptr; }
    int GetStringCount() const override { return 0; }

    // The calendar's default reminders and no slot of its own.
    void Clear();

    // Method and minutes of slot 0..4 (Alarm1/AlarmTime1 .. Alarm5/AlarmTime5);
    // null for any other slot.
    int* AlarmAt(int slot);
    int* AlarmTimeAt(int slot);

    int Alarm1 = 0;
    int AlarmTime1 = 0;  // minutes before the start
    int Alarm2 = 0;
    int AlarmTime2 = 0;
    int Alarm3 = 0;
    int AlarmTime3 = 0;
    int Alarm4 = 0;
    int AlarmTime4 = 0;
    int Alarm5 = 0;
    int AlarmTime5 = 0;
};
