/*
 * Builds a new record of the class that stores a data-type code, either default-constructed or
 * copy-constructed from a source. MakeRecord does the construction and the type check, and
 * CreateDataCopy only picks the class, so a new record kind needs one case here.
 */
#include "data/RecordFactory.h"

#include "data/AddressBook.h"
#include "data/AddressGroup.h"
#include "data/GoalSet.h"
#include "data/GoogleAlarm.h"
#include "data/GoogleInfo.h"
#include "data/GoogleSchedule.h"
#include "data/MainTask.h"
#include "data/Mask.h"
#include "data/MiddleStep.h"
#include "data/Mission.h"
#include "data/Plog.h"
#include "data/PlogFile.h"
#include "data/PlogGroup.h"
#include "data/PrimaryTask.h"
#include "data/QDCalender.h"
#include "data/Schedule.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"

namespace {

template <class T>
CBaseData* MakeRecord(const CBaseData* source)
{
    // Without a source the record is default-constructed.
    if (!source)
        return new T;
    // The source is copied only into a record of its own class (or a base
    // of it, as a Google appointment into a schedule).
    const T* typed = dynamic_cast<const T*>(source);
    // A source of another class fails the dynamic_cast, so null comes back and nothing is
    // allocated.
    return typed ? new T(*typed) : nullptr;
}

} // namespace

CBaseData* CreateDataCopy(int dataType, const CBaseData* source)
{
    switch (dataType) {
    case DT_PRIMARYTASK: return MakeRecord<CPrimaryTask>(source);
    case DT_SCHEDULE: return MakeRecord<CSchedule>(source);
    case DT_PLOG: return MakeRecord<CPlog>(source);
    case DT_WEEKLYVELLICOR: return MakeRecord<CWeeklyVellicor>(source);
    case DT_WLLINK: return MakeRecord<CWLLink>(source);
    case DT_WLROLE: return MakeRecord<CWLRole>(source);
    case DT_WLGOAL: return MakeRecord<CWLGoal>(source);
    case DT_MAINTASK: return MakeRecord<CMainTask>(source);
    case DT_GOAL: return MakeRecord<CGoalSet>(source);
    case DT_GOALMIDDLESTEP: return MakeRecord<CMiddleStep>(source);
    case DT_MISSION: return MakeRecord<CMission>(source);
    case DT_PLOGFILE: return MakeRecord<CPlogFile>(source);
    case DT_ADDRESSGROUP: return MakeRecord<CAddressGroup>(source);
    case DT_PLOGGROUP: return MakeRecord<CPlogGroup>(source);
    case DT_ADDRESSBOOK: return MakeRecord<CAddressBook>(source);
    // All three mask codes build a CMask, and the copy keeps the DataType of its source.
    case DT_MASK:
    case DT_MASK_TASK:
    case DT_MASK_SCHEDULE: return MakeRecord<CMask>(source);
    case DT_GOOGLEINFO: return MakeRecord<CGoogleInfo>(source);
    case DT_GOOGLESCHEDULE: return MakeRecord<CGoogleSchedule>(source);
    // Alarm sets are written and queued like the other records, so they can
    // be copied too.
    case DT_GOOGLEALARM: return MakeRecord<CGoogleAlarm>(source);
    case DT_QDCALENDER: return MakeRecord<CQDCalender>(source);
    // Codes without a case here give null and allocate nothing, even when they name a data type.
    default: return nullptr;
    }
}
