/*
 * Plugs this folder's factories and dialog runners into the shell's hook table and installs the
 * status pop-up factory.
 */
#include "views/calendar/CalendarHooks.h"

#include "ui/ShellHooks.h"
#include "views/calendar/IncompletePrimaryTaskImportDlg.h"
#include "views/calendar/TaskStatusWnd.h"
#include "views/calendar/TaskView.h"

void InstallCalendarHooks()
{
    // The factory is static, so the pointer handed to Install stays valid for the rest of the
    // process.
    static CTaskStatusPopupFactory statusPopups;
    IGXStatusPopupFactory::Install(&statusPopups);
    // Each task pane gets its kind before InitList builds its list.
    ShellHooks().createTaskPane = [](QWidget* parent, int kind) -> QWidget* {
        auto* pane = new CTaskView(parent);
        pane->SetPaneKind(kind);
        pane->InitList();
        return pane;
    };
    ShellHooks().runIncompleteTaskImport = &RunIncompleteTaskImportDlg;
    ShellHooks().runSeriesCarryOver = &RunSeriesCarryOverDlg;
}
