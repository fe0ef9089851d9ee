/*
 * Makes a cut record leave its source place, by hiding one occurrence of a repeating record or by
 * removing the record itself.
 */
#include "views/calendar/CutSource.h"

#include <memory>

#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "views/calendar/OccurrenceException.h"

bool ReleaseCutSource(CTrellaneDoc& doc, const CBaseData& cut)
{
    // The occurrence to hide is the one stored as CreateTime. The result counts as success only
    // when the store returns 1.
    if (cut.GetDataType() == DT_PRIMARYTASK && static_cast<const CPrimaryTask&>(cut).Repeat != 0)
        return StoreTaskOccurrenceMask(&doc, &cut, nullptr, cut.GetCreateTime(), FALSE) == 1;
    // Appointments of the planner and of the provider alike: one occurrence
    // moves, the series stays.
    if ((cut.GetDataType() == DT_SCHEDULE || cut.GetDataType() == DT_GOOGLESCHEDULE)
        && static_cast<const CSchedule&>(cut).Repeat != 0)
        return StoreScheduleOccurrenceMask(&doc, &cut, nullptr, cut.GetCreateTime(), FALSE, FALSE, 0) == 1;
    // A non-repeating record is removed through a fresh copy. The result is false when no copy
    // could be made or when RemoveData returns anything other than 0.
    std::unique_ptr<CBaseData> source(CTrellaneDoc::CreateDataCopy(cut.GetDataType(), &cut));
    return source && doc.RemoveData(source.get()) == 0;
}
