#pragma once
// Fills the shell's slots with the panes and dialogs of this folder (the
// task pane of the day and week views, the carry-over dialog) and installs
// the status pop-up the task grids open.
void InstallCalendarHooks();
