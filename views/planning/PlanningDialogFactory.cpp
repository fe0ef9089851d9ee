/*
 * Backs the planning views' dialog factory with the real dialogs and a global slot that can
 * replace them. Each Run method builds its dialog on the stack, hands it the record or text, runs
 * it modally and returns what exec() answered. Current() answers the installed factory when one is
 * set, and otherwise a real instance built on first use.
 */
#include "views/planning/PlanningDialogFactory.h"

#include "dialogs/AddToPrimaryTaskWnd.h"
#include "dialogs/AddToScheduleWnd.h"
#include "dialogs/CfgMainTaskDlg.h"
#include "dialogs/GoalSetSettingDlg.h"
#include "dialogs/MissionSettingDlg.h"

IPlanningDialogFactory::~IPlanningDialogFactory() = default;

namespace {

class CRealPlanningDialogs : public IPlanningDialogFactory
{
public:
    int RunMission(QWidget* parent, int newRecord, CMission* mission) override
    {
        CMissionSettingDlg dlg(parent, newRecord);
        dlg.SetMission(mission);
        return dlg.exec();
    }
    int RunGoalSet(QWidget* parent, int newRecord, CGoalSet* goal) override
    {
        CGoalSetSettingDlg dlg(parent, newRecord);
        dlg.SetGoalSet(goal);
        return dlg.exec();
    }
    int RunMainTask(QWidget* parent, int newRecord, QString& text) override
    {
        CCfgMainTaskDlg dlg(parent, newRecord);
        dlg.SetContent(text);
        const int result = dlg.exec();
        // Only an accepted dialog writes back; on cancel the caller's text stays as it went in.
        if (result == IDOK)
            text = dlg.GetContent();
        return result;
    }
    int RunAddToSchedule(QWidget* parent, const QString& content, const COleDateTime& date,
                         CSchedule* schedule) override
    {
        CAddToScheduleWnd dlg(parent);
        dlg.SetContent(content);
        dlg.SetDate(date);
        dlg.SetRecord(schedule);
        return dlg.exec();
    }
    int RunAddToPrimaryTask(QWidget* parent, const QString& content, const COleDateTime& date,
                            CPrimaryTask* task) override
    {
        CAddToPrimaryTaskWnd dlg(parent);
        dlg.SetRecord(task);
        dlg.SetDate(date);
        dlg.SetContent(content);
        return dlg.exec();
    }
};

// Install stores the pointer as given, so whoever installs a factory keeps it alive while it is
// installed.
IPlanningDialogFactory* g_installed = nullptr;

} // namespace

IPlanningDialogFactory& IPlanningDialogFactory::Current()
{
    // Built on the first call to Current() and kept until the program ends.
    static CRealPlanningDialogs real;
    return g_installed ? *g_installed : real;
}

void IPlanningDialogFactory::Install(IPlanningDialogFactory* factory)
{
    g_installed = factory;
}
