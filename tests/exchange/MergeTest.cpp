// The merge rule, the table-by-table merge (weekly plans, goals, the older
// layout), exchange-file records, date texts, duplicate roles and the seam.
#include "ExchangeKit.h"

#include "data/AddressBook.h"
#include "data/AddressGroup.h"
#include "data/GoalSet.h"
#include "data/MainTask.h"
#include "data/MiddleStep.h"
#include "data/Schema.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"
#include "exchange/KeyList.h"

using namespace exchangetest;

namespace {

// The tests work on the fixture's local document m_doc and its incoming database m_in, through
// helpers such as Put, Value, Count and Exec; this class adds nothing to them.
class MergeTest : public ExchangeFixture
{
};

// The modify time given to local and incoming rows; kMerge, a month later, is the merge time a
// merge stamps on what it writes, so a stamped row can be told from an untouched one.
const COleDateTime kMergeT = COleDateTime(2025, 2, 1, 10, 0, 0);
const COleDateTime kMerge = COleDateTime(2025, 3, 7, 9, 0, 0);

// Each case traces one branch: NEW has no local row and is inserted still deleted with ModifyTime
// kMerge; SAME ties at kMergeT and keeps the local text and time; LATER is one second newer and is
// replaced and stamped; EARLIER, one second older, and INVALID, with no valid time, keep the local
// row.
TEST_F(MergeTest, TheRuleInsertsNewKeysAndReplacesOnlyLaterRows)
{
    struct Case {
        const char* key;
        bool local;
        COleDateTime incoming;
        int isDelete;
        const char* content;
        COleDateTime modified;
    };
    // Built in a lambda so the invalid time can be const; a default COleDateTime would not carry
    // the invalid status.
    const COleDateTime invalid = [] {
        COleDateTime t;
        t.SetStatus(COleDateTime::invalid);
        return t;
    }();
    const Case cases[] = {
        {"NEW", false, kMergeT, 1, "incoming", kMerge}, // inserted deleted, stamped
        {"SAME", true, kMergeT, 0, "local", kMergeT},        // a tie never replaces
        {"LATER", true, kMergeT + COleDateTimeSpan(0, 0, 0, 1), 0, "incoming", kMerge},
        {"EARLIER", true, kMergeT - COleDateTimeSpan(0, 0, 0, 1), 0, "local", kMergeT},
        {"INVALID", true, invalid, 0, "local", kMergeT},
    };
    // The local row is written first at kMergeT, so every incoming row meets it when compared,
    // except NEW's, which has none.
    for (const Case& c : cases) {
        if (c.local)
            Put<CMainTask>(nullptr, QLatin1StringView(c.key), QStringLiteral("local"), kMergeT);
        Put<CMainTask>(&m_in, QLatin1StringView(c.key), QStringLiteral("incoming"), c.incoming, c.isDelete);
    }
    CMergeDB merge(*m_doc);
    merge.SetMergeTime(kMerge);
    EXPECT_EQ(merge.ImportData(&m_in, DT_MAINTASK), CMergeDB::ResultDone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Value(QStringLiteral("Select count(*) From MainTask Where GUIDKey = ?"), {QString::fromLatin1(c.key)}),
                  QStringLiteral("1"));
        EXPECT_EQ(Value(QStringLiteral("Select Content From MainTask Where GUIDKey = ?"), {QString::fromLatin1(c.key)}),
                  QLatin1StringView(c.content));
        // ModifyTime is compared as a day count; 1e-9 of a day is under a tenth of a millisecond,
        // tight enough to tell kMerge from kMergeT.
        EXPECT_NEAR(Value(QStringLiteral("Select ModifyTime From MainTask Where GUIDKey = ?"), {QString::fromLatin1(c.key)})
                        .toDouble(),
                    c.modified.m_dt, 1e-9);
    }
    EXPECT_EQ(Value(QStringLiteral("Select IsDelete From MainTask Where GUIDKey = 'NEW'")), QStringLiteral("1"));
}

// 0.4 / 86400 of a day is 0.4 seconds, so the incoming time falls in the same whole second as the
// local one and is skipped, while one full second later replaces.
TEST_F(MergeTest, TheExchangeFileRuleComparesWholeSeconds)
{
    Put<CMainTask>(nullptr, QStringLiteral("K"), QStringLiteral("local"), kMergeT);
    CMergeDB merge(*m_doc);
    ASSERT_TRUE(merge.LoadLocalKeys(DT_MAINTASK));
    CMainTask task;
    task.SetGUIDKey(QStringLiteral("K"));
    task.SetModifyTime(COleDateTime(kMergeT.m_dt + 0.4 / 86400.0)); // same second
    EXPECT_EQ(merge.CompareWithLocal(&task, 1), CMergeDB::RuleSkip);
    task.SetModifyTime(kMergeT + COleDateTimeSpan(0, 0, 0, 1));
    EXPECT_EQ(merge.CompareWithLocal(&task, 1), CMergeDB::RuleReplace);
    // The span the exchange file passes moves the local times back.
    const COleDateTimeSpan hour(0, 1, 0, 0);
    // With the one-hour span the local time is read as kMergeT minus an hour, so an incoming time
    // half an hour before kMergeT is still later and replaces.
    ASSERT_TRUE(merge.LoadLocalKeys(DT_MAINTASK, &hour));
    task.SetModifyTime(kMergeT - COleDateTimeSpan(0, 0, 30, 0));
    EXPECT_EQ(merge.CompareWithLocal(&task, 1), CMergeDB::RuleReplace);
    // Type -1 loads no local keys, so K is no longer known and the same record becomes an insert.
    ASSERT_TRUE(merge.LoadLocalKeys(-1));
    EXPECT_EQ(merge.CompareWithLocal(&task, 1), CMergeDB::RuleInsert);
}

// Both plans carry a copy of the same role ROLE flagged as new; the merge must write it once and
// point both links at it, while the goals get fresh keys stamped with kMerge.
TEST_F(MergeTest, TwoIncomingPlansSharingANewRoleInsertItOnce)
{
    CWLRole role;
    role.SetGUIDKey(QStringLiteral("ROLE"));
    role.Content = QStringLiteral("가족");
    for (const char* key : {"W1", "W2"}) {
        CWeeklyVellicor week;
        week.SetModifyTime(kMergeT);
        week.StartDate = At(2025, 2, 2);
        week.EndDate = At(2025, 2, 8);
        auto* link = new CWLLink;
        link->SetGUIDKey(QStringLiteral("L") + QLatin1StringView(key));
        link->Role = std::make_unique<CWLRole>(role);
        link->NewRole = 1;
        auto* goal = new CWLGoal;
        goal->SetGUIDKey(QStringLiteral("G") + QLatin1StringView(key));
        goal->Content = QStringLiteral("저녁 식사");
        link->AddDataPos(goal);
        week.AddDataPos(link);
        ASSERT_EQ(m_doc->NewData(&week, QLatin1StringView(key), &m_in), 0);
    }
    CMergeDB merge(*m_doc);
    merge.SetMergeTime(kMerge);
    EXPECT_EQ(merge.ImportData(&m_in, DT_WEEKLYVELLICOR), CMergeDB::ResultDone);
    EXPECT_EQ(Count(QStringLiteral("WeeklyVellicor")), 2);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From WLRole Where GUIDKey = 'ROLE'")), QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(RoleGUIDKey) From WLLink")), QStringLiteral("ROLE,ROLE"));
    // The goals came under new keys, stamped with the merge time.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From WLGoal Where GUIDKey Not In ('GW1', 'GW2') And ModifyTime = ?"),
                    {CSqlValue(kMerge)}),
              QStringLiteral("2"));
}

TEST_F(MergeTest, GoalsComeWithTheirLiveStepsOnly)
{
    // steps lists each middle step's IsDelete flag; step keys are the goal's key plus a count from
    // 1, so THREE with {0, 1, 0} gives THREE1, THREE2 and THREE3 with the second deleted.
    auto goal = [&](const char* key, QList<int> steps) {
        CGoalSet g;
        g.Content = QLatin1StringView(key);
        g.SetModifyTime(kMergeT);
        int n = 0;
        for (int deleted : steps) {
            auto* step = new CMiddleStep;
            step->SetGUIDKey(QLatin1StringView(key) + QString::number(++n));
            step->Content = QStringLiteral("단계 %1").arg(n);
            step->LimitDateStep = At(2025, 4, n);
            step->IsDelete = deleted;
            g.AddDataPos(step);
        }
        ASSERT_EQ(m_doc->NewData(&g, QLatin1StringView(key), &m_in), 0);
    };
    // BARE has no steps, GONE only a deleted one; both goals still arrive, without steps, and only
    // THREE1 and THREE3 come with THREE.
    goal("BARE", {});
    goal("THREE", {0, 1, 0});
    goal("GONE", {1});
    CMergeDB merge(*m_doc);
    merge.SetMergeTime(kMerge);
    EXPECT_EQ(merge.ImportData(&m_in, DT_GOAL), CMergeDB::ResultDone);
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(GUIDKey) From (Select GUIDKey From Goal Order By GUIDKey)")),
              QStringLiteral("BARE,GONE,THREE"));
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(GUIDKey) From (Select GUIDKey From GoalMiddleStep Order By "
                                   "GUIDKey)")),
              QStringLiteral("THREE1,THREE3"));
}

// A general-data file of version 100: weekly roles in the table Role, middle
// steps without keys.
void MakeVersion100(const QString& path)
{
    // Every general-file table of the current schema is made except the weekly WL tables,
    // GoalMiddleStep, Mask and types from DT_GOOGLEINFO on; the old Role and keyless
    // GoalMiddleStep take their place.
    QFile::remove(path);
    CQDDatabase db;
    ASSERT_TRUE(db.OpenFile(path, QString(), CQDDatabase::CreateNew));
    for (const SchemaTable& t : GetSchemaTables()) {
        const QString name = QLatin1StringView(t.name);
        if (t.file != SchemaGeneralFile || t.dataType >= DT_GOOGLEINFO || name.startsWith(u"WL")
            || name == u"GoalMiddleStep" || name == u"Mask")
            continue;
        ASSERT_TRUE(CreateSchemaTable(db, t)) << t.name;
    }
    // One row per plan, keyed by the plan's key: seven Role columns, each followed by three Target
    // columns, 29 columns in all.
    QString role = QStringLiteral("Create Table Role (RoleGUIDKey text(36)");
    for (int i = 1; i <= 7; ++i) {
        role += QStringLiteral(", Role%1 memo").arg(i);
        for (int j = 1; j <= 3; ++j)
            role += QStringLiteral(", Target%1_%2 memo").arg(i).arg(j);
    }
    for (const QString& sql :
         {role + u')',
          QStringLiteral("Create Table GoalMiddleStep (GoalGUIDKey text(36), MiddleStep memo, LimitDateStep datetime)"),
          QStringLiteral("Delete From UserInfo Where VariableName = 'DatabaseVersion'"),
          QStringLiteral("Insert Into UserInfo Values ('DatabaseVersion', '100')"),
          QStringLiteral("Insert Into WeeklyVellicor Values ('S1', 45600.0, 45700.0, '', '', '', '', 45690.0, 45696.0, 0)"),
          QStringLiteral("Insert Into Role (RoleGUIDKey, Role1, Target1_1, Target1_2, Role2) Values ('S1', '업무', "
                         "'보고서', '회의', '가족')"),
          QStringLiteral("Insert Into Goal Values ('G1', 45600.0, 45700.0, '자격증', '사명', 0)"),
          QStringLiteral("Insert Into GoalMiddleStep Values ('G1', '교재 구입', 45710.0)"),
          QStringLiteral("Insert Into GoalMiddleStep Values ('G1', '시험 접수', 45720.0)")})
        ASSERT_TRUE(db.QueryExecute(sql)) << sql.toStdString();
}

// Opened read-only and untrusted as an incoming file would be; SetIncomingVersion(100) makes the
// merge read Role columns as links with goals and keyless steps as middle steps.
TEST_F(MergeTest, AVersion100FileIsReadInItsOldLayout)
{
    m_in.Close();
    MakeVersion100(m_inPath);
    ASSERT_TRUE(m_in.OpenFile(m_inPath, QString(), CQDDatabase::ReadOnlyUntrusted));
    CMergeDB merge(*m_doc);
    merge.SetMergeTime(kMerge);
    merge.SetIncomingVersion(100);
    EXPECT_EQ(merge.ImportData(&m_in, DT_WLROLE), CMergeDB::ResultDone); // no such table there
    EXPECT_EQ(merge.ImportData(&m_in, DT_WEEKLYVELLICOR), CMergeDB::ResultDone);
    EXPECT_EQ(merge.ImportData(&m_in, DT_GOAL), CMergeDB::ResultDone);

    EXPECT_EQ(Value(QStringLiteral("Select count(*) From WeeklyVellicor Where GUIDKey = 'S1'")), QStringLiteral("1"));
    // Role1 and Role2 become two links in that order, and Role1's two targets become WLGoal rows;
    // the empty columns give nothing.
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(r.Content, ',') From (Select * From WLLink Order By RoleOrder) l "
                                   "Join WLRole r On l.RoleGUIDKey = r.GUIDKey")),
              QStringLiteral("업무,가족"));
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(Content, ',') From (Select Content From WLGoal Order By "
                                   "Content)")),
              QStringLiteral("보고서,회의"));
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(Content, ',') From (Select Content From GoalMiddleStep Where "
                                   "GoalGUIDKey = 'G1' Order By LimitDateStep)")),
              QStringLiteral("교재 구입,시험 접수"));
}

// Mode 1 writes fourteen digits with the time, mode 0 eight digits for the day; a zero date writes
// "0" and an invalid one an empty text.
TEST_F(MergeTest, DateTexts)
{
    const COleDateTime at(2025, 3, 7, 14, 5, 9);
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(CMergeDB::FormatDateText(COleDateTime(0.0), 1), QStringLiteral("0"));
    EXPECT_EQ(CMergeDB::FormatDateText(at, 1), QStringLiteral("20250307140509"));
    EXPECT_EQ(CMergeDB::FormatDateText(at, 0), QStringLiteral("20250307"));
    EXPECT_EQ(CMergeDB::FormatDateText(invalid, 1), QString());

    CMergeDB merge(*m_doc);
    EXPECT_EQ(merge.ParseDateText(QStringLiteral("20250307140509")), at);
    EXPECT_EQ(merge.GetParsedDate(), at);
    // Eight digits parse as midnight of that day; seven digits, "0" or an empty text give the zero
    // date.
    EXPECT_EQ(merge.ParseDateText(QStringLiteral("20250307")), COleDateTime(2025, 3, 7, 0, 0, 0));
    for (const char* text : {"2025030", "0", ""})
        EXPECT_EQ(merge.ParseDateText(QLatin1StringView(text)).m_dt, 0.0) << text;
}

// An incoming group is matched to a local one by its Content, not its key: PHONEGROUP meets the
// blank file's own group of the same name, so it writes nothing and only records the pair of keys.
TEST_F(MergeTest, ExchangeRecordsKeepLocalGroupsAndListWhatToWrite)
{
    // The blank file's own contact group "가족".
    const QString local = QStringLiteral("EECBA2FB-2DAE-4ADD-A170-3C7DA967702C");
    ASSERT_EQ(Value(QStringLiteral("Select Content From AddressGroup Where GUIDKey = ?"), {local}),
              QStringLiteral("가족"));

    CMergeDB merge(*m_doc);
    CKeyList keys;
    merge.SetKeyList(&keys);
    merge.SetConnections(&Db(), nullptr);
    std::vector<CSyncChange> changes;
    const int source = 1;

    CAddressGroup incoming;
    incoming.SetGUIDKey(QStringLiteral("PHONEGROUP"));
    incoming.Content = QStringLiteral("가족");
    ASSERT_TRUE(merge.LoadLocalKeys(DT_ADDRESSGROUP));
    merge.MergeSyncRecord(&incoming, &source, changes);
    EXPECT_TRUE(changes.empty());
    ASSERT_EQ(merge.GetGroupKeyPairs().size(), 1);
    EXPECT_EQ(merge.GetGroupKeyPairs().front(), qMakePair(QStringLiteral("PHONEGROUP"), local));

    CAddressBook contact;
    contact.SetGUIDKey(QStringLiteral("C1"));
    contact.Name = QStringLiteral("김");
    contact.Memo = QStringLiteral("a\r\nb\nc");
    contact.Group.SetGUIDKey(QStringLiteral("PHONEGROUP"));
    ASSERT_TRUE(merge.LoadLocalKeys(DT_ADDRESSBOOK));
    merge.MergeSyncRecord(&contact, &source, changes);
    // The contact is a new key, so one change of kind 0 points at the record itself, already
    // rewritten: its group key mapped through the pair and each bare line feed of its memo made a
    // carriage return and line feed.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, 0);
    EXPECT_EQ(changes[0].record, &contact);
    EXPECT_EQ(contact.Group.GetGUIDKey(), local);
    EXPECT_EQ(contact.Memo, QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(keys.Keys(), (std::list<QString>{QStringLiteral("C1")}));
    // Nothing was written: applying the list is the caller's.
    EXPECT_EQ(Count(QStringLiteral("AddressBook")), 0);

    // No source handle: nothing at all.
    changes.clear();
    merge.MergeSyncRecord(&contact, nullptr, changes);
    EXPECT_TRUE(changes.empty());
}

// A 40-character key is kept cut to 37 characters and stands first in Keys, after A and B added
// earlier.
TEST_F(MergeTest, KeyList)
{
    CKeyList keys;
    keys.AddKey(QStringLiteral("A"));
    keys.AddKey(QStringLiteral("B"));
    keys.AddKey(QString(40, u'x'));
    EXPECT_EQ(keys.Keys().front().size(), 37);
    // Removal matches case: "a" finds nothing and returns 0, "A" removes one key and leaves two.
    EXPECT_EQ(keys.RemoveKey(QStringLiteral("a")), 0);
    EXPECT_EQ(keys.RemoveKey(QStringLiteral("A")), 1);
    EXPECT_EQ(keys.GetCount(), 2);
}

// first and copy share the text 업무 and L1 points at copy; MergeOtherEditionDB(1) must leave first
// and other live in rowid order, move L1 to first and show no message.
TEST_F(MergeTest, DuplicateRolesAreRemovedAndTheirLinksMoved)
{
    EXPECT_TRUE(dynamic_cast<CMergeDB*>(GetDocMergeFactory()(*m_doc).get()));
    CWLRole first, copy, other;
    first.Content = copy.Content = QStringLiteral("업무");
    other.Content = QStringLiteral("가족");
    for (CWLRole* r : {&first, &copy, &other})
        ASSERT_EQ(m_doc->NewData(r), 0);
    Exec(QStringLiteral("Insert Into WLLink Values ('L1', 2.0, 2.0, 'S1', ?, 0, 0)"), {copy.GetGUIDKey()});
    EXPECT_EQ(m_doc->MergeOtherEditionDB(1), 1);
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(GUIDKey) From (Select GUIDKey From WLRole Where IsDelete = 0 "
                                   "Order By rowid)")),
              first.GetGUIDKey() + u',' + other.GetGUIDKey());
    EXPECT_EQ(Value(QStringLiteral("Select RoleGUIDKey From WLLink")), first.GetGUIDKey());
    EXPECT_TRUE(Messages().isEmpty());
}

} // namespace
