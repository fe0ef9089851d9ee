// The document's reads: the row reader's rules, reads by kind and date
// range with their conditions cleared afterwards, the goals of a link by
// schema version, and the child counts.
#include "support/LogTail.h"
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>

#include "DocKit.h"
#include "DocTestSupport.h"
#include "RecordDump.h"
#include "common/LogWriter.h"

using namespace doctest;

namespace {

using testsupport::LogTail;

// Fixture for the read tests. Exec and Schedule write rows straight into the general file, so each
// test sets up exactly the rows the document then reads. Keys turns a read into a sorted key list,
// so reads can be compared without regard to order.
class DocReadTest : public DocFixture
{
protected:
    // The ASSERT here ends only this helper, not the calling test; the statement text is printed
    // with the failure so the failing statement can be identified.
    void Exec(const QString& sql, const CSqlParams& params = {})
    {
        ASSERT_TRUE(Db().QueryExecute(sql, params)) << sql.toStdString();
    }

    // A schedule row: key, content, start, end, repeat, repeat start,
    // repeat end (0 = open-ended), deleted.
    void Schedule(const QString& key, const COleDateTime& start, const COleDateTime& end, int repeat = 0,
                  double repeatEnd = 0.0, int deleted = 0)
    {
        // The key is bound twice, as GUIDKey and as Content, and RepeatStartDate takes the start.
        // IsSetRepeatEndDate is 1 exactly when repeatEnd is nonzero, so Schedule(k, s, e, 1,
        // At(2024, 12, 31)) stores a series with an end, while the default 0.0 stores an open one.
        // Create, modify and next alarm times are the fixed value 2.0.
        Exec(QStringLiteral("Insert Into Schedule (GUIDKey, CreateTime, ModifyTime, Content, Allday, StartTime, "
                            "EndTime, Repeat, IsSetRepeatEndDate, RepeatStartDate, RepeatEndDate, RepeatTime, "
                            "RepeatDayOfWeek, Alarm, CalendarType, Category, RepeatWeekOrder, NextAlarmTime, "
                            "IsDelete) Values (?, 2.0, 2.0, ?, 0, ?, ?, ?, ?, ?, ?, 1, 0, 0, 0, 0, 0, 2.0, ?)"),
             {key, key, start, end, repeat, repeatEnd != 0.0 ? 1 : 0, start, repeatEnd, deleted});
    }

    // Sorting makes the comparison independent of the order in which the document returns rows.
    static QStringList Keys(const CRecordPtrList& list)
    {
        QStringList keys;
        for (CBaseData* r : list)
            keys << r->GetGUIDKey();
        keys.sort();
        return keys;
    }
};

} // namespace

TEST_F(DocReadTest, RowsAreReadWithTheReadersRules)
{
    // A daily record whose group row is missing reads as "기타".
    Exec(QStringLiteral("Insert Into Plog Values ('P1', 2.0, 2.0, 'x', 'NO-SUCH-GROUP', '', '', '', 0)"));
    // An all-day flag stored as -1 (an older file's true) reads as 1.
    Schedule(QStringLiteral("S1"), At(2025, 3, 7, 9), At(2025, 3, 7, 10));
    // No Where clause: every schedule row changes, and S1 is the only one here.
    Exec(QStringLiteral("Update Schedule Set Allday = -1"));
    // A Google appointment whose alarm key is "null" has no alarm, even
    // when an alarm row of that key would join.
    Exec(QStringLiteral("Insert Into QDCalender (GUIDKey, used, IsDelete) Values ('cal', 1, 0)"));
    // This alarm row's key is the literal text null, the same text the appointment stores in
    // GAlarm, so a plain key join would find it; the last expectation still requires Alarm1 to
    // stay 0.
    Exec(QStringLiteral("Insert Into GoogleAlarm Values ('null', 2, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
    // The appointment names calendar cal, inserted above as used and not deleted, so it has a
    // calendar row to be read through.
    Exec(QStringLiteral("Insert Into GoogleSchedule (GUIDKey, Content, id, GAlarm, sync, IsDelete) "
                        "Values ('g1', 'x', 'cal', 'null', 0, 0)"));

    CRecordPtrList plogs, schedules, google;
    // GetData returns 0 on success and fills the list; a failed read returns -1, as
    // AFailedReadIsLoggedAndReportedOnce checks.
    ASSERT_EQ(m_doc->GetData(DT_PLOG, plogs), 0);
    ASSERT_EQ(m_doc->GetData(DT_SCHEDULE, schedules), 0);
    ASSERT_EQ(m_doc->GetData(DT_GOOGLESCHEDULE, google), 0);
    ASSERT_EQ(plogs.GetCount(), 1);
    ASSERT_EQ(schedules.GetCount(), 1);
    ASSERT_EQ(google.GetCount(), 1);
    // The group row is absent, so the name falls back to the default text while the record keeps
    // the stored group key unchanged.
    EXPECT_EQ(static_cast<CPlog*>(plogs.GetHead())->Group.Content, QStringLiteral("기타"));
    EXPECT_EQ(static_cast<CPlog*>(plogs.GetHead())->Group.GetGUIDKey(), QStringLiteral("NO-SUCH-GROUP"));
    EXPECT_EQ(static_cast<CSchedule*>(schedules.GetHead())->Allday, 1);
    EXPECT_EQ(static_cast<CGoogleSchedule*>(google.GetHead())->reminders.Alarm1, 0);
}

TEST_F(DocReadTest, AGoalTakesAtMostItsCountOfStepsAndStopsAtTheNextGoal)
{
    // Four literal rows in the goal-and-step column layout, in this order: three for goal G1 with
    // steps S1 to S3, and one for goal G2 with step S4.
    CQDRecordsetPtr rs = Db().Select(QStringLiteral(
        "Select 'G1' As GUIDKey, 0 As IsDelete, 2.0 As CreateTime, 2.0 As ModifyTime, 'goal' As Content, "
        "'' As Mission, 'S1' As MGUIDKey, 2.0 As MCreateTime, 2.0 As MModifyTime, 's1' As MContent, "
        "45700.0 As LimitDateStep, 0 As MIsDelete "
        "Union All Select 'G1', 0, 2.0, 2.0, 'goal', '', 'S2', 2.0, 2.0, 's2', 45701.0, 0 "
        "Union All Select 'G1', 0, 2.0, 2.0, 'goal', '', 'S3', 2.0, 2.0, 's3', 45702.0, 0 "
        "Union All Select 'G2', 0, 2.0, 2.0, 'next', '', 'S4', 2.0, 2.0, 's4', 45703.0, 0"));
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->GetRecordCount(), 4);

    CGoalSet goal;
    // The goal's own count caps how many step rows it takes: two of G1's three here.
    goal.MiddleStepCount = 2;
    // The reader fills the goal from the current row onward and advances the recordset as it
    // consumes rows.
    m_doc->SetRSToBaseData(rs.get(), &goal, TRUE, FALSE, TRUE);
    // S3 is left out only because the count of 2 is reached; its row belongs to G1 like the
    // others.
    ASSERT_EQ(goal.GetCount(), 2);
    EXPECT_EQ(static_cast<CMiddleStep*>(goal.GetAt(0))->Content, QStringLiteral("s1"));
    EXPECT_EQ(static_cast<CMiddleStep*>(goal.GetAt(1))->GetGUIDKey(), QStringLiteral("S2"));
    EXPECT_EQ(static_cast<CMiddleStep*>(goal.GetAt(1))->GoalGUIDKey, QStringLiteral("G1"));
    // The recordset is left on G2's row. S3's row was passed over, and G2's row was not consumed,
    // so a caller can go on to read the next goal from it.
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->GetString("GUIDKey"), QStringLiteral("G2"));
}

TEST_F(DocReadTest, AnOlderSheetLayoutBecomesLinksRolesAndGoals)
{
    // Roles 1, 3 and 6 hold something; role 3 has a goal text only.
    QString sql = QStringLiteral("Select 'W1' As GUIDKey, 0 As IsDelete, 2.0 As CreateTime, 2.0 As ModifyTime, "
                                 "'p' As Physically, 's' As Social, 'm' As Mental, 'sp' As Spiritual, "
                                 "45718.0 As StartDate, 45724.0 As EndDate");
    // Builds Role1 to Role7, each followed by its Target columns i_1 to i_3: seven roles with
    // three targets each, the column layout of the older sheet.
    for (int i = 1; i <= 7; ++i) {
        // Only roles 1 and 6 get a name; every other role column is empty text.
        const QString role = i == 1 ? QStringLiteral("아버지") : i == 6 ? QStringLiteral("\u30AC") : QString();
        sql += QStringLiteral(", '%1' As Role%2").arg(role).arg(i);
        for (int j = 1; j <= 3; ++j) {
            QString target;
            // Role 1 gets targets 1 and 3; its empty target 2 must leave no gap among its goals.
            if (i == 1 && j != 2)
                target = QStringLiteral("목표%1").arg(j);
            // Role 3 has no name but has one target, which is enough for a link to be made for it.
            if (i == 3 && j == 3)
                target = QStringLiteral("홀로");
            sql += QStringLiteral(", '%1' As Target%2_%3").arg(target).arg(i).arg(j);
        }
    }
    CQDRecordsetPtr rs = Db().Select(sql);
    ASSERT_TRUE(rs);

    CWeeklyVellicor sheet;
    m_doc->SetRSToBaseData(rs.get(), &sheet, FALSE, FALSE, TRUE, 100);
    // The single row is consumed entirely, unlike the goal read above, which stops on the next
    // goal's row.
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(sheet.GetGUIDKey(), QStringLiteral("W1"));
    // Roles 1, 3 and 6 each make a link; roles 2, 4, 5 and 7 have neither a name nor a target, so
    // they make none.
    ASSERT_EQ(sheet.GetCount(), 3);

    struct Expected {
        QString role;
        QStringList goals;
    };
    const Expected expected[] = {
        {QStringLiteral("아버지"), {QStringLiteral("목표1"), QStringLiteral("목표3")}},
        {QString(), {QStringLiteral("홀로")}},
        {QStringLiteral("\u30AC"), {}},
    };
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        auto* link = static_cast<CWLLink*>(sheet.GetAt(n));
        // Source roles 1, 3 and 6 become orders 0, 1 and 2.
        EXPECT_EQ(link->RoleOrder, n); // no gap where a role was empty
        EXPECT_EQ(link->Owner, &sheet);
        // Roles built from the older layout are marked as new.
        EXPECT_EQ(link->NewRole, 1);
        ASSERT_TRUE(link->Role);
        EXPECT_EQ(link->Role->Content, expected[n].role);
        // The role gets a generated key of 36 characters, distinct from its link's key.
        EXPECT_EQ(link->Role->GetGUIDKey().size(), 36);
        EXPECT_NE(link->Role->GetGUIDKey(), link->GetGUIDKey());
        // Role 6 has a name but no targets, so its link has no goals; role 3 has no name, yet its
        // target still yields a goal.
        ASSERT_EQ(link->GetCount(), expected[n].goals.size());
        for (int g = 0; g < link->GetCount(); ++g) {
            auto* goal = static_cast<CWLGoal*>(link->GetAt(g));
            EXPECT_EQ(goal->Content, expected[n].goals.at(g));
            EXPECT_EQ(goal->Owner, link);
            // Each goal is a second later than what came before it.
            EXPECT_GT(goal->GetCreateTime(), link->GetCreateTime());
        }
    }
    auto* first = static_cast<CWLLink*>(sheet.GetAt(0));
    // The first link's two goals come from Target1_1 and Target1_3. Their create times differ by
    // exactly one second, so the empty target 2 between them uses up no second.
    const COleDateTimeSpan step =
        static_cast<CWLGoal*>(first->GetAt(1))->GetCreateTime() - static_cast<CWLGoal*>(first->GetAt(0))->GetCreateTime();
    EXPECT_EQ(step.GetTotalSeconds(), 1.0);
}

TEST_F(DocReadTest, AMissingColumnIsLoggedAndTheRestIsRead)
{
    // The rows have no Location column, while a plog has a Location field; the second row, P2,
    // shows where the recordset is left.
    CQDRecordsetPtr rs = Db().Select(QStringLiteral(
        "Select 'P1' As GUIDKey, 0 As IsDelete, 2.0 As CreateTime, 2.0 As ModifyTime, 'text' As Content, "
        "'G' As GroupGUID, '1' As Latitude, '2' As Longitude Union All Select 'P2', 0, 2.0, 2.0, '', '', '', ''"));
    ASSERT_TRUE(rs);
    LogTail log;
    CPlog plog;
    // A missing column is logged rather than stopping the read: the remaining columns, Content and
    // Longitude among them, are still filled.
    m_doc->SetRSToBaseData(rs.get(), &plog, FALSE, FALSE, TRUE);
    EXPECT_EQ(plog.Content, QStringLiteral("text"));
    EXPECT_EQ(plog.Longitude, QStringLiteral("2"));
    // P1 is consumed even though a column was missing, leaving the recordset on P2.
    EXPECT_EQ(rs->GetString("GUIDKey"), QStringLiteral("P2")); // moved on
    const QString text = log.Text();
    // The log line must name the method, carry a Msg section, name the missing column and give the
    // data type number.
    EXPECT_TRUE(text.contains(QStringLiteral("CTrellaneDoc::SetRSToBaseData"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Msg ["))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Location"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DataType [5020]"))) << text.toStdString();
}

TEST_F(DocReadTest, ARangeReadFindsOverlapsAndRunningSeriesAndTheNextReadHasNoRange)
{
    const COleDateTime from = At(2025, 3, 10);
    // The range covers Monday the 10th through the last second of Sunday the 16th.
    const COleDateTime to = At(2025, 3, 16, 23, 59, 59);
    Schedule(QStringLiteral("inside"), At(2025, 3, 12, 9), At(2025, 3, 12, 10));
    // It ends at 10:00 on the range's first day, so it overlaps even though it starts a day
    // before.
    Schedule(QStringLiteral("overlapping"), At(2025, 3, 9, 9), At(2025, 3, 10, 10));
    // Begun more than a year before the range: the read bounds a start by
    // the longest appointment, and this is it.
    Schedule(QStringLiteral("long"), At(2024, 2, 1, 9), At(2025, 3, 11, 10));
    // before ends on the 1st and after starts on the 17th, so both lie wholly outside the range.
    Schedule(QStringLiteral("before"), At(2025, 3, 1, 9), At(2025, 3, 1, 10));
    Schedule(QStringLiteral("after"), At(2025, 3, 17, 9), At(2025, 3, 17, 10));
    // A series with Repeat 1 and no end date: it began long before the range and still runs, so it
    // is found.
    Schedule(QStringLiteral("open-series"), At(2024, 1, 1, 9), At(2024, 1, 1, 10), 1);
    // This series ended on 2024-12-31, before the range starts, so it is left out.
    Schedule(QStringLiteral("ended-series"), At(2024, 1, 1, 9), At(2024, 1, 1, 10), 1, At(2024, 12, 31));
    // Its end, the 11th, falls inside the range, so it is found.
    Schedule(QStringLiteral("running-series"), At(2024, 1, 1, 9), At(2024, 1, 1, 10), 1, At(2025, 3, 11));
    // This row falls inside the range but is marked deleted, and it is not returned.
    Schedule(QStringLiteral("deleted"), At(2025, 3, 12, 9), At(2025, 3, 12, 10), 0, 0.0, 1);

    // Both bounds apply to the next read only.
    m_doc->SetQueryStartDate(from);
    m_doc->SetQueryEndDate(to);
    CRecordPtrList ranged;
    ASSERT_EQ(m_doc->GetData(DT_SCHEDULE, ranged), 0);
    // Five of the nine rows are found: inside, overlapping, long, open-series and running-series.
    EXPECT_EQ(Keys(ranged), (QStringList{"inside", "long", "open-series", "overlapping", "running-series"}));

    CRecordPtrList all;
    // The same kind is read again with no bounds set and gets every live row: nine inserted less
    // the deleted one makes 8. This shows the previous read cleared the range.
    ASSERT_EQ(m_doc->GetData(DT_SCHEDULE, all), 0);
    EXPECT_EQ(all.GetCount(), 8);
}

TEST_F(DocReadTest, MiddleStepReadsIncludeDeletedSteps)
{
    // Columns: key, goal key, create time, modify time, content, limit date and IsDelete; S2 is
    // marked deleted.
    Exec(QStringLiteral("Insert Into GoalMiddleStep Values ('S1', 'G', 2.0, 2.0, 'live', 45700.0, 0)"));
    Exec(QStringLiteral("Insert Into GoalMiddleStep Values ('S2', 'G', 2.0, 2.0, 'gone', 45700.0, 1)"));
    CRecordPtrList steps;
    // The step read returns deleted steps too.
    ASSERT_EQ(m_doc->GetData(DT_GOALMIDDLESTEP, steps), 0);
    EXPECT_EQ(Keys(steps), (QStringList{"S1", "S2"}));

    // A goal read keeps only the live step.
    Exec(QStringLiteral("Insert Into Goal Values ('G', 2.0, 2.0, 'goal', '', 0)"));
    CRecordPtrList goals;
    ASSERT_EQ(m_doc->GetData(DT_GOAL, goals), 0);
    ASSERT_EQ(goals.GetCount(), 1);
    auto* goal = static_cast<CGoalSet*>(goals.GetHead());
    // MiddleStepCount counts both rows, the deleted S2 included, while only the live S1 becomes a
    // child, so the count and the child count can differ.
    EXPECT_EQ(goal->MiddleStepCount, 2);
    ASSERT_EQ(goal->GetChildCount(), 1);
    EXPECT_EQ(goal->GetAt(0)->GetGUIDKey(), QStringLiteral("S1"));
}

TEST_F(DocReadTest, TheSyncFlagSelectsUnsentRowsForOneRead)
{
    Exec(QStringLiteral("Insert Into QDCalender (GUIDKey, used, IsDelete) Values ('cal', 1, 0)"));
    // sent has sync 0, unsent has sync 1, and unsent-deleted has sync 1 with IsDelete 1.
    Exec(QStringLiteral("Insert Into GoogleSchedule (GUIDKey, id, GAlarm, sync, IsDelete) Values "
                        "('sent', 'cal', '', 0, 0), ('unsent', 'cal', '', 1, 0), ('unsent-deleted', 'cal', '', 1, 1)"));

    // The flag switches the next Google appointment read to the rows still to be sent.
    m_doc->SetGoogleSyncFlag();
    // A read of another kind leaves the flag for the Google read.
    CRecordPtrList tasks;
    ASSERT_EQ(m_doc->GetData(DT_PRIMARYTASK, tasks), 0);
    // A task read neither uses nor clears the flag.
    EXPECT_EQ(m_doc->GetGoogleSyncFlag(), 1);

    CRecordPtrList unsent;
    ASSERT_EQ(m_doc->GetData(DT_GOOGLESCHEDULE, unsent), 0);
    // The flagged read selects by sync alone, so the deleted unsent row comes back as well.
    EXPECT_EQ(Keys(unsent), (QStringList{"unsent", "unsent-deleted"}));
    // The flagged read clears the flag, so the flag applies to one read only.
    EXPECT_EQ(m_doc->GetGoogleSyncFlag(), 0);

    CRecordPtrList all;
    ASSERT_EQ(m_doc->GetData(DT_GOOGLESCHEDULE, all), 0);
    // Without the flag, deleted rows are dropped and sync is ignored.
    EXPECT_EQ(Keys(all), (QStringList{"sent", "unsent"}));
}

TEST_F(DocReadTest, TasksAreOrderedByDayThenTheChosenSortKeys)
{
    // Rows a, b and c share day 45723, with statuses 1, 1 and 0 and priorities 5, 2 and 9. Row d
    // is alone on the later day 45724, with status 6 and priority 0.
    Exec(QStringLiteral("Insert Into Primarytask (GUIDKey, CreateTime, ModifyTime, Content, Status, Priority, "
                        "TaskDate, DelayTime, Delayed, Repeat, IsSetRepeatEndTime, RepeatStartDate, RepeatEndDate, "
                        "RepeatTime, RepeatDayOfWeek, RepeatWeekOrder, IsDelete) Values "
                        "('a', 2, 2, 'a', 1, 5, 45723, 2, 0, 0, 0, 2, 2, 1, 0, 0, 0), "
                        "('b', 2, 2, 'b', 1, 2, 45723, 2, 0, 0, 0, 2, 2, 1, 0, 0, 0), "
                        "('c', 2, 2, 'c', 0, 9, 45723, 2, 0, 0, 0, 2, 2, 1, 0, 0, 0), "
                        "('d', 2, 2, 'd', 6, 0, 45724, 2, 0, 0, 0, 2, 2, 1, 0, 0, 0)"));
    // Sets the two sort keys and the five directions, then reads and concatenates the keys in read
    // order. First call: d comes first (later day), c with status 0 comes before a and b with
    // status 1, and b (priority 2) comes before a (priority 5), giving dcba. Second call: d is
    // still first, then c, a and b by priorities 9, 5 and 2, giving dcab.
    auto order = [this](int first, int second, std::array<int, 5> directions) {
        m_doc->SetTaskSort(first, second);
        m_doc->SetTaskSortOrder(directions.data());
        CRecordPtrList tasks;
        EXPECT_EQ(m_doc->GetData(DT_PRIMARYTASK, tasks), 0);
        QString keys;
        for (CBaseData* t : tasks)
            keys += t->GetGUIDKey();
        return keys;
    };
    // The later day first; then status, then priority.
    EXPECT_EQ(order(0, 1, {1, 1, 0, 0, 0}), QStringLiteral("dcba"));
    // Priority first, descending.
    EXPECT_EQ(order(1, 0, {0, 0, 0, 0, 0}), QStringLiteral("dcab"));
}

TEST_F(DocReadTest, AFailedReadIsLoggedAndReportedOnce)
{
    // With its table dropped, the MainTask read fails outright.
    ASSERT_TRUE(Db().DropTable(QStringLiteral("MainTask")));
    LogTail log;
    // The failed read shows message IDS_10244; the scripted prompt is given IDOK as the answer to
    // it.
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10244);
    CRecordPtrList out;
    // A failure returns -1 and leaves the output list empty.
    EXPECT_EQ(m_doc->GetData(DT_MAINTASK, out), -1);
    EXPECT_EQ(out.GetCount(), 0);
    // Exactly one message is shown for the one failure.
    EXPECT_EQ(Messages(), QList<int>{IDS_10244});
    // The log records the data type number and the Where clause of the failed statement, which
    // limits the read to live rows.
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Type [5040] Where [ Where IsDelete = 0")))
        << log.Text().toStdString();
}

TEST_F(DocReadTest, LinkGoalsFollowTheSchemaVersion)
{
    // An older general file keeps goals by role.
    QTemporaryDir dir;
    // An older general file created new in a temporary folder, holding only a WLGoal table whose
    // fourth column is RoleGUIDKey.
    CQDDatabase old;
    ASSERT_TRUE(old.OpenFile(dir.filePath(QStringLiteral("old.vdb")), QString(), CQDDatabase::CreateNew));
    ASSERT_TRUE(old.CreateTable(QStringLiteral("WLGoal"),
                                {"GUIDKey", "CreateTime", "ModifyTime", "RoleGUIDKey", "Content", "IsDelete"},
                                {"text(36)", "datetime", "datetime", "text(36)", "memo", "byte"}, 6));
    // Four goals: early (45701) and late (45702) are live, gone is deleted, and other belongs to
    // another key. The insert order puts late before early.
    const QString goals = QStringLiteral(
        "Insert Into WLGoal Values ('late', 45702.0, 2.0, ?, 'b', 0), ('early', 45701.0, 2.0, ?, 'a', 0), "
        "('gone', 45700.0, 2.0, ?, 'x', 1), ('other', 45700.0, 2.0, 'ELSE', 'y', 0)");
    // In the older file, the three bound keys are the role's key, ROLE.
    ASSERT_TRUE(old.QueryExecute(goals, {QStringLiteral("ROLE"), QStringLiteral("ROLE"), QStringLiteral("ROLE")}));
    // In the document's own file, the same rows carry the link's key, LINK, in the fourth column.
    Exec(goals, {QStringLiteral("LINK"), QStringLiteral("LINK"), QStringLiteral("LINK")});

    struct Case {
        int version;
        CQDDatabase* db;
    };
    // Version 103 reads the older file by the role's key. Versions 104 and 0 get no database, so
    // their goals can only come from the document's file, by the link's key.
    const Case cases[] = {{103, &old}, {104, nullptr}, {0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CWLLink link;
        link.SetGUIDKey(QStringLiteral("LINK"));
        link.Role = std::make_unique<CWLRole>();
        link.Role->SetGUIDKey(QStringLiteral("ROLE"));
        // The child added before loading is dropped: the count of 2 below would be 3 if the load
        // appended to existing children.
        link.AddDataPos(new CWLGoal); // replaced
        m_doc->LoadLinkGoals(&link, c.db, c.version);
        // gone and other are excluded: one is a deleted row and the other has another key.
        ASSERT_EQ(link.GetChildCount(), 2);
        // early comes before late: goals arrive in create-time order, not insert order.
        EXPECT_EQ(link.GetAt(0)->GetGUIDKey(), QStringLiteral("early"));
        EXPECT_EQ(link.GetAt(1)->GetGUIDKey(), QStringLiteral("late"));
        // Each loaded goal points back to the link as its owner.
        EXPECT_EQ(static_cast<CWLGoal*>(link.GetAt(0))->Owner, &link);
    }
    // A null link is tolerated.
    m_doc->LoadLinkGoals(nullptr, nullptr, 0); // nothing happens
}

TEST_F(DocReadTest, ChildCountsAreByKey)
{
    // Goal G has the live S1 and the deleted S2; S3 belongs to goal H.
    Exec(QStringLiteral("Insert Into GoalMiddleStep Values ('S1', 'G', 2.0, 2.0, '', 2.0, 0), "
                        "('S2', 'G', 2.0, 2.0, '', 2.0, 1), ('S3', 'H', 2.0, 2.0, '', 2.0, 0)"));
    // Group GRP has the live P1 and P3 and the deleted P2.
    Exec(QStringLiteral("Insert Into Plog Values ('P1', 2, 2, '', 'GRP', '', '', '', 0), "
                        "('P2', 2, 2, '', 'GRP', '', '', '', 1), ('P3', 2, 2, '', 'GRP', '', '', '', 0)"));
    // M1 and M2 are live, share repeat R and child C, and have days 45700 and 45710. M3 has child
    // D and day 45720, and is deleted.
    Exec(QStringLiteral("Insert Into Mask Values ('M1', 2, 'R', 'C', 2.0, 45700.0, 45700.0, 0, 0), "
                        "('M2', 2, 'R', 'C', 2.0, 45710.0, 45710.0, 0, 0), ('M3', 2, 'R', 'D', 2.0, 45720.0, 45720.0, 0, 1)"));
    // Plog files live in the file database, not the general one. F1 is live and F2 is deleted,
    // both under P1.
    ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(
        QStringLiteral("Insert Into PlogFile (GUIDKey, PlogGUID, FileName, IsDelete) Values ('F1', 'P1', 'a', 0), "
                       "('F2', 'P1', 'b', 1)")));

    // Builds a record whose only set field is its key; CMask here just serves as a type that
    // carries a key.
    auto keyed = [](const char* key) {
        auto* m = new CMask;
        m->SetGUIDKey(QString::fromLatin1(key));
        return std::unique_ptr<CBaseData>(m);
    };
    // The count for G is 2: it includes the deleted S2, matching the step read.
    EXPECT_EQ(m_doc->GetDataCount(DT_GOALMIDDLESTEP, keyed("G").get()), 2);
    // The count for GRP is 2: the deleted P2 is not counted.
    EXPECT_EQ(m_doc->GetDataCount(DT_PLOGGROUP, keyed("GRP").get()), 2);
    EXPECT_EQ(m_doc->GetDataCount(DT_MASK_COUNT_CHILD, keyed("C").get()), 2);
    // The date 45705 lies between M1's day 45700 and M2's day 45710, so only one of the two live R
    // masks counts.
    EXPECT_EQ(m_doc->GetDataCount(DT_MASK_COUNT_REPEAT, keyed("R").get(), nullptr, COleDateTime(45705.0)), 1);
    // Only the live F1 counts.
    EXPECT_EQ(m_doc->GetDataCount(DT_PLOGFILE, keyed("P1").get()), 1);
    // With no parent record, every live plog counts: P1 and P3.
    EXPECT_EQ(m_doc->GetDataCount(DT_PLOG), 2);
    // The hostile key must match no group, rather than all of them.
    EXPECT_EQ(m_doc->GetDataCount(DT_PLOGGROUP, keyed("x' or '1'='1").get()), 0);
}
