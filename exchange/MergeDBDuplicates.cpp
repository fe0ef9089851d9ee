// Removing duplicate records: after a merge has brought in copies of records
// the live store already held under other keys, every live record equal in
// content to an earlier one (in the kind's query order) is soft-deleted, so
// the first of each group of equals survives.
//
// Records are grouped in one pass by a text of their compared members, so
// the work grows with the number of records, not with its square.
#include "exchange/MergeDB.h"

#include <QHash>

#include <iterator>

#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "data/AddressBook.h"
#include "data/DataType.h"
#include "data/GoalSet.h"
#include "data/MiddleStep.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/QDDatabase.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/QueryCondition.h"
#include "data/RecordPtrList.h"
#include "data/Schedule.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"

namespace {

const char* const kMergeDBDuplicatesFunction = "CMergeDB::RemoveDuplicateData";

// The kinds with a rule, in the order a whole pass takes them.
constexpr int kDuplicateKinds[] = {DT_PRIMARYTASK, DT_SCHEDULE, DT_PLOG,  DT_WEEKLYVELLICOR, DT_WLROLE,
                                   DT_MAINTASK,    DT_GOAL,     DT_MISSION, DT_ADDRESSBOOK};

// Builds the compared members into one text; fields are separated by a
// character no member holds unescaped. The text grows in a buffer with room
// for a usual key, and the result is an exact copy: every kept key stays in
// the table until the kind is done, and a buffer's spare room for each of
// tens of thousands of keys cost more fresh memory than the records.
class CKeyText
{
public:
    CKeyText() { m_text.reserve(256); }

    CKeyText& Text(const QString& text)
    {
        if (text.contains(u'\\') || text.contains(u'\x1f')) {
            QString escaped = text;
            escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\x1f', QStringLiteral("\\u"));
            m_text += escaped;
        } else {
            m_text += text;
        }
        m_text += u'\x1f';
        return *this;
    }
    CKeyText& Int(qint64 n)
    {
        // Digits need no escaping; they are written in place.
        char16_t digits[24];
        char16_t* end = digits + std::size(digits);
        char16_t* p = end;
        quint64 magnitude = n < 0 ? 0 - quint64(n) : quint64(n);
        do {
            *--p = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (n < 0)
            *--p = u'-';
        m_text += QStringView(p, end);
        m_text += u'\x1f';
        return *this;
    }
    // A date to the day, or to the minute, as one number (YYYYMMDD or
    // YYYYMMDDhhmm): keys are only compared, and formatting text for every
    // date of every record costs more than the rest of the key.
    CKeyText& Day(const COleDateTime& t)
    {
        if (t.GetStatus() != COleDateTime::valid)
            return Text(QStringLiteral("-"));
        return Int((qint64(t.GetYear()) * 100 + t.GetMonth()) * 100 + t.GetDay());
    }
    CKeyText& Minute(const COleDateTime& t)
    {
        if (t.GetStatus() != COleDateTime::valid)
            return Text(QStringLiteral("-"));
        return Int((((qint64(t.GetYear()) * 100 + t.GetMonth()) * 100 + t.GetDay()) * 100 + t.GetHour()) * 100
                   + t.GetMinute());
    }
    QString Result() const { return QString(m_text.constData(), m_text.size()); }

private:
    QString m_text;
};

} // namespace

QString CMergeDB::DuplicateKey(CBaseData* record)
{
    CKeyText key;
    key.Int(record->GetDataType());
    switch (record->GetDataType()) {
    case DT_PRIMARYTASK: {
        auto* t = static_cast<CPrimaryTask*>(record);
        key.Day(t->TaskDate).Int(t->Status).Int(t->Priority).Int(t->Repeat).Text(t->Content);
        if (t->Repeat != 0) {
            key.Day(t->RepeatStartDate).Int(t->IsSetRepeatEndTime);
            if (t->IsSetRepeatEndTime)
                key.Day(t->RepeatEndDate);
            key.Int(t->RepeatTime).Int(t->RepeatDayOfWeek).Int(t->RepeatWeekOrder);
        }
        break;
    }
    case DT_SCHEDULE: {
        auto* s = static_cast<CSchedule*>(record);
        // The repeat kind too: a daily and a weekly series are not one.
        key.Minute(s->StartTime).Minute(s->EndTime).Int(s->Allday).Int(s->CalendarType).Int(s->Category)
            .Text(s->Content).Int(s->Repeat);
        if (s->Repeat != 0) {
            key.Minute(s->RepeatStartDate).Int(s->IsSetRepeatEndDate);
            if (s->IsSetRepeatEndDate)
                key.Minute(s->RepeatEndDate);
            key.Int(s->RepeatTime).Int(s->RepeatDayOfWeek).Int(s->RepeatWeekOrder);
        }
        break;
    }
    case DT_PLOG: {
        auto* p = static_cast<CPlog*>(record);
        key.Day(p->GetCreateTime()).Text(p->Content).Text(p->Location).Text(p->Latitude).Text(p->Longitude);
        break;
    }
    case DT_WEEKLYVELLICOR: {
        auto* w = static_cast<CWeeklyVellicor*>(record);
        key.Day(w->StartDate).Day(w->EndDate);
        break;
    }
    case DT_WLGOAL: {
        // Equal only under the same link: another week's goal of the same
        // text is its own.
        auto* g = static_cast<CWLGoal*>(record);
        key.Text(g->Content).Text(g->Owner ? g->Owner->GetGUIDKey() : QString());
        break;
    }
    case DT_GOAL: {
        auto* g = static_cast<CGoalSet*>(record);
        key.Text(g->Content).Text(g->Mission).Int(g->GetCount());
        ForEachChild(g, [&key](CBaseData* step) { key.Text(static_cast<CMiddleStep*>(step)->Content); });
        break;
    }
    case DT_ADDRESSBOOK: {
        auto* a = static_cast<CAddressBook*>(record);
        for (const QString* text :
             {&a->Name, &a->NickName, &a->Company, &a->Department, &a->Position, &a->Email, &a->HomePostalCode,
              &a->HomeAddress, &a->CompanyPostalCode, &a->CompanyAddress, &a->BirthYear, &a->BirthMonth,
              &a->BirthDay, &a->Homepage, &a->Memo, &a->MobilePhone, &a->CompanyPhone, &a->HomePhone, &a->Fax})
            key.Text(*text);
        key.Text(a->Group.GetGUIDKey()).Int(a->Solar);
        break;
    }
    default:
        // Roles, main tasks, the mission: their text.
        key.Text(record->GetStringCount() > 0 && record->GetString(0) ? *record->GetString(0) : QString());
        break;
    }
    return key.Result();
}

bool CMergeDB::IsDuplicated(CBaseData* a, CBaseData* b)
{
    if (!a || !b || a == b || a->GetDataType() != b->GetDataType())
        return false;
    return DuplicateKey(a) == DuplicateKey(b);
}

bool CMergeDB::ReadLiveRecords(int dataType, CRecordPtrList& out)
{
    if (dataType != DT_WLGOAL)
        return m_doc.GetData(dataType, out, &MainDb(), CQueryCondition()) == 0;
    // Weekly goals have no read of their own: their rows, each under a
    // stand-in of its link that carries the link's key.
    CQDRecordsetPtr rs = MainDb().Select(QStringLiteral("Select * From WLGoal Where IsDelete=0"));
    if (!rs)
        return false;
    while (!rs->IsEOF()) {
        auto link = std::make_unique<CWLLink>();
        link->SetGUIDKey(ConvertSpecialChars(rs->GetString("LinkGUIDKey"), 1));
        auto* goal = new CWLGoal;
        m_doc.SetRSToBaseData(rs.get(), goal, FALSE, FALSE, TRUE, 0, &MainDb());
        goal->Owner = link.get();
        link->AddDataPos(goal);
        out.AddTail(link.release());
    }
    return true;
}

bool CMergeDB::SoftDelete(CBaseData* record)
{
    if (&MainDb() == &m_doc.GetGeneralDatabase())
        return m_doc.RemoveData(record, TRUE) == 0;
    // Another connection (a restore's own) holds the write: the row is
    // marked there. Only roles and weekly goals come here, which have no
    // dependants.
    return MainDb().QueryExecute(QStringLiteral("update ") + GetTableName(record->GetDataType())
                                     + QStringLiteral(" set IsDelete = 1, ModifyTime = ? where GUIDKey = ?"),
                                 {CSqlValue(m_doc.Now()), StoredKey(record->GetGUIDKey())});
}

bool CMergeDB::MoveLinks(CBaseData* role, CBaseData* target)
{
    if (&MainDb() == &m_doc.GetGeneralDatabase())
        return m_doc.MoveRoleLinks(role, target) == 0;
    return MainDb().QueryExecute(QStringLiteral("Update WLLink Set RoleGUIDKey=? Where RoleGUIDKey=?"),
                                 {StoredKey(target->GetGUIDKey()), StoredKey(role->GetGUIDKey())});
}

void CMergeDB::RemoveAllDuplicateData()
{
    CQDTransaction transaction(MainDb());
    bool ok = transaction.IsActive();
    for (const int dataType : kDuplicateKinds) {
        if (ok)
            ok = RemoveDuplicates(dataType);
    }
    if (!ok || !transaction.Commit())
        theLog.Log(kMergeDBDuplicatesFunction, __LINE__, 3, "Duplicates not removed");
}

void CMergeDB::RemoveDuplicateData(int dataType)
{
    CQDTransaction transaction(MainDb());
    if (!transaction.IsActive() || !RemoveDuplicates(dataType) || !transaction.Commit())
        theLog.Log(kMergeDBDuplicatesFunction, __LINE__, 3, "Duplicates of DataType [%d] not removed", dataType);
}

bool CMergeDB::RemoveDuplicates(int dataType)
{
    CRecordPtrList records;
    if (!ReadLiveRecords(dataType, records))
        return false;
    // The stand-in links of weekly goals hold one goal each.
    std::vector<CBaseData*> list;
    list.reserve(size_t(records.GetCount()));
    for (CBaseData* record : records) {
        if (dataType == DT_WLGOAL)
            ForEachChild(static_cast<CWLLink*>(record), [&list](CBaseData* goal) { list.push_back(goal); });
        else
            list.push_back(record);
    }

    QHash<QString, CBaseData*> kept;
    kept.reserve(qsizetype(list.size()));
    for (CBaseData* record : list) {
        const QString key = DuplicateKey(record);
        const auto first = kept.constFind(key);
        if (first == kept.constEnd()) {
            kept.insert(key, record);
            continue;
        }
        // The kept role takes over the weekly links of its copy first.
        if (dataType == DT_WLROLE && !MoveLinks(record, first.value()))
            return false;
        if (!SoftDelete(record))
            return false;
    }
    return true;
}
