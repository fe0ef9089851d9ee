/*
 * Connects the shell's dialog slots to this folder's dialogs. It installs a priority pop-up
 * factory and an apply-task pane factory, plus three callbacks that each run a modal dialog on a
 * record and report IDOK or IDCANCEL. InstallDialogHooks must run before the shell uses these
 * slots. The schedule slot is filled only when it is empty; the other slots are overwritten on
 * each call.
 */
#include "dialogs/DialogHooks.h"

#include "dialogs/ApplyTaskPane.h"
#include "dialogs/CfgApplyTaskDlg.h"
#include "dialogs/PrimaryTaskSettingDlg.h"
#include "dialogs/ScheduleSettingDlg.h"
#include "dialogs/SelectScheduleDeleteTermDlg.h"
#include "dialogs/TaskPriorityWnd.h"
#include "data/Schedule.h"
#include "ui/ShellHooks.h"

void InstallDialogHooks()
{
    // The task grids open this pop-up over a priority cell.
    static CTaskPriorityPopupFactory priorityPopups;
    // The factory is a function-local static, so the pointer handed to Install stays valid for the
    // program's life, and one object serves every call.
    IGXPriorityPopupFactory::Install(&priorityPopups);
    // Tab 3 of the schedule dialog: the copy-to-task pane.
    SetApplyTaskPaneFactory([] { return new CCfgApplyTaskDlg; });
    // The task panes add and change primary tasks here.
    ShellHooks().runTaskDlg = [](QWidget* parent, BOOL newRecord, CBaseData* record, const COleDateTime* date,
                                 std::unique_ptr<CBaseData>* addedSchedule) {
        auto* task = dynamic_cast<CPrimaryTask*>(record);
        // A record of any other type is refused with IDCANCEL and no dialog is shown.
        if (!task)
            return int(IDCANCEL);
        CPrimaryTaskSettingDlg dlg(parent, newRecord ? 1 : 0);
        dlg.SetPrimaryTask(task);
        if (date)
            dlg.SetDate(*date);
        // Any exec result other than IDOK, including a closed window, becomes IDCANCEL, so callers
        // see only two values.
        const int result = dlg.exec() == IDOK ? IDOK : IDCANCEL;
        // The created schedule is copied into a new CSchedule owned by the caller's unique_ptr.
        // When the dialog made none, the pointer is left as it was.
        if (result == IDOK && addedSchedule && dlg.IsAddAsScheduleChecked()) {
            if (const CSchedule* schedule = dlg.GetCreatedSchedule())
                addedSchedule->reset(new CSchedule(*schedule));
        }
        return result;
    };
    // The schedule panes add and change appointments here (a slot already
    // filled is kept).
    if (!ShellHooks().runScheduleDlg) {
        ShellHooks().runScheduleDlg = [](QWidget* parent, BOOL newRecord, CBaseData* record, const COleDateTime& start,
                                         const COleDateTime& end, BOOL single, BOOL* addAsTask) {
            auto* schedule = dynamic_cast<CSchedule*>(record);
            if (!schedule)
                return int(IDCANCEL);
            CScheduleSettingDlg dialog(parent, newRecord ? 1 : 0);
            dialog.SetSchedule(schedule);
            dialog.SetPeriod(start, end);
            if (single)
                dialog.SetSingleOccurrence();
            const int result = dialog.exec() == IDOK ? IDOK : IDCANCEL;
            // addAsTask is written on every path past the type check, false on cancel, so the
            // caller need not set it first.
            if (addAsTask)
                *addAsTask = result == IDOK && dialog.IsAddAsTaskChecked();
            return result;
        };
    }
    ShellHooks().runSelectScheduleDeleteTerm = [](QWidget* parent, COleDateTime& date) {
        CSelectScheduleDeleteTermDlg dlg(parent);
        const int result = dlg.exec();
        if (result != IDOK)
            return IDCANCEL;
        // date is written only on IDOK; on cancel the caller's value stays untouched.
        date = dlg.GetDate();
        return IDOK;
    };
}
