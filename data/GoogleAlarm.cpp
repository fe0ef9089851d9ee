/*
 * Reminder slots of an event. Clear sets the first slot to the calendar's defaults and empties the
 * rest, and AlarmAt and AlarmTimeAt map slot 0..4 onto its field so callers can loop over slots.
 */
#include "data/GoogleAlarm.h"

CGoogleAlarm::CGoogleAlarm() : CBaseData(DT_GOOGLEALARM)
{
}

void CGoogleAlarm::Clear()
{
    Alarm1 = MethodCalendarDefault;
    AlarmTime1 = 0;
    // The chained assignment sets both the method (MethodNone) and the minutes to 0.
    Alarm2 = AlarmTime2 = 0;
    Alarm3 = AlarmTime3 = 0;
    Alarm4 = AlarmTime4 = 0;
    Alarm5 = AlarmTime5 = 0;
}

int* CGoogleAlarm::AlarmAt(int slot)
{
    int* const methods[SlotCount] = {&Alarm1, &Alarm2, &Alarm3, &Alarm4, &Alarm5};
    return slot >= 0 && slot < SlotCount ? methods[slot] : nullptr;
}

int* CGoogleAlarm::AlarmTimeAt(int slot)
{
    int* const minutes[SlotCount] = {&AlarmTime1, &AlarmTime2, &AlarmTime3, &AlarmTime4,
                                     &AlarmTime5};
    return slot >= 0 && slot < SlotCount ? minutes[slot] : nullptr;
}
