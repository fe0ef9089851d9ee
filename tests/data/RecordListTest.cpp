// Record lists: the owning result list and the child list of sheets, links
// and goals.
#include <gtest/gtest.h>

#include "data/GoalSet.h"
#include "data/MainTask.h"
#include "data/MiddleStep.h"
#include "data/RecordPtrList.h"

namespace {

// Counts CountedTask destructions. Tests set it to zero before the steps whose deletions they
// count.
int g_deleted = 0;

// A record that counts its destruction, to see who deletes what.
struct CountedTask : CMainTask {
    explicit CountedTask(const char* key) { SetGUIDKey(QString::fromLatin1(key)); }
    ~CountedTask() override { ++g_deleted; }
};

// Returns a heap step that is not yet in any list, with the given key and deleted flag.
CMiddleStep* Step(const char* key, int isDelete)
{
    auto* step = new CMiddleStep;
    step->SetGUIDKey(QString::fromLatin1(key));
    step->IsDelete = isDelete;
    return step;
}

// A goal whose steps are live, deleted, live.
struct GoalWithSteps : ::testing::Test {
    // Members are initialised before SetUp runs, so the three steps already exist. They are added
    // in the order A, B, C.
    void SetUp() override
    {
        for (CMiddleStep* step : {first, second, third})
            goal.AddDataPos(step);
    }
    CMiddleStep* first = Step("A", 0);
    CMiddleStep* second = Step("B", 1);
    CMiddleStep* third = Step("C", 0);
    CGoalSet goal;
};

} // namespace

TEST_F(GoalWithSteps, CountingAndIndexingSkipDeletedChildren)
{
    // Count and index look only at live children: A and C count, so the count is 2 and GetAt(1) is
    // C. Indexes 2 and -1 fall outside and give nullptr instead of failing.
    EXPECT_EQ(goal.GetCount(), 2);
    EXPECT_EQ(goal.GetAt(0), first);
    EXPECT_EQ(goal.GetAt(1), third);
    EXPECT_EQ(goal.GetAt(2), nullptr);
    EXPECT_EQ(goal.GetAt(-1), nullptr);

    // Iteration sees every child.
    std::vector<CBaseData*> seen;
    for (RecordPos pos = goal.GetHeadPosition(); pos;)
        seen.push_back(goal.GetNextData(pos));
    EXPECT_EQ(seen, (std::vector<CBaseData*>{first, second, third}));
}

TEST_F(GoalWithSteps, DeleteAtOnlyMarks)
{
    // Marking A leaves the child list at three entries. Live index 0 now reaches C, because both A
    // and B are flagged.
    goal.DeleteAt(0);
    EXPECT_EQ(first->IsDelete, 1);
    EXPECT_EQ(goal.GetCount(), 1);
    EXPECT_EQ(goal.GetChildCount(), 3);
    EXPECT_EQ(goal.GetAt(0), third);
    goal.DeleteAt(5);  // past the live children: nothing
    EXPECT_EQ(goal.GetCount(), 1);
}

TEST_F(GoalWithSteps, RemoveChildrenCountsDeletedEntries)
{
    // This index counts every child, so 1 removes B, the deleted one. The live count stays 2 while
    // the child count drops to 2.
    goal.RemoveChildren(1);
    ASSERT_EQ(goal.GetChildCount(), 2);
    EXPECT_EQ(goal.GetChildAt(0), first);
    EXPECT_EQ(goal.GetChildAt(1), third);
    EXPECT_EQ(goal.GetCount(), 2);

    // Passing -1 removes every child, and an empty list reports head position 0.
    goal.RemoveChildren(-1);
    EXPECT_EQ(goal.GetChildCount(), 0);
    EXPECT_EQ(goal.GetHeadPosition(), 0);
}

TEST(RecordPtrList, FindByKeyIsExact)
{
    // The null entry at the head must be skipped without being dereferenced while the list is
    // searched.
    CRecordPtrList list;
    list.AddTail(nullptr);
    list.AddTail(new CountedTask("0F8E-AB"));
    list.AddTail(new CountedTask("0F8E-CD"));

    CMainTask probe;
    probe.SetGUIDKey(QStringLiteral("0f8e-ab"));
    // Keys match only with exact case: "0f8e-ab" does not find "0F8E-AB", and a null probe finds
    // nothing.
    EXPECT_EQ(list.FindByKey(&probe), 0);
    EXPECT_EQ(list.FindByKey(nullptr), 0);
    probe.SetGUIDKey(QStringLiteral("0F8E-CD"));
    const RecordPos pos = list.FindByKey(&probe);
    ASSERT_NE(pos, 0);
    EXPECT_EQ(list.GetAt(pos)->GetGUIDKey(), QStringLiteral("0F8E-CD"));

    g_deleted = 0;
    // TRUE deletes the removed record, so the counter goes to 1 and the count drops from 3 to 2,
    // with the null entry still there.
    list.RemoveByKey(&probe, TRUE);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(list.GetCount(), 2);
    list.RemoveByKey(&probe, TRUE);  // no longer there: nothing
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(RecordPtrList, OwnershipOfRemoveAndTransfer)
{
    g_deleted = 0;
    {
        CRecordPtrList result;
        result.AddTail(new CountedTask("1"));
        result.AddTail(new CountedTask("2"));
        result.AddTail(new CountedTask("3"));

        CRecordPtrList kept;
        // Appending a list copies its pointers. RemoveAll(FALSE) then empties result without
        // deleting them, so only kept deletes them later, once.
        kept.AddTail(result);
        result.RemoveAll(FALSE);
        EXPECT_EQ(g_deleted, 0);
        EXPECT_TRUE(result.IsEmpty());
        ASSERT_EQ(kept.GetCount(), 3);

        kept.RemoveAt(0, TRUE);  // no position: nothing
        EXPECT_EQ(kept.GetCount(), 3);
        CBaseData* head = kept.GetHead();
        // FALSE only detaches the record, so the test deletes it itself and the counter goes from
        // 0 to 1.
        kept.RemoveAt(kept.GetHeadPosition(), FALSE);
        EXPECT_EQ(g_deleted, 0);
        delete head;
        EXPECT_EQ(g_deleted, 1);

        // Walking and removing: RemoveIf keeps the others in order.
        kept.AddTail(new CountedTask("4"));
        // RemoveIf deletes the record it drops, so the counter goes from 1 to 2.
        kept.RemoveIf([](CBaseData* r) { return r->GetGUIDKey() == QLatin1String("3"); });
        EXPECT_EQ(g_deleted, 2);
        QStringList keys;
        for (RecordPos pos = kept.GetHeadPosition(); pos;)
            keys << kept.GetNext(pos)->GetGUIDKey();
        EXPECT_EQ(keys, (QStringList{"2", "4"}));

        // Moving leaves kept empty, so only moved deletes the last two records: 2 + 2 = 4 at scope
        // end.
        CRecordPtrList moved(std::move(kept));
        EXPECT_TRUE(kept.IsEmpty());
        EXPECT_EQ(moved.GetCount(), 2);
    }
    // The list that held them last deleted the remaining two.
    EXPECT_EQ(g_deleted, 4);
}

TEST(DataList, AddDataTakesAListsRecords)
{
    CRecordPtrList read;
    read.AddTail(Step("X", 0));
    read.AddTail(Step("Y", 1));
    CGoalSet goal;
    // AddData takes every record, including Y, which is flagged deleted. That gives two children
    // but one live one. read is emptied with FALSE so the records are not deleted by read as well.
    goal.AddData(read);
    read.RemoveAll(FALSE);
    EXPECT_EQ(goal.GetChildCount(), 2);
    EXPECT_EQ(goal.GetCount(), 1);
    // Added as the third child, the new step gets position 3.
    EXPECT_EQ(goal.AddDataPos(Step("Z", 0)), 3);
}
