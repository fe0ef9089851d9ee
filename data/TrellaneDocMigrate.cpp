// Schema migration of the general-data file: from any older version, step
// by step, to the current one (107). The version is kept as text in the
// UserInfo row "DatabaseVersion".
//
// Each step runs in one transaction together with its version write: a step
// that fails is rolled back whole and the check ends, so the next start runs
// it again from the beginning. Creating a table that already exists is
// logged and skipped; a step whose old table is gone (or already in the new
// layout) has nothing to convert.
#include "data/TrellaneDoc.h"

#include <QFileInfo>

#include <cmath>

#include "common/LogWriter.h"
#include "data/DocRegistry.h"
#include "data/MiddleStep.h"
#include "data/PrimaryTask.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/Schema.h"
#include "data/SpecialChars.h"
#include "data/FileStore.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"

namespace {

const char* const kFunction = "CTrellaneDoc::DataBaseVersionCheck";

// The leading decimal number of a text, as the C run-time reads it; 0 for
// none.
int LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t.at(end) == u'-' || t.at(end) == u'+'))
        ++end;
    while (end < t.size() && t.at(end).unicode() >= u'0' && t.at(end).unicode() <= u'9')
        ++end;
    bool ok = false;
    const int number = t.left(end).toInt(&ok);
    return ok ? number : 0;
}

const SchemaTable& Table(const char* name)
{
    const SchemaTable* table = FindSchemaTable(QLatin1StringView(name));
    Q_ASSERT(table);
    return *table;
}

} // namespace

int CTrellaneDoc::ReadDatabaseVersion(bool& ok)
{
    CQDRecordsetPtr rs =
        m_db.Select(QStringLiteral("Select Content From UserInfo Where VariableName=?"), {QStringLiteral("DatabaseVersion")});
    ok = rs != nullptr;
    if (!rs || rs->IsEOF())
        return 0;
    return LeadingNumber(rs->GetString("Content"));
}

int CTrellaneDoc::DataBaseVersionCheck()
{
    // Only a file that is open and whose version can be read is touched: a
    // busy or locked file is no file of version 0.
    if (!m_db.IsOpen())
        return 0;
    bool ok = false;
    const int version = ReadDatabaseVersion(ok);
    if (!ok) {
        theLog.Log(kFunction, __LINE__, 3, "The version cannot be read");
        return 0;
    }
    if (version >= kCurrentDatabaseVersion)
        return 1;

    // The backup of the old version is kept from the next backup run.
    const QString backup = m_paths.BackupPath();
    if (QFileInfo::exists(backup)) {
        const QString kept = m_paths.InDataFolder(u'(' + QString::number(version) + QStringLiteral(")KVEBack.bvdb"));
        if (!LastStepRefused(backup, kFunction, QStringLiteral("Old version's backup")) && !RenameNoReplace(backup, kept))
            theLog.LogW(kFunction, __LINE__, 2, QStringLiteral("Backup not renamed [") + kept + u']');
    }

    struct Step
    {
        int version;
        bool (CTrellaneDoc::*run)();
    };
    const Step steps[] = {
        {101, &CTrellaneDoc::Step101}, {103, &CTrellaneDoc::Step103}, {104, &CTrellaneDoc::Step104},
        {105, &CTrellaneDoc::Step105}, {106, &CTrellaneDoc::Step106}, {107, &CTrellaneDoc::Step107},
    };
    for (const Step& step : steps) {
        if (version >= step.version)
            continue;
        if (!RunStep(step.version, step.run)) {
            theLog.Log(kFunction, __LINE__, 3, "Step [%d] failed; the file stays at its version", step.version);
            return 0;
        }
    }
    return 1;
}

bool CTrellaneDoc::RunStep(int version, bool (CTrellaneDoc::*step)())
{
    CQDTransaction transaction(m_db);
    if (!transaction.IsActive())
        return false;
    if (!SetUserInfo(QStringLiteral("DatabaseVersion"), QString::number(version)))
        return false;
    if (!(this->*step)())
        return false;
    return transaction.Commit() != FALSE;
}

bool CTrellaneDoc::TableExists(const QString& table)
{
    CQDRecordsetPtr rs = m_db.Select(
        QStringLiteral("Select count(*) AS [Count] From sqlite_master Where type = 'table' And name = ? COLLATE NOCASE"),
        {table});
    return rs && !rs->IsEOF() && rs->GetInt("Count") > 0;
}

bool CTrellaneDoc::CreateTableOnce(const QString& table, const QStringList& columns, const QStringList& types)
{
    if (TableExists(table)) {
        theLog.LogW(kFunction, __LINE__, 1, QStringLiteral("Table [") + table + QStringLiteral("] exists"));
        return true;
    }
    const SchemaTable* current = FindSchemaTable(table);
    if (current && current->ColumnNames() == columns && current->ColumnTypes() == types)
        return CreateSchemaTable(m_db, *current) != FALSE; // with its key index
    return m_db.CreateTable(table, columns, types, int(columns.size())) != 0;
}

// Below 101: middle steps get keys of their own, and the roles and goals of
// the weekly sheets move from the old "Role" table into WLLink, WLRole and
// WLGoal (goals kept per role until 104).
bool CTrellaneDoc::Step101()
{
    m_lastCheckTime = Now();

    // a, b. The old middle steps, without keys, rewritten with keys.
    const SchemaTable& stepTable = Table("GoalMiddleStep");
    if (TableExists(QStringLiteral("GoalMiddleStep"))) {
        CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select * From GoalMiddleStep"));
        if (!rs) {
            theLog.Log(kFunction, __LINE__, 3, "The old middle steps cannot be read");
            return false;
        }
        if (!rs->HasColumn("GUIDKey")) {
            CRecordPtrList steps;
            for (; !rs->IsEOF(); rs->MoveNext()) {
                auto* step = new CMiddleStep;
                QString key;
                CreateGUIDKey(key);
                step->SetGUIDKey(key);
                step->SetCreateTime(m_lastCheckTime);
                step->SetModifyTime(m_lastCheckTime);
                step->IsDelete = 0;
                step->GoalGUIDKey = rs->GetString("GoalGUIDKey");
                step->Content = ::ConvertSpecialChars(rs->GetString("MiddleStep"), 1);
                const COleDateTime limit = rs->GetDate("LimitDateStep");
                if (limit.GetStatus() == COleDateTime::valid)
                    step->LimitDateStep = limit;
                steps.AddTail(step);
            }
            if (!m_db.DropTable(QStringLiteral("GoalMiddleStep")) || !CreateSchemaTable(m_db, stepTable))
                return false;
            for (CBaseData* step : steps) {
                if (NewData(step, step->GetGUIDKey(), &m_db) != 0)
                    return false;
            }
        }
    } else if (!CreateSchemaTable(m_db, stepTable)) {
        return false;
    }

    // c. The weekly tables; goals still belong to roles.
    const SchemaTable& linkTable = Table("WLLink");
    const SchemaTable& roleTable = Table("WLRole");
    if (!CreateTableOnce(QStringLiteral("WLLink"), linkTable.ColumnNames(), linkTable.ColumnTypes())
        || !CreateTableOnce(QStringLiteral("WLRole"), roleTable.ColumnNames(), roleTable.ColumnTypes())
        || !CreateTableOnce(QStringLiteral("WLGoal"),
                            {QStringLiteral("GUIDKey"), QStringLiteral("CreateTime"), QStringLiteral("ModifyTime"),
                             QStringLiteral("RoleGUIDKey"), QStringLiteral("Content"), QStringLiteral("IsDelete")},
                            {QStringLiteral("text(36)"), QStringLiteral("datetime"), QStringLiteral("datetime"),
                             QStringLiteral("text(36)"), QStringLiteral("memo"), QStringLiteral("byte")}))
        return false;

    // d. Each old row held up to seven roles of one sheet with three goal
    //    texts each.
    if (!TableExists(QStringLiteral("Role")))
        return true;
    CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select * From Role"));
    if (!rs) {
        theLog.Log(kFunction, __LINE__, 3, "The old roles cannot be read");
        return false;
    }
    CWeeklyVellicor sheet;
    CWLLink link;
    link.SetCreateTime(m_lastCheckTime);
    link.SetModifyTime(m_lastCheckTime);
    link.IsDelete = 0;
    link.Owner = &sheet;
    link.Role = std::make_unique<CWLRole>();
    CWLRole& role = *link.Role;
    role.SetCreateTime(m_lastCheckTime);
    role.SetModifyTime(m_lastCheckTime);
    role.IsDelete = 0;
    COleDateTime goalTime = m_lastCheckTime;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        sheet.SetGUIDKey(rs->GetString("RoleGUIDKey"));
        int kept = 0;
        for (int i = 1; i <= 7; ++i) {
            QString key;
            CreateGUIDKey(key);
            link.SetGUIDKey(key);
            link.RoleOrder = kept;
            CreateGUIDKey(key);
            role.SetGUIDKey(key);
            role.Content = ::ConvertSpecialChars(rs->GetString(QStringLiteral("Role") + QString::number(i)), 1);
            bool anyGoal = false;
            for (int j = 1; j <= 3; ++j) {
                const QString text = rs->GetString(QStringLiteral("Target") + QString::number(i) + u'_'
                                                   + QString::number(j));
                if (text.isEmpty())
                    continue;
                anyGoal = true;
                goalTime += COleDateTimeSpan(0, 0, 0, 1);
                CreateGUIDKey(key);
                if (!m_db.QueryExecute(QStringLiteral("insert into WLGoal Values (?, ?, ?, ?, ?, ?)"),
                                       {key, CSqlValue(goalTime), CSqlValue(goalTime), role.GetGUIDKey(),
                                        ::ConvertSpecialChars(text, 0), 0}))
                    return false;
            }
            if (role.Content.isEmpty() && !anyGoal)
                continue;
            if (NewData(&link, link.GetGUIDKey(), &m_db) != 0 || NewData(&role, role.GetGUIDKey(), &m_db) != 0)
                return false;
            ++kept;
        }
    }
    rs.reset();
    return m_db.DropTable(QStringLiteral("Role")) != 0;
}

bool CTrellaneDoc::Step103()
{
    return SetUserInfo(QStringLiteral("SyncNoticeNotAgainMsg"), QStringLiteral("0")) != FALSE;
}

// Below 104: a goal belongs to the link (one role in one week) instead of
// the role, so a role used in several weeks gives each week its own goals.
bool CTrellaneDoc::Step104()
{
    CQDRecordsetPtr probe = m_db.Select(QStringLiteral("Select * From WLGoal Limit 0"));
    if (!probe)
        return false;
    if (probe->HasColumn("RoleGUIDKey")) {
        CQDRecordsetPtr rs = m_db.Select(
            QStringLiteral("Select a.*, b.GUIDKey AS TempKey From WLGoal a Left Join WLLink b ON a.RoleGUIDKey = "
                           "b.RoleGUIDKey Where a.IsDelete = 0 and b.IsDelete = 0 Order by b.GUIDKey ASC"));
        if (!rs)
            return false;
        std::vector<std::unique_ptr<CWLLink>> links;
        CRecordPtrList goals;
        while (!rs->IsEOF()) {
            auto link = std::make_unique<CWLLink>();
            link->SetGUIDKey(rs->GetString("TempKey"));
            auto* goal = new CWLGoal;
            goal->Owner = link.get();
            SetRSToBaseData(rs.get(), goal, TRUE, FALSE, TRUE, 0, &m_db);
            goals.AddTail(goal);
            links.push_back(std::move(link));
        }
        rs.reset();
        if (!m_db.DropTable(QStringLiteral("WLGoal")) || !CreateSchemaTable(m_db, Table("WLGoal")))
            return false;
        // New keys: one goal of a role may now be several.
        for (CBaseData* goal : goals) {
            if (NewData(goal, QString(), &m_db) != 0)
                return false;
        }
    }

    // Roles of equal names merge, with their links.
    if (std::unique_ptr<CDocMerge> merge = MakeMerge())
        merge->RemoveDuplicateData(DT_WLROLE);
    return true;
}

// Below 105: window placement moves from UserInfo to the settings key.
bool CTrellaneDoc::Step105()
{
    const QString where = QStringLiteral(
        " From UserInfo Where VariableName Like '%Splitter%' Or VariableName Like '%Top%' Or VariableName Like "
        "'%Left%' Or VariableName Like '%Bottom%' Or VariableName Like '%Right%' Or VariableName Like '%IsZoomed%'");
    CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select *") + where);
    if (!rs)
        return false;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const QString name = rs->GetString("VariableName");
        // A placement that cannot be kept is not worth stopping the
        // migration for.
        if (m_registry->SetRegString(name, rs->GetString("Content")) != 0)
            theLog.LogW(kFunction, __LINE__, 2, QStringLiteral("Not kept in the settings key [") + name + u']');
    }
    return m_db.QueryExecute(QStringLiteral(" Delete *") + where) != 0;
}

// Below 106: every text is stored again in the token form, and task days
// lose their time of day.
bool CTrellaneDoc::Step106()
{
    const int kinds[] = {DT_PRIMARYTASK, DT_SCHEDULE, DT_PLOG, DT_WEEKLYVELLICOR,
                         DT_WLROLE, DT_MAINTASK, DT_GOAL, DT_GOALMIDDLESTEP, DT_MISSION, DT_PLOGGROUP,
                         DT_ADDRESSBOOK, DT_ADDRESSGROUP, DT_PLOGFILE};
    for (int dataType : kinds) {
        if (dataType == DT_PLOGFILE && !m_fileDb.IsOpen()) {
            // Without the file-data file there are no attachment names to
            // convert; its message has been shown.
            theLog.Log(kFunction, __LINE__, 2, "Attachments not converted: the file-data file is not open");
            continue;
        }
        CRecordPtrList records;
        if (GetData(dataType, records, dataType == DT_PLOGFILE ? &m_fileDb : &m_db, CQueryCondition()) != 0)
            return false;
        if (dataType == DT_PRIMARYTASK)
            theLog.Log(kFunction, __LINE__, 1, "task count %d", int(records.GetCount()));
        for (CBaseData* record : records) {
            if (dataType == DT_PRIMARYTASK) {
                auto* task = static_cast<CPrimaryTask*>(record);
                const double day = std::trunc(task->TaskDate.m_dt);
                if (task->TaskDate.GetStatus() == COleDateTime::valid && task->TaskDate.m_dt != day) {
                    task->TaskDate = COleDateTime(day);
                    if (UpdateData(task, &m_db, TRUE) != 0)
                        return false;
                }
            }
            if (ResaveIfSpecialChars(record) != 0)
                return false;
        }
    }
    return true;
}

// Below 107: the Mask table is rebuilt, and the Google tables are added.
bool CTrellaneDoc::Step107()
{
    // Every exception row is carried over, deleted ones too: a deletion must
    // still reach the other devices.
    CRecordPtrList masks;
    if (TableExists(QStringLiteral("Mask"))) {
        if (ReadRecords(DT_MASK, QStringLiteral("Select * From Mask"), {}, m_db, FALSE, masks) != 0)
            return false;
        if (!m_db.DropTable(QStringLiteral("Mask")))
            return false;
    }
    if (!CreateSchemaTable(m_db, Table("Mask")))
        return false;
    for (CBaseData* mask : masks) {
        if (NewData(mask, mask->GetGUIDKey(), &m_db) != 0)
            return false;
    }

    for (const char* name : {"GoogleInfo", "QDCalender", "GoogleSchedule", "GoogleAlarm"}) {
        const SchemaTable& table = Table(name);
        if (!CreateTableOnce(QLatin1StringView(name), table.ColumnNames(), table.ColumnTypes()))
            return false;
    }
    return SetUserInfo(QStringLiteral("DefaultCalender"), QStringLiteral("TolvaranPlanner")) != FALSE;
}
