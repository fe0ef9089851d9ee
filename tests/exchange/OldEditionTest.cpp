// The merge of the other edition's data file: the keys built from its
// numbers, the start-up offer and its answers, the mapping of old rows, the
// rule against live rows, and the failures that leave the live file as it
// was. The old files are built here from the layout in tests/fixtures.
#include "ExchangeKit.h"
#include "OldEditionKit.h"
#include "support/JetStandIn.h"
#include "support/LogTail.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>


#include "data/GoalSet.h"
#include "data/PrimaryTask.h"
#include "data/ForeignDataFile.h"
#include "data/Schema.h"
#include "shell/ProgramPasswordCheck.h"
#include "support/WhenShown.h"
#include "ui/ShellHooks.h"

using namespace exchangetest;

namespace {

// Every test's old file is "QDData.vdb" in the temporary directory, which is the name the start-up
// merge looks for. The password hook replaces the shell's prompt for the whole test.
class OldEditionTest : public ExchangeFixture
{
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        m_oldPath = m_dir.path() + QStringLiteral("/QDData.vdb");
        // Each ask is recorded as the path followed by the find flag, for example ".../QDData.vdb
        // 1". The hook returns m_passwordAnswer so that a case can refuse.
        ShellHooks().checkProgramPassword = [this](const QString& path, BOOL find) {
            m_passwordAsks << path + QStringLiteral(" %1").arg(find);
            return m_passwordAnswer;
        };
    }
    void TearDown() override
    {
        // The hook is cleared so that no later code calls a lambda that captures this destroyed
        // fixture.
        ShellHooks().checkProgramPassword = nullptr;
        ExchangeFixture::TearDown();
    }
    // The start-up road: the document's merge of "QDData.vdb".
    int StartUpMerge() { return m_doc->MergeOtherEditionDB(0); }
    // Runs the merge directly against the live database, with no start-up offer, through the same
    // MergeDatabase call for any file path. The mask chooses the categories, and every category is
    // the default.
    int SilentMerge(const QString& path, int mask = kAllCategories)
    {
        CMergeDB merge(*m_doc);
        return merge.MergeDatabase(path, &Db(), 1, mask);
    }
    // Queues the button and the checkbox state that the IDS_10379 question will receive.
    static void AnswerQuestion(int answer, bool ticked)
    {
        testsupport::Prompt().QueueCheckedAnswer(answer, ticked, IDS_10379);
    }
    QString Info(const QString& name)
    {
        // Gives an empty text when the variable has no row, which the tests compare against
        // QString().
        return Value(QStringLiteral("Select Content From UserInfo Where VariableName=?"), {name});
    }
    QString FileTimeText(const QString& path)
    {
        const QDateTime t = QFileInfo(path).lastModified();
        // The file's modification time is cut to whole seconds, turned into an OLE date and
        // printed with "%lf", which gives six decimals. This is the text the merge is expected to
        // store in "MergeTime".
        return QString::asprintf("%lf", COleDateTime(t.date().year(), t.date().month(), t.date().day(),
                                                     t.time().hour(), t.time().minute(), t.time().second())
                                            .m_dt);
    }
    // Content of the live task whose key begins with the built UID part.
    QString TaskByUid(const QString& uidPart, const QString& column = QStringLiteral("Content"))
    {
        // The column name is pasted into the SQL, so only fixed names are passed. The first 17
        // characters are the UID part, for example "00000000-0001-230".
        return Value(QStringLiteral("Select ") + column
                         + QStringLiteral(" From Primarytask Where substr(GUIDKey, 1, 17) = ?"),
                     {uidPart});
    }

    QString m_oldPath;
    QStringList m_passwordAsks;
    // Stays TRUE unless a case refuses the password.
    BOOL m_passwordAnswer = TRUE;
};

TEST_F(OldEditionTest, KeysAreBuiltFromTheNumbersRightAligned)
{
    // One row at a time is written to this file and read back for ConverterGUID.
    OldFile old(m_oldPath);
    struct Case {
        CSqlValue uid;
        CSqlValue webKey;
        int mode;
        int result;
        QString key; // the whole key, or its first 29 characters in mode 3
    } const cases[] = {
        {123, 0, 1, 1, QStringLiteral("00000000-0000-123")},
        {1230, 0, 1, 1, QStringLiteral("00000000-0001-230")},
        {0, 0, 1, 1, QStringLiteral("00000000-0000-000")},
        {999999999999999.0, 0, 1, 1, QStringLiteral("99999999-9999-999")},
        {123, 45, 2, 1, QStringLiteral("0-0000-00045")},
        {123, 5, 2, 1, QStringLiteral("0-0000-00005")},
        {123, 50, 2, 1, QStringLiteral("0-0000-00050")},
        {123, 0, 2, 0, QString()},
        {123, 45, 3, 1, QStringLiteral("00000000-0000-1230-0000-00045")},
        // Anything but a whole number in its range makes no key.
        {QStringLiteral("1 or 1=1"), 0, 1, -1, QString()},
        {-1, 0, 1, -1, QString()},
        {12.5, 0, 1, -1, QString()},
        {1e15, 0, 1, -1, QString()},
        {CSqlValue(), 0, 1, -1, QString()},
        {1, -1, 2, -1, QString()},
        {1, 10000000000LL, 2, -1, QString()},
    };
    // One merger serves all cases. Each case replaces the single row and reopens the file
    // read-only and untrusted, so the recordset holds exactly that row.
    CMergeDB merge(*m_doc);
    for (const Case& c : cases) {
        old.Exec(QStringLiteral("Delete From Primarytask"));
        old.Exec(QStringLiteral("Insert Into Primarytask (UID, WebDataKey) Values (?, ?)"), {c.uid, c.webKey});
        CQDDatabase db;
        ASSERT_TRUE(db.OpenFile(m_oldPath, QString(), CQDDatabase::ReadOnlyUntrusted));
        CQDRecordsetPtr rs = db.Select(QStringLiteral("Select * From Primarytask"));
        ASSERT_TRUE(rs && !rs->IsEOF());
        QString key;
        // Labels each failure with both numbers and the mode.
        const std::string name = c.uid.ToString().toStdString() + " / " + c.webKey.ToString().toStdString()
                                 + " mode " + std::to_string(c.mode);
        EXPECT_EQ(merge.ConverterGUID(rs.get(), key, c.mode), c.result) << name;
        // Mode 3 joins both parts: UID 123 gives "000000000000123", split as 8-4-4 with a trailing
        // zero, and WebDataKey 45 gives "0000-00045". Seven further characters follow, and only
        // their hexadecimal form is checked.
        if (c.mode == 3) {
            EXPECT_EQ(key.size(), 36) << name;
            EXPECT_EQ(key.left(29), c.key) << name;
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{7}$")).match(key.right(7)).hasMatch()) << name;
        } else if (c.result == 1) {
            EXPECT_EQ(key, c.key) << name;
        }
    }
}

TEST_F(OldEditionTest, StartUpMergeThenAChangedRowIsMergedAgainUnderItsOwnKey)
{
    OldFile old(m_oldPath);
    // UIDs 123 and 1230 differ only in where their digits sit, so right alignment must give them
    // separate keys.
    old.Task(123, CSqlValue(), COleDateTime(2025, 1, 10, 8, 0, 0), QStringLiteral("A"), QStringLiteral("B"));
    old.Task(1230, CSqlValue(), COleDateTime(2025, 1, 10, 8, 0, 0), QStringLiteral("A"));
    old.Close();
    // Hashed after Close. The same hash after the merge shows the old file was only read.
    const QByteArray hash = old.Hash();

    // Accepting with the box ticked is what sets "KSEDBMergeNotAgainMsg" to "1".
    AnswerQuestion(IDOK, true);
    Expect(IDS_10072);
    EXPECT_EQ(StartUpMerge(), 1);
    // The password is asked exactly once, with the find flag TRUE.
    EXPECT_EQ(m_passwordAsks, QStringList{m_oldPath + QStringLiteral(" 1")});
    // Subject and Content are joined by a blank line: "A" + "\r\n\r\n" + "B". A row with empty
    // Content keeps only its subject.
    EXPECT_EQ(TaskByUid(QStringLiteral("00000000-0000-123")), QStringLiteral("A\r\n\r\nB"));
    EXPECT_EQ(TaskByUid(QStringLiteral("00000000-0001-230")), QStringLiteral("A"));
    // Both merged records take the test's current time as ModifyTime, not the old file's time.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Primarytask Where ModifyTime = ?"), {CSqlValue(TestNow())}),
              QStringLiteral("2"));
    EXPECT_EQ(Info(QStringLiteral("KSEDBMergeNotAgainMsg")), QStringLiteral("1"));
    // "MergeTime" records the old file's own modification time, which the next start-up compares
    // against.
    EXPECT_EQ(Info(QStringLiteral("MergeTime")), FileTimeText(m_oldPath));
    EXPECT_EQ(old.Hash(), hash);
    // Kept so the second merge can be shown to reuse the same full 36-character key.
    const QString firstKey = TaskByUid(QStringLiteral("00000000-0001-230"), QStringLiteral("GUIDKey"));
    EXPECT_EQ(firstKey.size(), 36);

    // The sqlite3 shell sees a sound file with both records.
    EXPECT_EQ(Shell(m_dataPath, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Shell(m_dataPath, QStringLiteral("select count(*) from Primarytask where substr(GUIDKey,1,17) in "
                                               "('00000000-0000-123','00000000-0001-230')")),
              QStringLiteral("2"));

    // UID 1230 changed after the first merge: the next merge replaces only
    // its record, under the key it got the first time.
    {
        // The writer lives in a block, so its handle is closed before the merge reads the file.
        CQDDatabase write;
        ASSERT_TRUE(write.OpenFile(m_oldPath, QString()));
        ASSERT_TRUE(write.QueryExecute(QStringLiteral("Update Primarytask Set ModifyTime=?, Subject='A2' Where UID=1230"),
                                       {CSqlValue(COleDateTime(2025, 3, 7, 10, 0, 0))}));
    }
    const int tasks = Count(QStringLiteral("Primarytask"));
    Expect(IDS_10072);
    // Runs as a silent merge because the start-up offer is now switched off by the flag. The row
    // count stays the same, so the changed row replaced its record instead of adding one.
    EXPECT_EQ(SilentMerge(m_oldPath), 1);
    EXPECT_EQ(Count(QStringLiteral("Primarytask")), tasks);
    EXPECT_EQ(TaskByUid(QStringLiteral("00000000-0001-230")), QStringLiteral("A2"));
    EXPECT_EQ(TaskByUid(QStringLiteral("00000000-0001-230"), QStringLiteral("GUIDKey")), firstKey);
    EXPECT_EQ(TaskByUid(QStringLiteral("00000000-0000-123")), QStringLiteral("A\r\n\r\nB"));
}

TEST_F(OldEditionTest, TheStartUpOfferAsksOnlyWhenItShould)
{
    struct Case {
        // Each case sets the flag, the "MergeTime" stamp, the queued answer and the password
        // result. It then states the expected return value, the flag afterwards and the number of
        // merged tasks.
        const char* name;
        QString flag;
        bool stampNewer; // "MergeTime" later than the file
        int answer;      // 0: no question expected
        bool ticked;
        BOOL password;
        bool silent;
        int result;
        QString flagAfter;
        int rows;
    } const cases[] = {
        {"flag set at start-up", QStringLiteral("1"), false, 0, false, TRUE, false, 0, QStringLiteral("1"), 0},
        {"file not newer", QString(), true, 0, false, TRUE, false, 0, QString(), 0},
        {"declined", QString(), false, IDCANCEL, false, TRUE, false, 0, QString(), 0},
        {"declined, box ticked", QString(), false, IDCANCEL, true, TRUE, false, 0, QStringLiteral("1"), 0},
        {"password refused", QString(), false, IDOK, false, FALSE, false, 0, QString(), 0},
        {"flag set, file chosen by the user", QStringLiteral("1"), false, 0, false, TRUE, true, 1,
         QStringLiteral("1"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one live file, so prompts, asks and both UserInfo variables are reset
        // each time.
        testsupport::Prompt().Reset();
        m_passwordAsks.clear();
        m_passwordAnswer = c.password;
        Exec(QStringLiteral("Delete From Primarytask"));
        Exec(QStringLiteral("Delete From UserInfo Where VariableName In ('KSEDBMergeNotAgainMsg', 'MergeTime')"));
        if (!c.flag.isEmpty()) {
            ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("KSEDBMergeNotAgainMsg"), c.flag));
        }
        // The chosen-file case uses a different name, so the start-up path is never involved.
        const QString path = c.silent ? m_dir.path() + QStringLiteral("/X.WBK") : m_oldPath;
        {
            // Scoped so the old database closes before the merge opens it.
            OldFile old(path);
            old.Task(7, CSqlValue(), COleDateTime(2025, 1, 10, 8, 0, 0), QStringLiteral("T"));
        }
        if (c.stampNewer) {
            // The stamp is set to the file's own time text, so the file counts as not newer and no
            // question is asked.
            ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MergeTime"), FileTimeText(path)));
        }
        if (c.answer)
            AnswerQuestion(c.answer, c.ticked);
        // The IDS_10072 message is expected only when the merge succeeds.
        if (c.result == 1)
            Expect(IDS_10072);

        EXPECT_EQ(c.silent ? SilentMerge(path) : StartUpMerge(), c.result);
        // Every queued answer must be used up, so the question appeared exactly when an answer was
        // queued, and only then.
        EXPECT_EQ(testsupport::Prompt().PendingAnswers(), 0);
        EXPECT_EQ(Info(QStringLiteral("KSEDBMergeNotAgainMsg")), c.flagAfter);
        EXPECT_EQ(Count(QStringLiteral("Primarytask")), c.rows);
        // The password is asked only once the user agreed.
        EXPECT_EQ(m_passwordAsks.size(), (c.answer == IDOK || c.silent) ? 1 : 0);
        // A stamp set beforehand survives, and a merge that did nothing leaves no stamp of its
        // own.
        if (c.stampNewer) {
            EXPECT_EQ(Info(QStringLiteral("MergeTime")), FileTimeText(path));
        } else if (c.result == 0) {
            EXPECT_EQ(Info(QStringLiteral("MergeTime")), QString());
        }
    }
}

TEST_F(OldEditionTest, OldRowsAgainstLiveRowsOfTheirKey)
{
    // Live records of UIDs 5 and 6, changed on 2025-02-01 12:00.
    const COleDateTime local(2025, 2, 1, 12, 0, 0);
    // The live keys start with the UID parts of 5 and 6, so the old rows with those UIDs find
    // these records.
    CPrimaryTask kept, replaced;
    kept.Content = QStringLiteral("local 5");
    replaced.Content = QStringLiteral("local 6");
    kept.SetModifyTime(local);
    replaced.SetModifyTime(local);
    ASSERT_EQ(m_doc->NewData(&kept, QStringLiteral("00000000-0000-0050-0000-000001234567")), 0);
    ASSERT_EQ(m_doc->NewData(&replaced, QStringLiteral("00000000-0000-0060-0000-00000ABCDEF0")), 0);

    OldFile old(m_oldPath);
    // An equal ModifyTime keeps the live record, while an old row one second later replaces it.
    old.Task(5, CSqlValue(), local, QStringLiteral("old 5"));                              // equal: skipped
    old.Task(6, CSqlValue(), local + COleDateTimeSpan(0, 0, 0, 1), QStringLiteral("old 6")); // later: replaces
    // Found by WebDataKey when the UID part is new.
    CPrimaryTask web;
    web.Content = QStringLiteral("local web");
    web.SetModifyTime(local);
    // The first 17 characters, "00000000-0000-999", match no old UID. Characters 18 to 29,
    // "0-0000-00077", are the mode-2 form of WebDataKey 77, so the old row with UID 8 finds this
    // record through its web key.
    ASSERT_EQ(m_doc->NewData(&web, QStringLiteral("00000000-0000-9990-0000-00077ABCDEF0")), 0);
    // One day later than the live record, so the old row wins.
    old.Task(8, 77, local + COleDateTimeSpan(1, 0, 0, 0), QStringLiteral("old web"));
    // Rows whose numbers make no key are skipped and logged by position.
    old.Task(QStringLiteral("1 or 1=1"), CSqlValue(), local, QStringLiteral("bad"));
    old.Task(-1, CSqlValue(), local, QStringLiteral("negative"));
    old.Close();

    LogSince log;
    Expect(IDS_10072);
    EXPECT_EQ(SilentMerge(m_oldPath, 2), 1);
    EXPECT_EQ(Value(QStringLiteral("Select Content From Primarytask Where GUIDKey=?"), {kept.GetGUIDKey()}),
              QStringLiteral("local 5"));
    EXPECT_EQ(Value(QStringLiteral("Select Content From Primarytask Where GUIDKey=?"), {replaced.GetGUIDKey()}),
              QStringLiteral("old 6"));
    // The replaced record takes the current time, not the old row's time.
    EXPECT_EQ(Value(QStringLiteral("Select ModifyTime = ? From Primarytask Where GUIDKey=?"),
                    {CSqlValue(TestNow()), replaced.GetGUIDKey()}),
              QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("Select Content From Primarytask Where GUIDKey=?"), {web.GetGUIDKey()}),
              QStringLiteral("old web"));
    // Only three records exist: the skipped rows add nothing and the web row replaced its match in
    // place.
    EXPECT_EQ(Count(QStringLiteral("Primarytask")), 3);
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("[Primarytask] row [4]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Primarytask] row [5]")));
    // The log names bad rows by position only and never prints their values.
    EXPECT_FALSE(text.contains(QStringLiteral("1 or 1=1")));
}

// The same rows read from the SQLite file itself and from a Windows (Jet)
// file that holds them, which stays as it was.
class OldEditionRoadTest : public OldEditionTest, public ::testing::WithParamInterface<bool>
{
};

INSTANTIATE_TEST_SUITE_P(SqliteAndJet, OldEditionRoadTest, ::testing::Values(false, true));

TEST_P(OldEditionRoadTest, OldRowsBecomeRecordsOfTheCurrentLayout)
{
    const COleDateTime t(2025, 1, 10, 8, 0, 0);
    testsupport::CJetStandIn standIn;
    // In the Jet case the rows are written to rows.db, and the merged file is made from it
    // afterwards.
    const QString rows = GetParam() ? m_dir.path() + QStringLiteral("/rows.db") : m_oldPath;
    OldFile old(rows);
    // A schedule repeating by week order (kind 5) without end; a task ending
    // on a real day.
    old.Exec(QStringLiteral("Insert Into Schedule (UID, ModifyTime, Subject, Content, StartTime, EndTime, Repeat, "
                            "IsSetRepeatEndDate, RepeatStartDate, RepeatEndDate, RepeatTime, RepeatCycle) Values "
                            "(1, ?, 'S', '', ?, ?, 5, 1, ?, 7305, 1, 3)"),
             {CSqlValue(t), CSqlValue(t), CSqlValue(t + COleDateTimeSpan(0, 1, 0, 0)), CSqlValue(t)});
    old.Exec(QStringLiteral("Insert Into Primarytask (UID, ModifyTime, Subject, Repeat, IsSetRepeatEndTime, "
                            "RepeatEndDate, RepeatCycle) Values (2, ?, 'T', 5, 1, ?, 2)"),
             {CSqlValue(t), CSqlValue(COleDateTime(2025, 6, 1, 0, 0, 0))});
    old.Exec(QStringLiteral("Insert Into Mission (UID, ModifyTime, Subject, Content) Values (3, ?, 'M', 'why')"),
             {CSqlValue(t)});
    // The group name becomes its own PlogGroup record, joined through GroupGUID.
    old.Exec(QStringLiteral("Insert Into Plog (UID, ModifyTime, CreateTime, Content, GroupName) Values "
                            "(4, ?, ?, 'trip', '여행')"),
             {CSqlValue(t), CSqlValue(t)});
    old.Exec(QStringLiteral("Insert Into Goal (UID, ModifyTime, Content, Mission) Values (5, ?, 'two', 'm'), "
                            "(6, ?, 'none', 'm')"),
             {CSqlValue(t), CSqlValue(t)});
    // Goal 5 gets two steps. Goal 6's only step is all NULL and must produce no step at all.
    old.Exec(QStringLiteral("Insert Into GoalMiddleStep Values (5, 'first', ?), (5, 'second', ?), (6, NULL, NULL)"),
             {CSqlValue(t), CSqlValue(t)});
    old.Exec(QStringLiteral("Insert Into WeeklyVellicor (UID, ModifyTime, StartDate, EndDate) Values (7, ?, ?, ?)"),
             {CSqlValue(t), CSqlValue(COleDateTime(2025, 1, 6, 0, 0, 0)), CSqlValue(COleDateTime(2025, 1, 12, 0, 0, 0))});
    // Each role of week UID 7 becomes a WLRole, linked to the week by a WLLink in role order. Its
    // targets become WLGoal rows, giving "부모:call,visit|직장:report".
    old.Exec(QStringLiteral("Insert Into Role (RoleUID, Role1, Target1_1, Target1_2, Role2, Target2_1) Values "
                            "(7, '부모', 'call', 'visit', '직장', 'report')"));
    old.Close();
    // The Jet bytes are kept so the test can show the merge never changed them.
    const QByteArray jet = GetParam() ? standIn.Write(m_oldPath, rows) : QByteArray();

    Expect(IDS_10072);
    EXPECT_EQ(SilentMerge(m_oldPath), 1);
    if (GetParam()) {
        // The Jet file must stay byte for byte as written.
        EXPECT_EQ(FileBytes(m_oldPath), jet);
    }
    // The merged schedule also gets category 0 and the record default date as its next alarm.
    EXPECT_EQ(Value(QStringLiteral("Select RepeatWeekOrder || ',' || IsSetRepeatEndDate || ',' || Content || ',' || "
                                   "Category || ',' || (NextAlarmTime = ?) From Schedule"),
                    {CSqlValue(RecordDefaultDate())}),
              QStringLiteral("3,0,S,0,1"));
    EXPECT_EQ(Value(QStringLiteral("Select RepeatWeekOrder || ',' || IsSetRepeatEndTime || ',' || Content From "
                                   "Primarytask")),
              QStringLiteral("2,1,T"));
    EXPECT_EQ(Value(QStringLiteral("Select Content From Mission")), QStringLiteral("M\r\n\r\nwhy"));
    EXPECT_EQ(Value(QStringLiteral("Select g.Content From Plog p Join PlogGroup g On p.GroupGUID = g.GUIDKey")),
              QStringLiteral("여행"));
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(s.Content, '|') From GoalMiddleStep s Join Goal g On "
                                   "s.GoalGUIDKey = g.GUIDKey Where g.Content = 'two'")),
              QStringLiteral("first|second"));
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From GoalMiddleStep s Join Goal g On s.GoalGUIDKey = g.GUIDKey "
                                   "Where g.Content = 'none'")),
              QStringLiteral("0"));
    EXPECT_EQ(Count(QStringLiteral("Goal")), 2);
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(x, '|') From (Select r.Content || ':' || (Select "
                                   "group_concat(g.Content) From WLGoal g Where g.LinkGUIDKey = l.GUIDKey) AS x From "
                                   "WLLink l Join WLRole r On l.RoleGUIDKey = r.GUIDKey Join WeeklyVellicor w On "
                                   "l.VellicorGUIDKey = w.GUIDKey Order By l.RoleOrder)")),
              QStringLiteral("부모:call,visit|직장:report"));
}

TEST_F(OldEditionTest, DuplicateRolesAfterTheWeeklyMergeKeepTheFirst)
{
    const COleDateTime t(2025, 1, 10, 8, 0, 0);
    OldFile old(m_oldPath);
    old.Exec(QStringLiteral("Insert Into WeeklyVellicor (UID, ModifyTime, StartDate, EndDate) Values (1, ?, ?, ?), "
                            "(2, ?, ?, ?)"),
             {CSqlValue(t), CSqlValue(COleDateTime(2025, 1, 6, 0, 0, 0)), CSqlValue(COleDateTime(2025, 1, 12, 0, 0, 0)),
              CSqlValue(t), CSqlValue(COleDateTime(2025, 1, 13, 0, 0, 0)), CSqlValue(COleDateTime(2025, 1, 19, 0, 0, 0))});
    // Both weeks carry a role with the same name, so the merge must fold them into one.
    old.Exec(QStringLiteral("Insert Into Role (RoleUID, Role1) Values (1, '부모'), (2, '부모')"));
    old.Close();

    Expect(IDS_10072);
    EXPECT_EQ(SilentMerge(m_oldPath, 16), 1);
    // The kept role is the first in the role read's order; both weeks'
    // links now point to it.
    CRecordPtrList roles;
    ASSERT_EQ(m_doc->GetData(DT_WLROLE, roles), 0);
    ASSERT_EQ(roles.GetCount(), 1);
    // The duplicate stays as a row marked deleted instead of being removed.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From WLRole Where IsDelete = 1")), QStringLiteral("1"));
    // One distinct key in WLLink, equal to the surviving role's key, shows that both weeks' links
    // were moved to it.
    EXPECT_EQ(Value(QStringLiteral("Select count(distinct RoleGUIDKey) || ',' || min(RoleGUIDKey) From WLLink")),
              QStringLiteral("1,") + (*roles.begin())->GetGUIDKey());
}

TEST_F(OldEditionTest, FailuresLeaveTheLiveFileAsItWas)
{
    // A statement failing halfway (schedules come after tasks): nothing of
    // the merge stays, "MergeTime" included.
    {
        OldFile old(m_oldPath);
        old.Task(1, CSqlValue(), COleDateTime(2025, 1, 10, 8, 0, 0), QStringLiteral("T"));
        // The task row comes first, so the failure hits after a task has already been written.
        old.Exec(QStringLiteral("Insert Into Schedule (UID, ModifyTime, Subject) Values (2, 45000, 'S')"));
    }
    // Makes every insert into Schedule fail. The trigger fail_Schedule is dropped afterwards.
    FailInserts(QStringLiteral("Schedule"));
    AnswerQuestion(IDOK, false);
    // The failed insert gives IDS_10187 first, then the merge's own failure message IDS_10070.
    Expect(IDS_10187); // the document's own word on the failed insert
    Expect(IDS_10070);
    EXPECT_EQ(StartUpMerge(), 0);
    // No tasks and no stamp: the whole merge was rolled back, not only the failing table.
    EXPECT_EQ(Count(QStringLiteral("Primarytask")), 0);
    EXPECT_EQ(Info(QStringLiteral("MergeTime")), QString());
    // Dropped so the rest of the test inserts normally.
    Exec(QStringLiteral("Drop Trigger fail_Schedule"));

    // Not a database: 10070 before any password; absent: nothing at all.
    testsupport::Prompt().Reset();
    m_passwordAsks.clear();
    // 4096 'x' bytes pass for a file but not for a database. The question is still asked, then
    // 10070 comes with no password ask.
    ASSERT_TRUE(WriteBytes(m_oldPath, QByteArray(4096, 'x')));
    AnswerQuestion(IDOK, false);
    Expect(IDS_10070);
    EXPECT_EQ(StartUpMerge(), 0);
    EXPECT_TRUE(m_passwordAsks.isEmpty());
    QFile::remove(m_oldPath);
    // With no file there is no question and no message, so the list still holds only the earlier
    // two.
    EXPECT_EQ(StartUpMerge(), 0);
    EXPECT_EQ(Messages(), (QList<int>{IDS_10379, IDS_10070}));
}

// A Windows file that cannot be read: offered like any other, then the
// message with its reason; nothing merged, nothing recorded, the file as
// it was.
TEST_F(OldEditionTest, AnUnreadableWindowsFileIsRefusedWithItsReasonAndNeverChanged)
{
    QByteArray jet(2048, '\0');
    // The Jet marker text at byte 4 makes the file count as a Windows file that then cannot be
    // read.
    jet.replace(4, 15, "Standard Jet DB");
    ASSERT_TRUE(WriteBytes(m_oldPath, jet));
    AnswerQuestion(IDOK, false);
    Expect(IDS_19025);
    testsupport::LogTail log;
    EXPECT_EQ(StartUpMerge(), 0);
    // The question comes first, then IDS_19025, and nothing after it.
    EXPECT_EQ(Messages(), (QList<int>{IDS_10379, IDS_19025}));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Cannot read the Windows data file [") + m_oldPath))
        << log.Text().toStdString();
    EXPECT_EQ(Info(QStringLiteral("MergeTime")), QString());
    EXPECT_EQ(FileBytes(m_oldPath), jet);
    EXPECT_TRUE(m_passwordAsks.isEmpty());

    // Chosen in the import dialog: the message, then nothing more.
    testsupport::Prompt().Reset();
    const QString chosen = m_dir.path() + QStringLiteral("/old.wbk");
    // The other marker text takes the same refusal through the import dialog's path, where no
    // question is asked.
    jet.replace(4, 15, "Standard ACE DB");
    ASSERT_TRUE(WriteBytes(chosen, jet));
    Expect(IDS_19025);
    CMergeDB merge(*m_doc);
    // ImportBackup reports ResultRefused rather than a plain failure.
    EXPECT_EQ(merge.ImportBackup(kAllCategories, chosen), CMergeDB::ResultRefused);
    EXPECT_EQ(Messages(), QList<int>{IDS_19025});
    EXPECT_TRUE(m_passwordAsks.isEmpty());
    EXPECT_EQ(FileBytes(chosen), jet);
}

// The Standard edition's own Jet file (../shared/data/jet/windows/qddata,
// with a record of every value written): every record arrives under the
// key its UID makes, its dates as the file holds them (not moved to the
// whole second) and its text whole, characters outside the Basic
// Multilingual Plane included.
TEST_F(OldEditionTest, TheStandardEditionsJetFileArrivesRowForRow)
{
    const QString fixture = QStringLiteral(TRELLANE_JET_SAMPLES "/windows/qddata/QDData.vdb");
    // Skipped, not failed, when the Windows samples are not present.
    if (!QFileInfo::exists(fixture))
        GTEST_SKIP() << "no Windows layout fixtures";
    ASSERT_TRUE(QFile::copy(fixture, m_oldPath));
    QProcess gzip;
    // The expected values sit in a gzip file next to the fixture and are read through "gzip -dc",
    // waiting up to 60 seconds.
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), fixture + QStringLiteral(".expected.json.gz")});
    ASSERT_TRUE(gzip.waitForFinished(60000));
    // Each table has "name", "columns" (objects with "name") and "rows" (arrays in column order).
    // Numbers are written as objects with "double", and dates as objects with "bits".
    const QJsonArray tables = QJsonDocument::fromJson(gzip.readAllStandardOutput()).object().value(QStringLiteral("tables")).toArray();
    ASSERT_FALSE(tables.isEmpty());

    Expect(IDS_10072);
    EXPECT_EQ(SilentMerge(m_oldPath), 1);

    // The tables whose rows become records of their own, with the text
    // column that must arrive whole and the dates that must keep their bits.
    const struct
    {
        const char* table;
        const char* text;
        QStringList dates;
    } kinds[] = {
        {"Primarytask", "Content", {QStringLiteral("CreateTime"), QStringLiteral("TaskDate")}},
        {"Schedule", "Content", {QStringLiteral("CreateTime"), QStringLiteral("StartTime"), QStringLiteral("EndTime")}},
        {"Mission", "Content", {QStringLiteral("CreateTime")}},
        {"Plog", "Content", {QStringLiteral("CreateTime")}},
        {"MainTask", "Content", {QStringLiteral("CreateTime")}},
        {"Goal", "Content", {QStringLiteral("CreateTime")}},
        {"WeeklyVellicor", "Physically", {QStringLiteral("CreateTime"), QStringLiteral("StartDate")}},
        {"AddressBook", "Name", {QStringLiteral("CreateTime")}},
    };
    int checked = 0;
    for (const QJsonValue& t : tables) {
        const QJsonObject table = t.toObject();
        const QString name = table.value(QStringLiteral("name")).toString();
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                       [&](const auto& k) { return name == QLatin1StringView(k.table); });
        // Tables that do not become records of their own are not checked here.
        if (kind == std::end(kinds))
            continue;
        QStringList columns;
        for (const QJsonValue& c : table.value(QStringLiteral("columns")).toArray())
            columns << c.toObject().value(QStringLiteral("name")).toString();
        for (const QJsonValue& r : table.value(QStringLiteral("rows")).toArray()) {
            const QJsonArray row = r.toArray();
            // The UID's "double" becomes the mode-1 prefix: 1230 gives "000000000001230", which
            // gives "00000000-0001-230".
            const qint64 uid = qint64(
                row.at(int(columns.indexOf(QStringLiteral("UID")))).toObject().value(QStringLiteral("double")).toDouble());
            const QString digits = QString::number(uid).rightJustified(15, u'0');
            const QString prefix = digits.left(8) + u'-' + digits.mid(8, 4) + u'-' + digits.mid(12, 3);
            SCOPED_TRACE(name.toStdString() + " UID " + std::to_string(uid));
            CQDRecordsetPtr rs = Db().Select(QStringLiteral("Select * From ") + name
                                                 + QStringLiteral(" Where substr(GUIDKey, 1, 17) = ?"),
                                             {prefix});
            ASSERT_TRUE(rs && !rs->IsEOF());
            const QJsonValue text = row.at(int(columns.indexOf(QString::fromLatin1(kind->text))));
            // Checked with contains, because merged text may have more in front of it, such as a
            // subject joined by a blank line.
            if (text.isString()) {
                EXPECT_TRUE(rs->GetString(kind->text).contains(text.toString()))
                    << rs->GetString(kind->text).toStdString() << " / " << text.toString().toStdString();
            }
            for (const QString& date : kind->dates) {
                const QJsonValue want = row.at(int(columns.indexOf(date)));
                // Dates the JSON holds as anything but an object, such as null, are skipped.
                if (!want.isObject())
                    continue;
                const CSqlValue got = rs->GetValue(date);
                ASSERT_EQ(got.GetType(), CSqlValue::Real) << date.toStdString();
                // The double's raw bits are compared as 16 hexadecimal digits, so a date moved
                // even to the nearest whole second fails.
                quint64 bits = 0;
                const double d = got.RealValue();
                std::memcpy(&bits, &d, sizeof bits);
                EXPECT_EQ(QString::number(bits, 16).rightJustified(16, u'0').toStdString(),
                          want.toObject().value(QStringLiteral("bits")).toString().toStdString())
                    << date.toStdString();
            }
            ++checked;
        }
    }
    // More than 150 rows must be checked, so an empty or mismatched fixture cannot pass by
    // checking nothing.
    EXPECT_GT(checked, 150);
}

// A name whose stored bytes hold the FF FE that begins a compressed text
// with ASCII bytes after it, as a moved offset leaves a text, arrives as
// stored; the log names it and the closing message says how many and where.
TEST_F(OldEditionTest, AWindowsTextHoldingTheMarkerArrivesAsStoredAndIsTold)
{
    const QString fixture = QStringLiteral(TRELLANE_JET_SAMPLES "/windows/qddata/QDData.vdb");
    if (!QFileInfo::exists(fixture))
        GTEST_SKIP() << "no Windows layout fixtures";
    QByteArray bytes = FileBytes(fixture);
    const QString name = QStringLiteral("김민준");
    // Looks for the name as UTF-16LE bytes, which is how the file stores it.
    const qint64 at = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2));
    ASSERT_GE(at, 0);
    // Replaces bytes 2 to 5, the second and third characters, with FF FE '1' '9'. Read back as
    // UTF-16LE, these give U+FEFF followed by U+3931, which the test expects to find unchanged.
    bytes.replace(at + 2, 4, "\xff\xfe" "19");
    ASSERT_TRUE(WriteBytes(m_oldPath, bytes));

    LogSince log;
    Expect(IDS_19079);
    EXPECT_EQ(SilentMerge(m_oldPath), 1);
    EXPECT_EQ(Messages(), QList<int>{IDS_19079});
    // The message text must match the detail for one marked text.
    EXPECT_EQ(testsupport::Prompt().Calls().value(0).text, MarkedTextsDetail(1));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("(table [AddressBook], column [Name], row [")))
        << log.Text().toStdString();
    // The changed AddressBook row is found through its UID part.
    EXPECT_EQ(Value(QStringLiteral("Select Name From AddressBook Where substr(GUIDKey, 1, 17) = '00000000-0010-000'")),
              QStringLiteral("김\uFEFF\u3931"));
    // The modified bytes are only read, never written back.
    EXPECT_EQ(FileBytes(m_oldPath), bytes);
}

TEST_F(OldEditionTest, TheOtherFilesOwnPasswordGuardsItAndStaysAsItWas)
{
    {
        OldFile old(m_oldPath);
        // The old file carries its own clear ProgramPassword, "abcd".
        old.Exec(QStringLiteral("Insert Into UserInfo Values ('ProgramPassword', 'abcd')"));
        old.Task(1, CSqlValue(), COleDateTime(2025, 1, 10, 8, 0, 0), QStringLiteral("T"));
    }
    const QByteArray before = FileBytes(m_oldPath);
    // The real prompt replaces the recording hook, and TearDown clears it again.
    ShellHooks().checkProgramPassword = &CheckProgramPasswordPrompt;

    // Refused: nothing merged.
    testsupport::WhenShown<CProgramPasswordCheck>([](CProgramPasswordCheck* prompt) { prompt->reject(); });
    EXPECT_EQ(SilentMerge(m_oldPath), 0);
    EXPECT_EQ(Count(QStringLiteral("Primarytask")), 0);

    // The clear password of that file lets the merge go on; the file keeps
    // its clear value (it is checked, never written).
    testsupport::WhenShown<CProgramPasswordCheck>([](CProgramPasswordCheck* prompt) {
        // Typing the old file's own clear password lets the merge go on.
        prompt->GetPasswordEdit()->setText(QStringLiteral("abcd"));
        prompt->accept();
    });
    Expect(IDS_10072);
    EXPECT_EQ(SilentMerge(m_oldPath), 1);
    EXPECT_EQ(Count(QStringLiteral("Primarytask")), 1);
    // The old file is unchanged even after a successful merge.
    EXPECT_EQ(FileBytes(m_oldPath), before);
}

} // namespace
