/*
 * Maps each DataType to a runner that opens a record in that kind's entry dialog, held in a
 * singleton table that Reset fills on first use. Every runner here first checks the record's kind
 * and answers IDCANCEL on a mismatch or a cancelled dialog. On IDOK it calls store, and only
 * RunPlog acts on store's answer. Get hands out a cancelling runner for kinds with no entry, so
 * callers can call its result directly.
 */
#include "views/planning/SearchDialogTable.h"

#include "data/DataType.h"
#include "data/GoalSet.h"
#include "data/MainTask.h"
#include "data/Mission.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/WeeklyVellicor.h"
#include "dialogs/CfgMainTaskDlg.h"
#include "dialogs/GoalSetSettingDlg.h"
#include "dialogs/MissionSettingDlg.h"
#include "dialogs/PrimaryTaskSettingDlg.h"
#include "dialogs/ScheduleSettingDlg.h"
#include "dialogs/WeeklyVellicorSetDlg.h"
#include "ui/ShellHooks.h"
#include "views/planning/AddHistoryDlg.h"

namespace {

int RunTask(QWidget* parent, CBaseData* record, const SearchStore& store)
{
    // dynamic_cast yields null for a null record or one of another class, and then no dialog is
    // shown.
    auto* task = dynamic_cast<CPrimaryTask*>(record);
    if (!task)
        return IDCANCEL;
    CPrimaryTaskSettingDlg dlg(parent, 0);
    dlg.SetPrimaryTask(task);
    if (dlg.exec() != IDOK)
        return IDCANCEL;
    store();
    return IDOK;
}

int RunSchedule(QWidget* parent, CBaseData* record, const SearchStore& store)
{
    auto* schedule = dynamic_cast<CSchedule*>(record);
    if (!schedule)
        return IDCANCEL;
    CScheduleSettingDlg dlg(parent, 0);
    dlg.SetSchedule(schedule);
    if (dlg.exec() != IDOK)
        return IDCANCEL;
    store();
    return IDOK;
}

int RunPlog(QWidget* parent, CBaseData* record, const SearchStore& store)
{
    // Checks the DataType instead of casting, because the dialog takes the base record.
    if (!record || record->GetDataType() != DT_PLOG)
        return IDCANCEL;
    CAddHistoryDlg dlg(parent, FALSE);
    dlg.SetPlog(record);
    // GetString(1) is null when the record has no such string; in that case no group name is
    // passed.
    if (const QString* group = record->GetString(1))
        dlg.SetGroupName(*group);
    if (dlg.DoModal() != IDOK)
        return IDCANCEL;
    // The attachments are stored under the record's key, so only once the
    // record itself is stored.
    if (store())
        dlg.SaveAttachedFiles();
    // IDOK is returned even when store answered FALSE, so the caller learns of a failed store only
    // through store itself.
    return IDOK;
}

int RunMainTask(QWidget* parent, CBaseData* record, const SearchStore& store)
{
    auto* task = dynamic_cast<CMainTask*>(record);
    if (!task)
        return IDCANCEL;
    CCfgMainTaskDlg dlg(parent, 0);
    // This dialog edits only Content, which is copied in and copied back on OK, so a cancel leaves
    // the record unchanged.
    dlg.SetContent(task->Content);
    if (dlg.exec() != IDOK)
        return IDCANCEL;
    task->Content = dlg.GetContent();
    store();
    return IDOK;
}

int RunGoal(QWidget* parent, CBaseData* record, const SearchStore& store)
{
    auto* goal = dynamic_cast<CGoalSet*>(record);
    if (!goal)
        return IDCANCEL;
    CGoalSetSettingDlg dlg(parent, 0);
    dlg.SetGoalSet(goal);
    if (dlg.exec() != IDOK)
        return IDCANCEL;
    store();
    return IDOK;
}

int RunMission(QWidget* parent, CBaseData* record, const SearchStore& store)
{
    auto* mission = dynamic_cast<CMission*>(record);
    if (!mission)
        return IDCANCEL;
    CMissionSettingDlg dlg(parent, 0);
    dlg.SetMission(mission);
    if (dlg.exec() != IDOK)
        return IDCANCEL;
    store();
    return IDOK;
}

int RunGoogleSchedule(QWidget* parent, CBaseData* record, const SearchStore& store)
{
    auto* schedule = dynamic_cast<CSchedule*>(record);
    // The Google schedule dialog comes through an optional shell hook; with no hook installed,
    // this kind cancels.
    if (!schedule || !ShellHooks().runGoogleScheduleDlg)
        return IDCANCEL;
    if (ShellHooks().runGoogleScheduleDlg(parent, record, schedule->GetStartTime(), FALSE) != IDOK)
        return IDCANCEL;
    store();
    return IDOK;
}

} // namespace

int RunWeeklyPlanDialog(QWidget* parent, CBaseData* record, const SearchStore& store)
{
    auto* plan = dynamic_cast<CWeeklyVellicor*>(record);
    if (!plan)
        return IDCANCEL;
    // The dialog edits a deep copy and writes it back only on OK.
    CWeeklyVellicorSetDlg dlg(parent, 0);
    dlg.SetWeeklyVellicor(plan);
    if (dlg.exec() != IDOK)
        return IDCANCEL;
    store();
    return IDOK;
}

CSearchDialogTable& CSearchDialogTable::Instance()
{
    static CSearchDialogTable table;
    return table;
}

CSearchDialogTable::CSearchDialogTable()
{
    Reset();
}

void CSearchDialogTable::Reset()
{
    // Assigning replaces the whole map, so Reset also drops entries that Set added for other
    // kinds.
    m_runners = {
        {DT_PRIMARYTASK, RunTask}, {DT_SCHEDULE, RunSchedule}, {DT_PLOG, RunPlog},
        {DT_WEEKLYVELLICOR, RunWeeklyPlanDialog}, {DT_MAINTASK, RunMainTask}, {DT_GOAL, RunGoal},
        {DT_MISSION, RunMission}, {DT_GOOGLESCHEDULE, RunGoogleSchedule},
    };
}

SearchDialogRunner CSearchDialogTable::Get(int dataType) const
{
    const auto it = m_runners.find(dataType);
    // An entry set to an empty function is treated like a missing one.
    if (it == m_runners.end() || !it->second)
        return [](QWidget*, CBaseData*, const SearchStore&) { return int(IDCANCEL); };
    return it->second;
}

void CSearchDialogTable::Set(int dataType, SearchDialogRunner runner)
{
    m_runners[dataType] = std::move(runner);
}
