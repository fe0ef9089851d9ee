/*
 * Holds the single hook table, built on first use, and the program-password call that prefers the
 * installed prompt.
 */
#include "ui/ShellHooks.h"

#include "common/LogWriter.h"
#include "data/TrellaneDoc.h"

IOutlookSyncDlg::~IOutlookSyncDlg() = default;
IPlogEntryDlg::~IPlogEntryDlg() = default;

CShellHooks& ShellHooks()
{
    static CShellHooks hooks;
    return hooks;
}

BOOL CallCheckProgramPassword(const QString& databasePath, BOOL showFindButton)
{
    if (ShellHooks().checkProgramPassword)
        return ShellHooks().checkProgramPassword(databasePath, showFindButton);
    // With no document, or only blanks stored, no password is set and the planner opens.
    const QString stored = theDoc ? theDoc->GetUserInfo(QStringLiteral("ProgramPassword")) : QString();
    if (stored.trimmed().isEmpty())
        return TRUE;
    theLog.Log("CTrellaneApp::CheckProgramPassword", __LINE__, 2,
               "A program password is set but no password prompt is available");
    return FALSE;
}
