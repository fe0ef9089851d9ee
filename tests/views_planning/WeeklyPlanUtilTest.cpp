// The weekly plan's sheet rows, week tests, copies and store paths, on a
// real document.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../data/DocTestSupport.h"
#include "WeeklyPlanKit.h"
#include "common/DateUtil.h"
#include "support/FakeClockScope.h"
#include "support/ScriptedPrompt.h"
#include "views/planning/WeeklyPlanUtil.h"

using namespace weeklyplan;
using namespace weeklytest;

namespace {

// A Friday; kThisWeek is the Sunday that starts its week and kLastWeek is the Sunday seven days
// earlier.
const COleDateTime kNow(2025, 3, 7, 10, 0, 0);
const COleDateTime kThisWeek(2025, 3, 2, 0, 0, 0);
const COleDateTime kLastWeek(2025, 2, 23, 0, 0, 0);

// Each test gets a fresh document copied from the templates into its own temporary directory, with
// three stored roles.
class WeeklyPlanUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Prompt().Reset();
        ASSERT_TRUE(m_dir.isValid());
        m_doc = std::make_unique<CTrellaneDoc>(doctest::CopyTemplate("KVEData.vdb", m_dir.path()),
                                               doctest::CopyTemplate("KVEFile.vdb", m_dir.path()));
        // The roles are stored one by one, so each has the key the store gave it before the plans
        // use it.
        for (const char* name : {"가족", "직장", "친구"})
            m_roles.push_back(StoreRole(*m_doc, QString::fromUtf8(name)));
    }

    // Sorted keys of the live rows, so two snapshots can be compared.
    QStringList LiveKeys(const QString& table)
    {
        return Column(*m_doc, QStringLiteral("Select GUIDKey From %1 Where IsDelete = 0 Order By GUIDKey").arg(table));
    }

    // Declared first, so the fake clock is in place before the document is built and stays in
    // place until after it is gone.
    testsupport::CFakeClockScope m_clock{kNow};
    QTemporaryDir m_dir;
    std::unique_ptr<CTrellaneDoc> m_doc;
    std::vector<CWLRole> m_roles;
};

QList<int> Kinds(const QVector<SheetRow>& rows)
{
    QList<int> kinds;
    for (const SheetRow& row : rows)
        kinds << row.kind;
    return kinds;
}

// An empty role block: the role row, the goal band and three goal rows.
QList<int> EmptyBlock() { return {RowRole, RowGoalBand, RowGoal, RowGoal, RowGoal}; }

TEST(WeeklySheetRows, ShapeOfTheSheet)
{
    CWLRole a, b;
    a.Content = QStringLiteral("A");
    b.Content = QStringLiteral("B");
    const QList<int> head{RowPhysical, RowSocial, RowMental, RowSpiritual, RowRoleBand};

    // No plan: the four areas, the band and five empty blocks.
    QVector<SheetRow> rows = BuildSheetRows(nullptr);
    // 30 = 5 head rows + 5 empty blocks × 5 rows.
    ASSERT_EQ(rows.size(), 30);
    QList<int> expected = head;
    for (int i = 0; i < 5; ++i)
        expected += EmptyBlock();
    EXPECT_EQ(Kinds(rows), expected);

    // Four goals give one empty goal row; none give three. A link without a
    // role and deleted children are not shown.
    auto plan = MakePlan(kThisWeek, {{&a, {"1", "2", "3", "4"}}, {nullptr, {"x"}}, {&b, {}}, {&b, {"gone"}}});
    // Marks link 3, the second B link, as deleted; it must not be shown.
    static_cast<CWLLink*>(plan->GetChildAt(3))->IsDelete = 1;
    // Deletes goal "2", so link A shows 1, 3 and 4.
    static_cast<CWLGoal*>(static_cast<CWLLink*>(plan->GetChildAt(0))->GetChildAt(1))->IsDelete = 1;
    rows = BuildSheetRows(plan.get());
    expected = head;
    // A's block: three live goals plus one empty goal row.
    expected += {RowRole, RowGoalBand, RowGoal, RowGoal, RowGoal, RowGoal};
    // B has no goals, so its block has the same shape as an empty one.
    expected += EmptyBlock();
    for (int i = 0; i < 3; ++i)
        expected += EmptyBlock();
    EXPECT_EQ(Kinds(rows), expected);
    EXPECT_EQ(rows[0].text, QStringLiteral("p"));
    EXPECT_EQ(rows[3].text, QStringLiteral("sp"));
    EXPECT_EQ(rows[5].text, QStringLiteral("A"));
    // Rows 7–9 hold the three goals; row 10 is the empty goal row.
    EXPECT_EQ(rows[7].text + rows[8].text + rows[9].text + rows[10].text, QStringLiteral("134"));
    EXPECT_EQ(rows[11].text, QStringLiteral("B"));

    // Six roles: six filled blocks and one empty block.
    std::vector<RoleGoals> six(6, RoleGoals{&a, {}});
    rows = BuildSheetRows(MakePlan(kThisWeek, six).get());
    // Six filled blocks plus one empty block make 7 × 5 rows after the 5 head rows, i.e. 40.
    EXPECT_EQ(rows.size(), 5 + 7 * 5);
    EXPECT_EQ(rows.last().text, QString());
}

TEST(WeeklyPlanWeeks, OverlapAndSameWeek)
{
    CWeeklyVellicor plan;
    COleDateTime first, last;
    // first and last bound the week of kNow, Sunday 2 March to Saturday 8 March.
    GetWeekRange(kNow, first, last);
    struct Case {
        COleDateTime start;
        bool belongs;
        bool ofWeek;
    } cases[] = {
        {kThisWeek, true, true},
        {COleDateTime(2025, 3, 4, 0, 0, 0), true, false},   // not on a Sunday
        {COleDateTime(2025, 2, 24, 0, 0, 0), true, false},  // overlaps from the week before
        {kLastWeek, false, false},
        {COleDateTime(1900, 1, 1, 0, 0, 0), false, false},
    };
    // Only a Sunday start inside the range is the plan of the week; 4 March and 24 February belong
    // to the range but are not its plan.
    for (const Case& c : cases) {
        plan.StartDate = c.start;
        EXPECT_EQ(BelongsToRange(plan, first, last), c.belongs) << c.start.Format("%Y-%m-%d").toStdString();
        EXPECT_EQ(IsPlanOfWeek(plan, first, last), c.ofWeek) << c.start.Format("%Y-%m-%d").toStdString();
    }
}

TEST_F(WeeklyPlanUtilTest, CopyGetsFreshChildKeysAndLeavesTheSourceAlone)
{
    auto source = MakePlan(kLastWeek, {{&m_roles[0], {"a", "b"}}, {&m_roles[1], {"c"}}});
    ASSERT_EQ(m_doc->NewData(source.get()), 0);
    const QStringList sourceLinks = LiveKeys(QStringLiteral("WLLink"));
    const QStringList sourceGoals = LiveKeys(QStringLiteral("WLGoal"));
    auto target = MakePlan(kThisWeek, {{&m_roles[2], {"old"}}});
    ASSERT_EQ(m_doc->NewData(target.get()), 0);

    COleDateTime first, last;
    GetWeekRange(kThisWeek, first, last);
    // Copies last week's plan into this week; the source plan is still stored.
    auto copy = CopyForWeek(*source, first, last, kNow);
    // The copy replaces the target, so two plans remain alive: the source and the copy.
    ASSERT_EQ(StoreReplacing(*m_doc, *copy, {target.get()}), 0);

    auto plans = LoadPlans(*m_doc);
    ASSERT_EQ(plans.size(), 2u);
    const CWeeklyVellicor* stored = FindPlanOfWeek({plans[0].get(), plans[1].get()}, first, last);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Describe(*stored), (QStringList{"가족: a,b", "직장: c"}));
    EXPECT_EQ(stored->EndDate, last);
    // The copy gets its own plan key, and in the loop below each link and goal gets a key the
    // source does not have.
    EXPECT_NE(stored->GetGUIDKey(), source->GetGUIDKey());
    for (int i = 0; i < stored->GetCount(); ++i) {
        auto* link = static_cast<CWLLink*>(stored->GetAt(i));
        EXPECT_FALSE(sourceLinks.contains(link->GetGUIDKey()));
        for (int g = 0; g < link->GetCount(); ++g)
            EXPECT_FALSE(sourceGoals.contains(link->GetAt(g)->GetGUIDKey()));
    }
    // No key is duplicated in WLLink or WLGoal, so the copy's rows are not shared with the source.
    EXPECT_TRUE(Column(*m_doc, QStringLiteral("Select GUIDKey From WLLink Group By GUIDKey Having count(*) > 1")).isEmpty());
    EXPECT_TRUE(Column(*m_doc, QStringLiteral("Select GUIDKey From WLGoal Group By GUIDKey Having count(*) > 1")).isEmpty());
    // No role row was written twice.
    EXPECT_EQ(Column(*m_doc, QStringLiteral("Select count(*) From WLRole")).value(0), QStringLiteral("3"));

    // Editing the source later leaves the copy's rows.
    static_cast<CWLLink*>(source->GetAt(0))->DeleteAt(0);
    // Removes the source's first goal and stores the source; the copy must be unaffected.
    ASSERT_EQ(m_doc->UpdateData(source.get()), 0);
    plans = LoadPlans(*m_doc);
    stored = FindPlanOfWeek({plans[0].get(), plans[1].get()}, first, last);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Describe(*stored), (QStringList{"가족: a,b", "직장: c"}));
}

TEST_F(WeeklyPlanUtilTest, AFailedStoreChangesNothing)
{
    auto old = MakePlan(kThisWeek, {{&m_roles[0], {"a"}}});
    ASSERT_EQ(m_doc->NewData(old.get()), 0);
    auto replacement = MakePlan(kThisWeek, {{&m_roles[1], {"b"}}}, QStringLiteral("new"));
    // Insert failures on the plan table and on the goal table, one after the other; each failure
    // shows prompt 10187, which the queued answer consumes.
    for (const char* table : {"WeeklyVellicor", "WLGoal"}) {
        Trigger(*m_doc, QString::fromLatin1(table));
        testsupport::Prompt().QueueAnswer(IDOK, 10187);
        // -1 in both cases, and the old plan is still the only live one, with its key and goals
        // unchanged.
        EXPECT_EQ(StoreReplacing(*m_doc, *replacement, {old.get()}), -1) << table;
        DropTrigger(*m_doc, QString::fromLatin1(table));
        auto plans = LoadPlans(*m_doc);
        ASSERT_EQ(plans.size(), 1u) << table;
        EXPECT_EQ(plans[0]->GetGUIDKey(), old->GetGUIDKey());
        EXPECT_EQ(Describe(*plans[0]), QStringList{"가족: a"});
    }
    testsupport::Prompt().Reset();

    // Without a failure the new plan is the week's only live plan.
    replacement->SetGUIDKey(QString());
    // A null entry and a repeated entry in the replaced list are accepted; afterwards the new plan
    // is the only live one.
    ASSERT_EQ(StoreReplacing(*m_doc, *replacement, {old.get(), nullptr, old.get()}), 0);
    auto plans = LoadPlans(*m_doc);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0]->Physically, QStringLiteral("new"));
}

} // namespace
