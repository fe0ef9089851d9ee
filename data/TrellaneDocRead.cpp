// Reading records: the SELECT of each kind under the query conditions, the
// row reader, the weekly sheet with its links and goals, and the counts.
#include "data/TrellaneDoc.h"

#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "data/AddressBook.h"
#include "data/AddressGroup.h"
#include "data/GoalSet.h"
#include "data/GoogleAlarm.h"
#include "data/GoogleInfo.h"
#include "data/GoogleSchedule.h"
#include "data/Mask.h"
#include "data/MiddleStep.h"
#include "data/Plog.h"
#include "data/PlogFile.h"
#include "data/PlogGroup.h"
#include "data/PrimaryTask.h"
#include "data/QDCalender.h"
#include "data/QDRecordset.h"
#include "data/RecordFactory.h"
#include "data/Schedule.h"
#include "data/SpecialChars.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

namespace {

// Mask records share one switch branch in ReadFields, and only these three kinds skip the
// CreateTime column there.
bool TrellaneDocReadIsMaskKind(int dataType)
{
    return dataType == DT_MASK || dataType == DT_MASK_TASK || dataType == DT_MASK_SCHEDULE;
}

// Slot names of the alarm columns (names must be fixed texts: the row reader
// keeps them by address).
const char* const kAlarmColumns[] = {"Alarm1", "Alarm2", "Alarm3", "Alarm4", "Alarm5"};
// Each list is indexed by alarm slot up to CGoogleAlarm::SlotCount, so that count must stay within
// the five entries of each list.
const char* const kAlarmTimeColumns[] = {"AlarmTime1", "AlarmTime2", "AlarmTime3", "AlarmTime4", "AlarmTime5"};

} // namespace

// Reads the columns of one statement's rows by name. Each name is looked up
// once per statement; rows are read field by field in the same order, so
// the entry after the last one used is nearly always the next one asked
// for. Names are kept by address: they must be fixed texts.
class CDocRowReader
{
public:
    // Only a reference to the set is held, so the set must outlive the reader. The cached column
    // indexes belong to one statement, so a reader must not be reused for another statement.
    explicit CDocRowReader(CQDRecordset& rs) : m_rs(rs) {}

    CQDRecordset& Set() { return m_rs; }
    bool IsEOF() const { return m_rs.IsEOF(); }
    void MoveNext() { m_rs.MoveNext(); }

    // The search starts at m_next and wraps around. Names are compared by pointer, not by text.
    // Example: with entries GUIDKey, IsDelete, CreateTime and m_next 3, asking for GUIDKey on the
    // next row tries k = 3+0-3 = 0, matches at once, and sets m_next to 1.
    const CSqlValue& Value(const char* name)
    {
        const size_t n = m_entries.size();
        for (size_t i = 0; i < n; ++i) {
            // This wraps the index without a modulo. It stays below n because both m_next and i
            // are at most n.
            const size_t k = m_next + i < n ? m_next + i : m_next + i - n;
            if (m_entries[k].name == name) {
                m_next = k + 1;
                return At(m_entries[k]);
            }
        }
        // The column index is looked up only once, even when it is negative for an absent column.
        // Every later read of that name then goes through the error path in At.
        m_entries.push_back({name, m_rs.FindColumn(name)});
        m_next = m_entries.size();
        return At(m_entries.back());
    }

    // Every text column is written in the token form (keys included), so
    // every text read here is turned back, whatever the record kind.
    QString GetString(const char* name) { return ConvertSpecialChars(Value(name).ToString(), 1); }
    // A name made at run time: looked up every time.
    QString GetString(const QString& name) { return ConvertSpecialChars(m_rs.GetString(name), 1); }
    // The 64-bit value is narrowed to int, so values outside the int range do not keep their
    // number.
    int GetInt(const char* name) { return int(Value(name).ToInt64()); }
    qint64 GetInt64(const char* name) { return Value(name).ToInt64(); }
    COleDateTime GetDate(const char* name) { return Value(name).ToDate(); }
    bool IsNull(const char* name) { return Value(name).IsNull(); }

private:
    struct Entry
    {
        const char* name;
        int column;
    };

    // A negative index means the column was not found. Such a read goes by name through GetValue
    // on every row so that the set logs the error again, and ReadRow checks that error after each
    // row.
    const CSqlValue& At(const Entry& entry)
    {
        if (entry.column >= 0)
            return m_rs.GetValueAt(entry.column);
        // A column the rows lack: the set records the error.
        m_missing = m_rs.GetValue(entry.name);
        // The result is kept in m_missing so that a reference can be returned. It stays valid only
        // until the next read of a missing column.
        return m_missing;
    }

    CQDRecordset& m_rs;
    std::vector<Entry> m_entries;
    // This is the entry index where the next search starts: one past the entry matched last.
    size_t m_next = 0;
    CSqlValue m_missing;
};

namespace {

// A date column: a valid value replaces the field; anything else leaves the
// field's value and marks it invalid.
void ReadDate(CDocRowReader& rs, const char* column, COleDateTime& field)
{
    // An invalid value keeps the field's old date but changes its status. Callers that copy the
    // field back therefore store an invalid date, not the old one.
    const COleDateTime value = rs.GetDate(column);
    if (value.GetStatus() == COleDateTime::valid)
        field = value;
    else
        field.SetStatus(COleDateTime::invalid);
}

WORD ReadWord(CDocRowReader& rs, const char* column)
{
    // Only the low 16 bits are kept: a stored 65537 reads as 1.
    return static_cast<WORD>(rs.GetInt64(column));
}

// An unsigned 32-bit column, kept in an int field.
int ReadUInt32(CDocRowReader& rs, const char* column)
{
    // Going through quint32 keeps the low 32 bits. A stored 4294967295 becomes -1 in the int
    // field.
    return static_cast<int>(static_cast<quint32>(rs.GetInt64(column)));
}

QString OtherGroupName()
{
    // This name is used wherever a group's name is empty or its join row is null.
    return StringTableText(IDS_10222);
}

} // namespace

// It returns 0 on success and -1 when the select fails or a record cannot be created. Records
// already appended to out stay there after a failure. A cap below zero reads to the end. The skip
// and the cap count records, not rows: a goal takes up all of its step rows but counts as one.
int CTrellaneDoc::ReadRecords(int dataType, const QString& sql, const CSqlParams& params, CQDDatabase& db,
                              BOOL joined, CRecordPtrList& out, int skip, int cap)
{
    // The same records are read again each time a view is shown: while the
    // file is unchanged, the rows come back without their texts read anew.
    CQDRecordsetPtr rs = db.SelectReused(sql, params);
    if (!rs)
        return -1;
    // A page: the rows before it are passed over, and no more than a page
    // is read.
    if (skip > 0)
        rs->Move(skip);
    CDocRowReader reader(*rs);
    // Example: with skip 20 and cap 10, twenty rows are passed over and at most ten records are
    // built from the rows that follow.
    for (int taken = 0; !rs->IsEOF() && (cap < 0 || taken < cap); ++taken) {
        CBaseData* record = ::CreateDataCopy(dataType);
        if (!record)
            return -1;
        // A goal's reader moves the cursor itself, and other rows are moved by ReadRow. This check
        // still guarantees one step per record, so the loop cannot spin on one row.
        const int before = rs->GetPosition();
        ReadRow(reader, record, joined, FALSE, TRUE, 0, db);
        if (rs->GetPosition() == before)
            rs->MoveNext();
        // Each link costs one more query, run on the same database, to fill in its goals.
        if (dataType == DT_WLLINK)
            LoadLinkGoals(static_cast<CWLLink*>(record), &db, 0);
        out.AddTail(record);
    }
    return 0;
}

// Each record is owned here and deleted once visit returns, so visit must not keep the pointer. A
// false return from visit stops the batch. Unlike ReadRecords, links read here get no goals
// loaded. The result is 0 only when the batched select reports success and every record could be
// created.
int CTrellaneDoc::ReadRecordsInBatches(int dataType, const QString& sql, const CSqlParams& params, CQDDatabase& db,
                                       BOOL joined, int batchRows, const std::function<bool(CBaseData*)>& visit)
{
    // This records whether the stop came from a failed creation rather than from visit, because
    // the lambda's false return alone cannot tell the two apart.
    bool created = true;
    const int read = db.SelectInBatches(sql, params, batchRows, [&](CQDRecordset& rs) {
        CDocRowReader reader(rs);
        while (!rs.IsEOF()) {
            std::unique_ptr<CBaseData> record(::CreateDataCopy(dataType));
            if (!record) {
                created = false;
                return false;
            }
            const int before = rs.GetPosition();
            ReadRow(reader, record.get(), joined, FALSE, TRUE, 0, db);
            if (rs.GetPosition() == before)
                rs.MoveNext();
            if (!visit(record.get()))
                return false;
        }
        return true;
    });
    return read && created ? 0 : -1;
}

// A version of 0 counts as the current layout. Example: version 103 selects by RoleGUIDKey with
// the role's key, while version 104 or 0 selects by LinkGUIDKey with the link's own key. In the
// by-role layout, a link without a role queries with an empty key.
void CTrellaneDoc::LoadLinkGoals(CWLLink* link, CQDDatabase* db, int version)
{
    if (!link)
        return;
    // Goals were kept per role before version 104.
    const bool byRole = version >= 1 && version <= 103;
    const QString sql = QStringLiteral("Select * From WLGoal Where IsDelete = 0 And ")
                        + (byRole ? QStringLiteral("RoleGUIDKey") : QStringLiteral("LinkGUIDKey"))
                        + QStringLiteral("=? Order By CreateTime ASC");
    const QString key = byRole ? (link->Role ? link->Role->GetGUIDKey() : QString()) : link->GetGUIDKey();

    CRecordPtrList goals;
    // When the read fails, the link keeps the children it had. When db is null, the document's own
    // database is used.
    if (ReadRecords(DT_WLGOAL, sql, {StoredKey(key)}, db ? *db : m_db, TRUE, goals) != 0)
        return;
    for (CBaseData* goal : goals)
        static_cast<CWLGoal*>(goal)->Owner = link;
    // Existing children are dropped before the new goals are added, so loading twice does not
    // duplicate them.
    link->RemoveChildren(-1);
    link->AddData(goals);
    goals.RemoveAll(FALSE);
}

// ---- the row reader --------------------------------------------------------

bool CTrellaneDoc::SetRSToBaseData(CQDRecordset* rs, CBaseData* record, BOOL joined, BOOL partial, BOOL moveNext,
                                   int legacyMode, CQDDatabase* db)
{
    // Each call makes a new reader, so every column name is looked up again on every call. Null
    // input returns false without reading.
    if (!rs || !record)
        return false;
    CDocRowReader reader(*rs);
    return ReadRow(reader, record, joined, partial, moveNext, legacyMode, db ? *db : m_db);
}

// It returns false when any column was missing. The rest of the record is still filled in.
bool CTrellaneDoc::ReadRow(CDocRowReader& reader, CBaseData* record, BOOL joined, BOOL partial, BOOL moveNext,
                           int legacyMode, CQDDatabase& db)
{
    CQDRecordset& rs = reader.Set();
    // The error is cleared before and after each row, so one row's missing column is not blamed on
    // the next row.
    rs.ClearColumnError();
    bool moved = false;
    ReadFields(reader, record, joined, partial, legacyMode, db, moved);
    const bool whole = !rs.HasColumnError();
    if (!whole) {
        // A foreign or older file may lack a column: the rest is still read.
        theLog.LogW("CTrellaneDoc::SetRSToBaseData", __LINE__, 3,
                    QStringLiteral("Msg [") + rs.GetColumnError() + u']');
        theLog.Log("CTrellaneDoc::SetRSToBaseData", __LINE__, 3, "DataType [%d]", record->GetDataType());
        rs.ClearColumnError();
    }
    // A partial read leaves the cursor on its row. A goal read has already moved past its rows, so
    // moving here again would skip the next goal.
    if (moveNext && !partial && !moved)
        rs.MoveNext();
    return whole;
}

void CTrellaneDoc::ReadFields(CDocRowReader& rs, CBaseData* record, BOOL joined, BOOL partial, int legacyMode,
                              CQDDatabase& db, bool& moved)
{
    const int dataType = record->GetDataType();

    // Partial reads fill a record nested in another record's row. The row's own key and delete
    // flag belong to the outer record and must not overwrite the nested one's.
    if (!partial) {
        record->SetGUIDKey(rs.GetString("GUIDKey"));
        record->IsDelete = rs.GetInt("IsDelete");
    }
    // Google info, alarm and calendar rows carry no times. Plog files and masks read only
    // ModifyTime and keep their CreateTime.
    if (dataType != DT_GOOGLEINFO && dataType != DT_GOOGLEALARM && dataType != DT_QDCALENDER) {
        COleDateTime time = record->GetCreateTime();
        if (dataType != DT_PLOGFILE && !TrellaneDocReadIsMaskKind(dataType)) {
            ReadDate(rs, "CreateTime", time);
            record->SetCreateTime(time);
        }
        time = record->GetModifyTime();
        ReadDate(rs, "ModifyTime", time);
        record->SetModifyTime(time);
    }

    switch (dataType) {
    case DT_PRIMARYTASK: {
        auto* t = static_cast<CPrimaryTask*>(record);
        // A partial task read keeps its content and weekday set, and refreshes only the state and
        // date columns below.
        if (!partial) {
            t->Content = rs.GetString("Content");
            t->RepeatDayOfWeek = ReadWord(rs, "RepeatDayOfWeek");
        }
        t->Status = ReadWord(rs, "Status");
        t->Priority = ReadWord(rs, "Priority");
        ReadDate(rs, "TaskDate", t->TaskDate);
        ReadDate(rs, "DelayTime", t->DelayTime);
        t->Delayed = rs.GetInt("Delayed");
        t->Repeat = ReadWord(rs, "Repeat");
        ReadDate(rs, "RepeatStartDate", t->RepeatStartDate);
        t->IsSetRepeatEndTime = rs.GetInt("IsSetRepeatEndTime");
        ReadDate(rs, "RepeatEndDate", t->RepeatEndDate);
        t->RepeatTime = ReadWord(rs, "RepeatTime");
        t->RepeatWeekOrder = ReadWord(rs, "RepeatWeekOrder");
        break;
    }
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE: {
        auto* s = static_cast<CSchedule*>(record);
        if (!partial) {
            s->Content = rs.GetString("Content");
            ReadDate(rs, "NextAlarmTime", s->NextAlarmTime);
            s->RepeatDayOfWeek = ReadWord(rs, "RepeatDayOfWeek");
        }
        s->Allday = rs.GetInt("Allday");
        // Example: a stored -1 becomes 1. Zero and positive values are kept as they are.
        if (s->Allday < 0)
            s->Allday = 1; // a stored true of the older files
        ReadDate(rs, "StartTime", s->StartTime);
        ReadDate(rs, "EndTime", s->EndTime);
        s->IsSetRepeatEndDate = rs.GetInt("IsSetRepeatEndDate");
        ReadDate(rs, "RepeatEndDate", s->RepeatEndDate);
        s->Repeat = ReadWord(rs, "Repeat");
        ReadDate(rs, "RepeatStartDate", s->RepeatStartDate);
        s->RepeatTime = ReadWord(rs, "RepeatTime");
        s->RepeatWeekOrder = ReadWord(rs, "RepeatWeekOrder");
        s->Alarm = ReadWord(rs, "Alarm");
        // Plain schedules stop here. Google schedules go on to their own columns below.
        if (dataType == DT_SCHEDULE) {
            s->CalendarType = ReadUInt32(rs, "CalendarType");
            s->Category = ReadUInt32(rs, "Category");
            break;
        }
        auto* g = static_cast<CGoogleSchedule*>(record);
        g->id = rs.GetString("id");
        g->etag = rs.GetString("etag");
        g->htmlLink = rs.GetString("htmlLink");
        g->description = rs.GetString("description");
        g->location = rs.GetString("Location");
        g->colorId = rs.GetInt("colorId");
        const QString alarmKey = rs.GetString("GAlarm");
        g->reminders.SetGUIDKey(alarmKey);
        // An empty key or the literal text "null" means the event has no reminders. Unjoined rows
        // that carry a key leave all alarm slots untouched.
        if (alarmKey.isEmpty() || alarmKey == u"null") {
            g->reminders.Alarm1 = CGoogleAlarm::MethodNone;
        } else if (joined) {
            for (int slot = 0; slot < CGoogleAlarm::SlotCount; ++slot) {
                *g->reminders.AlarmAt(slot) = rs.GetInt(kAlarmColumns[slot]);
                *g->reminders.AlarmTimeAt(slot) = rs.GetInt(kAlarmTimeColumns[slot]);
            }
        }
        g->RepeatEndCount = rs.GetInt("RepeatEndCount");
        g->sync = rs.GetInt("sync");
        break;
    }
    case DT_PLOG: {
        auto* p = static_cast<CPlog*>(record);
        // Joined rows carry prefixed columns from both tables. A null group name means no group
        // row matched.
        if (joined) {
            p->Content = rs.GetString("p.Content");
            p->Group.Content = rs.IsNull("g.Content") ? OtherGroupName() : rs.GetString("g.Content");
        } else {
            p->Content = rs.GetString("Content");
            p->Group.Content.clear();
        }
        // A partial read keeps the group key and place fields, and only fills an empty group name.
        if (partial) {
            if (p->Group.Content.isEmpty())
                p->Group.Content = OtherGroupName();
        } else {
            p->Group.SetGUIDKey(rs.GetString("GroupGUID"));
            p->Location = rs.GetString("Location");
            p->Latitude = rs.GetString("Latitude");
            p->Longitude = rs.GetString("Longitude");
        }
        break;
    }
    case DT_WEEKLYVELLICOR: {
        auto* w = static_cast<CWeeklyVellicor*>(record);
        w->Physically = rs.GetString("Physically");
        w->Social = rs.GetString("Social");
        w->Mental = rs.GetString("Mental");
        w->Spiritual = rs.GetString("Spiritual");
        ReadDate(rs, "StartDate", w->StartDate);
        ReadDate(rs, "EndDate", w->EndDate);
        // Mode 100 is the older sheet layout. Its role and goal texts sit in the same row as the
        // sheet and are turned into links there.
        if (legacyMode == 100)
            ReadLegacyWeekly(rs, record);
        break;
    }
    // Each read builds a new role from the M-prefixed columns of the joined row, replacing any
    // role the link already held.
    case DT_WLLINK: {
        auto* link = static_cast<CWLLink*>(record);
        link->RoleOrder = rs.GetInt("RoleOrder");
        auto role = std::make_unique<CWLRole>();
        role->SetGUIDKey(rs.GetString("MGUIDKey"));
        COleDateTime time = role->GetCreateTime();
        ReadDate(rs, "MCreateTime", time);
        role->SetCreateTime(time);
        time = role->GetModifyTime();
        ReadDate(rs, "MModifyTime", time);
        role->SetModifyTime(time);
        role->IsDelete = rs.GetInt("MIsDelete");
        role->Content = rs.GetString("MContent");
        link->Role = std::move(role);
        break;
    }
    // These kinds keep their only text at string index 0.
    case DT_WLROLE:
    case DT_WLGOAL:
    case DT_MAINTASK:
        *record->GetString(0) = rs.GetString("Content");
        break;
    // The goal consumes its following step rows as well. The moved flag stops ReadRow from
    // advancing again past the next goal's first row.
    case DT_GOAL: {
        auto* g = static_cast<CGoalSet*>(record);
        g->Content = rs.GetString("Content");
        g->Mission = rs.GetString("Mission");
        ReadGoalSteps(rs, record, legacyMode, db);
        moved = true;
        break;
    }
    case DT_GOALMIDDLESTEP: {
        auto* s = static_cast<CMiddleStep*>(record);
        s->GoalGUIDKey = rs.GetString("GoalGUIDKey");
        s->Content = rs.GetString("Content");
        ReadDate(rs, "LimitDateStep", s->LimitDateStep);
        break;
    }
    // A partial read keeps the existing text. An empty address group name is replaced even then.
    case DT_MISSION:
    case DT_ADDRESSGROUP:
        if (!partial)
            *record->GetString(0) = rs.GetString("Content");
        if (dataType == DT_ADDRESSGROUP && record->GetString(0)->isEmpty())
            *record->GetString(0) = OtherGroupName();
        break;
    case DT_PLOGFILE: {
        auto* f = static_cast<CPlogFile*>(record);
        f->PlogGUID = rs.GetString("PlogGUID");
        f->FileName = rs.GetString("FileName");
        f->FilePath = rs.GetString("FilePath");
        f->FileLength = rs.GetInt64("FileLength");
        f->FileOrder = rs.GetInt("FileOrder");
        f->State = CPlogFile::StateStored; // the body is read separately
        break;
    }
    // Partial rows carry the group name in a Name column instead of Content.
    case DT_PLOGGROUP: {
        QString& content = *record->GetString(0);
        content = rs.GetString(partial ? "Name" : "Content");
        if (content.isEmpty())
            content = OtherGroupName();
        break;
    }
    case DT_ADDRESSBOOK: {
        auto* a = static_cast<CAddressBook*>(record);
        a->Name = rs.GetString("Name");
        a->NickName = rs.GetString("NickName");
        // A partial read keeps the group key and fills only an empty group name. A full read takes
        // the name from the join, or clears it when there is no join.
        if (partial) {
            if (a->Group.Content.isEmpty())
                a->Group.Content = OtherGroupName();
        } else {
            a->Group.SetGUIDKey(rs.GetString("GroupGUID"));
            if (joined)
                a->Group.Content = rs.IsNull("Content") ? OtherGroupName() : rs.GetString("Content");
            else
                a->Group.Content.clear();
        }
        a->Company = rs.GetString("Company");
        a->Department = rs.GetString("Department");
        a->Email = rs.GetString("Email");
        a->HomePostalCode = rs.GetString("HomePostalCode");
        a->HomeAddress = rs.GetString("HomeAddress");
        a->CompanyPostalCode = rs.GetString("CompanyPostalCode");
        a->CompanyAddress = rs.GetString("CompanyAddress");
        a->Solar = rs.GetInt("Solar");
        a->BirthYear = rs.GetString("BirthYear");
        a->BirthMonth = rs.GetString("BirthMonth");
        a->BirthDay = rs.GetString("BirthDay");
        a->Homepage = rs.GetString("Homepage");
        a->MobilePhone = rs.GetString("MobilePhone");
        a->CompanyPhone = rs.GetString("CompanyPhone");
        a->HomePhone = rs.GetString("HomePhone");
        a->Fax = rs.GetString("Fax");
        a->Memo = rs.GetString("Memo");
        a->Position = rs.GetString("Position");
        break;
    }
    case DT_MASK:
    case DT_MASK_TASK:
    case DT_MASK_SCHEDULE: {
        auto* m = static_cast<CMask*>(record);
        m->RecordType = rs.GetInt("DataType");
        m->RepeatFK = rs.GetString("RepeatFK");
        m->ChildFK = rs.GetString("ChildFK");
        ReadDate(rs, "StartDay", m->StartDay);
        ReadDate(rs, "EndDay", m->EndDay);
        // Exceptions of Google appointments carry their mark in EndDay.
        if (m->RecordType == MASK_GOOGLESCHEDULE)
            m->sync = rs.GetInt("EndDay");
        break;
    }
    case DT_GOOGLEINFO: {
        auto* i = static_cast<CGoogleInfo*>(record);
        i->kind = rs.GetString("kind");
        i->Content = rs.GetString("Content");
        i->Option1 = rs.GetString("Option1");
        i->Option2 = rs.GetString("Option2");
        i->Option3 = rs.GetString("Option3");
        break;
    }
    // Each slot reads a method and a time column by index from the two name lists.
    case DT_GOOGLEALARM: {
        auto* a = static_cast<CGoogleAlarm*>(record);
        for (int slot = 0; slot < CGoogleAlarm::SlotCount; ++slot) {
            *a->AlarmAt(slot) = rs.GetInt(kAlarmColumns[slot]);
            *a->AlarmTimeAt(slot) = rs.GetInt(kAlarmTimeColumns[slot]);
        }
        break;
    }
    // The row joins the calendar with its account and its default reminders.
    case DT_QDCALENDER: {
        auto* c = static_cast<CQDCalender*>(record);
        c->account.SetGUIDKey(rs.GetString("ForeignKey"));
        c->nextSyncToken = rs.GetString("nextSyncToken");
        c->etag = rs.GetString("etag");
        c->summary = rs.GetString("summary");
        c->description = rs.GetString("description");
        c->timeZone = rs.GetString("timeZone");
        c->backgroundColor = rs.GetString("backgroundColor");
        c->foregroundColor = rs.GetString("foregroundColor");
        c->accessRole = rs.GetInt("accessRole");
        c->used = rs.GetInt("used");
        c->Holiday = rs.GetInt("Holiday");
        const QString alarmKey = rs.GetString("GAlarm");
        c->defaultReminders.SetGUIDKey(alarmKey);
        // The account and the default reminders come from the same row.
        bool unused = false;
        // The account is read partially, so the key taken from ForeignKey and the delete flag are
        // not overwritten by the calendar's own columns. Nested reads never move the cursor, so
        // their moved flag is discarded.
        ReadFields(rs, &c->account, TRUE, TRUE, 0, db, unused);
        if (!alarmKey.isEmpty() && alarmKey != u"null")
            ReadFields(rs, &c->defaultReminders, TRUE, TRUE, 0, db, unused);
        break;
    }
    default:
        break;
    }
}

// When the goal has no step count yet, it is fetched with a count query first. Live steps beyond
// that count are skipped, but their rows are still consumed. Example: with a count of 2 and three
// live step rows, only two steps are added. The loop ends on the next goal's first row or at the
// end of the rows.
void CTrellaneDoc::ReadGoalSteps(CDocRowReader& rs, CBaseData* record, int legacyMode, CQDDatabase& db)
{
    auto* goal = static_cast<CGoalSet*>(record);
    const QString goalKey = goal->GetGUIDKey();
    if (goal->MiddleStepCount == 0)
        goal->MiddleStepCount = GetDataCount(DT_GOALMIDDLESTEP, goal, &db);

    // One row per step, the rows of this goal following each other.
    int taken = 0;
    QString rowKey = rs.GetString("GUIDKey");
    while (!rs.IsEOF() && rowKey == goalKey) {
        // A goal without (live) steps comes as one row whose step columns
        // are null: it has no step.
        const bool noStep = rs.IsNull(legacyMode == 100 ? "MiddleStep" : "MGUIDKey");
        if (!noStep && taken < goal->MiddleStepCount) {
            // The same mutex guards m_lastCheckTime in ReadLegacyWeekly, where that time is
            // written.
            std::lock_guard lock(m_sharedMutex);
            ++taken;
            auto step = std::make_unique<CMiddleStep>();
            step->GoalGUIDKey = goalKey;
            // Legacy steps have no key or times of their own. They get a new key and the
            // document's last check time.
            if (legacyMode == 100) {
                QString key;
                CreateGUIDKey(key);
                step->SetGUIDKey(key);
                step->SetCreateTime(m_lastCheckTime);
                step->SetModifyTime(m_lastCheckTime);
                step->Content = rs.GetString("MiddleStep");
                step->IsDelete = 0;
            } else {
                step->SetGUIDKey(rs.GetString("MGUIDKey"));
                COleDateTime time = step->GetCreateTime();
                ReadDate(rs, "MCreateTime", time);
                step->SetCreateTime(time);
                time = step->GetModifyTime();
                ReadDate(rs, "MModifyTime", time);
                step->SetModifyTime(time);
                step->IsDelete = rs.GetInt("MIsDelete");
                step->Content = rs.GetString("MContent");
            }
            ReadDate(rs, "LimitDateStep", step->LimitDateStep);
            // A deleted step is not added, and its object is freed when step goes out of scope.
            if (step->IsDelete == 0)
                goal->AddDataPos(step.release());
        }
        rs.MoveNext();
        if (rs.IsEOF())
            break;
        rowKey = rs.GetString("GUIDKey");
    }
}

// Links are kept only when they have a role text or at least one goal. RoleOrder counts only kept
// links, so the order has no gaps. Example: if Role1 and its targets are empty and Role2 is
// filled, Role2's link gets order 0. A dropped link never holds goals, because any goal would have
// kept it.
void CTrellaneDoc::ReadLegacyWeekly(CDocRowReader& rs, CBaseData* record)
{
    // The older layout kept up to seven roles with three goal texts each in
    // the sheet's row; each becomes a link with a new role and its goals.
    auto* sheet = static_cast<CWeeklyVellicor*>(record);
    std::lock_guard lock(m_sharedMutex);
    int kept = 0;
    for (int i = 1; i <= 7; ++i) {
        // The clock is read again for each role. The goals of that role then count up from this
        // time.
        m_lastCheckTime = Now();
        auto link = std::make_unique<CWLLink>();
        QString key;
        CreateGUIDKey(key);
        link->SetGUIDKey(key);
        link->SetCreateTime(m_lastCheckTime);
        link->SetModifyTime(m_lastCheckTime);
        link->IsDelete = 0;
        link->RoleOrder = kept;
        link->Owner = sheet;
        link->NewRole = 1;
        link->Role = std::make_unique<CWLRole>();
        CreateGUIDKey(key);
        link->Role->SetGUIDKey(key);
        link->Role->SetCreateTime(m_lastCheckTime);
        link->Role->SetModifyTime(m_lastCheckTime);
        link->Role->Content = rs.GetString(QStringLiteral("Role%1").arg(i));

        bool anyGoal = false;
        for (int j = 1; j <= 3; ++j) {
            const QString text = rs.GetString(QStringLiteral("Target%1_%2").arg(i).arg(j));
            if (text.isEmpty())
                continue;
            anyGoal = true;
            // Each goal is one second later than the one before, so LoadLinkGoals, which orders by
            // CreateTime, returns them in target order.
            m_lastCheckTime += COleDateTimeSpan(0, 0, 0, 1);
            auto goal = new CWLGoal;
            CreateGUIDKey(key);
            goal->SetGUIDKey(key);
            goal->SetCreateTime(m_lastCheckTime);
            goal->SetModifyTime(m_lastCheckTime);
            goal->Owner = link.get();
            goal->Content = text;
            link->AddDataPos(goal);
        }
        if (!link->Role->Content.isEmpty() || anyGoal) {
            sheet->AddDataPos(link.release());
            ++kept;
        }
    }
}
