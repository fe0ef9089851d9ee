// Soft deletes (one record with its dependants, a whole kind, finished
// tasks, old appointments), moving weekly links to another role, and the
// exception lookup of one occurrence. Rows are never removed here: a
// deletion only sets IsDelete and ModifyTime, so synchronisation carries it.
#include "data/TrellaneDoc.h"

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "data/GoogleSchedule.h"
#include "data/Mask.h"
#include "data/Plog.h"
#include "data/QDCalender.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/SpecialChars.h"
#include "data/WLLink.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

namespace {

bool IsMaskKind(int dataType)
{
    return dataType == DT_MASK || dataType == DT_MASK_TASK || dataType == DT_MASK_SCHEDULE;
}

bool IsGoogleKind(int dataType)
{
    return dataType == DT_GOOGLEINFO || dataType == DT_GOOGLESCHEDULE || dataType == DT_GOOGLEALARM
           || dataType == DT_QDCALENDER;
}

} // namespace

// Returns 0 when the record and its dependants are marked, otherwise -1, except in deferred mode,
// where the failure is reported and 0 is returned so the caller goes on.
int CTrellaneDoc::RemoveData(CBaseData* record, BOOL sync, CQDDatabase* db)
{
    if (!record)
        return -1;
    const COleDateTime now = Now();
    m_lastCheckTime = now;

    // The record and every dependant in the general-data file, or nothing.
    QStringList plogKeys;
    int result = -1;
    // With a caller's database the marks join that caller's open transaction; without one they go
    // to the general-data file.
    CQDDatabase& target = db ? *db : m_db;
    {
        CQDTransaction transaction(target);
        // result becomes 0 only when the transaction started, the whole cascade in RemoveRecord
        // succeeded and the commit went through; any earlier failure skips the later steps.
        if (transaction.IsActive() && RemoveRecord(record, sync, now, plogKeys, target) == 0 && transaction.Commit())
            result = 0;
    }
    if (result != 0) {
        ReportFailure("CTrellaneDoc::RemoveData", DeferredChange::KindRemove, record, IDS_10189);
        return m_deferredMode ? 0 : -1;
    }

    const int dataType = record->GetDataType();
    // The in-memory alarm is dropped only after the commit, so a failed removal keeps its alarm.
    if (dataType == DT_SCHEDULE || dataType == DT_GOOGLESCHEDULE)
        ForgetAlarm(record->GetGUIDKey());
    if (dataType == DT_GOOGLESCHEDULE)
        record->IsDelete = 1;
    // The attachments live in the other file: marked once the entries are
    // committed, which inside a caller's transaction (a phone's changes,
    // a merge) is when that one commits; rolled back, they stay.
    RemovePlogFilesAfterCommit(target, plogKeys);
    return 0;
}

// The keys are captured by value, so the callback still has them when the commit comes, after the
// caller's list is gone.
void CTrellaneDoc::RemovePlogFilesAfterCommit(CQDDatabase& db, const QStringList& plogKeys)
{
    if (plogKeys.isEmpty())
        return;
    db.AfterCommit([this, plogKeys] {
        for (const QString& key : plogKeys) {
            CPlog plog;
            plog.SetGUIDKey(key);
            RemovePlogFiles(&plog);
        }
    });
}

void CTrellaneDoc::ForgetAlarm(const QString& key)
{
    std::lock_guard lock(m_sharedMutex);
    // Every alarm entry with this key is removed, not just the first; null entries never match.
    m_alarmList.RemoveIf([&key](const CBaseData* entry) { return entry && entry->GetGUIDKey() == key; });
}

// Dependants are marked first, recursively, and the record itself last through MarkRemoved; the
// first -1 stops the cascade and is passed up for the transaction to discard.
int CTrellaneDoc::RemoveRecord(CBaseData* record, BOOL sync, const COleDateTime& now, QStringList& plogKeys,
                               CQDDatabase& db)
{
    const QString key = record->GetGUIDKey();
    switch (record->GetDataType()) {
    case DT_PRIMARYTASK:
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE: {
        // Every exception row of the series.
        CMask mask;
        // A StartDay of 0.0 makes MarkRemoved's StartDay >= ? match every exception row with this
        // RepeatFK.
        mask.RepeatFK = key;
        mask.StartDay = COleDateTime(0.0);
        if (RemoveRecord(&mask, sync, now, plogKeys, db) != 0)
            return -1;
        break;
    }
    case DT_PLOG:
        // Only the key is collected here; its PlogFile rows are marked after the commit.
        plogKeys << key;
        break;
    case DT_WLLINK: {
        auto* link = static_cast<CWLLink*>(record);
        // Each goal the link holds is removed before the link itself, and null goals are skipped.
        for (RecordPos pos = link->GetHeadPosition(); pos;) {
            CBaseData* goal = link->GetNextData(pos);
            if (goal && RemoveRecord(goal, sync, now, plogKeys, db) != 0)
                return -1;
        }
        break;
    }
    case DT_ADDRESSGROUP:
        if (key == QLatin1StringView(kBuiltinAddressGroupKey)) {
            // The group that takes the members of removed groups stays.
            theLog.Log("CTrellaneDoc::RemoveData", __LINE__, 1, "The built-in contact group is not removed");
            // The cascade counts this as success, although the group row is not marked.
            return 0;
        }
        // The members move to the built-in group first, so none is left pointing at a deleted
        // group.
        if (!db.QueryExecute(
                QStringLiteral("update AddressBook set GroupGUID = ?, ModifyTime = ? where GroupGUID = ?"),
                {QString::fromLatin1(kBuiltinAddressGroupKey), CSqlValue(now), StoredKey(key)}, sync))
            return -1;
        break;
    case DT_PLOGGROUP: {
        // Each daily record of the group is removed through RemoveRecord, so its key also joins
        // plogKeys.
        CQDRecordsetPtr rs = db.Select(QStringLiteral("Select GUIDKey From Plog Where GroupGUID = ?"), {StoredKey(key)});
        if (!rs)
            return -1;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            CPlog plog;
            plog.SetGUIDKey(rs->GetString("GUIDKey"));
            if (RemoveRecord(&plog, sync, now, plogKeys, db) != 0)
                return -1;
        }
        break;
    }
    default:
        break;
    }
    return MarkRemoved(record, sync, now, db);
}

// Returns 0 or -1. An unknown kind has no table and fails before anything is written.
int CTrellaneDoc::MarkRemoved(CBaseData* record, BOOL sync, const COleDateTime& now, CQDDatabase& db)
{
    const int dataType = record->GetDataType();
    const QString table = GetTableName(dataType);
    if (table.isEmpty())
        return -1;

    if (IsMaskKind(dataType)) {
        // Every exception of the series (or of the replacing record) from
        // the mask's day on.
        const auto* mask = static_cast<const CMask*>(record);
        // A RepeatFK takes precedence, and the ChildFK is then ignored; only one of the two
        // updates ever runs.
        if (!mask->RepeatFK.isEmpty())
            return db.QueryExecute(QStringLiteral("update Mask set IsDelete = 1, ModifyTime = ? where RepeatFK = ? "
                                                    "and StartDay >= ?"),
                                     {CSqlValue(now), StoredKey(mask->RepeatFK), CSqlValue(mask->StartDay)}, sync)
                       ? 0
                       : -1;
        if (!mask->ChildFK.isEmpty())
            return db.QueryExecute(QStringLiteral("update Mask set IsDelete = 1, ModifyTime = ? where ChildFK = ? "
                                                    "and StartDay >= ?"),
                                     {CSqlValue(now), StoredKey(mask->ChildFK), CSqlValue(mask->StartDay)}, sync)
                       ? 0
                       : -1;
        return 0; // a mask without keys has no row
    }

    if (dataType == DT_GOOGLESCHEDULE) {
        const auto* event = static_cast<const CGoogleSchedule*>(record);
        // Without a writable calendar whose key equals the event's id, the event keeps its own
        // sync value.
        int syncValue = event->sync;
        // In a calendar the user may write to, the deletion is always to be
        // sent: an event without an etag may still be at the provider (the
        // reply to its POST was lost), and one that never got there is
        // answered "not found", which settles the row as well.
        std::lock_guard lock(m_sharedMutex);
        for (const CBaseData* entry : m_calendarList) {
            const auto* calendar = static_cast<const CQDCalender*>(entry);
            if (calendar && calendar->GetGUIDKey() == event->id) {
                if (calendar->IsWritable())
                    syncValue = 1;
                break;
            }
        }
        return db.QueryExecute(
                   QStringLiteral("update GoogleSchedule set IsDelete = 1, ModifyTime = ?, sync = ? where GUIDKey = ?"),
                   {CSqlValue(now), syncValue, StoredKey(event->GetGUIDKey())}, sync)
                   ? 0
                   : -1;
    }

    return db.QueryExecute(QStringLiteral("update ") + table
                                 + QStringLiteral(" set IsDelete = 1, ModifyTime = ? where GUIDKey = ?"),
                             {CSqlValue(now), StoredKey(record->GetGUIDKey())}, sync)
               ? 0
               : -1;
}

// condition is SQL text placed after the SET clause, and params bind its placeholders. now is put
// first because ModifyTime's ? comes before them: condition "where GroupGUID = ?" with params {g}
// runs with values {now, g}.
int CTrellaneDoc::RemoveAllData(int dataType, const QString& condition, const CSqlParams& params)
{
    const QString table = GetTableName(dataType);
    theLog.LogW("CTrellaneDoc::RemoveAllData", __LINE__, 1, QStringLiteral("Table [") + table + u']');
    // Google kinds are only logged, and 0 is returned without marking anything.
    if (IsGoogleKind(dataType))
        return 0;
    if (table.isEmpty())
        return -1;

    // The alarm and fired lists are emptied before the update and are not refilled if it fails.
    if (dataType == DT_SCHEDULE) {
        m_alarmList.RemoveAll(TRUE);
        m_firedList.RemoveAll(TRUE);
    }
    QStringList plogKeys;
    if (dataType == DT_PLOG) {
        // The keys are read with the same condition and parameters, so they name the rows the
        // update is about to mark; a failed select leaves the list empty.
        CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select GUIDKey From Plog ") + condition, params);
        for (; rs && !rs->IsEOF(); rs->MoveNext())
            plogKeys << rs->GetString("GUIDKey");
    }

    const COleDateTime now = Now();
    m_lastCheckTime = now;
    CSqlParams values = params;
    values.prepend(CSqlValue(now));
    if (!m_db.QueryExecute(QStringLiteral("update ") + table + QStringLiteral(" set IsDelete = 1, ModifyTime = ? ")
                               + condition,
                           values)) {
        theLog.Log("CTrellaneDoc::RemoveAllData", __LINE__, 3, "Fail");
        TellWriteFailed(IDS_10189);
        return -1;
    }
    RemovePlogFilesAfterCommit(m_db, plogKeys);
    return 0;
}

// Every PrimaryTask row with this status is marked, including rows already deleted, whose
// ModifyTime is renewed.
int CTrellaneDoc::RemoveCompleteTask(int status)
{
    if (!m_db.QueryExecute(QStringLiteral("update PrimaryTask set IsDelete = 1, ModifyTime = ? Where Status = ?"),
                           {CSqlValue(Now()), status})) {
        TellWriteFailed(IDS_10189);
        return -1;
    }
    return 0;
}

// Both updates commit together, or neither does: either failing, or a transaction that cannot
// start, returns -1.
int CTrellaneDoc::RemoveOldSchedule(const COleDateTime& date)
{
    const CSqlValue now(Now());
    const CSqlValue before(date);
    bool done = false;
    {
        CQDTransaction transaction(m_db);
        // Series without an end date run on whatever date RepeatEndDate
        // holds, so only those with one can have ended.
        done = transaction.IsActive()
               && m_db.QueryExecute(QStringLiteral("update Schedule set IsDelete = 1, ModifyTime = ?  Where Repeat = 0 "
                                                   "And EndTime < ?"),
                                    {now, before})
               && m_db.QueryExecute(QStringLiteral("update Schedule Set IsDelete = 1, ModifyTime = ? Where Repeat > 0 "
                                                   "And EndTime < ? And RepeatEndDate < ? And IsSetRepeatEndDate <> 0"),
                                    {now, before, before})
               && transaction.Commit();
    }
    if (!done) {
        TellWriteFailed(IDS_10189);
        return -1;
    }
    return 0;
}

// Returns 0 without changes when either record is null or role is not a role. The links only get
// the target's key: ModifyTime is left as it was, and the target's kind is not checked.
int CTrellaneDoc::MoveRoleLinks(const CBaseData* role, const CBaseData* target)
{
    if (!role || !target || role->GetDataType() != DT_WLROLE)
        return 0;
    return m_db.QueryExecute(QStringLiteral("Update WLLink Set RoleGUIDKey=? Where RoleGUIDKey=?"),
                             {StoredKey(target->GetGUIDKey()), StoredKey(role->GetGUIDKey())})
               ? 0
               : -1;
}

// Returns 1 when a live exception row exists for this occurrence, and 0 otherwise, for other
// kinds, or when the select fails.
int CTrellaneDoc::IsRepeatMasked(const CBaseData* record, const COleDateTime& start, const COleDateTime& end)
{
    if (!record)
        return 0;
    const QString select = QStringLiteral("Select RepeatFK From Mask Where RepeatFK = ? And IsDelete = 0 And ");
    CQDRecordsetPtr rs;
    switch (record->GetDataType()) {
    case DT_PRIMARYTASK:
        // Task exceptions are matched by the day number of start alone.
        rs = m_db.Select(select + QStringLiteral("DataType = 1 And StartDay = ?"),
                         {StoredKey(record->GetGUIDKey()), DayNumber(start)});
        break;
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE:
        // Appointment exceptions match on either the start or the end, with the mask type chosen
        // from the record's kind.
        rs = m_db.Select(select + QStringLiteral("DataType = ? And (StartDay = ? or EndDay = ?)"),
                         {StoredKey(record->GetGUIDKey()),
                          int(record->GetDataType() == DT_SCHEDULE ? MASK_SCHEDULE : MASK_GOOGLESCHEDULE),
                          CSqlValue(start), CSqlValue(end)});
        break;
    default:
        return 0;
    }
    return rs && !rs->IsEOF() ? 1 : 0;
}
