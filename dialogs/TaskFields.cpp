/*
 * Fills the priority and state combos from consecutive string-table entries, maps stored values to
 * combo rows, and builds preset and all-day start and end times.
 */
#include "dialogs/TaskFields.h"

#include <QComboBox>

#include "common/DateUtil.h"
#include "platform/StringTable.h"

void FillPriorityCombo(QComboBox* combo)
{
    for (int i = 0; i <= kTaskPriorityUnset; ++i)
        combo->addItem(StringTableText(IDS_10343 + i));
}

void FillStatusCombo(QComboBox* combo)
{
    for (int i = 0; i <= kTaskStatusUnset; ++i)
        combo->addItem(StringTableText(IDS_10336 + i));
}

int PriorityIndex(int priority)
{
    // For example, 4 stays row 4, while -1 or 12 becomes row 9, the unset row.
    return priority >= 0 && priority <= kTaskPriorityUnset ? priority : kTaskPriorityUnset;
}

int StatusIndex(int status)
{
    return status >= 0 && status <= kTaskStatusUnset ? status : kTaskStatusUnset;
}

void HalfHourPreset(const COleDateTime& at, COleDateTime& start, COleDateTime& end)
{
    const bool firstHalf = at.GetMinute() < 30;
    start = MakeDateTime(at, at.GetHour(), firstHalf ? 0 : 30, 0);
    // At 14:45 this gives 14:30 to 14:59; at 14:10 it gives 14:00 to 14:30.
    end = MakeDateTime(at, at.GetHour(), firstHalf ? 30 : 59, 0);
}

void AllDayTimes(const COleDateTime& startDay, const COleDateTime& endDay, COleDateTime& start, COleDateTime& end)
{
    start = MakeDateTime(startDay, 0, 0, 0);
    end = MakeDateTime(endDay, 23, 59, 59);
}
