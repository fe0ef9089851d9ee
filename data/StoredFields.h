#pragma once
// Every stored field of a record but its modification time, one list per
// record type: equal before and after a dialog, the record was saved as it
// was, so it keeps its modification time and nothing is written (which is
// what the synchronisation and the merge go by).
#include <tuple>

#include "data/AddressBook.h"
#include "data/GoalSet.h"
#include "data/GoogleSchedule.h"
#include "data/MainTask.h"
#include "data/MiddleStep.h"
#include "data/Mission.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"

namespace storedfields {

inline auto Base(const CBaseData& r)
{
    return std::make_tuple(r.GetDataType(), r.GetGUIDKey(), r.GetCreateTime(), r.IsDelete);
}

} // namespace storedfields

inline auto StoredFields(const CSchedule& s)
{
    return std::tuple_cat(storedfields::Base(s),
                          std::make_tuple(s.Content, s.StartTime, s.EndTime, s.Allday, s.Alarm, s.NextAlarmTime,
                                          s.Repeat, s.RepeatStartDate, s.RepeatEndDate, s.IsSetRepeatEndDate,
                                          s.RepeatTime, s.RepeatDayOfWeek, s.RepeatWeekOrder, s.CalendarType,
                                          s.Category));
}

inline auto StoredFields(const CGoogleAlarm& a)
{
    return std::make_tuple(a.GetGUIDKey(), a.Alarm1, a.AlarmTime1, a.Alarm2, a.AlarmTime2, a.Alarm3, a.AlarmTime3,
                           a.Alarm4, a.AlarmTime4, a.Alarm5, a.AlarmTime5);
}

inline auto StoredFields(const CGoogleSchedule& g)
{
    return std::tuple_cat(StoredFields(static_cast<const CSchedule&>(g)),
                          std::make_tuple(g.id, g.description, g.location, g.colorId, g.RepeatEndCount),
                          StoredFields(g.reminders));
}

inline auto StoredFields(const CPrimaryTask& t)
{
    return std::tuple_cat(storedfields::Base(t),
                          std::make_tuple(t.Content, t.Status, t.Priority, t.TaskDate, t.DelayTime, t.Repeat,
                                          t.IsSetRepeatEndTime, t.RepeatStartDate, t.RepeatEndDate,
                                          t.RepeatDayOfWeek, t.RepeatTime, t.Delayed, t.RepeatWeekOrder));
}

inline auto StoredFields(const CMission& m)
{
    return std::tuple_cat(storedfields::Base(m), std::make_tuple(m.Content));
}

inline auto StoredFields(const CMainTask& m)
{
    return std::tuple_cat(storedfields::Base(m), std::make_tuple(m.Content));
}

inline auto StoredFields(const CMiddleStep& s)
{
    return std::tuple_cat(storedfields::Base(s),
                          std::make_tuple(s.GoalGUIDKey, s.Content, s.LimitDateStep, s.GetModifyTime()));
}

inline auto StoredFields(const CPlog& p)
{
    return std::tuple_cat(storedfields::Base(p),
                          std::make_tuple(p.Content, p.Group.GetGUIDKey(), p.Group.Content, p.Location, p.Latitude,
                                          p.Longitude));
}

inline auto StoredFields(const CAddressBook& a)
{
    return std::tuple_cat(storedfields::Base(a),
                          std::make_tuple(a.Name, a.Email, a.MobilePhone, a.HomePhone, a.Group.GetGUIDKey(),
                                          a.Group.Content, a.CompanyPhone, a.Fax, a.NickName, a.Company,
                                          a.Department, a.Position, a.HomePostalCode, a.HomeAddress,
                                          a.CompanyPostalCode, a.CompanyAddress, a.Solar, a.BirthYear, a.BirthMonth,
                                          a.BirthDay, a.Homepage, a.Memo));
}

// A goal with its middle steps (every one, deleted ones included, each with
// its own modification time: a step stored anew is a change of the goal).
inline bool SameStoredFields(const CGoalSet& a, const CGoalSet& b);

template <typename Record>
bool SameStoredFields(const Record& a, const Record& b)
{
    return StoredFields(a) == StoredFields(b);
}

inline bool SameStoredFields(const CGoalSet& a, const CGoalSet& b)
{
    if (std::tuple_cat(storedfields::Base(a), std::make_tuple(a.Content, a.Mission))
            != std::tuple_cat(storedfields::Base(b), std::make_tuple(b.Content, b.Mission))
        || a.GetChildCount() != b.GetChildCount())
        return false;
    for (int i = 0; i < a.GetChildCount(); ++i) {
        const auto* x = dynamic_cast<const CMiddleStep*>(a.GetChildAt(i));
        const auto* y = dynamic_cast<const CMiddleStep*>(b.GetChildAt(i));
        if (!x || !y || !SameStoredFields(*x, *y))
            return false;
    }
    return true;
}

// The same for records known only by their base: records of the kinds the
// record dialogs edit compare their fields; any other pair counts as changed.
inline bool SameStoredRecord(const CBaseData& a, const CBaseData& b)
{
    if (a.GetDataType() != b.GetDataType())
        return false;
    const auto same = [&a, &b](auto* kind) {
        using Record = std::remove_pointer_t<decltype(kind)>;
        const auto* x = dynamic_cast<const Record*>(&a);
        const auto* y = dynamic_cast<const Record*>(&b);
        return x && y && SameStoredFields(*x, *y);
    };
    switch (a.GetDataType()) {
    case DT_SCHEDULE: return same(static_cast<CSchedule*>(nullptr));
    case DT_GOOGLESCHEDULE: return same(static_cast<CGoogleSchedule*>(nullptr));
    case DT_PRIMARYTASK: return same(static_cast<CPrimaryTask*>(nullptr));
    case DT_MISSION: return same(static_cast<CMission*>(nullptr));
    case DT_MAINTASK: return same(static_cast<CMainTask*>(nullptr));
    case DT_GOAL: return same(static_cast<CGoalSet*>(nullptr));
    case DT_PLOG: return same(static_cast<CPlog*>(nullptr));
    case DT_ADDRESSBOOK: return same(static_cast<CAddressBook*>(nullptr));
    default: return false;
    }
}

// A record about to be saved from what was opened: saved as it was, it
// keeps the opened record's modification time (true); else false.
template <typename Record>
bool KeepModifyTimeWhenSame(Record& saved, const Record& opened)
{
    if (!SameStoredFields(saved, opened))
        return false;
    saved.SetModifyTime(opened.GetModifyTime());
    return true;
}
