/*
 * Turns a record into one line of text made of name=value pairs. CDump's call operator appends one
 * pair and returns itself, so calls chain. Dump writes the header fields every record has, then
 * picks the remaining fields by the record's data type code, casting to the class that code goes
 * with. Child lists and embedded records are written by calling Dump again and wrapping the result
 * in braces. DumpChildren and the CQDCalender and CWLLink cases depend on that recursion.
 */
#pragma once
// Every stored field of a record as text, so two records can be compared
// field by field (and a difference shows which field). Dates are written
// as stored: rounded to the second, with their status.
#include <QString>
#include <QStringList>

#include "data/AddressBook.h"
#include "data/GoalSet.h"
#include "data/GoogleAlarm.h"
#include "data/GoogleInfo.h"
#include "data/GoogleSchedule.h"
#include "data/MainTask.h"
#include "data/Mask.h"
#include "data/MiddleStep.h"
#include "data/Mission.h"
#include "data/Plog.h"
#include "data/PlogGroup.h"
#include "data/PrimaryTask.h"
#include "data/QDCalender.h"
#include "data/Schedule.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"

namespace doctest {

// Collects the pairs in the order they are added, so two dumps of equal records line up field by
// field.
class CDump
{
public:
    // The name is taken as Latin-1 and joined to the value with '=', for example "Status=6".
    CDump& operator()(const char* name, const QString& v)
    {
        m_parts << QLatin1StringView(name) + u'=' + v;
        return *this;
    }
    // Integers are printed in decimal through QString::number, so enum-like and flag fields
    // compare as plain numbers.
    CDump& operator()(const char* name, qint64 v) { return (*this)(name, QString::number(v)); }
    CDump& operator()(const char* name, const COleDateTime& v)
    {
        const COleDateTime d = NormalizeToSeconds(v);
        // Seventeen significant digits are enough to write any double exactly, so two dates that
        // differ at all after rounding give different text. A date whose status is not valid
        // prints "invalid" instead of its raw number.
        return (*this)(name, d.GetStatus() == COleDateTime::valid ? QString::number(d.m_dt, 'g', 17)
                                                                  : QStringLiteral("invalid"));
    }
    // Pairs are separated by "; ", so a nested "{...}" child stays inside its parent's pair.
    QString Text() const { return m_parts.join(u"; "); }

private:
    QStringList m_parts;
};

// Declared ahead so DumpChildren and the nested account and role cases can recurse into it before
// its body appears.
inline QString Dump(const CBaseData* r);

// Writes the five slots in order as flag, then time. It serves a CGoogleAlarm record itself, the
// reminders of a CGoogleSchedule and the default reminders of a CQDCalender.
inline void DumpAlarm(CDump& d, const CGoogleAlarm& a)
{
    d("Alarm1", a.Alarm1)("AlarmTime1", a.AlarmTime1)("Alarm2", a.Alarm2)("AlarmTime2", a.AlarmTime2)
        ("Alarm3", a.Alarm3)("AlarmTime3", a.AlarmTime3)("Alarm4", a.Alarm4)("AlarmTime4", a.AlarmTime4)
        ("Alarm5", a.Alarm5)("AlarmTime5", a.AlarmTime5);
}

// Shared by the CSchedule case and the CGoogleSchedule case, so both write their common schedule
// fields in the same order.
inline void DumpSchedule(CDump& d, const CSchedule& s)
{
    d("Content", s.Content)("StartTime", s.StartTime)("EndTime", s.EndTime)("Allday", s.Allday)("Alarm", s.Alarm)
        ("NextAlarmTime", s.NextAlarmTime)("Repeat", s.Repeat)("RepeatStartDate", s.RepeatStartDate)
        ("RepeatEndDate", s.RepeatEndDate)("IsSetRepeatEndDate", s.IsSetRepeatEndDate)("RepeatTime", s.RepeatTime)
        ("RepeatDayOfWeek", s.RepeatDayOfWeek)("RepeatWeekOrder", s.RepeatWeekOrder)
        ("CalendarType", s.CalendarType)("Category", s.Category);
}

// Children in list order, deleted ones included.
inline void DumpChildren(CDump& d, const CDataList& list)
{
    // GetNextData hands back the record at pos and moves pos on. The loop ends when pos becomes
    // zero.
    for (RecordPos pos = list.GetHeadPosition(); pos;)
        d("child", QStringLiteral("{") + Dump(list.GetNextData(pos)) + u'}');
}

inline QString Dump(const CBaseData* r)
{
    // An absent record, such as a link with no Role, prints "null" rather than being dereferenced.
    if (!r)
        return QStringLiteral("null");
    CDump d;
    d("DataType", r->GetDataType())("GUIDKey", r->GetGUIDKey())("IsDelete", r->IsDelete);
    const int type = r->GetDataType();
    // Codes 5160, 5162 and 5170 get neither date. The three mask codes get ModifyTime but not
    // CreateTime. For example, 5131 gives times true, so only ModifyTime is written.
    const bool times = type != 5160 && type != 5162 && type != 5170;
    if (times && type != 5130 && type != 5131 && type != 5132)
        d("CreateTime", r->GetCreateTime());
    if (times)
        d("ModifyTime", r->GetModifyTime());

    // Each case trusts the type code and uses static_cast, so the code must match the record's
    // real class. A code with no case, such as 5070, gets only the header and dates.
    switch (type) {
    case 5000: {
        auto* t = static_cast<const CPrimaryTask*>(r);
        d("Content", t->Content)("Status", t->Status)("Priority", t->Priority)("TaskDate", t->TaskDate)
            ("DelayTime", t->DelayTime)("Repeat", t->Repeat)("IsSetRepeatEndTime", t->IsSetRepeatEndTime)
            ("RepeatStartDate", t->RepeatStartDate)("RepeatEndDate", t->RepeatEndDate)
            ("RepeatDayOfWeek", t->RepeatDayOfWeek)("RepeatTime", t->RepeatTime)("Delayed", t->Delayed)
            ("RepeatWeekOrder", t->RepeatWeekOrder);
        break;
    }
    case 5010:
        DumpSchedule(d, *static_cast<const CSchedule*>(r));
        break;
    case 5161: {
        auto* g = static_cast<const CGoogleSchedule*>(r);
        DumpSchedule(d, *g);
        // The reminders key is written here and its slots right after, so a changed alarm shows up
        // under this event's dump.
        d("id", g->id)("etag", g->etag)("htmlLink", g->htmlLink)("description", g->description)
            ("location", g->location)("colorId", g->colorId)("reminders", g->reminders.GetGUIDKey());
        DumpAlarm(d, g->reminders);
        d("RepeatEndCount", g->RepeatEndCount)("sync", g->sync);
        break;
    }
    case 5020: {
        auto* p = static_cast<const CPlog*>(r);
        // The embedded Group adds both its key and its text, so a record moved to another group
        // differs even when the names match.
        d("Content", p->Content)("GroupKey", p->Group.GetGUIDKey())("GroupName", p->Group.Content)
            ("Location", p->Location)("Latitude", p->Latitude)("Longitude", p->Longitude);
        break;
    }
    case 5030: {
        auto* w = static_cast<const CWeeklyVellicor*>(r);
        d("Physically", w->Physically)("Social", w->Social)("Mental", w->Mental)("Spiritual", w->Spiritual)
            ("StartDate", w->StartDate)("EndDate", w->EndDate);
        DumpChildren(d, *w);
        break;
    }
    case 5033: {
        auto* l = static_cast<const CWLLink*>(r);
        // Only the owner's key is written. The owner lists this link among its children, so
        // dumping the owner in full would loop back here. A missing Role shows as "Role={null}".
        d("RoleOrder", l->RoleOrder)("Owner", l->Owner ? l->Owner->GetGUIDKey() : QStringLiteral("none"))
            ("Role", QStringLiteral("{") + Dump(l->Role.get()) + u'}');
        DumpChildren(d, *l);
        break;
    }
    case 5035: {
        auto* g = static_cast<const CWLGoal*>(r);
        d("Content", g->Content)("Reserved", g->Reserved);
        break;
    }
    case 5034:
        d("Content", static_cast<const CWLRole*>(r)->Content);
        break;
    case 5040:
        d("Content", static_cast<const CMainTask*>(r)->Content);
        break;
    case 5060:
        d("Content", static_cast<const CMission*>(r)->Content);
        break;
    case 5080:
        d("Content", static_cast<const CAddressGroup*>(r)->Content);
        break;
    case 5110:
        d("Content", static_cast<const CPlogGroup*>(r)->Content);
        break;
    case 5050: {
        auto* g = static_cast<const CGoalSet*>(r);
        d("Content", g->Content)("Mission", g->Mission);
        DumpChildren(d, *g);
        break;
    }
    case 5055: {
        auto* s = static_cast<const CMiddleStep*>(r);
        d("GoalGUIDKey", s->GoalGUIDKey)("Content", s->Content)("LimitDateStep", s->LimitDateStep);
        break;
    }
    case 5120: {
        auto* a = static_cast<const CAddressBook*>(r);
        d("Name", a->Name)("Email", a->Email)("MobilePhone", a->MobilePhone)("HomePhone", a->HomePhone)
            ("GroupKey", a->Group.GetGUIDKey())("GroupName", a->Group.Content)("CompanyPhone", a->CompanyPhone)
            ("Fax", a->Fax)("NickName", a->NickName)("Company", a->Company)("Department", a->Department)
            ("Position", a->Position)("HomePostalCode", a->HomePostalCode)("HomeAddress", a->HomeAddress)
            ("CompanyPostalCode", a->CompanyPostalCode)("CompanyAddress", a->CompanyAddress)("Solar", a->Solar)
            ("BirthYear", a->BirthYear)("BirthMonth", a->BirthMonth)("BirthDay", a->BirthDay)
            ("Homepage", a->Homepage)("Memo", a->Memo);
        break;
    }
    // All three mask codes share one class and one field list. The code itself has already been
    // written in the header.
    case 5130:
    case 5131:
    case 5132: {
        auto* m = static_cast<const CMask*>(r);
        d("RecordType", m->RecordType)("RepeatFK", m->RepeatFK)("ChildFK", m->ChildFK)("StartDay", m->StartDay)
            ("EndDay", m->EndDay)("sync", m->sync);
        break;
    }
    case 5160: {
        auto* i = static_cast<const CGoogleInfo*>(r);
        d("kind", i->kind)("Content", i->Content)("Option1", i->Option1)("Option2", i->Option2)
            ("Option3", i->Option3);
        break;
    }
    case 5162:
        DumpAlarm(d, *static_cast<const CGoogleAlarm*>(r));
        break;
    case 5170: {
        auto* c = static_cast<const CQDCalender*>(r);
        // The embedded account is dumped in full inside braces. Because it is a record, its own
        // type code decides which of its fields appear.
        d("account", QStringLiteral("{") + Dump(&c->account) + u'}')("nextSyncToken", c->nextSyncToken)
            ("etag", c->etag)("summary", c->summary)("description", c->description)("timeZone", c->timeZone)
            ("backgroundColor", c->backgroundColor)("foregroundColor", c->foregroundColor)
            ("reminders", c->defaultReminders.GetGUIDKey())("accessRole", c->accessRole)("used", c->used)
            ("Holiday", c->Holiday);
        DumpAlarm(d, c->defaultReminders);
        break;
    }
    default:
        break;
    }
    return d.Text();
}

} // namespace doctest
