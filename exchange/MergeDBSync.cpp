// The two exchange files of the mobile synchronisation: the desktop's
// "SendFile.db", built from the records changed since the last
// synchronisation with that phone, and the phone's "Receive.db", merged by
// key and time. Both are SQLite files of one fixed schema, enciphered whole.
#include "exchange/MergeDB.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

#include "common/LogWriter.h"
#include "common/QDCrypto.h"
#include "common/TextUtil.h"
#include "data/AddressBook.h"
#include "data/DataType.h"
#include "data/GoalSet.h"
#include "data/Mask.h"
#include "data/MiddleStep.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/RecordDate.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"
#include "exchange/CppSQLite3DB.h"
#include "exchange/CppSQLite3Exception.h"
#include "exchange/KeyList.h"
#include "platform/DataFolderWriteGate.h"

namespace {

// The file's tables, created in this order by exactly these statements. The
// phone app reads the file by this schema, typing slip included.
const char* const kCreateStatements[] = {
    "CREATE TABLE Mask (GUIDKey text, DataType integer, RepeatFK text, ModifyTime text, ChildFK text, StartDay "
    "text, EndDay text, IsDelete integer)",
    "CREATE TABLE PrimaryTask (GUIDKey text, CreateTime text, ModifyTime text, Content text, Status integer, "
    "Priority integer, TaskDate text, DelayTime text, IsDelayed integer, Repeat integer, IsSetRepeatEndTime "
    "integer, RepeatStartDate text, RepeatEndDate text, RepeatTime integer, RepeatDayOfWeek integer, "
    "RepeatWeekOrder integer, IsDelete integer)",
    "CREATE TABLE Schedule (GUIDKey text, CreateTime text, ModifyTime text, Content text, IsAllDay integer, "
    "StartTime text, EndTime text, Repeat integer, IsSetRepeatEndTime integer, RepeatStartDate text, "
    "RepeatEndDate text, RepeatTime integer, RepeatDayOfWeek integer, RepeatWeekOrder integer, Alarm integer, "
    "CalendarType integer, Category integer, NextAlarmTime text, IsDelete initger)",
    "CREATE TABLE PlogGroup (GUIDKey text, CreateTime text, ModifyTime text, Content text, IsDelete integer)",
    "CREATE TABLE Plog (GUIDKey text, CreateTime text, ModifyTime text, Content text, GroupGUID text, Location "
    "text, Latitude text, Longitude text, IsDelete integer)",
    "CREATE TABLE PlogFile (GUIDKey text, PlogGUID text, ModifyTime text, FileName text, FilePath text, "
    "FileLength integer, FileStream blob, FileOrder integer, IsDelete integer)",
    "CREATE TABLE MainTask (GUIDKey text, CreateTime text, ModifyTime text, Content text, IsDelete integer)",
    "CREATE TABLE Mission (GUIDKey text, CreateTime text, ModifyTime text, Content text, IsDelete integer)",
    "CREATE TABLE Goal (GUIDKey text, CreateTime text, ModifyTime text, Content text, Mission text, IsDelete "
    "integer)",
    "CREATE TABLE GoalMiddleStep (GUIDKey text, GoalGUIDKey text, CreateTime text, ModifyTime text, Content "
    "text, LimitDateStep text, IsDelete integer)",
    "CREATE TABLE WeeklyVellicor (GUIDKey text, CreateTime text, ModifyTime text, Physically text, Social text, "
    "Mental text, Spiritual text, StartDate text, EndDate text, IsDelete integer)",
    "CREATE TABLE WLRole (GUIDKey text, CreateTime text, ModifyTime text, Content text, IsDelete integer)",
    "CREATE TABLE WLGoal (GUIDKey text, CreateTime text, ModifyTime text, LinkGUIDKey text, Content text, "
    "IsDelete integer)",
    "CREATE TABLE WLLink (GUIDKey text, CreateTime text, ModifyTime text, VellicorGUIDKey text, RoleGUIDKey "
    "text, RoleOrder integer, IsDelete integer)",
    "CREATE TABLE AddressGroup (GUIDKey text, CreateTime text, ModifyTime text, Content text, IsDelete integer)",
    "CREATE TABLE AddressBook (GUIDKey text, CreateTime text, ModifyTime text, Name text, NickName text, "
    "GroupGUID text, Company text, Department text, Position text, Email text, HomePostalCode text, HomeAddress "
    "text, CompanyPostalCode text, CompanyAddress text, Solar integer, BirthYear text, BirthMonth text, BirthDay "
    "text, Homepage text, Memo text, MobilePhone text, CompanyPhone text, HomePhone text, Fax text, IsDelete "
    "integer)",
};

// How one placeholder's value is taken from a stored row.
enum class Value {
    Key,          // a key text as stored
    Text,         // free text, every apostrophe doubled (the phone's format)
    Int,          // integer
    DateTime,     // "YYYYMMDDhhmmss"
    Date,         // "YYYYMMDD"
    MaskStart,    // date-time for an appointment's exception (DataType 2), else date
    TaskEnd,      // a task's repeat end, date only
    ScheduleEnd,  // an appointment's repeat end, date-time
};

// Links one placeholder of an insert to a stored column. A column's position in its array is its
// placeholder number minus one, so each array must follow its insert's column list exactly.
struct Column
{
    const char* name; // the stored column
    // Chooses the conversion BindRow applies to the stored value.
    Value value;
};

// The insert shared by every table that has only key, times, content and the delete flag.
// InsertText puts each table's own name in place of "%1".
const char* const kGroupInsert = "insert into %1 (GUIDKey, CreateTime, ModifyTime, Content, IsDelete) values (?, ?, ?, ?, ?)";

// Follows the placeholder order of kGroupInsert. The WLRole insert lists its columns in the same
// order.
const Column kContentColumns[] = {
    {"GUIDKey", Value::Key}, {"CreateTime", Value::DateTime}, {"ModifyTime", Value::DateTime},
    {"Content", Value::Text}, {"IsDelete", Value::Int},
};

// One table of the desktop store together with how its changed rows are written to the file.
struct ExportTable
{
    // Picks the store table through GetTableName. The same value replaces "%1" in the insert.
    int dataType;
    // A table named literally in the insert is used as written.
    const char* insert; // "%1": the table's stored name
    const Column* columns;
    // Must equal the number of "?" placeholders in the insert.
    int columnCount;
};

// Takes the count from the array itself, so columnCount cannot drift from the list of columns.
template <std::size_t N>
constexpr ExportTable Table(int dataType, const char* insert, const Column (&columns)[N])
{
    // For example, kContentColumns gives a count of 5, matching the five placeholders of
    // kGroupInsert.
    return {dataType, insert, columns, int(N)};
}

// The order follows the Mask insert, not the CREATE statement: ChildFK is placed before ModifyTime
// here.
const Column kMaskColumns[] = {
    {"GUIDKey", Value::Key},         {"DataType", Value::Int},     {"RepeatFK", Value::Key},
    {"ChildFK", Value::Key},         {"ModifyTime", Value::DateTime}, {"StartDay", Value::MaskStart},
    {"EndDay", Value::DateTime},     {"IsDelete", Value::Int},
};
// The stored column Delayed supplies the file's IsDelayed. The file does not use the store's name
// for it.
const Column kTaskColumns[] = {
    {"GUIDKey", Value::Key},          {"CreateTime", Value::DateTime},  {"ModifyTime", Value::DateTime},
    {"Content", Value::Text},         {"Status", Value::Int},           {"Priority", Value::Int},
    {"TaskDate", Value::Date},        {"DelayTime", Value::Date},       {"Delayed", Value::Int},
    {"Repeat", Value::Int},           {"IsSetRepeatEndTime", Value::Int}, {"RepeatStartDate", Value::Date},
    {"RepeatEndDate", Value::TaskEnd}, {"RepeatTime", Value::Int},      {"RepeatDayOfWeek", Value::Int},
    {"RepeatWeekOrder", Value::Int},  {"IsDelete", Value::Int},
};
// The stored IsSetRepeatEndDate fills the file's IsSetRepeatEndTime. It is also the flag that
// decides the repeat end written for RepeatEndDate.
const Column kScheduleColumns[] = {
    {"GUIDKey", Value::Key},           {"CreateTime", Value::DateTime},     {"ModifyTime", Value::DateTime},
    {"Content", Value::Text},          {"Allday", Value::Int},              {"StartTime", Value::DateTime},
    {"EndTime", Value::DateTime},      {"Repeat", Value::Int},              {"IsSetRepeatEndDate", Value::Int},
    {"RepeatStartDate", Value::DateTime}, {"RepeatEndDate", Value::ScheduleEnd}, {"RepeatTime", Value::Int},
    {"RepeatDayOfWeek", Value::Int},   {"RepeatWeekOrder", Value::Int},     {"Alarm", Value::Int},
    {"CalendarType", Value::Int},      {"NextAlarmTime", Value::DateTime},  {"IsDelete", Value::Int},
};
// The insert for this table names "plog" in lower case. SQLite matches table names without regard
// to case, so it reaches the Plog table.
const Column kPlogColumns[] = {
    {"GUIDKey", Value::Key},  {"CreateTime", Value::DateTime}, {"ModifyTime", Value::DateTime},
    {"Content", Value::Text}, {"GroupGUID", Value::Key},       {"Location", Value::Text},
    {"Latitude", Value::Text}, {"Longitude", Value::Text},     {"IsDelete", Value::Int},
};
// The Mission text of a goal is copied as escaped free text.
const Column kGoalColumns[] = {
    {"GUIDKey", Value::Key},  {"CreateTime", Value::DateTime}, {"ModifyTime", Value::DateTime},
    {"Content", Value::Text}, {"Mission", Value::Text},        {"IsDelete", Value::Int},
};
// A step carries its goal's key as a plain key. The export writes each step right after its goal.
const Column kStepColumns[] = {
    {"GUIDKey", Value::Key},          {"GoalGUIDKey", Value::Key}, {"CreateTime", Value::DateTime},
    {"ModifyTime", Value::DateTime},  {"Content", Value::Text},    {"LimitDateStep", Value::DateTime},
    {"IsDelete", Value::Int},
};
// The weekly sheet's start and end are written as dates only.
const Column kWeeklyColumns[] = {
    {"GUIDKey", Value::Key},     {"CreateTime", Value::DateTime}, {"ModifyTime", Value::DateTime},
    {"Physically", Value::Text}, {"Social", Value::Text},         {"Mental", Value::Text},
    {"Spiritual", Value::Text},  {"StartDate", Value::Date},      {"EndDate", Value::Date},
    {"IsDelete", Value::Int},
};
// The link is named by key, unescaped.
const Column kWLGoalColumns[] = {
    {"GUIDKey", Value::Key},     {"CreateTime", Value::DateTime}, {"ModifyTime", Value::DateTime},
    {"LinkGUIDKey", Value::Key}, {"Content", Value::Text},        {"IsDelete", Value::Int},
};
// The link's own RoleOrder goes to the file's RoleOrder.
const Column kWLLinkColumns[] = {
    {"GUIDKey", Value::Key},          {"CreateTime", Value::DateTime}, {"ModifyTime", Value::DateTime},
    {"VellicorGUIDKey", Value::Text}, {"RoleGUIDKey", Value::Text},    {"RoleOrder", Value::Int},
    {"IsDelete", Value::Int},
};
// Twenty-five columns for the twenty-five placeholders of the AddressBook insert.
const Column kAddressColumns[] = {
    {"GUIDKey", Value::Key},           {"CreateTime", Value::DateTime},  {"ModifyTime", Value::DateTime},
    {"Name", Value::Text},             {"NickName", Value::Text},        {"GroupGUID", Value::Text},
    {"Company", Value::Text},          {"Department", Value::Text},      {"Position", Value::Text},
    {"Email", Value::Text},            {"HomePostalCode", Value::Text},  {"HomeAddress", Value::Text},
    {"CompanyPostalCode", Value::Text}, {"CompanyAddress", Value::Text}, {"Solar", Value::Int},
    {"BirthYear", Value::Text},        {"BirthMonth", Value::Text},      {"BirthDay", Value::Text},
    {"Homepage", Value::Text},         {"Memo", Value::Text},            {"MobilePhone", Value::Text},
    {"CompanyPhone", Value::Text},     {"HomePhone", Value::Text},       {"Fax", Value::Text},
    {"IsDelete", Value::Int},
};

// These tables are sent to every partner, in this order. It is the same set as kImportFirst.
const ExportTable kFirstTables[] = {
    Table(DT_MASK,
          "insert into Mask (GUIDKey, DataType, RepeatFK, ChildFK, ModifyTime, StartDay, EndDay, IsDelete) values "
          "(?, ?, ?, ?, ?, ?, ?, ?)",
          kMaskColumns),
    Table(DT_PRIMARYTASK,
          "insert into %1 (GUIDKey, CreateTime, ModifyTime, Content, Status, Priority, TaskDate, DelayTime, "
          "IsDelayed, Repeat, IsSetRepeatEndTime, RepeatStartDate, RepeatEndDate, RepeatTime, RepeatDayOfWeek, "
          "RepeatWeekOrder, IsDelete)values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          kTaskColumns),
    Table(DT_SCHEDULE,
          "insert into %1 (GUIDKey, CreateTime, ModifyTime, Content, IsAllDay, StartTime, EndTime, Repeat, "
          "IsSetRepeatEndTime, RepeatStartDate, RepeatEndDate, RepeatTime, RepeatDayOfWeek, RepeatWeekOrder, "
          "Alarm, CalendarType, NextAlarmTime, IsDelete)values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
          "?)",
          kScheduleColumns),
    Table(DT_PLOGGROUP, kGroupInsert, kContentColumns),
    Table(DT_PLOG,
          "insert into plog (GUIDKey, CreateTime, ModifyTime, Content, GroupGUID, Location, Latitude, Longitude, "
          "IsDelete) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          kPlogColumns),
    Table(DT_MAINTASK, kGroupInsert, kContentColumns),
    Table(DT_MISSION, kGroupInsert, kContentColumns),
};

// The goal table is written outside exportTable. This lets each goal's steps follow it directly in
// the file.
const ExportTable kGoalTable = Table(
    DT_GOAL, "insert into Goal (GUIDKey, CreateTime, ModifyTime, Content, Mission, IsDelete) values (?, ?, ?, ?, ?, ?)",
    kGoalColumns);
// Steps are written only from inside the goal loop and never as a table of their own.
const ExportTable kStepTable = Table(DT_GOALMIDDLESTEP,
                                     "insert into GoalMiddleStep (GUIDKey, GoalGUIDKey, CreateTime, ModifyTime, "
                                     "Content, LimitDateStep, IsDelete) values (?, ?, ?, ?, ?, ?, ?)",
                                     kStepColumns);

// These tables are sent only to partners whose version is above 100.
const ExportTable kLaterTables[] = {
    Table(DT_WEEKLYVELLICOR,
          "insert into WeeklyVellicor (GUIDKey, CreateTime, ModifyTime, Physically, Social, Mental, Spiritual, "
          "StartDate, EndDate, IsDelete) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          kWeeklyColumns),
    Table(DT_WLROLE,
          "insert into WLRole (GUIDKey, CreateTime, ModifyTime, Content, IsDelete) values (?, ?, ?, ?, ?)",
          kContentColumns),
    Table(DT_WLGOAL,
          "insert into WLGoal (GUIDKey, CreateTime, ModifyTime, LinkGUIDKey, Content, IsDelete) values (?, ?, ?, "
          "?, ?, ?)",
          kWLGoalColumns),
    Table(DT_WLLINK,
          "insert into WLLink (GUIDKey, CreateTime, ModifyTime, VellicorGUIDKey, RoleGUIDKey, RoleOrder, "
          "IsDelete) values (?, ?, ?, ?, ?, ?, ?)",
          kWLLinkColumns),
    Table(DT_ADDRESSGROUP, kGroupInsert, kContentColumns),
    Table(DT_ADDRESSBOOK,
          "insert into %1 (GUIDKey, CreateTime, ModifyTime, Name, NickName, GroupGUID, Company, Department, "
          "Position, Email, HomePostalCode, HomeAddress, CompanyPostalCode, CompanyAddress, Solar, BirthYear, "
          "BirthMonth, BirthDay, Homepage, Memo, MobilePhone, CompanyPhone, HomePhone, Fax, IsDelete) values (?, "
          "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          kAddressColumns),
};

// Builds a table's insert text by putting the store's table name where "%1" stands.
QString InsertText(const ExportTable& table)
{
    // The literal is Latin-1, as are all the statements in this file.
    QString sql = QLatin1StringView(table.insert);
    // An insert without "%1" is left unchanged.
    sql.replace(QStringLiteral("%1"), GetTableName(table.dataType));
    return sql;
}

// The stored columns of a table's placeholders, found once per table: the
// value's own column, and the column a value depends on (the mask's kind,
// the repeat-end flag), -1 when none.
struct ColumnIndexes
{
    // For each placeholder, the position of its stored column in the recordset.
    std::vector<int> value;
    // For each placeholder, the position of the column that selects its format. It is -1 for the
    // plain kinds.
    std::vector<int> helper;
};

// Looks up the column positions once for each table, so the row loop in BindRow does no name
// lookups.
ColumnIndexes FindColumns(const ExportTable& table, const CQDRecordset& rs)
{
    ColumnIndexes found;
    for (int i = 0; i < table.columnCount; ++i) {
        const Column& column = table.columns[i];
        found.value.push_back(rs.FindColumn(column.name));
        // Only the three kinds whose format depends on a second column get a helper column.
        const char* helper = column.value == Value::MaskStart ? "DataType"
            : column.value == Value::TaskEnd                  ? "IsSetRepeatEndTime"
            : column.value == Value::ScheduleEnd              ? "IsSetRepeatEndDate"
                                                              : nullptr;
        // The helper index is read only for the matching kinds in BindRow, so the -1 entries are
        // never used.
        found.helper.push_back(helper ? rs.FindColumn(helper) : -1);
    }
    return found;
}

// Binds the values of the row at rs's position to the table's insert.
void BindRow(CppSQLite3Statement& insert, const ExportTable& table, const CQDRecordset& rs,
             const ColumnIndexes& columns)
{
    for (int i = 0; i < table.columnCount; ++i) {
        // The value at this placeholder's column in the recordset's current row.
        const CSqlValue& value = rs.GetValueAt(columns.value[i]);
        // SQLite numbers parameters from 1, while the column arrays start at 0.
        const int param = i + 1;
        switch (table.columns[i].value) {
        case Value::Key:
            insert.bind(param, value.ToString());
            break;
        case Value::Text:
            // The value is bound, and its apostrophes are still doubled because the phone expects
            // the text in that form.
            insert.bind(param, EscapeSqlQuotes(value.ToString()));
            break;
        case Value::Int:
            // The 64-bit value is narrowed to int before binding.
            insert.bind(param, int(value.ToInt64()));
            break;
        case Value::DateTime:
            insert.bind(param, CMergeDB::FormatDateText(value.ToDate(), 1));
            break;
        case Value::Date:
            insert.bind(param, CMergeDB::FormatDateText(value.ToDate(), 0));
            break;
        case Value::MaskStart:
            // A mask whose DataType equals MASK_SCHEDULE gets date and time. Any other kind gets
            // only the date.
            insert.bind(param, CMergeDB::FormatDateText(
                                   value.ToDate(), rs.GetValueAt(columns.helper[i]).ToInt64() == MASK_SCHEDULE ? 1 : 0));
            break;
        case Value::TaskEnd:
        case Value::ScheduleEnd: {
            // The repeat-end flag of the same row decides how the end is written.
            const bool bounded = rs.GetValueAt(columns.helper[i]).ToInt64() != 0;
            // A bounded repeat ends at the end of its stored day. An open repeat gets
            // RecordOpenRepeatEnd, whatever date is stored.
            const COleDateTime end = bounded ? RecordDayEnd(value.ToDate()) : RecordOpenRepeatEnd();
            // From this point the two kinds differ only in format: tasks write the date alone,
            // appointments write date and time.
            insert.bind(param, CMergeDB::FormatDateText(end, table.columns[i].value == Value::ScheduleEnd ? 1 : 0));
            break;
        }
        }
    }
}

// One table of the phone's file and how its rows become records.
struct ImportTable
{
    // The table's name in the phone's file.
    const char* name;
    // The kind of record created for each row, and the kind whose local keys are loaded before the
    // rows are read.
    int dataType;
    // A failure here fails the import; in the other tables it is reported
    // and the import goes on.
    bool essential;
};

// Among the first tables, Mask, PrimaryTask, Schedule and Plog are essential. A failure in the
// three others is only reported.
const ImportTable kImportFirst[] = {
    {"Mask", DT_MASK, true},       {"PrimaryTask", DT_PRIMARYTASK, true}, {"Schedule", DT_SCHEDULE, true},
    {"PlogGroup", DT_PLOGGROUP, false}, {"Plog", DT_PLOG, true},     {"MainTask", DT_MAINTASK, false},
    {"Mission", DT_MISSION, false},
};
// Every later table is optional, so a failure in one of them never fails the import.
const ImportTable kImportLater[] = {
    {"Goal", DT_GOAL, false},           {"GoalMiddleStep", DT_GOALMIDDLESTEP, false},
    {"WeeklyVellicor", DT_WEEKLYVELLICOR, false}, {"WLRole", DT_WLROLE, false},
    {"WLGoal", DT_WLGOAL, false},       {"WLLink", DT_WLLINK, false},
    {"AddressGroup", DT_ADDRESSGROUP, false}, {"AddressBook", DT_ADDRESSBOOK, false},
};

// Reads an integer field, with 0 when the field is null, and narrows it to WORD.
WORD Word(const CppSQLite3Query& q, const char* name)
{
    return WORD(q.getIntField(QLatin1StringView(name), 0));
}

// Reads a field of the phone's file as text.
QString Text(const CppSQLite3Query& q, const char* name)
{
    return q.getStringField(QLatin1StringView(name));
}

} // namespace

// ---- shared steps ---------------------------------------------------------------

// Forgets the connections a step opened for itself when the step ends, so
// none is used after it is closed.
struct CMergeDB::ConnectionScope
{
    // The CMergeDB whose connections are cleared.
    CMergeDB& merge;
    // The scope is declared after mainDb and fileDb, so C++ destroys it first. The connections are
    // therefore forgotten before the databases they point to are destroyed.
    ~ConnectionScope() { merge.SetConnections(nullptr, nullptr); }
};

bool CMergeDB::OpenOwnConnections(CQDDatabase& mainDb, CQDDatabase& fileDb)
{
    // Both files are opened through the document with the paths it holds. If the first open fails,
    // the second is not tried. The connections are published to the rest of CMergeDB only after
    // both have opened.
    if (!m_doc.OpenHeldConnection(mainDb, m_doc.GetPaths().dataFilePath)
        || !m_doc.OpenHeldConnection(fileDb, m_doc.GetPaths().fileDataFilePath))
        return false;
    // Once set here, the connections stay in use until the ConnectionScope of the calling step
    // clears them.
    SetConnections(&mainDb, &fileDb);
    return true;
}

// Reads one named setting from the UserInfo table. It returns an empty string when the query fails
// or finds no row, and callers read that as "never synchronised".
QString CMergeDB::ReadUserInfo(CQDDatabase& db, const QString& name)
{
    // The name is bound as a parameter, so a partner id holding brackets or quotes cannot alter
    // the statement.
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select Content From UserInfo Where VariableName = ?"), {name});
    return rs && !rs->IsEOF() ? rs->GetString("Content") : QString();
}

// Answers whether a record must be left out of the export. This is true only when its key was in
// the shared key list and was removed by this call. A key that turns up a second time is therefore
// no longer held back.
bool CMergeDB::HoldBack(const QString& key)
{
    // With no key list, nothing is held back.
    if (!m_keyList)
        return false;
    // The key list is shared by the two workers of a session.
    std::lock_guard lock(m_doc.SharedMutex());
    // Removing the key here means that, once a row has been skipped, the same key is not held back
    // again later in this export.
    return m_keyList->RemoveKey(key) == 1;
}

// Queues a message id for the user. Ids keep their order and may repeat.
void CMergeDB::SyncMessage(int id)
{
    m_syncMessages.append(id);
}

// Hands over every queued id and leaves the queue empty, so each message is reported once.
QList<int> CMergeDB::TakeSyncMessages()
{
    QList<int> messages;
    // The swap empties the member in the same step that fills the result.
    messages.swap(m_syncMessages);
    return messages;
}

// ---- SendFile.db -----------------------------------------------------------------

int CMergeDB::SyncDBExport(const QString& partnerId, const QString& path, const std::atomic<int>* running,
                           int partnerVersion)
{
    // Without a partner id there is no LastSyncTime entry to read, and without a path there is no
    // file to write.
    if (partnerId.isEmpty() || path.isEmpty())
        return ResultFailed;
    // The exchange file lies in the data folder: not made there once the
    // claim is lost.
    if (!CDataFolderWriteGate::MayWrite(path))
        return ResultRefused;
    // The export uses connections of its own, separate from those of the caller's thread.
    CQDDatabase mainDb;
    CQDDatabase fileDb;
    // Clears the connections on every return below, including the early ones.
    ConnectionScope scope{*this};
    if (!OpenOwnConnections(mainDb, fileDb))
        return ResultFailed;
    // A null running flag means the export can never be stopped. A flag that has become 0 stops it
    // at the next row.
    const auto stopped = [running] { return running && running->load() == 0; };

    // The file is rebuilt from scratch on every export, so any earlier file must go first.
    QFile::remove(path);
    // If the file still exists after removal, it could not be deleted, and the export gives up
    // instead of writing into it.
    if (QFileInfo::exists(path)) {
        theLog.LogW("CMergeDB::SyncDBExport", __LINE__, 3, QStringLiteral("Delete File fail ") + path + u' ');
        SyncMessage(10250);
        return ResultFailed;
    }

    // The exchange file is plain SQLite here. It is enciphered only after the final commit.
    CppSQLite3DB file;
    try {
        // Opening a path that no longer exists creates a new, empty file.
        file.open(path);
        // Syncs and journal are kept out of the way. A file that fails is rebuilt whole on the
        // next export anyway.
        file.execDML(QStringLiteral("PRAGMA synchronous=0;"));
        file.execDML(QStringLiteral("PRAGMA journal_mode=memory;"));
        // All tables are created before any row is written, so even a stopped export leaves a file
        // that follows the schema.
        for (const char* create : kCreateStatements)
            file.execDML(QLatin1StringView(create));
        // One transaction for the whole file: a commit per row would lock
        // and write the file once for every record.
        file.execDML(QStringLiteral("BEGIN;"));
    } catch (const CppSQLite3Exception& e) {
        theLog.LogW("CMergeDB::SyncDBExport", __LINE__, 3,
                    QStringLiteral("Create DB Fail Msg [") + e.errorMessage() + u']');
        SyncMessage(10251);
        return ResultFailed;
    }

    // The time of the last synchronisation with this partner, stored as the text of a date value.
    QString thresholdText = ReadUserInfo(mainDb, QStringLiteral("LastSyncTime[") + partnerId + u']');
    // With no stored time the threshold is 0.0, so every row with a positive ModifyTime is sent.
    double threshold = thresholdText.isEmpty() ? 0.0 : thresholdText.toDouble();
    // What the next export's threshold will be: the moment before the
    // first read, so nothing written from here on is missed.
    m_exportStart = m_doc.Now();

    // A stopped export leaves the rows written so far in the file.
    const auto stopWithPartialFile = [&file] {
        try {
            // On a stop, the rows already written are committed. A failure of the commit is
            // ignored, and the partial file is never enciphered.
            file.execDML(QStringLiteral("COMMIT;"));
        } catch (const CppSQLite3Exception&) {
        }
        return ResultFailed;
    };

    // One table's changed rows; false when the running flag stopped it.
    const auto exportTable = [&](const ExportTable& table) -> bool {
        // The insert is built before the try block so that it can be logged if the table fails.
        const QString insertSql = InsertText(table);
        try {
            // Only rows changed after the threshold are read. threshold is captured by reference,
            // so the tables after the version check see its lowered value.
            CQDRecordsetPtr rs = mainDb.Select(QStringLiteral("Select * From ") + GetTableName(table.dataType)
                                                   + QStringLiteral(" where ModifyTime > ?"),
                                               {threshold});
            // A failed select is turned into an exception so that it is logged like a failed
            // insert.
            if (!rs)
                throw CppSQLite3Exception(mainDb.GetLastErrorCode(), QStringLiteral("the store cannot be read"));
            // With no changed rows, no statement is compiled for this table.
            if (rs->IsEOF())
                return true;
            // The statement is compiled once and bound again for each row.
            CppSQLite3Statement insert = file.compileStatement(insertSql);
            const ColumnIndexes columns = FindColumns(table, *rs);
            for (; !rs->IsEOF(); rs->MoveNext()) {
                // The flag is checked before each row, so a stop loses at most the row being read.
                if (stopped())
                    return false;
                // Placeholder 0 is GUIDKey in every column list, so this is the row's key.
                if (HoldBack(rs->GetValueAt(columns.value[0]).ToString()))
                    continue;
                BindRow(insert, table, *rs, columns);
                // Runs the insert with the current bindings. The next BindRow replaces all of
                // them.
                insert.execDML();
                // Counts one written row. Held-back rows are not counted.
                Step();
            }
        } catch (const CppSQLite3Exception& e) {
            // A failing table is logged and then skipped: the lambda still returns true, and the
            // export goes on to the next table.
            theLog.LogW("CMergeDB::SyncDBExport", __LINE__, 3,
                        QStringLiteral("Mobile Export Fail Msg [") + e.errorMessage() + QStringLiteral("] "));
            theLog.LogW("CMergeDB::SyncDBExport", __LINE__, 3, QStringLiteral("SQL [") + insertSql + u']');
        }
        return true;
    };

    // If any table is stopped, the export ends there with a partial file.
    for (const ExportTable& table : kFirstTables) {
        if (!exportTable(table))
            return stopWithPartialFile();
    }

    // Partners at version 100 or below never receive the goal tables or the later tables.
    if (partnerVersion > 100) {
        // A missing entry reads as 0, the same as an entry of 100.
        const int lastVersion = ReadUserInfo(mainDb, QStringLiteral("LastSyncVer[") + partnerId + u']').toInt();
        // A phone that had only the first tables last time gets the rest in
        // full.
        if (lastVersion == 100 || lastVersion == 0)
            threshold = 0.0;

        // Built outside the try block so that it can be logged.
        const QString goalSql = InsertText(kGoalTable);
        try {
            // All goals are read, with no threshold in the query, because the threshold is applied
            // for each goal and each step in the loop below.
            CQDRecordsetPtr goals = mainDb.Select(QStringLiteral("Select * From Goal Order By GUIDKey"));
            // The sort keeps each goal's steps ordered by their deadline, then by key, inside the
            // lists built below.
            CQDRecordsetPtr steps = mainDb.Select(
                QStringLiteral("Select * From GoalMiddleStep Order By GoalGUIDKey, LimitDateStep, GUIDKey"));
            if (!goals || !steps)
                throw CppSQLite3Exception(mainDb.GetLastErrorCode(), QStringLiteral("the store cannot be read"));
            // The steps of each goal, as row positions of the step set.
            QHash<QString, QList<int>> stepRows;
            // Records each step's row position under its goal's key. For example, two steps of
            // goal A at rows 0 and 3 give A → [0, 3].
            for (int row = 0; !steps->IsEOF(); steps->MoveNext(), ++row)
                stepRows[steps->GetString("GoalGUIDKey")].append(row);
            // Both inserts are compiled once, before the loop.
            CppSQLite3Statement goalInsert = file.compileStatement(goalSql);
            CppSQLite3Statement stepInsert = file.compileStatement(InsertText(kStepTable));
            const ColumnIndexes goalColumns = FindColumns(kGoalTable, *goals);
            const ColumnIndexes stepColumns = FindColumns(kStepTable, *steps);
            // Goals come in key order. Steps are reached only through a goal of this table, so a
            // step whose goal is not in the table is never sent.
            for (; !goals->IsEOF(); goals->MoveNext()) {
                if (stopped())
                    return stopWithPartialFile();
                const QString key = goals->GetString("GUIDKey");
                // A held-back goal skips its steps too, because the step loop below is never
                // reached.
                if (HoldBack(key))
                    continue;
                // m_dt is compared directly with the threshold, which was read as a double.
                if (goals->GetDate("ModifyTime").m_dt > threshold) {
                    BindRow(goalInsert, kGoalTable, *goals, goalColumns);
                    goalInsert.execDML();
                    Step();
                }
                // A step is looked at even when its goal is not sent.
                for (int row : stepRows.value(key)) {
                    // Move appears to step relative to the current row, so the set returns to the
                    // first row before each jump. For example, row 3 is then reached with Move(3).
                    steps->MoveFirst();
                    steps->Move(row);
                    // The threshold is applied to each step on its own, so a changed step is sent
                    // even when its goal is unchanged.
                    if (steps->GetDate("ModifyTime").m_dt > threshold) {
                        BindRow(stepInsert, kStepTable, *steps, stepColumns);
                        stepInsert.execDML();
                        Step();
                    }
                }
            }
        } catch (const CppSQLite3Exception& e) {
            theLog.LogW("CMergeDB::SyncDBExport", __LINE__, 3,
                        QStringLiteral("Mobile Export Fail Msg [") + e.errorMessage() + QStringLiteral("] "));
            theLog.LogW("CMergeDB::SyncDBExport", __LINE__, 3, QStringLiteral("SQL [") + goalSql + u']');
        }

        // The same exportTable is used here, and it now works with the threshold that may have
        // been lowered above.
        for (const ExportTable& table : kLaterTables) {
            if (!exportTable(table))
                return stopWithPartialFile();
        }
    }

    {
        // The key list is cleared only after a complete run. A stopped or refused export returns
        // before this point and leaves the list as it was.
        std::lock_guard lock(m_doc.SharedMutex());
        if (m_keyList)
            m_keyList->RemoveAllKeys();
    }
    // A failed commit leaves a file that is never enciphered, and the export reports failure.
    try {
        file.execDML(QStringLiteral("COMMIT;"));
        file.close();
    } catch (const CppSQLite3Exception& e) {
        theLog.LogW("CMergeDB::SyncDBExport", __LINE__, 3,
                    QStringLiteral("Create DB Fail Msg [") + e.errorMessage() + u']');
        return ResultFailed;
    }
    CQDCrypto crypto;
    // The file is enciphered once it is closed. An empty result path counts as failure, so the
    // export can succeed only after encipherment.
    if (crypto.File(path, TRUE, TRUE, QString(), CQDCrypto::Pieces::Separate).isEmpty())
        return ResultFailed;
    return ResultDone;
}

// ---- Receive.db ------------------------------------------------------------------

int CMergeDB::SyncDBImport(const QString& path, const COleDateTimeSpan& span, const std::atomic<int>* running,
                           int partnerVersion)
{
    // Its clear copy is made beside the received file, in the data folder.
    if (!CDataFolderWriteGate::MayWrite(path))
        return ResultRefused;
    {
        // Keys left over from an earlier step are dropped before the phone's rows are merged.
        std::lock_guard lock(m_doc.SharedMutex());
        if (m_keyList)
            m_keyList->RemoveAllKeys();
    }
    // Starts from an empty change list, so an earlier import that was never applied is discarded.
    m_syncChanges = CSyncChangeList();
    CQDDatabase mainDb;
    CQDDatabase fileDb;
    // Clears the connections on every return below.
    ConnectionScope scope{*this};
    if (!OpenOwnConnections(mainDb, fileDb)) {
        SyncMessage(10242);
        return ResultFailed;
    }
    // A missing file is reported apart from a file that cannot be deciphered.
    if (!QFileInfo(path).isFile()) {
        theLog.LogW("CMergeDB::SyncDBImport", __LINE__, 3, QStringLiteral("Mobile DB Not Exists Path [") + path + u']');
        SyncMessage(10249);
        return ResultFailed;
    }
    // The clear text goes to the private temporary folder, never beside the
    // received file, and is removed whatever happens.
    CQDCrypto crypto;
    // With these arguments, the call returns the path of the deciphered copy, or an empty string
    // when deciphering fails.
    const QString clearPath = crypto.File(path, FALSE, FALSE, QString(), CQDCrypto::Pieces::Separate);
    if (clearPath.isEmpty()) {
        theLog.LogW("CMergeDB::SyncDBImport", __LINE__, 3,
                    QStringLiteral("Mobile DB Crypto Fail \nDB Path [") + path + u']');
        SyncMessage(10242);
        return ResultFailed;
    }
    // The import is done in a second method so that the clear copy can be removed at a single
    // point after it.
    const int result = ImportSyncTables(clearPath, path, span, running, partnerVersion);
    QFile::remove(clearPath);
    // After a failed or stopped import, no partial list of changes is left to apply.
    if (result != ResultDone)
        m_syncChanges = CSyncChangeList();
    return result;
}

// Reads the deciphered file table by table and merges each row against the local records,
// collecting changes in m_syncChanges. Nothing is written to the store here; ApplySyncChanges does
// the writing later.
int CMergeDB::ImportSyncTables(const QString& clearPath, const QString& path, const COleDateTimeSpan& span,
                               const std::atomic<int>* running, int partnerVersion)
{
    CppSQLite3DB file;
    // Logs and reports a file that cannot be opened or prepared, and fails the import.
    const auto openFail = [&](const CppSQLite3Exception& e) {
        theLog.LogW("CMergeDB::SyncDBImport", __LINE__, 3,
                    QStringLiteral("Mobile DB Open Fail Msg [") + e.errorMessage() + QStringLiteral("]\nDB Path [")
                        + path + u']');
        SyncMessage(10242);
        return ResultFailed;
    };
    try {
        // The file comes from the phone, so it is opened read-only through the untrusted path.
        file.openReadOnlyUntrusted(clearPath);
        file.execDML(QStringLiteral("PRAGMA synchronous=0;"));
    } catch (const CppSQLite3Exception& e) {
        return openFail(e);
    }

    // Becomes true once the first optional table has failed and the user has been told.
    bool reported = false;
    // Imports one table. It returns ResultDone also when an optional table failed, ResultRefused
    // when stopped, and ResultFailed for an essential failure or a record that cannot be created.
    const auto importTable = [&](const ImportTable& table) -> int {
        try {
            // The local keys of this kind, limited by span, must be loaded before any row is
            // merged against them.
            if (!LoadLocalKeys(table.dataType, &span))
                throw CppSQLite3Exception(MainDb().GetLastErrorCode(), QStringLiteral("the store cannot be read"));
            // The name comes from the fixed tables above and never from the file.
            CppSQLite3Query q = file.execQuery(QStringLiteral("Select * From ") + QLatin1StringView(table.name)
                                               + u';');
            for (; !q.eof(); q.nextRow()) {
                // Stopping does not roll anything back. The caller turns this result into
                // ResultFailed, and SyncDBImport then drops the collected changes.
                if (running && running->load() == 0)
                    return ResultRefused;
                // The record is owned here until merging shows that it is needed.
                std::unique_ptr<CBaseData> record(CTrellaneDoc::CreateDataCopy(table.dataType));
                if (!record)
                    return ResultFailed;
                record->SetGUIDKey(Text(q, "GUIDKey"));
                // A missing IsDelete reads as 0, which marks the record as not deleted.
                record->IsDelete = q.getIntField(QStringLiteral("IsDelete"), 0);
                // The file's Mask table has no CreateTime column.
                if (table.dataType != DT_MASK)
                    record->SetCreateTime(ParseDateText(Text(q, "CreateTime")));
                record->SetModifyTime(ParseDateText(Text(q, "ModifyTime")));
                // Holds a placeholder that the record points to, kept alive for as long as the
                // record.
                std::unique_ptr<CBaseData> owner;
                switch (table.dataType) {
                case DT_MASK: {
                    // The file's DataType column fills RecordType, the kind of record the mask
                    // applies to.
                    auto* m = static_cast<CMask*>(record.get());
                    m->RecordType = q.getIntField(QStringLiteral("DataType"), 0);
                    m->RepeatFK = Text(q, "RepeatFK");
                    m->ChildFK = Text(q, "ChildFK");
                    m->StartDay = ParseDateText(Text(q, "StartDay"));
                    m->EndDay = ParseDateText(Text(q, "EndDay"));
                    break;
                }
                case DT_PRIMARYTASK: {
                    auto* t = static_cast<CPrimaryTask*>(record.get());
                    t->Content = Text(q, "Content");
                    t->Status = Word(q, "Status");
                    t->Priority = Word(q, "Priority");
                    t->TaskDate = ParseDateText(Text(q, "TaskDate"));
                    t->DelayTime = ParseDateText(Text(q, "DelayTime"));
                    // The file's IsDelayed column fills the record's Delayed, the reverse of the
                    // export mapping.
                    t->Delayed = q.getIntField(QStringLiteral("IsDelayed"), 0);
                    t->Repeat = Word(q, "Repeat");
                    t->IsSetRepeatEndTime = q.getIntField(QStringLiteral("IsSetRepeatEndTime"), 0);
                    t->RepeatStartDate = ParseDateText(Text(q, "RepeatStartDate"));
                    t->RepeatEndDate = ParseDateText(Text(q, "RepeatEndDate"));
                    t->RepeatTime = Word(q, "RepeatTime");
                    t->RepeatDayOfWeek = Word(q, "RepeatDayOfWeek");
                    t->RepeatWeekOrder = Word(q, "RepeatWeekOrder");
                    break;
                }
                case DT_SCHEDULE: {
                    auto* s = static_cast<CSchedule*>(record.get());
                    s->Content = Text(q, "Content");
                    s->Allday = q.getIntField(QStringLiteral("IsAllDay"), 0);
                    s->StartTime = ParseDateText(Text(q, "StartTime"));
                    s->EndTime = ParseDateText(Text(q, "EndTime"));
                    s->Repeat = Word(q, "Repeat");
                    // The file's IsSetRepeatEndTime column fills the record's IsSetRepeatEndDate.
                    s->IsSetRepeatEndDate = q.getIntField(QStringLiteral("IsSetRepeatEndTime"), 0);
                    s->RepeatStartDate = ParseDateText(Text(q, "RepeatStartDate"));
                    s->RepeatEndDate = ParseDateText(Text(q, "RepeatEndDate"));
                    s->RepeatTime = Word(q, "RepeatTime");
                    s->RepeatDayOfWeek = Word(q, "RepeatDayOfWeek");
                    s->RepeatWeekOrder = Word(q, "RepeatWeekOrder");
                    s->Alarm = Word(q, "Alarm");
                    s->CalendarType = q.getIntField(QStringLiteral("CalendarType"), 0);
                    s->Category = q.getIntField(QStringLiteral("Category"), 0);
                    s->NextAlarmTime = ParseDateText(Text(q, "NextAlarmTime"));
                    break;
                }
                case DT_PLOG: {
                    auto* p = static_cast<CPlog*>(record.get());
                    p->Content = Text(q, "Content");
                    // Only the group's key is set. The group itself is not loaded here.
                    p->Group.SetGUIDKey(Text(q, "GroupGUID"));
                    p->Location = Text(q, "Location");
                    p->Latitude = Text(q, "Latitude");
                    p->Longitude = Text(q, "Longitude");
                    break;
                }
                case DT_GOAL: {
                    auto* g = static_cast<CGoalSet*>(record.get());
                    g->Content = Text(q, "Content");
                    g->Mission = Text(q, "Mission");
                    break;
                }
                case DT_GOALMIDDLESTEP: {
                    auto* s = static_cast<CMiddleStep*>(record.get());
                    s->GoalGUIDKey = Text(q, "GoalGUIDKey");
                    s->Content = Text(q, "Content");
                    s->LimitDateStep = ParseDateText(Text(q, "LimitDateStep"));
                    break;
                }
                case DT_WEEKLYVELLICOR: {
                    auto* w = static_cast<CWeeklyVellicor*>(record.get());
                    w->Physically = Text(q, "Physically");
                    w->Social = Text(q, "Social");
                    w->Mental = Text(q, "Mental");
                    w->Spiritual = Text(q, "Spiritual");
                    w->StartDate = ParseDateText(Text(q, "StartDate"));
                    w->EndDate = ParseDateText(Text(q, "EndDate"));
                    break;
                }
                case DT_WLGOAL: {
                    // The goal names its link by the link's key.
                    auto link = std::make_unique<CWLLink>();
                    // The placeholder link carries only the key from the file.
                    link->SetGUIDKey(Text(q, "LinkGUIDKey"));
                    // The record keeps a raw pointer. Ownership moves to owner below, so the link
                    // outlives this block.
                    static_cast<CWLGoal*>(record.get())->Owner = link.get();
                    static_cast<CWLGoal*>(record.get())->Content = Text(q, "Content");
                    owner = std::move(link);
                    break;
                }
                case DT_WLLINK: {
                    auto* link = static_cast<CWLLink*>(record.get());
                    // The weekly sheet and the role are known only by their keys. The sheet
                    // placeholder is owned through owner, and the role through the link itself.
                    auto sheet = std::make_unique<CWeeklyVellicor>();
                    sheet->SetGUIDKey(Text(q, "VellicorGUIDKey"));
                    link->Owner = sheet.get();
                    link->Role = std::make_unique<CWLRole>();
                    link->Role->SetGUIDKey(Text(q, "RoleGUIDKey"));
                    owner = std::move(sheet);
                    break;
                }
                case DT_ADDRESSBOOK: {
                    auto* a = static_cast<CAddressBook*>(record.get());
                    a->Name = Text(q, "Name");
                    a->NickName = Text(q, "NickName");
                    a->Group.SetGUIDKey(Text(q, "GroupGUID"));
                    a->Company = Text(q, "Company");
                    a->Department = Text(q, "Department");
                    a->Position = Text(q, "Position");
                    a->Email = Text(q, "Email");
                    a->HomePostalCode = Text(q, "HomePostalCode");
                    a->HomeAddress = Text(q, "HomeAddress");
                    a->CompanyPostalCode = Text(q, "CompanyPostalCode");
                    a->CompanyAddress = Text(q, "CompanyAddress");
                    a->Solar = q.getIntField(QStringLiteral("Solar"), 0);
                    a->BirthYear = Text(q, "BirthYear");
                    a->BirthMonth = Text(q, "BirthMonth");
                    a->BirthDay = Text(q, "BirthDay");
                    a->Homepage = Text(q, "Homepage");
                    a->Memo = Text(q, "Memo");
                    a->MobilePhone = Text(q, "MobilePhone");
                    a->CompanyPhone = Text(q, "CompanyPhone");
                    a->HomePhone = Text(q, "HomePhone");
                    a->Fax = Text(q, "Fax");
                    break;
                }
                // These kinds keep their content as the record's first string, reached through
                // GetString(0).
                default: // groups, main tasks, mission, roles: their content
                    *record->GetString(0) = Text(q, "Content");
                    break;
                }
                // Merging shows its result only by adding entries to the change list.
                const std::size_t before = m_syncChanges.changes.size();
                {
                    std::lock_guard lock(m_doc.SharedMutex());
                    // The lock is shared with the other worker, because merging uses the shared
                    // key list.
                    MergeSyncRecord(record.get(), &file, m_syncChanges.changes);
                }
                // Only a row that produced a change is kept. Rows that produced none are freed at
                // the end of this pass.
                if (m_syncChanges.changes.size() != before) {
                    // The record and its placeholder are kept in the list along with the change
                    // entries, so that they live as long as the list.
                    m_syncChanges.records.push_back(std::move(record));
                    if (owner)
                        m_syncChanges.records.push_back(std::move(owner));
                }
            }
        } catch (const CppSQLite3Exception& e) {
            // An essential table that fails ends the import. The rows it merged before the failure
            // are dropped by SyncDBImport.
            if (table.essential) {
                theLog.LogW("CMergeDB::SyncDBImport", __LINE__, 3,
                            QStringLiteral("Mobile DB Open Fail Msg [") + e.errorMessage()
                                + QStringLiteral("]\nDB Path [") + path + u']');
                SyncMessage(10242);
                return ResultFailed;
            }
            // An optional table that fails is logged and left. Rows it merged before the failure
            // remain in the list.
            theLog.LogW("CMergeDB::SyncDBImport", __LINE__, 3,
                        QStringLiteral("Mobile DB Ipmort Fail Msg [") + e.errorMessage() + u']');
            // Several tables may fail; the user hears of it once.
            if (!reported)
                SyncMessage(10249);
            reported = true;
        }
        return ResultDone;
    };

    // Any result other than done, including a stop, ends the import as failed.
    for (const ImportTable& table : kImportFirst) {
        const int result = importTable(table);
        if (result != ResultDone)
            return ResultFailed;
    }
    // Runs once after the first group of tables and again after the later group.
    LoadLocalKeys(-1);
    // Mirrors the export: partners at version 100 or below send only the first tables.
    if (partnerVersion <= 100)
        return ResultDone;
    for (const ImportTable& table : kImportLater) {
        const int result = importTable(table);
        if (result != ResultDone)
            return ResultFailed;
    }
    LoadLocalKeys(-1);
    return ResultDone;
}

// ---- applying the phone's changes ----------------------------------------------------

int CMergeDB::ApplySyncChanges(CQDDatabase& db)
{
    // Takes the whole list at once, so a second call with no import in between applies nothing.
    CSyncChangeList list = std::move(m_syncChanges);
    // A moved-from list has no specified state, so it is reset explicitly.
    m_syncChanges = CSyncChangeList();
    // Stays ResultDone only if every change is written and the commit succeeds.
    int result = ResultDone;
    {
        // Until the transaction ends it holds the data file: the UI thread's
        // reads that can wait are put off meanwhile.
        const CTrellaneDoc::CHoldingWork holding(m_doc);
        // Every change of the list goes into one transaction, so the phone's changes are applied
        // all together or not at all.
        CQDTransaction transaction(db);
        // If the transaction cannot begin, nothing is written, and the taken records are freed
        // along with list.
        if (!transaction.IsActive())
            return ResultFailed;
        for (const CSyncChange& change : list.changes) {
            // The number of queued writes before this change, so that a write which queues itself
            // can be detected.
            const qsizetype queued = m_doc.GetDeferredCount();
            // -1 stays in place for an unknown kind, which then fails like a failed write.
            int written = -1;
            // Kind 0 adds the record, kind 1 updates it and kind 2 removes it. Each call is made
            // with this transaction's connection.
            switch (change.kind) {
            case 0: written = m_doc.NewData(change.record, change.record->GetGUIDKey(), &db, TRUE); break;
            case 1: written = m_doc.UpdateData(change.record, &db, TRUE); break;
            case 2: written = m_doc.RemoveData(change.record, TRUE, &db); break;
            default: break;
            }
            // In deferred mode a failed write may still answer 0, having
            // queued itself instead.
            if (written != 0 || m_doc.GetDeferredCount() != queued) {
                theLog.LogW("CMergeDB::ApplySyncChanges", __LINE__, 3,
                            QStringLiteral("Apply Fail DataType [") + QString::number(change.record->GetDataType())
                                + QStringLiteral("] Key [") + change.record->GetGUIDKey() + u']');
                result = ResultFailed;
                break;
            }
        }
        // On the first failed change the loop stops and everything written so far is rolled back.
        if (result != ResultDone)
            transaction.Rollback();
        else if (!transaction.Commit()) // rolled back by the failed commit
            result = ResultFailed;
    }
    // This covers a failed change, a failed commit and a rolled-back commit alike.
    if (result != ResultDone) {
        // Nothing of this apply is kept, so nothing of it is retried either.
        m_doc.TakeDeferredChanges();
        // A single message is queued, whichever change failed.
        SyncMessage(10249);
    }
    return result;
}
