#pragma once
// The entry points into later parts of the program. The shell calls them
// through this table so that it includes no later folder; the program's
// main() fills the slots of what is built, and an empty slot gives the
// fallback written beside it.
#include <QString>

#include <functional>

#include "platform/WinTypes.h"

class QWidget;

struct CShellHooks {
    // The program-password prompt (database path or "", show-find-button
    // flag): TRUE when accepted. Empty: TRUE when no "ProgramPassword" is
    // set, else FALSE with a log line (it never lets a locked planner in).
    std::function<BOOL(const QString& databasePath, BOOL showFindButton)> checkProgramPassword;
    // The main window; empty: a plain window titled with the program name.
    std::function<QWidget*()> createMainWindow;
};

// The process's table.
CShellHooks& ShellHooks();
