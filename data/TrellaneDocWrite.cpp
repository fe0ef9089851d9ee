// Writing records: insert, physical delete and update, and the alarm offer of
// a newly written schedule.
#include "data/TrellaneDoc.h"

#include <QHash>

#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "data/AddressBook.h"
#include "data/AddressGroup.h"
#include "data/AlarmScanner.h"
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
#include "data/RecordSummary.h"
#include "data/PrimaryTask.h"
#include "data/QDCalender.h"
#include "data/QDTransaction.h"
#include "data/RecordDate.h"
#include "data/RecordFactory.h"
#include "data/Schedule.h"
#include "data/SpecialChars.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"
#include "platform/StringTable.h"

namespace {

// Values of one row, in the table's column order. Texts are stored in the
// token form; every value is bound, never formatted into the statement.
class CRowValues
{
public:
    // Callers pass the widest row expected, so appends do not reallocate.
    explicit CRowValues(qsizetype expected) { m_values.reserve(expected); }

    CRowValues& Text(const QString& text)
    {
        // Mode 0 gives the stored token form. ApplyDuplicateRule uses mode 1 to turn stored values
        // back.
        m_values.append(ConvertSpecialChars(text, 0));
        return *this;
    }
    CRowValues& Date(const COleDateTime& date)
    {
        // Whole seconds, and NULL for an invalid date (see CSqlValue).
        m_values.append(CSqlValue(date));
        return *this;
    }
    CRowValues& Int(qint64 value)
    {
        m_values.append(CSqlValue(value));
        return *this;
    }

    // Returned by reference so InsertRecord can prepend the key and append IsDelete to the same
    // list.
    CSqlParams& Values() { return m_values; }

private:
    CSqlParams m_values;
};

// "INSERT INTO <table> Values (?, ..., ?)", made once per table and width.
const QString& InsertStatement(const QString& table, qsizetype columns)
{
    // Per thread: sync workers write through their own connections.
    thread_local QHash<QString, QString> cache;
    // The cache key joins table and width. For example, a Plog row of 9 values is cached as
    // "Plog/9", so each width of a table gets its own statement.
    const QString id = table + u'/' + QString::number(columns);
    auto it = cache.constFind(id);
    if (it == cache.constEnd()) {
        QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" Values (");
        for (qsizetype i = 0; i < columns; ++i)
            sql += i ? QStringLiteral(", ?") : QStringLiteral("?");
        sql += u')';
        it = cache.insert(id, sql);
    }
    return *it;
}

bool IsSchedule(int dataType)
{
    return dataType == DT_SCHEDULE || dataType == DT_GOOGLESCHEDULE;
}

// The child list of a weekly sheet, a link or a goal; null for other kinds.
CDataList* ChildList(CBaseData* record)
{
    // DeleteRecord uses this to remove owned records before their owner. A null result means the
    // record has no children to visit.
    switch (record->GetDataType()) {
    case DT_WEEKLYVELLICOR: return static_cast<CWeeklyVellicor*>(record);
    case DT_WLLINK: return static_cast<CWLLink*>(record);
    case DT_GOAL: return static_cast<CGoalSet*>(record);
    default: return nullptr;
    }
}

// The text every single-text record keeps in Content.
QString& ContentOf(CBaseData* record)
{
    // The pointer from GetString(0) is dereferenced as it is. ApplyDuplicateRule writes the stored
    // name back through the returned reference.
    return *record->GetString(0);
}

} // namespace

// ---- public operations -----------------------------------------------------

int CTrellaneDoc::NewData(CBaseData* record, const QString& key, CQDDatabase* db, BOOL flag)
{
    if (!record)
        return -1;
    // Connection picks the database for this kind of record, taking the passed db into account.
    CQDDatabase& target = Connection(record->GetDataType(), db);

    int result = -1;
    {
        CQDTransaction transaction(target);
        // The transaction ends with the scope, before the failure report and before the alarm
        // offer, which locks m_sharedMutex itself.
        if (transaction.IsActive() && InsertRecord(record, key, target, flag) == 0 && transaction.Commit())
            result = 0;
    }
    if (result != 0) {
        ReportFailure("CTrellaneDoc::NewData", DeferredChange::KindInsert, record, IDS_10187);
        return -1;
    }
    // Only a stored schedule raises its alarm.
    if (IsSchedule(record->GetDataType()))
        GetAlarmData(static_cast<CSchedule*>(record));
    return 0;
}

// Returns -1 for a null record, a failed savepoint, a failed commit or any failed row in the tree,
// after reporting the failure. Returns 0 otherwise.
int CTrellaneDoc::DeleteData(CBaseData* record, CQDDatabase* db, BOOL flag)
{
    if (!record)
        return -1;
    CQDDatabase& target = Connection(record->GetDataType(), db);

    int result = -1;
    {
        // One savepoint so the rows go in one write; a failed child still
        // does not stop the others, so the work is kept either way.
        CQDTransaction transaction(target);
        if (transaction.IsActive()) {
            result = DeleteRecord(record, target, flag);
            // Even when every delete succeeded, a commit that fails makes the whole call a
            // failure.
            if (!transaction.Commit())
                result = -1;
        }
    }
    if (result != 0) {
        ReportFailure("CTrellaneDoc::DeleteData", DeferredChange::KindDelete, record, IDS_10188);
        return -1;
    }
    return 0;
}

int CTrellaneDoc::UpdateData(CBaseData* record, CQDDatabase* db, BOOL flag)
{
    if (!record)
        return -1;
    const int dataType = record->GetDataType();
    CQDDatabase& target = Connection(dataType, db);

    // IDS_10188 stays when the savepoint cannot start or the delete step fails. ReplaceRecord
    // switches to IDS_10187 for a failed insert, and a failed commit does the same.
    int failedMessage = IDS_10188;
    int result = -1;
    {
        CQDTransaction transaction(target);
        if (transaction.IsActive() && ReplaceRecord(record, target, flag, &failedMessage) == 0) {
            if (transaction.Commit())
                result = 0;
            else
                failedMessage = IDS_10187;
        }
    }
    if (result != 0) {
        // The stored rows are as they were: this is never an insert to redo.
        ReportFailure("CTrellaneDoc::UpdateData", DeferredChange::KindDelete, record, failedMessage);
        return -1;
    }
    if (IsSchedule(dataType)) {
        // No stale alarm entry may remain: the stored record is offered
        // again. (After a failure the stored row, and so its entry, stays.)
        const QString key = record->GetGUIDKey();
        std::lock_guard lock(m_sharedMutex);
        // Every entry with this key is dropped, e.g. a schedule whose start moved, before the
        // updated record is offered again.
        m_alarmList.RemoveIf([&key](const CBaseData* entry) { return entry && entry->GetGUIDKey() == key; });
        GetAlarmData(static_cast<CSchedule*>(record));
    }
    return 0;
}

// A null argument asks for a full rescan. A schedule argument only offers that one record to the
// scanner. When DeferWhileHeld accepts the rescan, the queued lambda repeats this call with
// nullptr once the holding work has ended.
void CTrellaneDoc::GetAlarmData(CSchedule* added)
{
    std::lock_guard lock(m_sharedMutex);
    // The rescan reads the store: behind work holding the files it would
    // wait, so it runs once that work has ended. An offer reads nothing.
    if (!added && DeferWhileHeld("alarm rescan", [this] { GetAlarmData(nullptr); }))
        return;
    CAlarmScanner scanner(*this);
    if (added)
        scanner.Offer(*added);
    else
        scanner.Rescan();
}

void CTrellaneDoc::CheckAlarmTime()
{
    std::lock_guard lock(m_sharedMutex);
    // A temporary scanner does the check while the shared mutex is held, so it cannot overlap an
    // offer or a rescan.
    CAlarmScanner(*this).CheckAlarmTime();
}

void CTrellaneDoc::CheckAlarmTime(const COleDateTime& minute)
{
    std::lock_guard lock(m_sharedMutex);
    // Checks only the given minute. The meaning of the true argument is not shown here.
    CAlarmScanner(*this).CheckAlarmMinute(minute, true);
}

void CTrellaneDoc::GetDataTooltipText(CBaseData* record, QString& text)
{
    GetRecordSummaryText(record, text);
}

// ---- the work, without reports ---------------------------------------------

int CTrellaneDoc::ReplaceRecord(CBaseData* record, CQDDatabase& db, BOOL flag, int* failedMessage)
{
    // Deletes the record and its stored children, then inserts it again under its own key, so the
    // rows keep that key. failedMessage tells the caller which step failed: IDS_10188 for the
    // delete, IDS_10187 for the insert. The caller's transaction makes both steps one write.
    if (DeleteRecord(record, db, flag) != 0) {
        *failedMessage = IDS_10188;
        return -1;
    }
    if (InsertRecord(record, record->GetGUIDKey(), db, flag) != 0) {
        *failedMessage = IDS_10187;
        return -1;
    }
    return 0;
}

int CTrellaneDoc::DeleteRecord(CBaseData* record, CQDDatabase& db, BOOL flag)
{
    int result = 0;
    // Children go first and recursively. A failing child marks the result but does not stop its
    // siblings or the owner's own delete.
    if (CDataList* children = ChildList(record)) {
        for (RecordPos pos = children->GetHeadPosition(); pos;) {
            CBaseData* child = children->GetNextData(pos);
            if (child && DeleteRecord(child, db, flag) != 0)
                result = -1;
        }
    }
    const QString table = GetTableName(record->GetDataType());
    // An unknown kind has no table and fails here without any statement being run.
    if (table.isEmpty()
        || !db.QueryExecute(QStringLiteral("Delete From ") + table + QStringLiteral(" Where GUIDKey = ?"),
                            {StoredKey(record->GetGUIDKey())}, flag))
        return -1;
    return result;
}

int CTrellaneDoc::InsertRecord(CBaseData* record, const QString& key, CQDDatabase& db, BOOL flag)
{
    const int dataType = record->GetDataType();
    const QString table = GetTableName(dataType);
    // Attachments are refused by type even when a table name exists for them.
    if (table.isEmpty() || dataType == DT_PLOGFILE) {
        // Attachments are written by the attachment store; the other codes
        // are query kinds without rows of their own.
        theLog.Log("CTrellaneDoc::NewData", __LINE__, 3, "DataType [%d]", dataType);
        return -1;
    }

    // 1. The key.
    if (!key.isEmpty()) {
        record->SetGUIDKey(key);
    } else {
        QString fresh;
        // When no key is given, a fresh one is made. The Google schedule kind is created with
        // FALSE and every other kind with TRUE.
        CreateGUIDKey(fresh, dataType == DT_GOOGLESCHEDULE ? FALSE : TRUE);
        record->SetGUIDKey(fresh);
    }

    // 2. The kind's preparation (rows of owned records first), then its values.
    CRowValues row(26);
    switch (dataType) {
    case DT_PRIMARYTASK: {
        auto* t = static_cast<CPrimaryTask*>(record);
        // 15 values here. With the key and IsDelete the row has 17 columns, so the statement is
        // cached as "<table>/17".
        row.Date(t->GetCreateTime()).Date(t->GetModifyTime()).Text(t->Content).Int(t->Status).Int(t->Priority)
            .Date(t->TaskDate).Date(t->DelayTime).Int(t->Delayed).Int(t->Repeat).Int(t->IsSetRepeatEndTime)
            .Date(t->RepeatStartDate).Date(t->RepeatEndDate).Int(t->RepeatTime).Int(t->RepeatDayOfWeek)
            .Int(t->RepeatWeekOrder);
        break;
    }
    case DT_SCHEDULE: {
        auto* s = static_cast<CSchedule*>(record);
        row.Date(s->GetCreateTime()).Date(s->GetModifyTime()).Text(s->Content).Int(s->Allday).Date(s->StartTime)
            .Date(s->EndTime).Int(s->Repeat).Int(s->IsSetRepeatEndDate).Date(s->RepeatStartDate)
            .Date(s->RepeatEndDate).Int(s->RepeatTime).Int(s->RepeatDayOfWeek).Int(s->Alarm).Int(s->CalendarType)
            .Int(s->Category).Int(s->RepeatWeekOrder).Date(s->NextAlarmTime);
        break;
    }
    case DT_PLOG: {
        auto* p = static_cast<CPlog*>(record);
        // The group is stored or resolved first, so the key read into the row below is the one
        // that is actually stored.
        if (ApplyGroupRule(&p->Group, p->Group.Content, db, flag) != 0)
            return -1;
        row.Date(p->GetCreateTime()).Date(p->GetModifyTime()).Text(p->Content).Text(p->Group.GetGUIDKey())
            .Text(p->Location).Text(p->Latitude).Text(p->Longitude);
        break;
    }
    case DT_WEEKLYVELLICOR: {
        auto* w = static_cast<CWeeklyVellicor*>(record);
        for (RecordPos pos = w->GetHeadPosition(); pos;) {
            auto* link = static_cast<CWLLink*>(w->GetNextData(pos));
            if (!link)
                continue;
            // Each link points back to the sheet before its insert, so the link row carries the
            // sheet's key.
            link->Owner = w;
            // A new role is written by its key, replacing a row of that key,
            // so that storing the sheet again (an update) adds no copy.
            if (link->NewRole && link->Role) {
                int failed = 0;
                // Only the success of the replace matters here, so the failure message goes to a
                // local that is not used.
                if (ReplaceRecord(link->Role.get(), db, flag, &failed) != 0)
                    return -1;
            }
            // Links are written before the sheet row. A failing link returns at once, and the
            // sheet row is then not written.
            if (InsertRecord(link, link->GetGUIDKey(), db, flag) != 0)
                return -1;
        }
        row.Date(w->GetCreateTime()).Date(w->GetModifyTime()).Text(w->Physically).Text(w->Social).Text(w->Mental)
            .Text(w->Spiritual).Date(w->StartDate).Date(w->EndDate);
        break;
    }
    case DT_WLLINK: {
        auto* link = static_cast<CWLLink*>(record);
        bool found = false;
        // When the sheet already has this role, the stored link stands in for the new one. Neither
        // its goals nor a new link row are written.
        if (ApplyLinkRule(link, db, found) != 0)
            return -1;
        if (found)
            return 0;
        for (RecordPos pos = link->GetHeadPosition(); pos;) {
            auto* goal = static_cast<CWLGoal*>(link->GetNextData(pos));
            if (!goal)
                continue;
            // Each goal refers to this link as its owner before its own row is built.
            goal->Owner = link;
            if (InsertRecord(goal, goal->GetGUIDKey(), db, flag) != 0)
                return -1;
        }
        row.Date(link->GetCreateTime()).Date(link->GetModifyTime())
            .Text(link->Owner ? link->Owner->GetGUIDKey() : QString())
            .Text(link->Role ? link->Role->GetGUIDKey() : QString()).Int(link->RoleOrder);
        break;
    }
    case DT_WLGOAL: {
        auto* g = static_cast<CWLGoal*>(record);
        row.Date(g->GetCreateTime()).Date(g->GetModifyTime()).Text(g->Owner ? g->Owner->GetGUIDKey() : QString())
            .Text(g->Content);
        break;
    }
    case DT_GOAL: {
        auto* g = static_cast<CGoalSet*>(record);
        for (RecordPos pos = g->GetHeadPosition(); pos;) {
            auto* step = static_cast<CMiddleStep*>(g->GetNextData(pos));
            if (!step)
                continue;
            // The step takes the goal's key before its insert, and its row starts with that key.
            step->GoalGUIDKey = g->GetGUIDKey();
            if (InsertRecord(step, step->GetGUIDKey(), db, flag) != 0)
                return -1;
        }
        row.Date(g->GetCreateTime()).Date(g->GetModifyTime()).Text(g->Content).Text(g->Mission);
        break;
    }
    case DT_GOALMIDDLESTEP: {
        auto* s = static_cast<CMiddleStep*>(record);
        row.Text(s->GoalGUIDKey).Date(s->GetCreateTime()).Date(s->GetModifyTime()).Text(s->Content)
            .Date(s->LimitDateStep);
        break;
    }
    case DT_ADDRESSGROUP:
    case DT_PLOGGROUP: {
        bool found = false;
        // When the name or key is already stored, the record takes the stored key and name and no
        // new row is written.
        if (ApplyDuplicateRule(record, db, found) != 0)
            return -1;
        if (found)
            return 0;
        row.Date(record->GetCreateTime()).Date(record->GetModifyTime()).Text(ContentOf(record));
        break;
    }
    case DT_WLROLE:
    case DT_MAINTASK:
    case DT_MISSION:
        // These kinds store only the times and the single text kept in Content.
        row.Date(record->GetCreateTime()).Date(record->GetModifyTime()).Text(ContentOf(record));
        break;
    case DT_ADDRESSBOOK: {
        auto* a = static_cast<CAddressBook*>(record);
        if (ApplyGroupRule(&a->Group, a->Group.Content, db, flag) != 0)
            return -1;
        row.Date(a->GetCreateTime()).Date(a->GetModifyTime()).Text(a->Name).Text(a->NickName)
            .Text(a->Group.GetGUIDKey()).Text(a->Company).Text(a->Department).Text(a->Position).Text(a->Email)
            .Text(a->HomePostalCode).Text(a->HomeAddress).Text(a->CompanyPostalCode).Text(a->CompanyAddress)
            .Int(a->Solar).Text(a->BirthYear).Text(a->BirthMonth).Text(a->BirthDay).Text(a->Homepage)
            .Text(a->Memo).Text(a->MobilePhone).Text(a->CompanyPhone).Text(a->HomePhone).Text(a->Fax);
        break;
    }
    case DT_MASK:
    case DT_MASK_TASK:
    case DT_MASK_SCHEDULE: {
        auto* m = static_cast<CMask*>(record);
        // A mask row has no create time: its first value is RecordType.
        row.Int(m->RecordType).Text(m->RepeatFK).Text(m->ChildFK).Date(m->GetModifyTime()).Date(m->StartDay)
            .Date(m->EndDay).Int(m->sync);
        break;
    }
    case DT_GOOGLEINFO: {
        auto* i = static_cast<CGoogleInfo*>(record);
        row.Text(i->kind).Text(i->Content).Text(i->Option1).Text(i->Option2).Text(i->Option3);
        break;
    }
    case DT_GOOGLESCHEDULE: {
        auto* g = static_cast<CGoogleSchedule*>(record);
        // If the reminder set has no key yet, its insert gives it a fresh one, which the row below
        // then reads.
        if (StoreAlarmSet(g->reminders, db, flag) != 0)
            return -1;
        row.Date(g->GetCreateTime()).Date(g->GetModifyTime()).Text(g->Content).Int(g->Allday).Date(g->StartTime)
            .Date(g->EndTime).Int(g->Repeat).Int(g->IsSetRepeatEndDate).Date(g->RepeatStartDate)
            .Date(g->RepeatEndDate).Int(g->RepeatTime).Int(g->RepeatDayOfWeek).Int(g->RepeatWeekOrder)
            .Date(g->NextAlarmTime).Text(g->id).Text(g->etag).Text(g->htmlLink).Text(g->description)
            .Text(g->location).Int(g->colorId).Int(g->Alarm).Text(g->reminders.GetGUIDKey()).Int(g->sync)
            .Int(g->RepeatEndCount);
        break;
    }
    case DT_GOOGLEALARM: {
        auto* a = static_cast<CGoogleAlarm*>(record);
        row.Int(a->Alarm1).Int(a->AlarmTime1).Int(a->Alarm2).Int(a->AlarmTime2).Int(a->Alarm3).Int(a->AlarmTime3)
            .Int(a->Alarm4).Int(a->AlarmTime4).Int(a->Alarm5).Int(a->AlarmTime5);
        break;
    }
    case DT_QDCALENDER: {
        auto* c = static_cast<CQDCalender*>(record);
        if (StoreAlarmSet(c->defaultReminders, db, flag) != 0)
            return -1;
        row.Text(c->account.GetGUIDKey()).Text(c->nextSyncToken).Text(c->etag).Text(c->summary)
            .Text(c->description).Text(c->timeZone).Text(c->backgroundColor).Text(c->foregroundColor)
            .Text(c->defaultReminders.GetGUIDKey()).Int(c->accessRole).Int(c->used).Int(c->Holiday);
        break;
    }
    default:
        theLog.Log("CTrellaneDoc::NewData", __LINE__, 3, "DataType [%d]", dataType);
        return -1;
    }

    // 3. The row: key, values, IsDelete.
    CSqlParams& values = row.Values();
    // Key first and IsDelete last, so the row width is the value count plus 2. For example, a
    // Plog's 7 values make a 9-column insert.
    values.prepend(::ConvertSpecialChars(record->GetGUIDKey(), 0));
    values.append(CSqlValue(record->IsDelete));
    return db.QueryExecute(InsertStatement(table, values.size()), values, flag) ? 0 : -1;
}

int CTrellaneDoc::ApplyGroupRule(CBaseData* group, QString& name, CQDDatabase& db, BOOL flag)
{
    // A group with neither name nor key gets the default name from the string table, so a new row
    // is written for it.
    if (name.isEmpty() && group->GetGUIDKey().isEmpty())
        name = StringTableText(IDS_10222);
    if (name.isEmpty())
        return 0; // only a key: the entry refers to it as it is
    {
        std::lock_guard lock(m_sharedMutex);
        // The shared check time and the group's stamps are set together under the mutex, so the
        // group's create and modify times are equal.
        m_lastCheckTime = Now();
        group->SetCreateTime(m_lastCheckTime);
        group->SetModifyTime(m_lastCheckTime);
    }
    // For the group kinds InsertRecord first looks for a stored row with this name or key.
    return InsertRecord(group, group->GetGUIDKey(), db, flag);
}

int CTrellaneDoc::ApplyDuplicateRule(CBaseData* group, CQDDatabase& db, bool& found)
{
    // Returns -1 only when a query fails. Otherwise found tells the caller whether a stored row
    // was matched.
    found = false;
    const QString table = GetTableName(group->GetDataType());
    QString& name = ContentOf(group);
    // Stored names are in the token form: compare that form.
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select GUIDKey, Content, IsDelete From ") + table
                                       + QStringLiteral(" Where Content = ? or GUIDKey = ?"),
                                   {::ConvertSpecialChars(name, 0), StoredKey(group->GetGUIDKey())});
    if (!rs)
        return -1;
    if (rs->IsEOF())
        return 0;

    found = true;
    // Mode 1 turns the stored values back, so the record now refers to the stored row.
    group->SetGUIDKey(::ConvertSpecialChars(rs->GetString("GUIDKey"), 1));
    name = ::ConvertSpecialChars(rs->GetString("Content"), 1);
    if (rs->GetInt("IsDelete") != 0) {
        // Revive the row that matched, by its key (the name may differ in
        // case, or the match may have been by key under another name).
        if (!db.QueryExecute(QStringLiteral("update ") + table
                                 + QStringLiteral(" set IsDelete = 0, ModifyTime = ? Where GUIDKey = ?"),
                             {CSqlValue(group->GetModifyTime()), StoredKey(group->GetGUIDKey())}))
            return -1;
    }
    return 0;
}

int CTrellaneDoc::ApplyLinkRule(CWLLink* link, CQDDatabase& db, bool& found)
{
    found = false;
    const QString sheetKey = link->Owner ? link->Owner->GetGUIDKey() : QString();
    const QString roleKey = link->Role ? link->Role->GetGUIDKey() : QString();
    CQDRecordsetPtr rs = db.Select(
        QStringLiteral("Select Count(RoleOrder) as [Count] From WLLink Where VellicorGUIDKey= ? And RoleGUIDKey=?"),
        {StoredKey(sheetKey), StoredKey(roleKey)});
    if (!rs)
        return -1;
    // No matching link, or no count row, means the caller must insert the link and its goals.
    if (rs->IsEOF() || rs->GetInt("Count") <= 0)
        return 0;

    // The sheet already has this role: only the stored link is touched, and
    // whether that works does not matter to the caller.
    found = true;
    db.QueryExecute(QStringLiteral("Update WLLink Set ModifyTime=?,IsDelete=? Where VellicorGUIDKey=? And "
                                   "RoleGUIDKey=?"),
                    {CSqlValue(link->GetModifyTime()), link->IsDelete, StoredKey(sheetKey), StoredKey(roleKey)});
    return 0;
}

// Replacing by key means storing the same reminder set again leaves one row. Returns 0 when
// nothing needs writing.
int CTrellaneDoc::StoreAlarmSet(CGoogleAlarm& alarm, CQDDatabase& db, BOOL flag)
{
    // No slot of its own (0) or the calendar's defaults (4): no row.
    if (alarm.Alarm1 == CGoogleAlarm::MethodNone || alarm.Alarm1 == CGoogleAlarm::MethodCalendarDefault)
        return 0;
    int failed = 0;
    return ReplaceRecord(&alarm, db, flag, &failed);
}
