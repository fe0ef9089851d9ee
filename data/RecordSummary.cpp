/*
 * Builds the tool-tip text of a record as label: value lines, with the labels taken from the
 * string table and long texts cut to kSummaryTextLimit. GetRecordSummaryText picks a builder by
 * data type. Tasks and appointments get helpers that add a repeat description, and the other kinds
 * are composed inline.
 */
#include "data/RecordSummary.h"

#include "common/DateUtil.h"
#include "data/GoalSet.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/WeeklyVellicor.h"
#include "platform/StringTable.h"

namespace {

// Long texts are cut so the tip stays on the screen.
QString Shortened(const QString& text)
{
    // Example: a 600-unit text becomes its first 500 units plus "...", while one of exactly 500
    // units is kept whole.
    if (text.size() <= kSummaryTextLimit)
        return text;
    return text.left(kSummaryTextLimit) + QStringLiteral("...");
}

// "label: value". Built by concatenation so that a "%1" the user typed is
// shown as typed.
QString Labelled(int labelId, const QString& value)
{
    return StringTableText(labelId) + QStringLiteral(": ") + value;
}

QString TextField(CBaseData* record, int index)
{
    // A null from GetString reads as an empty value, so the label is still shown.
    const QString* text = record->GetString(index);
    return text ? *text : QString();
}

QString TaskSummary(const CPrimaryTask& task)
{
    // Tasks pass FALSE for the last flag, which appointments set from CalendarType 1.
    const QString repeat = GetRepeatDescription(task.RepeatStartDate, task.Repeat, task.RepeatTime,
                                                task.RepeatDayOfWeek, task.RepeatWeekOrder, FALSE);
    return Labelled(IDS_10190, Shortened(task.Content)) + u'\n' + Labelled(IDS_10191, task.GetStatusText()) + u'\n'
        + Labelled(IDS_10192, task.GetPriorityText()) + u'\n' + Labelled(IDS_10193, repeat);
}

QString ScheduleSummary(const CSchedule& schedule)
{
    // 00:00 to 23:59 reads as a whole day, whatever the Allday flag says.
    const COleDateTime& start = schedule.StartTime;
    const COleDateTime& end = schedule.EndTime;
    QString time;
    // Example: 00:00 to 23:59 shows the whole-day label, while 00:00 to 23:58 shows both times in
    // 12-hour form.
    if (start.GetHour() == 0 && start.GetMinute() == 0 && end.GetHour() == 23 && end.GetMinute() == 59)
        time = StringTableText(IDS_10194);
    else
        time = start.Format("%I:%M%p") + QStringLiteral(" ~ ") + end.Format("%I:%M%p");
    const QString repeat = GetRepeatDescription(schedule.RepeatStartDate, schedule.Repeat, schedule.RepeatTime,
                                                schedule.RepeatDayOfWeek, schedule.RepeatWeekOrder,
                                                schedule.CalendarType == 1 ? TRUE : FALSE);
    return Labelled(IDS_10195, Shortened(schedule.Content)) + u'\n' + Labelled(IDS_10196, time) + u'\n'
        + Labelled(IDS_10197, repeat);
}

} // namespace

void GetRecordSummaryText(CBaseData* record, QString& text)
{
    if (!record)
        return;
    switch (record->GetDataType()) {
    case DT_PRIMARYTASK:
        text = TaskSummary(*static_cast<const CPrimaryTask*>(record));
        break;
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE:
        // Google appointments are read through their CSchedule base, so they share the appointment
        // summary.
        text = ScheduleSummary(*static_cast<const CSchedule*>(record));
        break;
    case DT_PLOG: {
        // The whole summary is cut: the text is the last line.
        auto* plog = static_cast<CPlog*>(record);
        // The cut falls at 500 units of the joined lines, so a long value at index 1 can push the
        // content out of the tip entirely.
        text = Shortened(Labelled(IDS_10198, TextField(plog, 1)) + u'\n' + Labelled(IDS_10195, plog->Content));
        break;
    }
    case DT_WEEKLYVELLICOR: {
        const auto* sheet = static_cast<const CWeeklyVellicor*>(record);
        // The four sheet fields are shown in full, without the length cut.
        text = Labelled(IDS_10200, sheet->Physically) + u'\n' + Labelled(IDS_10201, sheet->Social) + u'\n'
            + Labelled(IDS_10202, sheet->Mental) + u'\n' + Labelled(IDS_10203, sheet->Spiritual);
        break;
    }
    case DT_MAINTASK:
    case DT_MISSION:
        // Main tasks and missions are read through GetString index 0, so no cast to their classes
        // is needed.
        text = Labelled(IDS_10195, Shortened(TextField(record, 0)));
        break;
    case DT_GOAL: {
        const auto* goal = static_cast<const CGoalSet*>(record);
        // Goal content and mission are shown uncut.
        text = Labelled(IDS_10204, goal->Content) + u'\n' + Labelled(IDS_10205, goal->Mission);
        break;
    }
    default:
        // Other kinds leave text as the caller set it.
        break;
    }
}
