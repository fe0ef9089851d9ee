#include "data/MaskSource.h"

#include "common/DateUtil.h"
#include "data/BaseData.h"

int MaskRecordTypeOf(const CBaseData& record)
{
    switch (record.GetDataType()) {
    case DT_PRIMARYTASK:
        return MASK_PRIMARYTASK;
    case DT_SCHEDULE:
        return MASK_SCHEDULE;
    case DT_GOOGLESCHEDULE:
        return MASK_GOOGLESCHEDULE;
    default:
        return 0;
    }
}

BOOL IsOccurrenceMasked(const std::vector<MaskSpan>& masks, const CBaseData& record,
                        const COleDateTime& occStart, const COleDateTime& occEnd)
{
    if (masks.empty())
        return FALSE;
    const int recordType = MaskRecordTypeOf(record);
    if (recordType == MASK_PRIMARYTASK) {
        // A task's exception names its day: StartDay holds that day at 00:00.
        const COleDateTime day(double(DayNumber(occStart)));
        for (const MaskSpan& mask : masks) {
            if (NormalizeToSeconds(mask.StartDay) == day)
                return TRUE;
        }
        return FALSE;
    }
    if (recordType == 0)
        return FALSE;
    // Stored dates are whole seconds; computed ones are brought to the same
    // form before they are compared.
    const COleDateTime start = NormalizeToSeconds(occStart);
    const COleDateTime end = NormalizeToSeconds(occEnd);
    for (const MaskSpan& mask : masks) {
        if (NormalizeToSeconds(mask.StartDay) == start || NormalizeToSeconds(mask.EndDay) == end)
            return TRUE;
    }
    return FALSE;
}
