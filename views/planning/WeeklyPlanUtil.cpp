/*
 * Builds the rows of a weekly plan sheet, matches plans to weeks, and copies and stores plans for
 * the weekly planning view. BuildSheetRows walks a plan's links and goals to produce a fixed row
 * layout. PlansOf, IsPlanOfWeek and FindPlanOfWeek pick plans out of record lists. CopyForWeek
 * makes a keyless copy of a plan that StoreReplacing can then insert while soft-deleting the plans
 * it replaces, all within one transaction.
 */
#include "views/planning/WeeklyPlanUtil.h"

#include <algorithm>

#include "common/DateUtil.h"
#include "data/QDTransaction.h"
#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WeeklyVellicor.h"

namespace weeklyplan {

namespace {

bool SameDay(const COleDateTime& a, const COleDateTime& b)
{
    // Only the date parts are compared, so times of day do not affect a match.
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

// The live links that carry a role, in list order: the ones the sheet and
// the goals pane show.
QList<CWLLink*> ShownLinks(const CWeeklyVellicor& plan)
{
    QList<CWLLink*> links;
    for (int i = 0, n = plan.GetCount(); i < n; ++i) {
        auto* link = static_cast<CWLLink*>(plan.GetAt(i));
        // Null links and links without a role are skipped; each child is taken to be a CWLLink.
        if (link && link->Role)
            links << link;
    }
    return links;
}

void AppendEmptyBlock(QVector<SheetRow>& rows)
{
    rows.append({RowRole, QString()});
    rows.append({RowGoalBand, QString()});
    for (int i = 0; i < kMinGoalRows; ++i)
        rows.append({RowGoal, QString()});
}

} // namespace

QVector<SheetRow> BuildSheetRows(const CWeeklyVellicor* plan)
{
    QVector<SheetRow> rows;
    rows.append({RowPhysical, plan ? plan->Physically : QString()});
    rows.append({RowSocial, plan ? plan->Social : QString()});
    rows.append({RowMental, plan ? plan->Mental : QString()});
    rows.append({RowSpiritual, plan ? plan->Spiritual : QString()});
    rows.append({RowRoleBand, QString()});
    int blocks = 0;
    if (plan) {
        for (CWLLink* link : ShownLinks(*plan)) {
            rows.append({RowRole, link->Role->Content});
            rows.append({RowGoalBand, QString()});
            int goals = 0;
            for (int g = 0, n = link->GetCount(); g < n; ++g) {
                if (auto* goal = static_cast<CWLGoal*>(link->GetAt(g))) {
                    rows.append({RowGoal, goal->Content});
                    ++goals;
                }
            }
            // A do-while always adds at least one empty goal row: with 2 goals, one empty row is
            // added (3 in all); with 4 goals, one is still added (5 in all).
            do {
                rows.append({RowGoal, QString()});
            } while (++goals < kMinGoalRows);
            ++blocks;
        }
    }
    // Also a do-while: one empty block is added even when there are already five or more role
    // blocks; with 2 roles, three empty blocks are added.
    do {
        AppendEmptyBlock(rows);
    } while (++blocks < kMinRoleBlocks);
    return rows;
}

bool BelongsToRange(const CWeeklyVellicor& plan, const COleDateTime& first, const COleDateTime& last)
{
    // An inclusive overlap test: a plan starting on day 10 covers days 10 to 16, so a range of
    // days 16 to 22 belongs to it and a range of days 17 to 23 does not.
    return first <= AddDays(plan.StartDate, 6) && last >= plan.StartDate;
}

bool IsPlanOfWeek(const CWeeklyVellicor& plan, const COleDateTime& first, const COleDateTime& last)
{
    return SameDay(plan.StartDate, first) && SameDay(AddDays(plan.StartDate, 6), last);
}

CWeeklyVellicor* FindPlanOfWeek(const QList<CWeeklyVellicor*>& plans, const COleDateTime& first,
                                const COleDateTime& last)
{
    for (CWeeklyVellicor* plan : plans) {
        if (plan && IsPlanOfWeek(*plan, first, last))
            return plan;
    }
    return nullptr;
}

QList<CWeeklyVellicor*> PlansOf(const CRecordPtrList& records)
{
    QList<CWeeklyVellicor*> plans;
    for (RecordPos pos = records.GetHeadPosition(); pos;) {
        CBaseData* record = records.GetNext(pos);
        if (record && record->GetDataType() == DT_WEEKLYVELLICOR)
            plans << static_cast<CWeeklyVellicor*>(record);
    }
    return plans;
}

std::unique_ptr<CWeeklyVellicor> CopyForWeek(const CWeeklyVellicor& source, const COleDateTime& first,
                                             const COleDateTime& last, const COleDateTime& now)
{
    auto copy = std::make_unique<CWeeklyVellicor>(source);
    copy->SetGUIDKey(QString());
    copy->IsDelete = 0;
    copy->SetCreateTime(now);
    copy->SetModifyTime(now);
    copy->StartDate = first;
    copy->EndDate = last;
    // Children keep no key of the source: two plans sharing link or goal
    // keys would delete each other's rows on their next update.
    for (int i = copy->GetChildCount() - 1; i >= 0; --i) {
        auto* link = static_cast<CWLLink*>(copy->GetChildAt(i));
        if (!link)
            continue;
        if (link->IsDelete) {
            copy->RemoveChildren(i);
            continue;
        }
        link->SetGUIDKey(QString());
        link->NewRole = 0;
        // Owner pointers are set to the copy's own objects.
        link->Owner = copy.get();
        for (int g = link->GetChildCount() - 1; g >= 0; --g) {
            auto* goal = static_cast<CWLGoal*>(link->GetChildAt(g));
            if (!goal)
                continue;
            if (goal->IsDelete) {
                link->RemoveChildren(g);
                continue;
            }
            goal->SetGUIDKey(QString());
            goal->Owner = link;
        }
    }
    return copy;
}

int StoreReplacing(CTrellaneDoc& doc, CWeeklyVellicor& plan, const QList<CWeeklyVellicor*>& replaced)
{
    CQDTransaction transaction(doc.GetGeneralDatabase());
    // Each failure returns before Commit.
    if (!transaction.IsActive())
        return -1;
    // The new plan is inserted before any old plan is removed.
    if (doc.NewData(&plan) != 0)
        return -1;
    QList<CWeeklyVellicor*> done;
    for (CWeeklyVellicor* old : replaced) {
        // The done list makes sure a plan listed twice is removed only once.
        if (!old || old == &plan || done.contains(old))
            continue;
        done << old;
        if (doc.RemoveData(old) != 0)
            return -1;
    }
    return transaction.Commit() ? 0 : -1;
}

} // namespace weeklyplan
