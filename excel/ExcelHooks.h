#pragma once
// The workbook commands as the shell reaches them: the list export (32963),
// the address-book import (32964), the address pane's export and the
// category choice of the list export.
class QWidget;

// The backup export dialog in Excel mode: true when it ended with OK, with
// its category mask and day range (0 and 0 when "전체" is ticked).
bool RunExcelCategoryChoiceDlg(QWidget* parent, int& mask, int& firstDay, int& lastDay);

// Fills the slots of ShellHooks() with the above.
void InstallExcelHooks();
