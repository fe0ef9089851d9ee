/*
 * Puts the workbook commands into the shell's hook table. Each export and import slot builds its
 * exporter or importer on the stack for one call. The category choice runs the backup export
 * dialog in Excel mode.
 */
#include "excel/ExcelHooks.h"

#include "excel/XlsExport.h"
#include "excel/XlsImportAddress.h"
#include "exchange/ExportDataDlg.h"
#include "platform/WinTypes.h"
#include "ui/ShellHooks.h"

bool RunExcelCategoryChoiceDlg(QWidget* parent, int& mask, int& firstDay, int& lastDay)
{
    CExportDataDlg dialog(parent);
    dialog.SetExcelMode();
    // A cancelled dialog leaves mask, firstDay and lastDay as the caller passed them.
    if (dialog.exec() != IDOK)
        return false;
    mask = dialog.GetMask();
    firstDay = dialog.GetFirstDay();
    lastDay = dialog.GetLastDay();
    return true;
}

void InstallExcelHooks()
{
    CShellHooks& hooks = ShellHooks();
    hooks.xlsExport = [](QWidget* parent) {
        CXlsExport exporter;
        exporter.XlsExport(parent);
    };
    hooks.xlsImportAddress = [](QWidget* parent) { CXlsImportAddress importer(parent); };
    hooks.addressExport = [](QWidget* parent) {
        CXlsExport exporter;
        return exporter.AddressExport(parent);
    };
    hooks.runExcelCategoryChoice = &RunExcelCategoryChoiceDlg;
}
