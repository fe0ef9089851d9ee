// The data callbacks of the print library: the document's records of one
// kind as rows of text cells.
#include <algorithm>
#include <type_traits>
#include <vector>

#include "common/DateUtil.h"
#include "data/DataType.h"
#include "data/Mission.h"
#include "data/Plog.h"
#include "data/PlogGroup.h"
#include "data/PrimaryTask.h"
#include "data/RecordPtrList.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "shell/PrintCallbacks.h"
#include "shell/PrintInterface.h"

namespace {

QString DayText(const COleDateTime& value)
{
    return QString::asprintf("%04d-%02d-%02d", value.GetYear(), value.GetMonth(), value.GetDay());
}

// Year, month and day packed as one number, so comparing keys orders calendar days: month 3 day 7
// gives 307 plus ten thousand times the year.
int DayKey(const COleDateTime& value)
{
    return value.GetYear() * 10000 + value.GetMonth() * 100 + value.GetDay();
}

COleDateTime DayStart(const COleDateTime& value)
{
    return COleDateTime(value.GetYear(), value.GetMonth(), value.GetDay(), 0, 0, 0);
}

// Compares by day number only, so the time of day in any argument never affects the result.
bool DayWithin(const COleDateTime& value, const COleDateTime& start, const COleDateTime& end)
{
    return DayNumber(value) >= DayNumber(start) && DayNumber(value) <= DayNumber(end);
}

// Some occurrence of the series in [start, min(end, limit)] that the
// document does not mask on its own day.
template <class Record>
BOOL RepeatingInRange(Record* record, const COleDateTime& seriesStart, const COleDateTime& limitIn, BOOL lunar,
                      const COleDateTime& start, const COleDateTime& end)
{
    // Occurrences are sought only up to the earlier of the series end and the asked end; a limit
    // before the asked start means none can fall inside.
    const COleDateTime limit = std::min(limitIn, end);
    if (DayNumber(limit) < DayNumber(start))
        return FALSE;
    // The search starts at the later of the asked start and the series start, both cut to
    // midnight; the reference is set one day earlier and then moved to each occurrence found.
    const COleDateTime first = std::max(DayStart(start), DayStart(seriesStart));
    COleDateTime ref = first - COleDateTimeSpan(1.0);
    COleDateTime occurrence;
    while (FindOccurrenceInRange(ref, seriesStart, GetEndOfDay(limit), record->Repeat, record->RepeatTime,
                                 record->RepeatDayOfWeek, occurrence, lunar)) {
        // The first occurrence past the limit day ends the search, since later ones cannot lie
        // inside either.
        if (DayNumber(occurrence) > DayNumber(limit))
            return FALSE;
        // For a task the mask window is the occurrence's midnight alone; a schedule replaces it
        // with that day at its own start and end times of day.
        COleDateTime maskStart = DayStart(occurrence);
        COleDateTime maskEnd = maskStart;
        if constexpr (std::is_same_v<Record, CSchedule>) {
            const CSchedule* schedule = record;
            maskStart.SetDateTime(occurrence.GetYear(), occurrence.GetMonth(), occurrence.GetDay(),
                                  schedule->StartTime.GetHour(), schedule->StartTime.GetMinute(),
                                  schedule->StartTime.GetSecond());
            maskEnd.SetDateTime(occurrence.GetYear(), occurrence.GetMonth(), occurrence.GetDay(),
                                schedule->EndTime.GetHour(), schedule->EndTime.GetMinute(),
                                schedule->EndTime.GetSecond());
        }
        // Without a document nothing is masked, so the first occurrence found counts; otherwise a
        // masked occurrence is skipped and the search goes on from it.
        if (!theDoc || theDoc->IsRepeatMasked(record, maskStart, maskEnd) == 0)
            return TRUE;
        ref = occurrence;
    }
    return FALSE;
}

BOOL IsRecordInRange(CBaseData* record, const COleDateTime& start, const COleDateTime& end)
{
    switch (record->GetDataType()) {
    case DT_PRIMARYTASK: {
        auto* task = static_cast<CPrimaryTask*>(record);
        // A non-repeating task counts when its task day lies inside the range.
        if (task->Repeat == 0)
            return DayWithin(task->TaskDate, start, end) ? TRUE : FALSE;
        return RepeatingInRange(task, task->RepeatStartDate, task->GetRepeatEndTime(), FALSE, start, end);
    }
    case DT_SCHEDULE: {
        auto* schedule = static_cast<CSchedule*>(record);
        // A non-repeating schedule counts when its days overlap the range: ending on or after the
        // start day and starting on or before the end day.
        if (schedule->Repeat == 0)
            return (DayNumber(schedule->EndTime) >= DayNumber(start) &&
                    DayNumber(schedule->StartTime) <= DayNumber(end))
                       ? TRUE
                       : FALSE;
        return RepeatingInRange(schedule, schedule->RepeatStartDate, schedule->GetRepeatEndTime(),
                                schedule->CalendarType == 1 ? TRUE : FALSE, start, end);
    }
    case DT_PLOG:
    case DT_MISSION:
        // Records and missions are placed by the day they were created.
        return DayWithin(record->GetCreateTime(), start, end) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// -1, 0 or 1 as a orders before, with or after b.
int Compare(CBaseData* a, CBaseData* b, int type, bool oneDay)
{
    const auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (type) {
    case DT_PRIMARYTASK: {
        auto* x = static_cast<CPrimaryTask*>(a);
        auto* y = static_cast<CPrimaryTask*>(b);
        // Tasks order by day, then priority, status and content; on a one-day print the day is
        // skipped, as all share it.
        int r = oneDay ? 0 : cmp(DayKey(x->TaskDate), DayKey(y->TaskDate));
        if (!r)
            r = cmp(x->Priority, y->Priority);
        if (!r)
            r = cmp(x->Status, y->Status);
        return r ? r : cmp(x->Content.compare(y->Content), 0);
    }
    case DT_SCHEDULE: {
        auto* x = static_cast<CSchedule*>(a);
        auto* y = static_cast<CSchedule*>(b);
        // The time key is HHMM, so 9:05 gives 905 and sorts before 14:30 at 1430; across days the
        // day key is multiplied by 10000 to leave room for those four digits.
        const auto key = [oneDay](const COleDateTime& t) {
            const qint64 time = t.GetHour() * 100 + t.GetMinute();
            return oneDay ? time : qint64(DayKey(t)) * 10000 + time;
        };
        const int r = cmp(key(x->StartTime), key(y->StartTime));
        return r ? r : cmp(x->Content.compare(y->Content), 0);
    }
    case DT_PLOG: {
        auto* x = static_cast<CPlog*>(a);
        auto* y = static_cast<CPlog*>(b);
        int r = cmp(DayKey(x->GetCreateTime()), DayKey(y->GetCreateTime()));
        if (!r)
            r = cmp(x->Group.Content.compare(y->Group.Content), 0);
        return r ? r : cmp(x->Content.compare(y->Content), 0);
    }
    case DT_MISSION: {
        auto* x = static_cast<CMission*>(a);
        auto* y = static_cast<CMission*>(b);
        const int r = cmp(DayKey(x->GetCreateTime()), DayKey(y->GetCreateTime()));
        return r ? r : cmp(x->Content.compare(y->Content), 0);
    }
    default:
        return 0;
    }
}

int BuildRows(int type, long startDay, long endDay, int* columns, QStringList* cells, BOOL all,
              const QString* group)
{
    // The day numbers become dates at midnight; the end is pushed to the end of its day so the
    // whole last day is included.
    const COleDateTime start(static_cast<double>(startDay));
    const COleDateTime end = GetEndOfDay(COleDateTime(static_cast<double>(endDay)));
    // The document's query range is set only when a range applies; missions and whole-list prints
    // leave it as it was.
    if (type != DT_MISSION && !all) {
        theDoc->SetQueryStartDate(start);
        theDoc->SetQueryEndDate(end);
    }
    // For records the find text is always reset: to the group given, or emptied when none is.
    if (type == DT_PLOG)
        theDoc->SetFindText(group ? *group : QString());
    CRecordPtrList* list = nullptr;
    // A non-zero answer from GetDataList, or no list, is a failure reported as -1 before anything
    // is appended.
    if (theDoc->GetDataList(type, list) != 0 || !list)
        return -1;
    std::vector<CBaseData*> kept;
    for (CBaseData* record : *list) {
        if (!record)
            continue;
        if (!all && !IsRecordInRange(record, start, end))
            continue;
        kept.push_back(record);
    }
    const bool oneDay = !all && startDay == endDay;
    // stable_sort keeps the document's order among records that compare equal.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](CBaseData* a, CBaseData* b) { return Compare(a, b, type, oneDay) < 0; });
    for (CBaseData* record : kept)
        AppendRecordCells(record, columns, cells);
    // The list is emptied only after each kept record's cells have been copied out as text.
    list->RemoveAll(TRUE);
    return 1;
}

} // namespace

// Sets the column count for the record's type and appends one row of cells; a null argument or an
// unknown type appends nothing, leaves the count as it was and answers 0.
int AppendRecordCells(CBaseData* record, int* columns, QStringList* cells)
{
    if (!cells || !columns || !record)
        return 0;
    switch (record->GetDataType()) {
    case DT_PRIMARYTASK: {
        auto* task = static_cast<CPrimaryTask*>(record);
        *columns = 5;
        *cells << DayText(task->TaskDate) << task->GetStatusText() << task->GetPriorityText()
               << GetRepeatDescription(task->RepeatStartDate, task->Repeat, task->RepeatTime,
                                       task->RepeatDayOfWeek, task->RepeatWeekOrder, FALSE)
               << task->Content;
        return 1;
    }
    case DT_SCHEDULE: {
        auto* schedule = static_cast<CSchedule*>(record);
        *columns = 4;
        // The second schedule cell is the end time of a single appointment, the series end date
        // when one is set, and "-" for a series without an end.
        QString second = QStringLiteral("-");
        if (schedule->Repeat == 0)
            second = FormatShortDateTime(schedule->EndTime);
        else if (schedule->IsSetRepeatEndDate)
            second = FormatShortDateTime(schedule->RepeatEndDate);
        *cells << FormatShortDateTime(schedule->StartTime) << second
               << GetRepeatDescription(schedule->RepeatStartDate, schedule->Repeat, schedule->RepeatTime,
                                       schedule->RepeatDayOfWeek, schedule->RepeatWeekOrder,
                                       schedule->CalendarType == 1 ? TRUE : FALSE)
               << schedule->Content;
        return 1;
    }
    case DT_PLOG: {
        auto* plog = static_cast<CPlog*>(record);
        *columns = 2;
        *cells << DayText(plog->GetCreateTime())
               << QStringLiteral("[") + plog->Group.Content + QStringLiteral("] ") + plog->Content;
        return 1;
    }
    case DT_MISSION: {
        auto* mission = static_cast<CMission*>(record);
        *columns = 2;
        *cells << DayText(mission->GetCreateTime()) << mission->Content;
        return 1;
    }
    default:
        return 0;
    }
}

extern "C" int PrintDataCallback(int type, long startDay, long endDay, int* columns, QStringList* cells, BOOL all,
                                 QString* group)
{
    // The column count is reset to 0 first, so an unknown type leaves it at 0.
    if (!theDoc || !columns || !cells)
        return -1;
    *columns = 0;
    switch (type) {
    case DT_PRIMARYTASK:
    case DT_SCHEDULE:
    case DT_PLOG:
    case DT_MISSION:
        return BuildRows(type, startDay, endDay, columns, cells, all, group);
    case DT_PLOGGROUP: {
        CRecordPtrList* list = nullptr;
        if (theDoc->GetDataList(DT_PLOGGROUP, list) != 0 || !list)
            return -1;
        QStringList names;
        for (CBaseData* record : *list)
            if (record && record->GetDataType() == DT_PLOGGROUP)
                names << static_cast<CPlogGroup*>(record)->Content;
        list->RemoveAll(TRUE);
        // Group names are sorted by QString::compare and handed out as one row, its column count
        // being the number of names.
        std::stable_sort(names.begin(), names.end(),
                         [](const QString& a, const QString& b) { return a.compare(b) < 0; });
        *columns = static_cast<int>(names.size());
        *cells << names;
        return -1;
    }
    default:
        return -1;
    }
}

extern "C" int PrintDataByTypeCallback(int type, void** list, COleDateTime start, COleDateTime end)
{
    if (!theDoc || !list)
        return -1;
    // Only schedules narrow the query to the given range; other types use the range the document
    // already holds.
    if (type == DT_SCHEDULE) {
        theDoc->SetQueryStartDate(start);
        theDoc->SetQueryEndDate(end);
    }
    // The shared list holds the answer until the next query: records of an
    // earlier answer must not be handed out again.
    theDoc->ClearResultList();
    CRecordPtrList* records = nullptr;
    if (theDoc->GetDataList(type, records) != 0 || !records)
        return -1;
    *list = records;
    return 0;
}
