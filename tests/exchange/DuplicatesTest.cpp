// Duplicate removal: which members make two records of a kind equal, which
// one survives, and that a failure changes nothing.
#include "ExchangeKit.h"

#include <functional>

#include "data/AddressBook.h"
#include "common/TextUtil.h"
#include "data/DataType.h"
#include "data/GoalSet.h"
#include "data/MainTask.h"
#include "data/MiddleStep.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/WLGoal.h"

using namespace exchangetest;

namespace {

class DuplicatesTest : public ExchangeFixture
{
protected:
    // IsDelete of each key, in the order given.
    QString States(const QString& table, const QStringList& keys)
    {
        // Concatenates each key's IsDelete value in the order the keys are given. For example,
        // "01" means the first record was kept and the second marked deleted.
        QString states;
        for (const QString& key : keys)
            states += Value(QStringLiteral("Select IsDelete From ") + table + QStringLiteral(" Where GUIDKey=?"), {key});
        return states;
    }
};

// Gives every task the same content, so only the day and the priority vary between cases.
void FillTask(CPrimaryTask& t, const COleDateTime& day, int priority)
{
    t.Content = QStringLiteral("보고서");
    t.TaskDate = day;
    t.Priority = WORD(priority);
}

void FillAppointment(CSchedule& s, const COleDateTime& start, int category)
{
    s.Content = QStringLiteral("회의");
    s.StartTime = start;
    s.EndTime = start + COleDateTimeSpan(0, 1, 0, 0);
    s.Category = category;
}

// The goal's content and mission are fixed, so only its steps decide whether two goals are equal.
void FillGoal(CGoalSet& g, const QStringList& steps)
{
    g.Content = QStringLiteral("건강");
    g.Mission = QStringLiteral("m");
    // Steps are read in the order of their dates.
    int day = 0;
    for (const QString& text : steps) {
        auto* step = new CMiddleStep;
        step->Content = text;
        // Each step's limit date is one day after the previous one, so the list order is the date
        // order, and a swapped list gives a different sequence.
        step->LimitDateStep = COleDateTime(2025, 4, 1 + day++, 0, 0, 0);
        g.AddDataPos(step);
    }
}

// Name and mobile phone are fixed, so only the memo and Solar vary between cases.
void FillContact(CAddressBook& a, const QString& memo, int solar)
{
    a.Name = QStringLiteral("홍길동");
    a.MobilePhone = QStringLiteral("010-1234-5678");
    a.Memo = memo;
    a.Solar = solar;
}

// Stores two records of one kind, each filled by its own call.
template <typename T, typename F1, typename F2>
QStringList StorePair(CTrellaneDoc& doc, F1 fill1, F2 fill2)
{
    // Both records must be stored with result 0. The keys come back in store order, which need not
    // be query order.
    T a, b;
    fill1(a);
    fill2(b);
    EXPECT_EQ(doc.NewData(&a), 0);
    EXPECT_EQ(doc.NewData(&b), 0);
    return {a.GetGUIDKey(), b.GetGUIDKey()};
}

TEST_F(DuplicatesTest, RecordsEqualInTheComparedMembersAreRemoved)
{
    struct Case {
        const char* name;
        int dataType;
        std::function<QStringList(CTrellaneDoc&)> store;
        bool removed; // the later of the two in query order
    };
    const COleDateTime day(2025, 3, 10, 9, 0, 0);
    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    const QStringList ba{QStringLiteral("b"), QStringLiteral("a")};
    // Tasks are compared by day, ignoring the time, and by priority. Schedules are compared to the
    // minute and by category, goals by their steps in order, and contacts by every text and Solar.
    const Case cases[] = {
        {"tasks equal but for the time of day", DT_PRIMARYTASK,
         [&](CTrellaneDoc& d) {
             // A start five hours later on the same day still counts as a duplicate.
             return StorePair<CPrimaryTask>(d, [&](auto& r) { FillTask(r, day, 3); },
                                            [&](auto& r) { FillTask(r, day + COleDateTimeSpan(0, 5, 0, 0), 3); });
         },
         true},
        {"tasks of different priority", DT_PRIMARYTASK,
         [&](CTrellaneDoc& d) {
             return StorePair<CPrimaryTask>(d, [&](auto& r) { FillTask(r, day, 3); }, [&](auto& r) { FillTask(r, day, 4); });
         },
         false},
        {"schedules starting in the same minute", DT_SCHEDULE,
         [&](CTrellaneDoc& d) {
             // Starts at seconds 10 and 50 of the same minute are treated as equal.
             return StorePair<CSchedule>(d, [&](auto& r) { FillAppointment(r, COleDateTime(2025, 3, 10, 10, 0, 10), 0); },
                                         [&](auto& r) { FillAppointment(r, COleDateTime(2025, 3, 10, 10, 0, 50), 0); });
         },
         true},
        {"schedules of different category", DT_SCHEDULE,
         [&](CTrellaneDoc& d) {
             return StorePair<CSchedule>(d, [&](auto& r) { FillAppointment(r, day, 0); },
                                         [&](auto& r) { FillAppointment(r, day, 2); });
         },
         false},
        {"goals with the same steps", DT_GOAL,
         [&](CTrellaneDoc& d) {
             return StorePair<CGoalSet>(d, [&](auto& r) { FillGoal(r, ab); }, [&](auto& r) { FillGoal(r, ab); });
         },
         true},
        {"goals with the steps swapped", DT_GOAL,
         [&](CTrellaneDoc& d) {
             return StorePair<CGoalSet>(d, [&](auto& r) { FillGoal(r, ab); }, [&](auto& r) { FillGoal(r, ba); });
         },
         false},
        {"contacts equal in every text and Solar", DT_ADDRESSBOOK,
         [&](CTrellaneDoc& d) {
             return StorePair<CAddressBook>(d, [&](auto& r) { FillContact(r, QString(), 1); },
                                            [&](auto& r) { FillContact(r, QString(), 1); });
         },
         true},
        {"contacts differing only in Memo", DT_ADDRESSBOOK,
         [&](CTrellaneDoc& d) {
             return StorePair<CAddressBook>(d, [&](auto& r) { FillContact(r, QString(), 1); },
                                            [&](auto& r) { FillContact(r, QStringLiteral("x"), 1); });
         },
         false},
        // Unescaped, each pair would give one key.
        {"contacts whose texts differ only in where a separator falls", DT_ADDRESSBOOK,
         [&](CTrellaneDoc& d) {
             // Moving the 0x1f from the end of NickName into Company keeps the joined characters
             // the same, yet the pair must be kept.
             return StorePair<CAddressBook>(d,
                                            [&](auto& r) {
                                                FillContact(r, QString(), 1);
                                                r.NickName = QStringLiteral("a\x1f");
                                            },
                                            [&](auto& r) {
                                                FillContact(r, QString(), 1);
                                                r.NickName = QStringLiteral("a");
                                                r.Company = QStringLiteral("\x1f");
                                            });
         },
         false},
        {"contacts whose memo is a separator in one and its escape in the other", DT_ADDRESSBOOK,
         [&](CTrellaneDoc& d) {
             // A memo of backslash followed by u in one record and a lone 0x1f in the other must
             // stay distinct.
             return StorePair<CAddressBook>(d, [&](auto& r) { FillContact(r, QStringLiteral("\\u"), 1); },
                                            [&](auto& r) { FillContact(r, QStringLiteral("\x1f"), 1); });
         },
         false},
        {"contacts differing only in Solar", DT_ADDRESSBOOK,
         [&](CTrellaneDoc& d) {
             return StorePair<CAddressBook>(d, [&](auto& r) { FillContact(r, QString(), 1); },
                                            [&](auto& r) { FillContact(r, QString(), 0); });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = GetTableName(c.dataType);
        // Both the kind's table and the goal steps are emptied, so only this case's pair is
        // present.
        Exec(QStringLiteral("Delete From ") + table);
        Exec(QStringLiteral("Delete From GoalMiddleStep"));
        c.store(*m_doc);
        CRecordPtrList live;
        ASSERT_EQ(m_doc->GetData(c.dataType, live), 0);
        // The keys are taken in the order GetData returns the records; "later" in the expectation
        // refers to this order.
        const QStringList ordered = Keys(live);
        ASSERT_EQ(ordered.size(), 2);
        // The merge call runs the duplicate removal and returns 1 in every case.
        EXPECT_EQ(m_doc->MergeOtherEditionDB(1), 1);
        EXPECT_EQ(States(table, ordered), c.removed ? QStringLiteral("01") : QStringLiteral("00"));
    }
    // No case shows any message.
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(DuplicatesTest, OfThreeEqualRecordsTheFirstInQueryOrderStays)
{
    CMainTask a, b, c;
    for (CMainTask* t : {&a, &b, &c}) {
        t->Content = QStringLiteral("같음");
        t->SetModifyTime(COleDateTime(2025, 1, 1, 0, 0, 0));
    }
    // The later create time puts a first in the read, although it is stored first.
    a.SetCreateTime(COleDateTime(2025, 1, 2, 0, 0, 0)); // newest first in the read
    for (CMainTask* t : {&a, &b, &c})
        ASSERT_EQ(m_doc->NewData(t), 0);
    CRecordPtrList live;
    ASSERT_EQ(m_doc->GetData(DT_MAINTASK, live), 0);
    ASSERT_EQ(Keys(live).first(), a.GetGUIDKey());

    CMergeDB(*m_doc).RemoveDuplicateData(DT_MAINTASK);
    // a stays, and b and c are marked deleted, giving "011".
    EXPECT_EQ(States(QStringLiteral("MainTask"), {a.GetGUIDKey(), b.GetGUIDKey(), c.GetGUIDKey()}),
              QStringLiteral("011"));
    // Both removed records get TestNow() as their modify time.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From MainTask Where IsDelete = 1 And ModifyTime = ?"),
                    {CSqlValue(TestNow())}),
              QStringLiteral("2"));
}

TEST_F(DuplicatesTest, WeeklyGoalsAreEqualOnlyUnderOneLink)
{
    // Two goals "운동" under link L1, one under link L2 of another week.
    for (const auto& [key, link] : {std::pair{"G1", "L1"}, {"G2", "L1"}, {"G3", "L2"}})
        Exec(QStringLiteral("Insert Into WLGoal Values (?, 2.0, 2.0, ?, '운동', 0)"),
             {QString::fromLatin1(key), QString::fromLatin1(link)});
    // G1 and G2 share link L1, so G2 is removed. G3 has the same text but sits under L2 and is
    // kept.
    CMergeDB(*m_doc).RemoveDuplicateData(DT_WLGOAL);
    EXPECT_EQ(States(QStringLiteral("WLGoal"), {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}),
              QStringLiteral("010"));
}

TEST_F(DuplicatesTest, AFailureChangesNothing)
{
    CMainTask a, b, c, d;
    // Two duplicate pairs; only the second pair's update is refused by the trigger.
    a.Content = b.Content = QStringLiteral("x");
    c.Content = d.Content = QStringLiteral("y");
    for (CMainTask* t : {&a, &b, &c, &d})
        ASSERT_EQ(m_doc->NewData(t), 0);
    // The second removal fails: the first is rolled back with it.
    Exec(QStringLiteral("Create Trigger fail_second Before Update On MainTask When old.Content = 'y' Begin "
                        "Select Raise(Abort, 'refused'); End"));
    // IDS_10189 is expected when the removal fails.
    Expect(IDS_10189);
    LogSince log;
    CMergeDB(*m_doc).RemoveDuplicateData(DT_MAINTASK);
    // No record is marked deleted, because the removal of the x pair is undone along with the
    // failed one.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From MainTask Where IsDelete = 1")), QStringLiteral("0"));
    // The failure is also written to the log with "not removed".
    EXPECT_TRUE(log.Text().contains(QStringLiteral("not removed")));
}

} // namespace
