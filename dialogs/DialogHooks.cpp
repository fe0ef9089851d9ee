#include "dialogs/DialogHooks.h"

#include "dialogs/SelectScheduleDeleteTermDlg.h"
#include "shell/ShellHooks.h"

void InstallDialogHooks()
{
    ShellHooks().runSelectScheduleDeleteTerm = [](QWidget* parent, COleDateTime& date) {
        CSelectScheduleDeleteTermDlg dlg(parent);
        const int result = dlg.exec();
        if (result != IDOK)
            return IDCANCEL;
        date = dlg.GetDate();
        return IDOK;
    };
}
