#include "dialogs/DialogHooks.h"

#include "dialogs/ApplyTaskPane.h"
#include "dialogs/CfgApplyTaskDlg.h"
#include "dialogs/SelectScheduleDeleteTermDlg.h"
#include "dialogs/TaskPriorityWnd.h"
#include "shell/ShellHooks.h"

void InstallDialogHooks()
{
    // The task grids open this pop-up over a priority cell.
    static CTaskPriorityPopupFactory priorityPopups;
    IGXPriorityPopupFactory::Install(&priorityPopups);
    // Tab 3 of the schedule dialog: the copy-to-task pane.
    SetApplyTaskPaneFactory([] { return new CCfgApplyTaskDlg; });
    ShellHooks().runSelectScheduleDeleteTerm = [](QWidget* parent, COleDateTime& date) {
        CSelectScheduleDeleteTermDlg dlg(parent);
        const int result = dlg.exec();
        if (result != IDOK)
            return IDCANCEL;
        date = dlg.GetDate();
        return IDOK;
    };
}
