/*
 * Holds the table list of both data files as constant arrays and turns it into SQL on an open
 * connection. kTables names each table with its file and its column array. ColumnNames and
 * ColumnTypes hand those arrays to CQDDatabase::CreateTable, and CreateSchemaTable then adds the
 * key index on the first column and any kIndexes entries for that table. CreateSchemaTables does
 * this for every table of one file inside one transaction, InsertTemplateRows fills a new general
 * file, and WriteTemplateFile chains open, create and fill for a path that must not exist yet.
 * EnsureSchemaIndexes works on an existing file instead, adding only the kIndexes entries whose
 * names it lacks.
 */
#include "data/Schema.h"

#include <QFile>

#include "data/QDDatabase.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "platform/StringTable.h"

namespace {

// Jet type words.
constexpr const char* K = "text(36)";   // keys of the template tables
constexpr const char* K255 = "text(255)";
constexpr const char* M = "memo";
constexpr const char* D = "datetime";
constexpr const char* I = "int";
constexpr const char* B = "byte";

constexpr SchemaColumn kPrimarytask[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M}, {"Status", I}, {"Priority", I},
    {"TaskDate", D}, {"DelayTime", D}, {"Delayed", I}, {"Repeat", I}, {"IsSetRepeatEndTime", I},
    {"RepeatStartDate", D}, {"RepeatEndDate", D}, {"RepeatTime", I}, {"RepeatDayOfWeek", I},
    {"RepeatWeekOrder", I}, {"IsDelete", I},
};
constexpr SchemaColumn kSchedule[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M}, {"Allday", I}, {"StartTime", D},
    {"EndTime", D}, {"Repeat", I}, {"IsSetRepeatEndDate", I}, {"RepeatStartDate", D}, {"RepeatEndDate", D},
    {"RepeatTime", I}, {"RepeatDayOfWeek", I}, {"Alarm", I}, {"CalendarType", I}, {"Category", I},
    {"RepeatWeekOrder", I}, {"NextAlarmTime", D}, {"IsDelete", I},
};
constexpr SchemaColumn kPlog[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M}, {"GroupGUID", K},
    {"Location", M}, {"Latitude", M}, {"Longitude", M}, {"IsDelete", I},
};
constexpr SchemaColumn kWeeklyVellicor[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Physically", M}, {"Social", M},
    {"Mental", M}, {"Spiritual", M}, {"StartDate", D}, {"EndDate", D}, {"IsDelete", I},
};
constexpr SchemaColumn kWLLink[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"VellicorGUIDKey", K}, {"RoleGUIDKey", K},
    {"RoleOrder", I}, {"IsDelete", B},
};
constexpr SchemaColumn kWLRole[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M}, {"IsDelete", B},
};
constexpr SchemaColumn kWLGoal[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"LinkGUIDKey", K}, {"Content", M}, {"IsDelete", B},
};
constexpr SchemaColumn kMainTask[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M}, {"IsDelete", I},
};
constexpr SchemaColumn kGoal[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M}, {"Mission", M}, {"IsDelete", I},
};
constexpr SchemaColumn kGoalMiddleStep[] = {
    {"GUIDKey", K}, {"GoalGUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M},
    {"LimitDateStep", D}, {"IsDelete", B},
};
constexpr SchemaColumn kMission[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M}, {"IsDelete", I},
};
constexpr SchemaColumn kAddressGroup[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M}, {"IsDelete", I},
};
constexpr SchemaColumn kPlogGroup[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M}, {"IsDelete", I},
};
constexpr SchemaColumn kAddressBook[] = {
    {"GUIDKey", K}, {"CreateTime", D}, {"ModifyTime", D}, {"Name", M}, {"NickName", M}, {"GroupGUID", K},
    {"Company", M}, {"Department", M}, {"Position", M}, {"Email", M}, {"HomePostalCode", M},
    {"HomeAddress", M}, {"CompanyPostalCode", M}, {"CompanyAddress", M}, {"Solar", I}, {"BirthYear", M},
    {"BirthMonth", M}, {"BirthDay", M}, {"Homepage", M}, {"Memo", M}, {"MobilePhone", M},
    {"CompanyPhone", M}, {"HomePhone", M}, {"Fax", M}, {"IsDelete", I},
};
// EndDay holds a date (the insert writes one), so it is declared as a date
// rather than a byte, which would lose it.
constexpr SchemaColumn kMask[] = {
    {"GUIDKey", K255}, {"DataType", B}, {"RepeatFK", K255}, {"ChildFK", K255}, {"ModifyTime", D},
    {"StartDay", D}, {"EndDay", D}, {"sync", B}, {"IsDelete", B},
};
constexpr SchemaColumn kGoogleInfo[] = {
    {"GUIDKey", K}, {"kind", M}, {"Content", M}, {"Option1", M}, {"Option2", M}, {"Option3", M},
    {"IsDelete", B},
};
constexpr SchemaColumn kGoogleSchedule[] = {
    {"GUIDKey", K255}, {"CreateTime", D}, {"ModifyTime", D}, {"Content", M}, {"Allday", B},
    {"StartTime", D}, {"EndTime", D}, {"Repeat", B}, {"IsSetRepeatEndDate", B}, {"RepeatStartDate", D},
    {"RepeatEndDate", D}, {"RepeatTime", B}, {"RepeatDayOfWeek", B}, {"RepeatWeekOrder", B},
    {"NextAlarmTime", D}, {"id", K255}, {"etag", M}, {"htmlLink", M}, {"description", M}, {"Location", M},
    {"colorId", B}, {"Alarm", B}, {"GAlarm", K}, {"sync", B}, {"RepeatEndCount", B}, {"IsDelete", B},
};
constexpr SchemaColumn kGoogleAlarm[] = {
    {"GUIDKey", K}, {"Alarm1", B}, {"AlarmTime1", B}, {"Alarm2", B}, {"AlarmTime2", B}, {"Alarm3", B},
    {"AlarmTime3", B}, {"Alarm4", B}, {"AlarmTime4", B}, {"Alarm5", B}, {"AlarmTime5", B}, {"IsDelete", B},
};
constexpr SchemaColumn kQDCalender[] = {
    {"GUIDKey", K255}, {"ForeignKey", K}, {"nextSyncToken", M}, {"etag", M}, {"summary", M},
    {"description", M}, {"timeZone", M}, {"backgroundColor", M}, {"foregroundColor", M}, {"GAlarm", K},
    {"accessRole", B}, {"used", B}, {"Holiday", B}, {"IsDelete", B},
};
constexpr SchemaColumn kUserInfo[] = {
    {"VariableName", K255}, {"Content", M},
};
constexpr SchemaColumn kPlogFile[] = {
    {"GUIDKey", K}, {"PlogGUID", K}, {"ModifyTime", D}, {"FileName", M}, {"FilePath", M},
    {"FileLength", I}, {"FileStream", "longbinary"}, {"FileOrder", I}, {"IsDelete", I},
};

// CreateSchemaTables creates tables in this order and FindSchemaTable searches in it. The file
// field alone decides which data file gets a table, so PlogFile is the only table of the file-data
// file. A name listed twice would only ever be found at its first entry.
const SchemaTable kTables[] = {
    {"Primarytask", 5000, SchemaGeneralFile, kPrimarytask},
    {"Schedule", 5010, SchemaGeneralFile, kSchedule},
    {"Plog", 5020, SchemaGeneralFile, kPlog},
    {"WeeklyVellicor", 5030, SchemaGeneralFile, kWeeklyVellicor},
    {"WLLink", 5033, SchemaGeneralFile, kWLLink},
    {"WLRole", 5034, SchemaGeneralFile, kWLRole},
    {"WLGoal", 5035, SchemaGeneralFile, kWLGoal},
    {"MainTask", 5040, SchemaGeneralFile, kMainTask},
    {"Goal", 5050, SchemaGeneralFile, kGoal},
    {"GoalMiddleStep", 5055, SchemaGeneralFile, kGoalMiddleStep},
    {"Mission", 5060, SchemaGeneralFile, kMission},
    {"AddressGroup", 5080, SchemaGeneralFile, kAddressGroup},
    {"PlogGroup", 5110, SchemaGeneralFile, kPlogGroup},
    {"AddressBook", 5120, SchemaGeneralFile, kAddressBook},
    {"Mask", 5130, SchemaGeneralFile, kMask},
    {"GoogleInfo", 5160, SchemaGeneralFile, kGoogleInfo},
    {"GoogleSchedule", 5161, SchemaGeneralFile, kGoogleSchedule},
    {"GoogleAlarm", 5162, SchemaGeneralFile, kGoogleAlarm},
    {"QDCalender", 5170, SchemaGeneralFile, kQDCalender},
    {"UserInfo", 0, SchemaGeneralFile, kUserInfo},
    {"PlogFile", 5070, SchemaFileDataFile, kPlogFile},
};

// Indexes beyond each table's key index, for reads that would otherwise scan
// their table: the journal pane counts (and the exports list) an entry's
// attachments by its key; the month view and the day's journal read the
// entries of a few days by their time; the date-range reads of appointments
// and tasks find the rows of the range by their start (an appointment's
// start bounded by the longest span, the index on that span answering its
// maximum) and the series by their first date (the index holds series
// only). They change no table and no row; a file made before them gets them
// when it is opened (EnsureSchemaIndexes).
struct SchemaIndex {
    // EnsureSchemaIndexes decides that an index is present by this name alone, so an old file
    // keeps its old definition when the columns change but the name does not.
    const char* name;
    const char* table;
    // Copied verbatim between the parentheses; for IX_Schedule_Span this is an expression, not a
    // column.
    const char* columns;
    // Written after Where. SQLite uses a partial index only when the query's own condition implies
    // this one, so a series read that does not state Repeat <> 0 (or something implying it) scans
    // instead.
    const char* where = nullptr; // a partial index's rows
};
// CreateSchemaTable applies these entries to a new table and EnsureSchemaIndexes to an existing
// file; both match the table by name without regard to case.
constexpr SchemaIndex kIndexes[] = {
    {"IX_PlogFile_PlogGUID", "PlogFile", "PlogGUID, IsDelete, GUIDKey"},
    {"IX_Plog_CreateTime", "Plog", "CreateTime"},
    {"IX_Schedule_StartTime", "Schedule", "StartTime"},
    {"IX_Schedule_Span", "Schedule", kScheduleSpanExpression},
    {"IX_Schedule_RepeatStartDate", "Schedule", "RepeatStartDate", "Repeat <> 0"},
    {"IX_Primarytask_TaskDate", "Primarytask", "TaskDate"},
    {"IX_Primarytask_RepeatStartDate", "Primarytask", "RepeatStartDate", "Repeat <> 0"},
};

// For IX_Schedule_RepeatStartDate this gives "Create Index If Not Exists
// IX_Schedule_RepeatStartDate On Schedule (RepeatStartDate) Where Repeat <> 0". If Not Exists
// turns a repeat run into a no-op, and EnsureSchemaIndexes relies on that when its existence check
// fails.
QString IndexStatement(const SchemaIndex& index)
{
    QString sql = QStringLiteral("Create Index If Not Exists ") + QLatin1StringView(index.name)
                  + QStringLiteral(" On ") + QLatin1StringView(index.table) + QStringLiteral(" (")
                  + QLatin1StringView(index.columns) + u')';
    if (index.where)
        sql += QStringLiteral(" Where ") + QLatin1StringView(index.where);
    return sql;
}

} // namespace

const char* const kDefaultGroupKey = "EECBA2FB-2DAE-4ADD-A170-3C7DA967702A";

// Names come in the array's physical order; CreateTable pairs them by position with ColumnTypes,
// so both must walk the same array.
QStringList SchemaTable::ColumnNames() const
{
    QStringList names;
    names.reserve(qsizetype(columns.size()));
    for (const SchemaColumn& c : columns)
        names << QString::fromLatin1(c.name);
    return names;
}

QStringList SchemaTable::ColumnTypes() const
{
    QStringList types;
    types.reserve(qsizetype(columns.size()));
    for (const SchemaColumn& c : columns)
        types << QString::fromLatin1(c.type);
    return types;
}

std::span<const SchemaTable> GetSchemaTables()
{
    return kTables;
}

const SchemaTable* FindSchemaTable(const QString& name)
{
    for (const SchemaTable& t : kTables) {
        // Linear case-insensitive scan; the returned pointer points into kTables, which lives as
        // long as the program.
        if (name.compare(QLatin1StringView(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

BOOL CreateSchemaTable(CQDDatabase& db, const SchemaTable& table)
{
    const QString name = QString::fromLatin1(table.name);
    // Creates the table, then its key index, then its extra indexes, and stops at the first
    // failure. It commits nothing itself, so a caller that wants all or nothing must hold a
    // transaction, as CreateSchemaTables does.
    if (!db.CreateTable(name, table.ColumnNames(), table.ColumnTypes(), int(table.columns.size())))
        return FALSE;
    // Rows are found by key (by name in UserInfo); the index is not unique
    // because merged and older files may hold a key twice.
    const QString keyColumn = QString::fromLatin1(table.columns.front().name);
    // The key column is the first array entry, which is GUIDKey in every table but UserInfo
    // (VariableName); Schedule gets IX_Schedule_GUIDKey. This statement has no If Not Exists and
    // expects the table it has just created.
    if (!db.QueryExecute(QStringLiteral("Create Index IX_") + name + u'_' + keyColumn + QStringLiteral(" On ")
                         + name + QStringLiteral(" (") + keyColumn + u')'))
        return FALSE;
    // Schedule gets three indexes here, Primarytask two, Plog and PlogFile one each, and the
    // others none.
    for (const SchemaIndex& index : kIndexes) {
        if (name.compare(QLatin1StringView(index.table), Qt::CaseInsensitive) == 0
            && !db.QueryExecute(IndexStatement(index)))
            return FALSE;
    }
    return TRUE;
}

BOOL EnsureSchemaIndexes(CQDDatabase& db, SchemaFile file)
{
    BOOL ok = TRUE;
    for (const SchemaIndex& index : kIndexes) {
        // The table is looked up in kTables only to learn its file; indexes of the other file's
        // tables are skipped.
        const SchemaTable* table = FindSchemaTable(QString::fromLatin1(index.table));
        if (!table || table->file != file)
            continue;
        // A file without the table (not the planner's) is left as it is.
        CQDRecordsetPtr rs = db.Select(QStringLiteral("Select count(*) AS [Count] From sqlite_schema Where type = "
                                                      "'table' And name = ? COLLATE NOCASE"),
                                       {QString::fromLatin1(index.table)});
        // A failed lookup makes the result FALSE, but the loop goes on to try the remaining
        // indexes.
        if (!rs || rs->IsEOF()) {
            ok = FALSE;
            continue;
        }
        if (rs->GetInt("Count") == 0)
            continue;
        // Only the name is checked, compared without regard to case as SQLite compares names.
        rs = db.Select(QStringLiteral("Select count(*) AS [Count] From sqlite_schema Where type = 'index' And name = ? "
                                      "COLLATE NOCASE"),
                       {QString::fromLatin1(index.name)});
        // If this check itself fails, the code goes on to create the index, and If Not Exists
        // keeps that a no-op when the index is already there.
        if (rs && !rs->IsEOF() && rs->GetInt("Count") > 0)
            continue;
        if (!db.QueryExecute(IndexStatement(index)))
            ok = FALSE;
    }
    return ok;
}

BOOL CreateSchemaTables(CQDDatabase& db, SchemaFile file)
{
    // One transaction covers every table of the file; an early return leaves it uncommitted.
    CQDTransaction transaction(db);
    if (!transaction.IsActive())
        return FALSE;
    for (const SchemaTable& t : kTables) {
        if (t.file == file && !CreateSchemaTable(db, t))
            return FALSE;
    }
    return transaction.Commit();
}

BOOL InsertTemplateRows(CQDDatabase& db)
{
    CQDTransaction transaction(db);
    if (!transaction.IsActive())
        return FALSE;

    // UserInfo has two columns, VariableName and Content, so each row binds a name and its text
    // value; DatabaseVersion is written as "107".
    const QString userInfo = QStringLiteral("Insert Into UserInfo Values (?, ?)");
    const CSqlParams settings[] = {
        {QStringLiteral("DatabaseVersion"), QString::number(kCurrentDatabaseVersion)},
        {QStringLiteral("SyncNoticeNotAgainMsg"), QStringLiteral("0")},
        {QStringLiteral("DefaultCalender"), QStringLiteral("TolvaranPlanner")},
    };
    for (const CSqlParams& row : settings) {
        if (!db.QueryExecute(userInfo, row))
            return FALSE;
    }

    // Built-in groups, as the data-emptying command writes them; the time
    // 2.0 is 1900-01-01, older than anything a user makes.
    struct Group { const char* table; const char* key; int nameId; };
    const Group groups[] = {
        {"PlogGroup", kDefaultGroupKey, IDS_10222},
        {"AddressGroup", kDefaultGroupKey, IDS_10222},
        {"AddressGroup", "EECBA2FB-2DAE-4ADD-A170-3C7DA967702B", IDS_10224},
        {"AddressGroup", "EECBA2FB-2DAE-4ADD-A170-3C7DA967702C", IDS_10223},
    };
    for (const Group& g : groups) {
        const QString sql = QStringLiteral("Insert Into ") + QLatin1StringView(g.table)
                            + QStringLiteral(" Values (?, ?, ?, ?, ?)");
        // Both group tables have five columns (GUIDKey, CreateTime, ModifyTime, Content,
        // IsDelete), filled by position with these five values; IsDelete is 0. One key in both
        // PlogGroup and AddressGroup causes no clash, since these are separate tables.
        if (!db.QueryExecute(sql, {QString::fromLatin1(g.key), 2.0, 2.0, StringTableText(g.nameId), 0}))
            return FALSE;
    }
    return transaction.Commit();
}

BOOL WriteTemplateFile(const QString& path, SchemaFile file)
{
    // An existing path is refused, so an existing file is never opened or written here.
    if (QFile::exists(path))
        return FALSE;
    BOOL ok = FALSE;
    {
        CQDDatabase db;
        // Each step runs only if the one before succeeded; the file-data file gets tables but no
        // rows.
        ok = db.OpenFile(path, QString(), CQDDatabase::CreateNew)
             && CreateSchemaTables(db, file)
             && (file != SchemaGeneralFile || InsertTemplateRows(db));
        // The connection is closed before any removal, so the file is not held open when
        // QFile::remove runs.
        db.Close();
    }
    if (!ok)
        QFile::remove(path);
    return ok;
}
