// Migration of older general-data files to version 107. Each fixture is a
// file as that version left it, written here with SQL: the tables of later
// steps are missing and the old layouts are in place.
#include <QRegularExpression>

#include "DocKit.h"
#include "common/QDRegistry.h"
#include "data/GoalSet.h"
#include "data/MiddleStep.h"
#include "data/Schema.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"

using namespace doctest;

namespace {

// A general-data file as version `version` wrote it (0: no version row).
void MakeOldFile(const QString& path, int version)
{
    // Opened in CreateNew mode, so every table that follows is built here: current layouts from
    // the schema list, then the old layouts in ddl.
    CQDDatabase db;
    ASSERT_TRUE(db.OpenFile(path, QString(), CQDDatabase::CreateNew));
    // Each current general-file table is created unless a later step adds it. For example, version
    // 103 gets WLLink, WLRole and the current GoalMiddleStep. It gets no WLGoal, Mask or Google
    // tables; the ddl below adds the old WLGoal and Mask instead.
    for (const SchemaTable& t : GetSchemaTables()) {
        const QString name = QLatin1StringView(t.name);
        // The Google tables are told apart by the data-type range from DT_GOOGLEINFO to
        // DT_QDCALENDER, inclusive. This relies on those types being numbered next to one another.
        const bool google = t.dataType >= DT_GOOGLEINFO && t.dataType <= DT_QDCALENDER;
        const bool weekly = name == u"WLLink" || name == u"WLRole" || name == u"WLGoal";
        // The version limits here mirror the ddl blocks below. A table skipped for a version
        // either does not exist yet or is given its old layout further down.
        if (t.file != SchemaGeneralFile || (google && version < 107) || (weekly && version < 101)
            || (name == u"WLGoal" && version < 104) || (name == u"GoalMiddleStep" && version < 101)
            || (name == u"Mask" && version < 107))
            continue;
        // The table name is streamed so that a failed creation names the table in the test output.
        ASSERT_TRUE(CreateSchemaTable(db, t)) << t.name;
    }
    // These statements recreate tables in the layouts of older versions, which the migration steps
    // must convert or drop.
    QStringList ddl;
    // Before 101, GoalMiddleStep has no key of its own, only the goal's key. Roles live in one
    // wide Role table per sheet.
    if (version < 101) {
        ddl << QStringLiteral("Create Table GoalMiddleStep (GoalGUIDKey text(36), MiddleStep memo, LimitDateStep datetime)");
        QString role = QStringLiteral("Create Table Role (RoleGUIDKey text(36)");
        // The column order is RoleGUIDKey, then Role1 to Role7, then Target1_1 to Target7_3 with
        // the role number outer. That makes 29 columns, and the Role insert in
        // AFileWithoutVersionRunsEveryStep is built in exactly this order.
        for (int i = 1; i <= 7; ++i)
            role += QStringLiteral(", Role%1 memo").arg(i);
        for (int i = 1; i <= 7; ++i)
            for (int j = 1; j <= 3; ++j)
                role += QStringLiteral(", Target%1_%2 memo").arg(i).arg(j);
        ddl << role + u')';
    }
    // From 101 to 103, WLGoal has RoleGUIDKey as its fourth column. ExpectSoundFile checks that
    // this column has become LinkGUIDKey after migration.
    if (version >= 101 && version < 104)
        ddl << QStringLiteral("Create Table WLGoal (GUIDKey text(36), CreateTime datetime, ModifyTime datetime, "
                              "RoleGUIDKey text(36), Content memo, IsDelete byte)");
    // The old Mask layout has no sync column; Step107CarriesEveryMaskOverAndAddsTheGoogleTables
    // checks that sync is filled afterwards.
    if (version < 107)
        ddl << QStringLiteral("Create Table Mask (GUIDKey text(255), DataType byte, RepeatFK text(255), ChildFK "
                              "text(255), ModifyTime datetime, StartDay datetime, EndDay datetime, IsDelete byte)");
    // The SQL text is streamed so that a failing statement shows up in the assertion message.
    for (const QString& sql : ddl) {
        ASSERT_TRUE(db.QueryExecute(sql)) << sql.toStdString();
    }
    // Version 0 writes no DatabaseVersion row at all, which the document must treat as a file
    // needing every step.
    if (version > 0) {
        ASSERT_TRUE(db.QueryExecute(QStringLiteral("Insert Into UserInfo Values ('DatabaseVersion', ?)"),
                                    {QString::number(version)}));
    }
    // This row is written for every version. Step105MovesWindowPlacementToTheSettingsKey expects
    // it to survive the migration.
    ASSERT_TRUE(db.QueryExecute(QStringLiteral("Insert Into UserInfo Values ('SyncNoticeNotAgainMsg', '1')")));
    // The file is closed so that Prepare and the document can open it afresh.
    db.Close();
}

// Each test gets a fresh temporary folder holding KVEFile.vdb from the template. KVEData.vdb is
// written by Prepare, or copied from the template in ACurrentFileRunsNothing, before Open builds
// the document on that folder.
class DocMigrateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The trailing slash lets file names be appended directly.
        m_folder = m_dir.path() + u'/';
        m_data = m_folder + QStringLiteral("KVEData.vdb");
        CopyTemplate("KVEFile.vdb", m_dir.path());
    }
    // The old file, filled by the test's statements, with a backup copy.
    void Prepare(int version, const QStringList& statements, const QList<CSqlParams>& params = {})
    {
        // The old file is built first, then reopened so the test's rows go into tables of that
        // version's layout.
        MakeOldFile(m_data, version);
        CQDDatabase db;
        ASSERT_TRUE(db.OpenFile(m_data, QString()));
        // params.value(i) gives an empty parameter set when a statement has no matching entry. In
        // Step106 the three task inserts take the three sets and the Schedule insert takes none.
        for (qsizetype i = 0; i < statements.size(); ++i)
            ASSERT_TRUE(db.QueryExecute(statements[i], params.value(i))) << statements[i].toStdString();
        db.Close();
        // The backup is copied after the rows go in, so it matches the data file. After a
        // migration the tests find it renamed with the old version in brackets, as in
        // "(106)KVEBack.bvdb".
        ASSERT_TRUE(QFile::copy(m_data, m_folder + QStringLiteral("KVEBack.bvdb")));
    }
    // Constructing the document is what runs the migration: the tests read the new version right
    // after Open.
    void Open() { m_doc = std::make_unique<CTrellaneDoc>(CDocPaths::InFolder(m_dir.path())); }
    void Close() { m_doc.reset(); }
    QString Value(const QString& sql, const CSqlParams& params = {})
    {
        // Only the first column of the first row is read.
        CQDRecordsetPtr rs = m_doc->GetGeneralDatabase().Select(sql, params);
        return rs && !rs->IsEOF() ? rs->GetValueAt(0).ToString() : QStringLiteral("<none>");
    }
    QString Version() { return m_doc->GetUserInfo(QStringLiteral("DatabaseVersion")); }
    bool HasTable(const QString& name)
    {
        // Reads sqlite_master through the document's own connection, so the table must exist in
        // the migrated file.
        return Value(QStringLiteral("Select count(*) From sqlite_master Where type = 'table' And name = ?"), {name})
               == u"1";
    }
    // What an outside program sees of the closed file.
    void ExpectSoundFile()
    {
        // Shell runs on the closed file, so this must be called after Close. The version must be
        // stored as the text "107", not as a number.
        EXPECT_EQ(Shell(m_data, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        EXPECT_EQ(Shell(m_data, QStringLiteral("SELECT typeof(Content), Content FROM UserInfo WHERE "
                                               "VariableName='DatabaseVersion'")),
                  QStringLiteral("text|107"));
        // The regex captures the first four column names of WLGoal. In the 101–103 layout the
        // fourth is RoleGUIDKey, so the check only passes once step 104 has rebuilt the table.
        const QString schema = Shell(m_data, QStringLiteral(".schema WLGoal"));
        const QRegularExpressionMatch m = QRegularExpression(
            QStringLiteral("CREATE TABLE WLGoal \\(\\s*(\\w+)[^,]*,\\s*(\\w+)[^,]*,\\s*(\\w+)[^,]*,\\s*(\\w+)"))
                                              .match(schema);
        ASSERT_TRUE(m.hasMatch()) << schema.toStdString();
        EXPECT_EQ(m.captured(4), QStringLiteral("LinkGUIDKey"));
    }

    // Members are destroyed in reverse order, so the fake clock outlives the document and the
    // document's shutdown still sees TestNow().
    testsupport::CFakeClockScope m_clock{TestNow()};
    // m_doc is declared after m_dir, so the document and its open files go away before the
    // temporary folder is removed.
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_data;
    std::unique_ptr<CTrellaneDoc> m_doc;
};

} // namespace

TEST_F(DocMigrateTest, ACurrentFileRunsNothing)
{
    // The template KVEData.vdb is already at version 107, so no migration should be needed.
    ASSERT_FALSE(CopyTemplate("KVEData.vdb", m_dir.path()).isEmpty());
    ASSERT_TRUE(QFile::copy(m_data, m_folder + QStringLiteral("KVEBack.bvdb")));
    // Only log lines written from here on are captured.
    LogSince log;
    Open();
    // 1 is what the check returns for an up-to-date file; AFailedStepLeavesTheFileAtItsVersion
    // expects 0 after a failed step.
    EXPECT_EQ(m_doc->DataBaseVersionCheck(), 1);
    EXPECT_EQ(Version(), QStringLiteral("107"));
    Close();
    // No log line mentions a step, so no migration step ran.
    EXPECT_FALSE(log.Text().contains(QStringLiteral("Step")));
    // The backup keeps its plain name because no step ran to rename it.
    EXPECT_EQ(FilesIn(m_folder), (QStringList{QStringLiteral("KVEBack.bvdb"), QStringLiteral("KVEData.vdb"),
                                              QStringLiteral("KVEFile.vdb")}));
}

TEST_F(DocMigrateTest, AFileWithoutVersionRunsEveryStep)
{
    // The Role row shares the key S1 with the weekly sheet inserted below. Role1 and Role2 have
    // names and Role3 to Role7 are empty; the target texts are appended next.
    QString role = QStringLiteral("Insert Into Role Values ('S1', '업무', '가족', '', '', '', '', ''");
    // Role 1 has two goals (one with a quote), role 3 nothing, role 4 only a goal.
    const QStringList targets = {QStringLiteral("보고서"), QString(), QStringLiteral("it's done")};
    for (int i = 1; i <= 7; ++i) {
        for (int j = 1; j <= 3; ++j) {
            // Role 1 takes the three targets (the middle one empty) and role 4 gets one target.
            // Every other target stays empty.
            QString text = i == 1 ? targets[j - 1] : i == 4 && j == 1 ? QStringLiteral("운동") : QString();
            // Quotes are doubled for the SQL literal, so "it's done" goes in as 'it''s done'.
            role += QStringLiteral(", '") + text.replace(u'\'', QStringLiteral("''")) + u'\'';
        }
    }
    role += u')';
    // Two middle steps share the goal key G1, as the pre-101 layout allows. The Mask row uses the
    // old layout, and MainFrmLeft is a window-placement name that step 105 moves out.
    Prepare(0, {QStringLiteral("Insert Into WeeklyVellicor Values ('S1', 2.0, 2.0, '', '', '', '', 45717.0, 45723.0, 0)"),
                role,
                QStringLiteral("Insert Into Goal Values ('G1', 2.0, 2.0, '목표', '사명', 0)"),
                QStringLiteral("Insert Into GoalMiddleStep Values ('G1', '첫 단계', 45720.0)"),
                QStringLiteral("Insert Into GoalMiddleStep Values ('G1', '둘째 단계', 45730.0)"),
                QStringLiteral("Insert Into Mask Values ('M1', 2, 'R1', '', 2.0, 45720.0, 45720.0, 0)"),
                QStringLiteral("Insert Into UserInfo Values ('MainFrmLeft', '15')")});

    // With no version row, Open has to carry the file through every step up to 107.
    Open();
    EXPECT_EQ(Version(), QStringLiteral("107"));
    // The wide Role table is gone once its rows have become links.
    EXPECT_FALSE(HasTable(QStringLiteral("Role")));
    // This Google table only exists once the step to 107 has run.
    EXPECT_TRUE(HasTable(QStringLiteral("GoogleSchedule")));

    // The sheet's roles became links in order, without the empty role 3.
    CRecordPtrList sheets;
    // GetData returns 0 on success.
    ASSERT_EQ(m_doc->GetData(DT_WEEKLYVELLICOR, sheets), 0);
    ASSERT_EQ(sheets.GetCount(), 1);
    auto* sheet = static_cast<CWeeklyVellicor*>(sheets.GetHead());
    QStringList links;
    // Links come back in stored order. Roles 1, 2 and 4 became RoleOrder 0, 1 and 2: the empty
    // role 3 was left out without leaving a gap.
    for (RecordPos pos = sheet->GetHeadPosition(); pos;) {
        auto* link = static_cast<CWLLink*>(sheet->GetNextData(pos));
        QStringList goals;
        for (RecordPos g = link->GetHeadPosition(); g;)
            goals << static_cast<CWLGoal*>(link->GetNextData(g))->Content;
        // A link may have no role object, giving an empty middle part. Each entry reads
        // "order:role:goals", with goals joined by '+'.
        links << QStringLiteral("%1:%2:%3").arg(link->RoleOrder).arg(link->Role ? link->Role->Content : QString(),
                                                                     goals.join(u'+'));
    }
    EXPECT_EQ(links, (QStringList{QStringLiteral("0:업무:보고서+it's done"), QStringLiteral("1:가족:"),
                                  QStringLiteral("2::운동")}));

    // The middle steps kept their texts under keys of their own.
    CRecordPtrList goals;
    ASSERT_EQ(m_doc->GetData(DT_GOAL, goals), 0);
    ASSERT_EQ(goals.GetCount(), 1);
    auto* goal = static_cast<CGoalSet*>(goals.GetHead());
    ASSERT_EQ(goal->GetCount(), 2);
    EXPECT_EQ(static_cast<CMiddleStep*>(goal->GetAt(0))->Content, QStringLiteral("첫 단계"));
    // The two middle steps that shared G1 now have two distinct keys of their own.
    EXPECT_EQ(Value(QStringLiteral("Select count(distinct GUIDKey) From GoalMiddleStep")), QStringLiteral("2"));
    // The single Mask row was carried through to the new layout.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask")), QStringLiteral("1"));
    // MainFrmLeft is no longer in UserInfo after the move.
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("MainFrmLeft")), QString());
    Close();

    // The backup now carries the version it came from, "(0)" for a file without a version row.
    EXPECT_EQ(FilesIn(m_folder), (QStringList{QStringLiteral("(0)KVEBack.bvdb"), QStringLiteral("KVEData.vdb"),
                                              QStringLiteral("KVEFile.vdb")}));
    ExpectSoundFile();
}

TEST_F(DocMigrateTest, Step104GivesEachWeekItsGoals)
{
    // The links tie sheets S1 and S2 to roles R, D and X. In the 103 layout, goals hang on roles;
    // G belongs to R, which two links share, and GOLD is a deleted goal.
    Prepare(103, {QStringLiteral("Insert Into WLRole Values ('R', 2.0, 2.0, '업무', 0)"),
                  QStringLiteral("Insert Into WLRole Values ('D', 3.0, 3.0, '업무', 0)"),
                  QStringLiteral("Insert Into WLRole Values ('X', 2.0, 2.0, '개인', 0)"),
                  QStringLiteral("Insert Into WLLink Values ('L1', 2.0, 2.0, 'S1', 'R', 0, 0)"),
                  QStringLiteral("Insert Into WLLink Values ('L2', 2.0, 2.0, 'S2', 'R', 0, 0)"),
                  QStringLiteral("Insert Into WLLink Values ('L3', 2.0, 2.0, 'S2', 'D', 1, 0)"),
                  QStringLiteral("Insert Into WLLink Values ('L4', 2.0, 2.0, 'S1', 'X', 1, 1)"),
                  QStringLiteral("Insert Into WLGoal Values ('G', 2.0, 2.0, 'R', '주간 보고', 0)"),
                  QStringLiteral("Insert Into WLGoal Values ('GD', 2.0, 2.0, 'D', '정리', 0)"),
                  QStringLiteral("Insert Into WLGoal Values ('GX', 2.0, 2.0, 'X', '산책', 0)"),
                  QStringLiteral("Insert Into WLGoal Values ('GOLD', 2.0, 2.0, 'R', '지운 목표', 1)")});
    Open();
    EXPECT_EQ(Version(), QStringLiteral("107"));
    // Goal G is copied to both of R's links, L1 and L2, and GD goes to L3. Neither GX nor the
    // deleted GOLD gets a row.
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(LinkGUIDKey || ':' || Content, ',') From (Select * From WLGoal "
                                   "Order By LinkGUIDKey)")),
              QStringLiteral("L1:주간 보고,L2:주간 보고,L3:정리"));
    // All three rows have keys other than G and GD, and all three keys differ. Each copy got a
    // fresh key, even the first copy of a goal.
    EXPECT_EQ(Value(QStringLiteral("Select count(distinct GUIDKey) From WLGoal Where GUIDKey Not In ('G', 'GD')")),
              QStringLiteral("3"));
    // Equal roles are merged by the registered merge (tested with it); the
    // stand-in keeps them.
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(GUIDKey) From WLRole Where IsDelete = 0")),
              QStringLiteral("R,D,X"));
    Close();
    ExpectSoundFile();
}

TEST_F(DocMigrateTest, Step105MovesWindowPlacementToTheSettingsKey)
{
    // MainFrmTop and WeekSplitter1 are window-placement names. DesktopMode only contains "Top".
    // LastSyncTime is ordinary data.
    Prepare(104, {QStringLiteral("Insert Into UserInfo Values ('MainFrmTop', '120')"),
                  QStringLiteral("Insert Into UserInfo Values ('WeekSplitter1', '300')"),
                  QStringLiteral("Insert Into UserInfo Values ('DesktopMode', 'x')"),
                  QStringLiteral("Insert Into UserInfo Values ('LastSyncTime', '45000')")});
    Open();
    EXPECT_EQ(Version(), QStringLiteral("107"));
    // Sorted names after the migration: the three placement rows are gone, LastSyncTime and
    // SyncNoticeNotAgainMsg stay, and DefaultCalender was added by step 107.
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(VariableName) From (Select VariableName From UserInfo Order "
                                   "By VariableName)")),
              QStringLiteral("DatabaseVersion,DefaultCalender,LastSyncTime,SyncNoticeNotAgainMsg"));
    Close();
    // The settings key is read after Close, so the values were written during the migration
    // itself.
    CQDRegistry key;
    // ERROR_SUCCESS from Open means the key exists.
    ASSERT_EQ(key.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    QString value;
    EXPECT_TRUE(key.GetString(QStringLiteral("MainFrmTop"), value));
    EXPECT_EQ(value, QStringLiteral("120"));
    EXPECT_TRUE(key.GetString(QStringLiteral("WeekSplitter1"), value));
    EXPECT_EQ(value, QStringLiteral("300"));
    EXPECT_TRUE(key.GetString(QStringLiteral("DesktopMode"), value)); // it merely contains "Top"
    // Ordinary UserInfo values are not copied into the settings key.
    EXPECT_FALSE(key.GetString(QStringLiteral("LastSyncTime"), value));
}

TEST_F(DocMigrateTest, Step106MakesTaskDaysWholeAndStoresTokens)
{
    // The three parameters are GUIDKey, Content and TaskDate; all the other columns are fixed.
    const QString task = QStringLiteral("Insert Into Primarytask Values (?, 2.0, 2.0, ?, 6, 3, ?, 2.0, 0, 0, 0, 2.0, "
                                        "2.0, 1, 0, 0, 0)");
    // TIMED has a time of day, MIDNIGHT is already at the start of its day, and KANA's content has
    // kana that step 106 stores differently. The Schedule row's content changes the same way.
    Prepare(105,
            {task, task, task,
             QStringLiteral("Insert Into Schedule Values ('S', 2.0, 2.0, 'ボール', 0, 45000.5, 45000.6, 0, 0, 2.0, 2.0, 1, "
                            "0, 0, 0, 0, 0, 2.0, 0)")},
            {{QStringLiteral("TIMED"), QStringLiteral("회의"), At(2012, 3, 5, 14, 0)},
             {QStringLiteral("MIDNIGHT"), QStringLiteral("정각"), At(2012, 3, 5)},
             {QStringLiteral("KANA"), QStringLiteral("\u30AC\u30A4\u30C9"), At(2012, 3, 6)}});
    {
        // PlogFile lives in KVEFile.vdb, so step 106 must also rewrite names in that second file.
        // The scope closes this connection before Open.
        CQDDatabase files;
        ASSERT_TRUE(files.OpenFile(m_folder + QStringLiteral("KVEFile.vdb"), QString()));
        ASSERT_TRUE(files.QueryExecute(QStringLiteral("Insert Into PlogFile Values ('F', 'P', 2.0, ?, ?, 1, x'41', 0, "
                                                      "0)"),
                                       {QStringLiteral("\u30D0.txt"), QStringLiteral("/home/u/\u30D0.txt")}));
    }
    // Rowids are read with Shell from the closed file, so the value can be compared before and
    // after the migration.
    auto rowid = [&](const char* key) {
        return Shell(m_data, QStringLiteral("Select rowid From Primarytask Where GUIDKey = '%1'").arg(QLatin1StringView(key)));
    };
    // Captured before Open, while the file is still at 105.
    const QString midnightRow = rowid("MIDNIGHT");
    LogSince log;
    Open();
    EXPECT_EQ(Version(), QStringLiteral("107"));
    auto column = [&](const QString& sql, const char* key) { return Value(sql, {QString::fromLatin1(key)}); };
    const QString wholeDay = QStringLiteral("Select TaskDate = ? From Primarytask Where GUIDKey = ?");
    // TIMED's 14:00 was cut back to the start of its day.
    EXPECT_EQ(Value(wholeDay, {At(2012, 3, 5), QStringLiteral("TIMED")}), QStringLiteral("1"));
    EXPECT_EQ(Value(wholeDay, {At(2012, 3, 5), QStringLiteral("MIDNIGHT")}), QStringLiteral("1"));
    // The expected stored form is given literally, as the step writes it.
    EXPECT_EQ(column(QStringLiteral("Select Content From Primarytask Where GUIDKey = ?"), "KANA"),
              QStringLiteral("$#4%01#\u30A4$#4%15#"));
    EXPECT_EQ(Value(QStringLiteral("Select Content From Schedule")), QStringLiteral("$#4%24#\u30FC\u30EB"));
    Close();
    // MIDNIGHT needed no change, and its rowid shows the row was left in place rather than written
    // again.
    EXPECT_EQ(rowid("MIDNIGHT"), midnightRow); // not stored again
    // Both the file name and the path in the other file are rewritten to the same stored form.
    EXPECT_EQ(Shell(m_folder + QStringLiteral("KVEFile.vdb"), QStringLiteral("Select FileName || '|' || FilePath From PlogFile")),
              QStringLiteral("$#4%16#.txt|/home/u/$#4%16#.txt"));
    // The step logs how many tasks it went through: all three rows.
    EXPECT_TRUE(log.Text().contains(QStringLiteral("task count 3")));
    ExpectSoundFile();
}

TEST_F(DocMigrateTest, Step107CarriesEveryMaskOverAndAddsTheGoogleTables)
{
    // M1 is live and M2 is deleted; both use the old layout without a sync column.
    Prepare(106, {QStringLiteral("Insert Into Mask Values ('M1', 2, 'R1', 'C1', 2.0, 45720.0, 45720.5, 0)"),
                  QStringLiteral("Insert Into Mask Values ('M2', 1, 'R2', '', 2.0, 45721.0, 45721.0, 1)")});
    Open();
    EXPECT_EQ(Version(), QStringLiteral("107"));
    // Key, data type, repeat key and deleted flag all come through unchanged, for the deleted M2
    // as well.
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(GUIDKey || ':' || DataType || ':' || RepeatFK || ':' || IsDelete) "
                                   "From (Select * From Mask Order By GUIDKey)")),
              QStringLiteral("M1:2:R1:0,M2:1:R2:1"));
    // Every carried-over row gets a sync value, including the deleted one.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where sync Is Not Null")), QStringLiteral("2"));
    for (const char* table : {"GoogleInfo", "QDCalender", "GoogleSchedule", "GoogleAlarm"})
        EXPECT_TRUE(HasTable(QLatin1StringView(table))) << table;
    // Step 107 also writes a default calendar name into UserInfo.
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("DefaultCalender")), QStringLiteral("TolvaranPlanner"));
    Close();
    // The backup is renamed after the version the file had before the migration.
    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("(106)KVEBack.bvdb")));
    ExpectSoundFile();
}

TEST_F(DocMigrateTest, AFailedStepLeavesTheFileAtItsVersion)
{
    // The trigger added after the row makes any insert into Primarytask abort, so step 106 cannot
    // store its change to TIMED.
    Prepare(105, {QStringLiteral("Insert Into Primarytask Values ('TIMED', 2.0, 2.0, '회의', 6, 3, ?, 2.0, 0, 0, 0, 2.0, "
                                 "2.0, 1, 0, 0, 0)"),
                  QStringLiteral("Create Trigger refuse Before Insert On Primarytask Begin Select Raise(Abort, "
                                 "'refused'); End")},
            {{At(2012, 3, 5, 14, 0)}});
    // A full dump taken before Open gives the baseline for checking that nothing was left half
    // done.
    const QString before = Shell(m_data, QStringLiteral(".dump"));
    // The failure raises the IDS_10187 prompt, and the queued answer lets it return without
    // blocking the test.
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10187);
    Open();
    // The version row stays at 105 because the step did not finish.
    EXPECT_EQ(Version(), QStringLiteral("105"));
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10187);
    // Calling the check again retries the step, which fails and prompts once more.
    EXPECT_EQ(m_doc->DataBaseVersionCheck(), 0); // and again at the next start
    Close();
    // The dump is identical: the failed step left no partial changes in the file.
    EXPECT_EQ(Shell(m_data, QStringLiteral(".dump")), before);
    EXPECT_EQ(AskedMessages(), (QList<int>{IDS_10187, IDS_10187}));
}
