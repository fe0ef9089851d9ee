// The rule, the local key map, the table-by-table merge and the merge of
// exchange-file records. Archives are written in MergeDBExport.cpp and
// restored in MergeDBRestore.cpp.
#include "exchange/MergeDB.h"

#include <QSet>

#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "data/DataType.h"
#include "data/GoalSet.h"
#include "data/MiddleStep.h"
#include "data/Plog.h"
#include "data/AddressBook.h"
#include "data/QDRecordset.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"
#include "exchange/KeyList.h"
#include "exchange/Zipper.h"

// Counts the sqlite_master tables of that name, ignoring case; a failed query or no row answers
// false, so the caller treats the table as missing.
bool CMergeDB::HasTable(CQDDatabase& db, const QString& table)
{
    CQDRecordsetPtr rs = db.Select(
        QStringLiteral("Select count(*) AS [Count] From sqlite_master Where type = 'table' And name = ? COLLATE NOCASE"),
        {table});
    return rs && !rs->IsEOF() && rs->GetInt("Count") > 0;
}

// Delegates to the document behind theDoc, which is dereferenced here and so must be set before
// construction.
CMergeDB::CMergeDB() : CMergeDB(*theDoc) {}

CMergeDB::CMergeDB(CTrellaneDoc& doc) : m_doc(doc) {}

CMergeDB::~CMergeDB() = default;

void CMergeDB::SetConnections(CQDDatabase* mainDb, CQDDatabase* fileDb)
{
    m_mainDb = mainDb;
    m_fileDb = fileDb;
}

// Falls back to the document's general database when SetConnections gave none; FileDb does the
// same with the file database.
CQDDatabase& CMergeDB::MainDb()
{
    return m_mainDb ? *m_mainDb : m_doc.GetGeneralDatabase();
}

CQDDatabase& CMergeDB::FileDb()
{
    return m_fileDb ? *m_fileDb : m_doc.GetFileDatabase();
}

// Adds count to the running total and passes (done, total) to the progress callback when one is
// set.
void CMergeDB::Step(qint64 count)
{
    m_done += count;
    if (m_progress)
        m_progress(m_done, m_total);
}

// ---- the rule ------------------------------------------------------------------

int CMergeDB::CompareWithLocal(CBaseData* record, int wholeSeconds)
{
    // Without a loaded key map, or without a record, every record counts as new.
    if (!m_localKeys || !record)
        return RuleInsert;
    const auto found = m_localKeys->constFind(record->GetGUIDKey());
    if (found == m_localKeys->constEnd())
        return RuleInsert;
    const COleDateTime incoming = record->GetModifyTime();
    const COleDateTime local = found.value();
    // An invalid date, or dates of different validity, are never later.
    if (incoming.GetStatus() != COleDateTime::valid || local.GetStatus() != COleDateTime::valid)
        return RuleSkip;
    // At full precision the raw day fractions decide, and a tie is a skip.
    if (wholeSeconds == 0)
        return incoming.m_dt > local.m_dt ? RuleReplace : RuleSkip;
    // Drops fractions of a second: an incoming 10:00:00.9 against a local 10:00:00.2 replaces at
    // full precision but ties here, and so is skipped.
    const auto toSecond = [](const COleDateTime& t) {
        return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
    };
    return toSecond(incoming).m_dt > toSecond(local).m_dt ? RuleReplace : RuleSkip;
}

bool CMergeDB::LoadLocalKeys(int dataType, const COleDateTimeSpan* span)
{
    // The old map is freed first, so a failed load leaves none, and CompareWithLocal would then
    // answer insert for every record.
    m_localKeys.reset();
    if (dataType == -1)
        return true;
    const QString table = GetTableName(dataType);
    if (table.isEmpty())
        return false;
    // Attachments (DT_PLOGFILE) are read from the file database, every other kind from the general
    // one.
    CQDDatabase& db = dataType == DT_PLOGFILE ? FileDb() : MainDb();
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select GUIDKey, ModifyTime From ") + table);
    if (!rs)
        return false;
    auto keys = std::make_unique<QHash<QString, COleDateTime>>();
    keys->reserve(rs->GetRecordCount());
    for (; !rs->IsEOF(); rs->MoveNext()) {
        COleDateTime time = rs->GetDate("ModifyTime");
        // span moves only valid local times back: with a span of one hour a local 12:00 is held as
        // 11:00, so an incoming 11:30 replaces it.
        if (span && time.GetStatus() == COleDateTime::valid)
            time -= *span;
        // A repeated GUIDKey keeps the time of its last row, because QHash::insert overwrites.
        keys->insert(rs->GetString("GUIDKey"), time);
    }
    m_localKeys = std::move(keys);
    return true;
}

// ---- merging -------------------------------------------------------------------

int CMergeDB::StoreRecord(CBaseData* record, int rule)
{
    // A replace goes through UpdateData, an insert through NewData under the incoming key, both on
    // the main connection; the document's 0 means success.
    const int result = rule == RuleReplace ? m_doc.UpdateData(record, &MainDb(), FALSE)
                                           : m_doc.NewData(record, record->GetGUIDKey(), &MainDb(), FALSE);
    return result == 0 ? ResultDone : ResultFailed;
}

int CMergeDB::ImportData(CQDDatabase* incoming, int dataType)
{
    const QString table = GetTableName(dataType);
    theLog.LogW("CMergeDB::ImportData", __LINE__, 1, table);
    if (!incoming)
        return ResultFailed;

    QString sql;
    CSqlParams params;
    QStringList needed{table};
    switch (dataType) {
    case DT_PRIMARYTASK:
    case DT_SCHEDULE:
    case DT_PLOG:
    case DT_MAINTASK:
    case DT_MISSION:
    case DT_ADDRESSGROUP:
    case DT_PLOGGROUP:
    case DT_ADDRESSBOOK:
        sql = QStringLiteral("Select ") + QStringLiteral("*") + QStringLiteral(" From ") + table;
        break;
    case DT_MASK_TASK:
    case DT_MASK_SCHEDULE:
        sql = QStringLiteral("Select * From Mask Where DataType=?");
        // Both mask kinds share the Mask table, told apart by its DataType column.
        params = {dataType == DT_MASK_TASK ? int(MASK_PRIMARYTASK) : int(MASK_SCHEDULE)};
        break;
    case DT_WLROLE:
        // Version-100 files keep roles in Role, joined into the weekly plans below, so there is no
        // WLRole table to merge.
        if (m_incomingVersion == 100)
            return ResultDone;
        sql = QStringLiteral("Select * From WLRole");
        break;
    case DT_GOAL:
        needed << QStringLiteral("GoalMiddleStep");
        // The old layout reads steps from the MiddleStep column; ordering by goal key keeps each
        // goal's step rows together.
        if (m_incomingVersion == 100)
            sql = QStringLiteral("Select g1.*, g2.MiddleStep, g2.LimitDateStep From Goal g1 LEFT JOIN GoalMiddleStep g2 "
                                 "ON g1.GUIDKey = g2.GoalGUIDKey Order BY g1.GUIDKey, g2.MiddleStep");
        else
            // Deleted steps are left out in the join itself, so a goal without
            // live steps still comes (as one row without a step).
            sql = QStringLiteral(
                "Select g1.*, g2.GUIDKey as MGUIDKey, g2.CreateTime as MCreateTime, g2.ModifyTime as MModifyTime, "
                "g2.Content as MContent, g2.LimitDateStep, g2.IsDelete as MIsDelete From Goal g1 LEFT JOIN "
                "GoalMiddleStep g2 ON g1.GUIDKey = g2.GoalGUIDKey And g2.IsDelete = 0 Where g1.IsDelete = 0 Order BY "
                "g1.GUIDKey ASC, g2.LimitDateStep ASC");
        break;
    case DT_WEEKLYVELLICOR:
        // The current layout goes through ImportWeekly, which walks plans with their links, roles
        // and goals, so all four tables must exist; this road skips the needed check below.
        if (m_incomingVersion != 100) {
            for (const QString& t : {table, QStringLiteral("WLLink"), QStringLiteral("WLRole"), QStringLiteral("WLGoal")}) {
                if (!HasTable(*incoming, t)) {
                    theLog.LogW("CMergeDB::ImportData", __LINE__, 2, QStringLiteral("No table [") + t + u']');
                    return ResultDone;
                }
            }
            return ImportWeekly(incoming);
        }
        needed << QStringLiteral("Role");
        sql = QStringLiteral("Select wc.*, r.* From WeeklyVellicor wc LEFT JOIN Role r ON wc.GUIDKey = r.RoleGUIDKey "
                             "Order BY wc.GUIDKey");
        break;
    default:
        return ResultDone;
    }

    // A table this version of the file does not have holds nothing to merge.
    for (const QString& t : needed) {
        if (!HasTable(*incoming, t)) {
            theLog.LogW("CMergeDB::ImportData", __LINE__, 2, QStringLiteral("No table [") + t + u']');
            return ResultDone;
        }
    }
    // The local keys are loaded only once every needed table is known to exist.
    if (!LoadLocalKeys(dataType))
        return ResultFailed;
    CQDRecordsetPtr rs = incoming->Select(sql, params);
    if (!rs)
        return ResultFailed;
    return ImportRows(incoming, dataType, rs);
}

int CMergeDB::ImportRows(CQDDatabase* incoming, int dataType, const std::shared_ptr<CQDRecordset>& rs)
{
    // Goals are read from the step join, hence joined; the loop itself never calls MoveNext, so rs
    // moves on only inside SetRSToBaseData.
    const BOOL joined = dataType == DT_GOAL ? TRUE : FALSE;
    while (!rs->IsEOF()) {
        if (Cancelled())
            return ResultRefused;
        std::unique_ptr<CBaseData> record(CTrellaneDoc::CreateDataCopy(dataType));
        if (!record)
            return ResultFailed;
        if (dataType == DT_GOAL) {
            const QString key = rs->GetString("GUIDKey");
            // Counts the goal's steps with non-empty text (MiddleStep in version 100, Content
            // otherwise); no result row counts as 0.
            CQDRecordsetPtr count = incoming->Select(
                QStringLiteral("Select Count(g1.GUIDKey) AS [Count] From Goal g1 LEFT JOIN GoalMiddleStep g2 On "
                               "g1.GUIDKey = g2.GoalGUIDKey Where g1.GUIDKey = ? And g2.")
                    + (m_incomingVersion == 100 ? QStringLiteral("MiddleStep") : QStringLiteral("Content"))
                    + QStringLiteral(" <> ''"),
                {key});
            if (!count)
                return ResultFailed;
            static_cast<CGoalSet*>(record.get())->MiddleStepCount = count->IsEOF() ? 0 : count->GetInt("Count");
        }
        // A row read without all its columns would be merged with those
        // fields empty over the live record.
        if (!m_doc.SetRSToBaseData(rs.get(), record.get(), joined, FALSE, TRUE, m_incomingVersion, incoming)) {
            theLog.LogW("CMergeDB::ImportData", __LINE__, 3,
                        QStringLiteral("A row of [") + GetTableName(dataType) + QStringLiteral("] is incomplete"));
            return ResultFailed;
        }
        // Progress counts every row read, skipped ones included.
        Step();

        const int rule = CompareWithLocal(record.get(), 0);
        // Skipped records, and incoming groups taken as a local one by name, are not written.
        if (rule == RuleSkip || !MapGroupKeys(record.get(), rule))
            continue;
        // The merge time is stamped on the record and on each goal step, so they leave with the
        // next synchronisation.
        record->SetModifyTime(m_mergeTime);
        if (dataType == DT_GOAL)
            ForEachChild(static_cast<CGoalSet*>(record.get()),
                         [this](CBaseData* step) { step->SetModifyTime(m_mergeTime); });
        if (StoreRecord(record.get(), rule) != ResultDone)
            return ResultFailed;
    }
    return ResultDone;
}

int CMergeDB::ImportWeekly(CQDDatabase* incoming)
{
    // Keys of weekly plans are loaded first; the live role keys tell which linked roles already
    // exist.
    if (!LoadLocalKeys(DT_WEEKLYVELLICOR))
        return ResultFailed;
    CRecordPtrList roles;
    if (m_doc.GetData(DT_WLROLE, roles, &MainDb(), CQueryCondition()) != 0)
        return ResultFailed;
    QSet<QString> roleKeys;
    for (const CBaseData* role : roles)
        roleKeys.insert(role->GetGUIDKey());

    CRecordPtrList weeks;
    // Plans are read from the incoming file through the document; each is then walked with its
    // links and each link's goals.
    if (m_doc.GetData(DT_WEEKLYVELLICOR, weeks, incoming, CQueryCondition()) != 0)
        return ResultFailed;
    for (CBaseData* record : weeks) {
        if (Cancelled())
            return ResultRefused;
        Step();
        const int rule = CompareWithLocal(record, 0);
        if (rule == RuleSkip)
            continue;
        auto* week = static_cast<CWeeklyVellicor*>(record);
        week->SetModifyTime(m_mergeTime);
        ForEachChild(week, [&](CBaseData* child) {
            auto* link = static_cast<CWLLink*>(child);
            if (link->Role) {
                // A role shared by several links is written once.
                if (!roleKeys.contains(link->Role->GetGUIDKey())) {
                    // A role not yet known is marked new and its key recorded, so a second link
                    // naming it does not write it again.
                    link->NewRole = 1;
                    roleKeys.insert(link->Role->GetGUIDKey());
                }
                link->Role->SetModifyTime(m_mergeTime);
            }
            link->SetModifyTime(m_mergeTime);
            ForEachChild(link, [&](CBaseData* goal) {
                // Each goal of a link is given a fresh key before the plan is stored.
                QString key;
                CTrellaneDoc::CreateGUIDKey(key);
                goal->SetGUIDKey(key);
                goal->SetModifyTime(m_mergeTime);
            });
        });
        if (StoreRecord(record, rule) != ResultDone)
            return ResultFailed;
    }
    return ResultDone;
}

bool CMergeDB::MapGroupKeys(CBaseData* record, int rule)
{
    const int dataType = record->GetDataType();
    // Only new groups are matched by name; a group replacing one of the same key keeps that key.
    if ((dataType == DT_ADDRESSGROUP || dataType == DT_PLOGGROUP) && rule == RuleInsert) {
        // A new group named like a local one is that group: its records
        // are pointed at the local key instead.
        const QString* name = record->GetString(0);
        CQDRecordsetPtr rs =
            MainDb().Select(QStringLiteral("Select GUIDKey From ") + GetTableName(dataType)
                                + QStringLiteral(" Where Content=?"),
                            {::ConvertSpecialChars(name ? *name : QString(), 0)});
        if (rs && !rs->IsEOF()) {
            // An incoming group A named like local group B records (A, B) and is not written; a
            // later daily record or contact whose group is A is pointed at B, so groups must pass
            // through this object before the records naming them.
            m_groupKeyPairs.append({record->GetGUIDKey(), rs->GetString("GUIDKey")});
            return false;
        }
    }
    CBaseData* group = nullptr;
    if (dataType == DT_PLOG)
        group = &static_cast<CPlog*>(record)->Group;
    else if (dataType == DT_ADDRESSBOOK)
        group = &static_cast<CAddressBook*>(record)->Group;
    if (group) {
        // The first pair matching the record's group key wins.
        for (const auto& pair : std::as_const(m_groupKeyPairs)) {
            if (group->GetGUIDKey() == pair.first) {
                group->SetGUIDKey(pair.second);
                break;
            }
        }
    }
    return true;
}

void CMergeDB::MergeSyncRecord(CBaseData* record, const void* source, std::vector<CSyncChange>& changes)
{
    // Only a connection given through SetConnections counts here; the document's fallback does
    // not.
    if (!source || !m_mainDb || !record)
        return;
    // Exchange-file times are compared to the whole second.
    const int rule = CompareWithLocal(record, 1);
    if (rule == RuleSkip)
        return;

    // The phone writes bare line feeds; the planner's texts use CR LF.
    for (int i = 0; i < record->GetStringCount(); ++i) {
        if (QString* text = record->GetString(i)) {
            // CR LF is first reduced to LF so it is not doubled: "a\r\nb\nc" becomes "a\nb\nc",
            // then "a\r\nb\r\nc".
            text->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text->replace(u'\n', QStringLiteral("\r\n"));
        }
    }

    if (!MapGroupKeys(record, rule))
        return;
    if (m_keyList)
        m_keyList->AddKey(record->GetGUIDKey());
    // The change points at the caller's record; kind 1 marks a replace, 0 an insert.
    changes.push_back({rule == RuleReplace ? 1 : 0, record});
}

// ---- date texts ------------------------------------------------------------------

QString CMergeDB::FormatDateText(const COleDateTime& date, int withTime)
{
    if (date.GetStatus() != COleDateTime::valid)
        return QString();
    // The zero date writes "0"; any other valid date pads the year to four digits, so year 987,
    // month 3, day 5 without time gives "09870305".
    if (date.m_dt == 0.0)
        return QStringLiteral("0");
    // Few breakdowns of the date: the export calls this for every date of
    // every row.
    return QString::number(date.GetYear()).rightJustified(4, u'0') + date.Format(withTime ? "%m%d%H%M%S" : "%m%d");
}

COleDateTime CMergeDB::ParseDateText(const QString& text)
{
    // Each field is a slice of text read with toInt, so a non-digit slice gives 0.
    const auto field = [&text](int from, int length) { return text.mid(from, length).toInt(); };
    // Only the length chooses the form: 14 characters carry a time, 8 give the day at midnight,
    // and any other length, empty included, gives the zero date.
    if (text.size() == 14)
        m_parsedDate = COleDateTime(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2));
    else if (text.size() == 8)
        m_parsedDate = COleDateTime(field(0, 4), field(4, 2), field(6, 2), 0, 0, 0);
    else
        m_parsedDate = COleDateTime(0.0);
    // The result is also kept for GetParsedDate.
    return m_parsedDate;
}
