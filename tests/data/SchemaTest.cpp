// The blank template files, checked from outside with the sqlite3 shell
// against this file's own copy of the tables, and the stored text form of
// the 26 katakana.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "data/QDDatabase.h"
#include "data/Schema.h"
#include "data/SpecialChars.h"

namespace {

// Every table with its columns in physical order and the kind of value:
// T text, D date-time (REAL), I integer, B binary.
const QMap<QString, QString> kGeneralTables = {
    {"Primarytask", "GUIDKey T, CreateTime D, ModifyTime D, Content T, Status I, Priority I, TaskDate D, "
                    "DelayTime D, Delayed I, Repeat I, IsSetRepeatEndTime I, RepeatStartDate D, RepeatEndDate D, "
                    "RepeatTime I, RepeatDayOfWeek I, RepeatWeekOrder I, IsDelete I"},
    {"Schedule", "GUIDKey T, CreateTime D, ModifyTime D, Content T, Allday I, StartTime D, EndTime D, Repeat I, "
                 "IsSetRepeatEndDate I, RepeatStartDate D, RepeatEndDate D, RepeatTime I, RepeatDayOfWeek I, "
                 "Alarm I, CalendarType I, Category I, RepeatWeekOrder I, NextAlarmTime D, IsDelete I"},
    {"Plog", "GUIDKey T, CreateTime D, ModifyTime D, Content T, GroupGUID T, Location T, Latitude T, Longitude T, "
             "IsDelete I"},
    {"WeeklyVellicor", "GUIDKey T, CreateTime D, ModifyTime D, Physically T, Social T, Mental T, Spiritual T, "
                       "StartDate D, EndDate D, IsDelete I"},
    {"WLLink", "GUIDKey T, CreateTime D, ModifyTime D, VellicorGUIDKey T, RoleGUIDKey T, RoleOrder I, IsDelete I"},
    {"WLRole", "GUIDKey T, CreateTime D, ModifyTime D, Content T, IsDelete I"},
    {"WLGoal", "GUIDKey T, CreateTime D, ModifyTime D, LinkGUIDKey T, Content T, IsDelete I"},
    {"MainTask", "GUIDKey T, CreateTime D, ModifyTime D, Content T, IsDelete I"},
    {"Goal", "GUIDKey T, CreateTime D, ModifyTime D, Content T, Mission T, IsDelete I"},
    {"GoalMiddleStep", "GUIDKey T, GoalGUIDKey T, CreateTime D, ModifyTime D, Content T, LimitDateStep D, IsDelete I"},
    {"Mission", "GUIDKey T, CreateTime D, ModifyTime D, Content T, IsDelete I"},
    {"AddressGroup", "GUIDKey T, CreateTime D, ModifyTime D, Content T, IsDelete I"},
    {"PlogGroup", "GUIDKey T, CreateTime D, ModifyTime D, Content T, IsDelete I"},
    {"AddressBook", "GUIDKey T, CreateTime D, ModifyTime D, Name T, NickName T, GroupGUID T, Company T, "
                    "Department T, Position T, Email T, HomePostalCode T, HomeAddress T, CompanyPostalCode T, "
                    "CompanyAddress T, Solar I, BirthYear T, BirthMonth T, BirthDay T, Homepage T, Memo T, "
                    "MobilePhone T, CompanyPhone T, HomePhone T, Fax T, IsDelete I"},
    // EndDay holds a date.
    {"Mask", "GUIDKey T, DataType I, RepeatFK T, ChildFK T, ModifyTime D, StartDay D, EndDay D, sync I, IsDelete I"},
    {"GoogleInfo", "GUIDKey T, kind T, Content T, Option1 T, Option2 T, Option3 T, IsDelete I"},
    {"GoogleSchedule", "GUIDKey T, CreateTime D, ModifyTime D, Content T, Allday I, StartTime D, EndTime D, "
                       "Repeat I, IsSetRepeatEndDate I, RepeatStartDate D, RepeatEndDate D, RepeatTime I, "
                       "RepeatDayOfWeek I, RepeatWeekOrder I, NextAlarmTime D, id T, etag T, htmlLink T, "
                       "description T, Location T, colorId I, Alarm I, GAlarm T, sync I, RepeatEndCount I, IsDelete I"},
    {"GoogleAlarm", "GUIDKey T, Alarm1 I, AlarmTime1 I, Alarm2 I, AlarmTime2 I, Alarm3 I, AlarmTime3 I, Alarm4 I, "
                    "AlarmTime4 I, Alarm5 I, AlarmTime5 I, IsDelete I"},
    {"QDCalender", "GUIDKey T, ForeignKey T, nextSyncToken T, etag T, summary T, description T, timeZone T, "
                   "backgroundColor T, foregroundColor T, GAlarm T, accessRole I, used I, Holiday I, IsDelete I"},
    {"UserInfo", "VariableName T, Content T"},
};
// Tables of the file-data template, checked apart from the general ones. PlogFile is the only
// table here with a binary column, FileStream.
const QMap<QString, QString> kFileTables = {
    {"PlogFile", "GUIDKey T, PlogGUID T, ModifyTime D, FileName T, FilePath T, FileLength I, FileStream B, "
                 "FileOrder I, IsDelete I"},
};

// Template files are looked for beside the test executable. The name is read as Latin-1 text.
QString TemplatePath(const char* name)
{
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1StringView(name);
}

// Runs the sqlite3 shell on a file; its output, trimmed.
QString Shell(const QString& path, const QString& command)
{
    // Without a sqlite3 shell on the PATH this returns a message instead of output, so every
    // comparison fails and shows that message rather than crashing.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return QStringLiteral("sqlite3 shell missing");
    QProcess p;
    // The file is opened read-only, so no check can change a template. The command is passed as a
    // single argument, so the shell runs it and exits.
    p.start(shell, {QStringLiteral("-readonly"), path, command});
    // A shell that hangs past 30 s gives a marker string, not the partial output.
    if (!p.waitForFinished(30000))
        return QStringLiteral("sqlite3 shell did not finish");
    // Trimming drops the shell's trailing newline, so one-row answers compare directly with "0" or
    // "ok". Several rows stay joined by "\n" and columns by "|", the shell's default list form.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Declared SQLite type -> the kind letter used above.
QString Kind(const QString& declared)
{
    // Any declaration that begins with TEXT counts as T, whatever follows it. REAL, INTEGER and
    // BLOB must match exactly. Anything else comes back as "?" plus the declaration, e.g.
    // "VARCHAR" gives "?VARCHAR", so a mismatch shows what was found.
    const QString t = declared.trimmed().toUpper();
    if (t.startsWith(u"TEXT"))
        return QStringLiteral("T");
    if (t == u"REAL")
        return QStringLiteral("D");
    if (t == u"INTEGER")
        return QStringLiteral("I");
    if (t == u"BLOB")
        return QStringLiteral("B");
    return QStringLiteral("?") + t;
}

// Tables of a file as the shell's ".schema" shows them.
QMap<QString, QString> SchemaOf(const QString& path)
{
    // With the multiline option, ^ and $ match at each line, so only a CREATE TABLE written on one
    // line is caught. Capture 1 is the table name and capture 2 its column list. The static
    // expression is compiled once for all calls.
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\w+) \\((.*)\\);$"),
                                          QRegularExpression::MultilineOption);
    QMap<QString, QString> tables;
    auto it = table.globalMatch(Shell(path, QStringLiteral(".schema")));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QStringList columns;
        // Splitting on commas assumes no definition holds a comma. The name is everything before
        // the first blank and the declared type is the rest, e.g. "Content TEXT" becomes "Content
        // T".
        for (const QString& def : m.captured(2).split(u',')) {
            const QString d = def.trimmed();
            const qsizetype blank = d.indexOf(u' ');
            columns << d.left(blank) + u' ' + Kind(d.mid(blank + 1));
        }
        // Columns are joined with ", " to match the expected strings, so each table compares as
        // one string and column order counts.
        tables.insert(m.captured(1), columns.join(QStringLiteral(", ")));
    }
    return tables;
}

// Each template is paired with its expected map. Comparing the key lists first catches a missing
// or extra table. Each table's column string then fails alone, named by its table, and
// integrity_check must print exactly "ok".
TEST(SchemaTest, TemplatesHoldEveryTableInPhysicalOrder)
{
    for (const auto& [file, expected] : {std::pair{"KVEData.vdb", kGeneralTables}, std::pair{"KVEFile.vdb", kFileTables}}) {
        ASSERT_TRUE(QFile::exists(TemplatePath(file))) << file;
        const QMap<QString, QString> actual = SchemaOf(TemplatePath(file));
        EXPECT_EQ(actual.keys(), expected.keys()) << file;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(actual.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
        EXPECT_EQ(Shell(TemplatePath(file), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok")) << file;
    }
    // One index on the key of every table, and the journal's by time and by
    // entry.
    const QString indexes = Shell(TemplatePath("KVEData.vdb"),
                                  QStringLiteral("select count(*) from sqlite_master where type = 'index'"));
    // kGeneralTables has 20 tables, so 20 key indexes plus the 6 listed below must give 26.
    EXPECT_EQ(indexes, QString::number(kGeneralTables.size() + 6));
    // The six extra indexes, with the exact SQL that sqlite_master keeps. They are compared as
    // text, so case and spacing must match. The span index stores EndTime - StartTime when EndTime
    // is numeric or NULL, and 1e9 for any other stored type.
    const struct {
        const char* name;
        const char* sql;
    } extra[] = {
        {"IX_Plog_CreateTime", "CREATE INDEX IX_Plog_CreateTime On Plog (CreateTime)"},
        {"IX_Schedule_StartTime", "CREATE INDEX IX_Schedule_StartTime On Schedule (StartTime)"},
        {"IX_Schedule_Span", "CREATE INDEX IX_Schedule_Span On Schedule ((Case When typeof(EndTime) In ('integer', "
                             "'real', 'null') Then EndTime - StartTime Else 1e9 End))"},
        {"IX_Schedule_RepeatStartDate",
         "CREATE INDEX IX_Schedule_RepeatStartDate On Schedule (RepeatStartDate) Where Repeat <> 0"},
        {"IX_Primarytask_TaskDate", "CREATE INDEX IX_Primarytask_TaskDate On Primarytask (TaskDate)"},
        {"IX_Primarytask_RepeatStartDate",
         "CREATE INDEX IX_Primarytask_RepeatStartDate On Primarytask (RepeatStartDate) Where Repeat <> 0"},
    };
    // Each query returns the stored CREATE statement for that name. A missing index gives empty
    // output and fails the comparison.
    for (const auto& index : extra)
        EXPECT_EQ(Shell(TemplatePath("KVEData.vdb"),
                        QStringLiteral("select sql from sqlite_master where name = '%1'").arg(index.name)),
                  QString::fromLatin1(index.sql));
    // The file-data template must hold exactly these two indexes, listed in name order.
    EXPECT_EQ(Shell(TemplatePath("KVEFile.vdb"),
                    QStringLiteral("select name from sqlite_master where type = 'index' order by name")),
              QStringLiteral("IX_PlogFile_GUIDKey\nIX_PlogFile_PlogGUID"));
}

TEST(SchemaTest, GeneralTemplateRows)
{
    const QString path = TemplatePath("KVEData.vdb");
    // typeof checks the storage class, so a version stored as the integer 107 would fail here even
    // though it prints the same.
    EXPECT_EQ(Shell(path, QStringLiteral("select typeof(Content) from UserInfo where VariableName='DatabaseVersion'")),
              QStringLiteral("text"));
    // Ordering by name makes the three seeded settings one fixed string.
    EXPECT_EQ(Shell(path, QStringLiteral("select VariableName || '=' || Content from UserInfo order by VariableName")),
              QStringLiteral("DatabaseVersion=107\nDefaultCalender=TolvaranPlanner\nSyncNoticeNotAgainMsg=0"));
    // The group's times are stored as the real 2.0, which the shell prints with its decimal point.
    EXPECT_EQ(Shell(path, QStringLiteral("select GUIDKey, CreateTime, ModifyTime, Content, IsDelete from PlogGroup")),
              QStringLiteral("EECBA2FB-2DAE-4ADD-A170-3C7DA967702A|2.0|2.0|기타|0"));
    EXPECT_EQ(Shell(path, QStringLiteral("select GUIDKey, CreateTime, ModifyTime, Content, IsDelete from AddressGroup "
                                         "order by GUIDKey")),
              QStringLiteral("EECBA2FB-2DAE-4ADD-A170-3C7DA967702A|2.0|2.0|기타|0\n"
                             "EECBA2FB-2DAE-4ADD-A170-3C7DA967702B|2.0|2.0|친구|0\n"
                             "EECBA2FB-2DAE-4ADD-A170-3C7DA967702C|2.0|2.0|가족|0"));
    // Every other table is empty.
    EXPECT_EQ(Shell(path, QStringLiteral("select count(*) from Schedule")), QStringLiteral("0"));
}

// The template is copied to a temporary folder so the test can write to it. The copy is made
// owner-writable whatever permissions the template carries.
TEST(SchemaTest, MaskEndDayKeepsADate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KVEData.vdb"));
    ASSERT_TRUE(QFile::copy(TemplatePath("KVEData.vdb"), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    CQDDatabase db;
    ASSERT_TRUE(db.OpenFile(path, QStringLiteral("qvz")));
    const COleDateTime end(2025, 12, 31, 23, 59, 59);
    // The nine values follow Mask's physical column order: GUIDKey, DataType, RepeatFK, ChildFK,
    // ModifyTime, StartDay, EndDay, sync, IsDelete.
    ASSERT_TRUE(db.QueryExecute(QStringLiteral("INSERT INTO Mask Values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                {QStringLiteral("M"), 2, QStringLiteral("R"), QStringLiteral("C"),
                                 COleDateTime(2025, 1, 1, 0, 0, 0), COleDateTime(2025, 3, 7, 0, 0, 0), end, 0, 0}));
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select * From Mask"));
    ASSERT_TRUE(rs && rs->GetRecordCount() == 1);
    // EndDay must come back with its 23:59:59 time intact, not cut to midnight.
    EXPECT_EQ(rs->GetDate("EndDay"), end);
    EXPECT_EQ(rs->GetDate("StartDay"), COleDateTime(2025, 3, 7, 0, 0, 0));
}

// CreateNew starts an empty file, so WLGoal does not exist until CreateSchemaTable makes it.
TEST(SchemaTest, SchemaCodeCreatesTablesOnDemand)
{
    // Migration recreates single tables from the same list.
    QTemporaryDir dir;
    CQDDatabase db;
    ASSERT_TRUE(db.OpenFile(dir.filePath(QStringLiteral("x.vdb")), QString(), CQDDatabase::CreateNew));
    // The lower-case "wlgoal" still finds WLGoal.
    const SchemaTable* goal = FindSchemaTable(QStringLiteral("wlgoal"));
    ASSERT_NE(goal, nullptr);
    EXPECT_TRUE(CreateSchemaTable(db, *goal));
    EXPECT_FALSE(CreateSchemaTable(db, *goal)); // exists already
    // "Role" finds nothing even though WLRole exists, so a name must match a whole table name.
    EXPECT_EQ(FindSchemaTable(QStringLiteral("Role")), nullptr);
    // The select succeeds only if every listed column exists in the created table.
    EXPECT_TRUE(db.Select(QStringLiteral("Select GUIDKey, CreateTime, ModifyTime, LinkGUIDKey, Content, IsDelete "
                                         "From WLGoal")));
}

TEST(SpecialCharsTest, TokensBothWays)
{
    struct Case { QString stored; QString read; };
    // "$#4%$#4%01#": the first "$#4%" has no digits after it and stays as text, and the scan still
    // finds the token after it. A "$" that starts no token is kept.
    const Case cases[] = {
        {QStringLiteral("$#4%01#"), QStringLiteral("\u30AC")},
        {QStringLiteral("$#4%26#"), QStringLiteral("\u30F4")},
        {QStringLiteral("a$#4%14#b$#4%16#c"), QStringLiteral("a\u30C7b\u30D0c")},
        {QStringLiteral("$#4%$#4%01#"), QStringLiteral("$#4%\u30AC")},
        {QStringLiteral("$$#4%01#x$"), QStringLiteral("$\u30ACx$")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const Case& c : cases) {
        // Each case runs both ways, so writing must give back exactly the stored form.
        EXPECT_EQ(ConvertSpecialChars(c.stored, 1), c.read);
        EXPECT_EQ(ConvertSpecialChars(c.read, 0), c.stored);
    }
    // Not tokens: one digit, out of range, unterminated. Read unchanged.
    for (const QString& text : {QStringLiteral("$#4%1#"), QStringLiteral("$#4%27#"), QStringLiteral("$#4%00#"),
                                QStringLiteral("$#4%01"), QStringLiteral("$#4%0a#")})
        EXPECT_EQ(ConvertSpecialChars(text, 1), text);
    // Every character of the table has its own token and comes back.
    QString all;
    // The literal ends in a NUL, which the range loop also visits, and the check skips it, so
    // exactly 26 characters are added.
    for (const char16_t c : u"\u30AC\u30AE\u30B0\u30B2\u30B4\u30B6\u30B8\u30BA\u30BC\u30BE\u30C0\u30C2\u30C5"
                            u"\u30C7\u30C9\u30D0\u30D1\u30D3\u30D4\u30D6\u30D7\u30D9\u30DA\u30DC\u30DD\u30F4") {
        if (c)
            all += QChar(c);
    }
    const QString stored = ConvertSpecialChars(all, 0);
    // Each character becomes a seven-unit token "$#4%NN#": 26 × 7 = 182.
    EXPECT_EQ(stored.size(), 26 * 7);
    // The stored form holds no katakana from the table, while the read form does.
    EXPECT_FALSE(HasSpecialChars(stored));
    EXPECT_TRUE(HasSpecialChars(all));
    EXPECT_EQ(ConvertSpecialChars(stored, 1), all);
    // Katakana without a voiced mark (U+30AB) has no token.
    EXPECT_EQ(ConvertSpecialChars(QStringLiteral("\u30AB"), 0), QStringLiteral("\u30AB"));
    QString inPlace = QStringLiteral("\u30AC\u30AC");
    // In place, the return value is the count of replacements: two characters give 2.
    EXPECT_EQ(ConvertSpecialCharsInPlace(inPlace, 0), 2);
}

} // namespace
