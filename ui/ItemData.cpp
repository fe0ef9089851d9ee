/*
 * Implements the record-list row payload. Each accessor reads the attached record when there is
 * one, and falls back to an empty string, -1 or an invalid date when there is not. GetTitle only
 * formats what GetDate picks, so the two always agree on which kinds carry a date.
 */
#include "ui/ItemData.h"

#include "common/DateUtil.h"
#include "common/TextUtil.h"
#include "data/BaseData.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/WeeklyVellicor.h"

CItemData::CItemData(const QString& text, CBaseData* record, BOOL ownsRecord)
    : Text(text)
    , OwnsRecord(ownsRecord)
    , Record(record)
{
}

CItemData::~CItemData()
{
    // A borrowed record is left to its owner. Setting OwnsRecord on a record that another holder
    // also deletes leads to a double delete.
    if (OwnsRecord)
        delete Record;
}

QString CItemData::GetDataText() const
{
    if (!Record)
        return QString();
    // GetString can yield null for field 0, which gives the same empty string as having no record.
    const QString* text = Record->GetString(0);
    return text ? *text : QString();
}

QString CItemData::GetDisplayText() const
{
    return ReplaceLineBreaks(Text);
}

int CItemData::GetDataType() const
{
    return Record ? Record->GetDataType() : -1;
}

QString CItemData::GetTitle() const
{
    return FormatDate(GetDate());
}

COleDateTime CItemData::GetDate() const
{
    // Every path that finds no date returns this invalid value, including a class that does not
    // match its code.
    COleDateTime none;
    none.SetStatus(COleDateTime::invalid);
    if (!Record)
        return none;
    // The kind code decides; the cast only guards against a record whose
    // class does not match its code.
    switch (Record->GetDataType()) {
    case DT_PRIMARYTASK:
        if (const auto* task = dynamic_cast<const CPrimaryTask*>(Record))
            return task->TaskDate;
        break;
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE:
        if (const auto* schedule = dynamic_cast<const CSchedule*>(Record))
            return schedule->GetStartTime();
        break;
    case DT_WEEKLYVELLICOR:
        if (const auto* sheet = dynamic_cast<const CWeeklyVellicor*>(Record))
            return sheet->StartDate;
        break;
    case DT_PLOG:
    case DT_MAINTASK:
    case DT_GOAL:
    case DT_MISSION:
        // These kinds read the creation time from the base record itself, so they need no cast.
        return Record->GetCreateTime();
    default:
        break;
    }
    return none;
}
