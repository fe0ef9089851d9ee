#pragma once
// Weekly plans for the tests: stored roles, plans built from role names and
// goal texts, reads of the stored plans and of single values.
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

#include "data/QDDatabase.h"
#include "data/QDRecordset.h"
#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"

namespace weeklytest {

// A stored role of that name (its key set by the store).
inline CWLRole StoreRole(CTrellaneDoc& doc, const QString& name)
{
    CWLRole role;
    role.Content = name;
    role.SetCreateTime(COleDateTime(2025, 1, 1, 0, 0, 0));
    role.SetModifyTime(role.GetCreateTime());
    doc.NewData(&role);
    return role;
}

struct RoleGoals {
    const CWLRole* role; // null: a link without a role
    QStringList goals;
};

// A plan of the week from start (a Sunday), texts "p", "s", "m", "sp" unless
// given, one link per entry.
inline std::unique_ptr<CWeeklyVellicor> MakePlan(const COleDateTime& start, const std::vector<RoleGoals>& links,
                                                 const QString& physical = QStringLiteral("p"))
{
    auto plan = std::make_unique<CWeeklyVellicor>();
    plan->Physically = physical;
    plan->Social = QStringLiteral("s");
    plan->Mental = QStringLiteral("m");
    plan->Spiritual = QStringLiteral("sp");
    plan->StartDate = start;
    plan->EndDate = COleDateTime(double(start) + 6 + 86399.0 / 86400.0);
    plan->SetCreateTime(start);
    plan->SetModifyTime(start);
    int order = 0;
    for (const RoleGoals& entry : links) {
        auto* link = new CWLLink;
        link->Owner = plan.get();
        link->RoleOrder = order++;
        if (entry.role)
            link->Role = std::make_unique<CWLRole>(*entry.role);
        for (const QString& text : entry.goals) {
            auto* goal = new CWLGoal;
            goal->Content = text;
            goal->Owner = link;
            link->AddDataPos(goal);
        }
        plan->AddDataPos(link);
    }
    return plan;
}

// The stored live plans, with their links and goals.
inline std::vector<std::unique_ptr<CWeeklyVellicor>> LoadPlans(CTrellaneDoc& doc)
{
    CRecordPtrList list;
    doc.GetData(DT_WEEKLYVELLICOR, list);
    std::vector<std::unique_ptr<CWeeklyVellicor>> plans;
    for (CBaseData* record : list)
        plans.emplace_back(static_cast<CWeeklyVellicor*>(record));
    list.RemoveAll(FALSE);
    return plans;
}

// "role: goal, goal" per live link of the plan.
inline QStringList Describe(const CWeeklyVellicor& plan)
{
    QStringList out;
    for (int i = 0; i < plan.GetCount(); ++i) {
        auto* link = static_cast<CWLLink*>(plan.GetAt(i));
        QStringList goals;
        for (int g = 0; g < link->GetCount(); ++g)
            goals << static_cast<CWLGoal*>(link->GetAt(g))->Content;
        out << (link->Role ? link->Role->Content : QStringLiteral("-")) + QStringLiteral(": ") + goals.join(u',');
    }
    return out;
}

// The first column of a statement's rows, one text each.
inline QStringList Column(CTrellaneDoc& doc, const QString& sql, const CSqlParams& params = {})
{
    QStringList out;
    CQDRecordsetPtr rs = doc.GetGeneralDatabase().Select(sql, params);
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        out << rs->GetValueAt(0).ToString();
    return out;
}

// Makes every insert (or, with "UPDATE", every update) of table fail until
// dropped.
inline void Trigger(CTrellaneDoc& doc, const QString& table, const QString& event = QStringLiteral("INSERT"))
{
    doc.GetGeneralDatabase().QueryExecute(
        QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'forced'); END")
            .arg(table, event));
}
inline void DropTrigger(CTrellaneDoc& doc, const QString& table, const QString& event = QStringLiteral("INSERT"))
{
    doc.GetGeneralDatabase().QueryExecute(QStringLiteral("DROP TRIGGER fail_%1_%2").arg(table, event));
}

} // namespace weeklytest

