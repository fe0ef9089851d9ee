#include <QApplication>

#include <curl/curl.h>

#include "exchange/ExportDataDlg.h"
#include "exchange/GoogleAuthDlg.h"
#include "exchange/GoogleCalendarSync.h"
#include "exchange/ImportDataDlg.h"
#include "exchange/MergeDB.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "dialogs/DialogHooks.h"
#include "shell/ProgramPasswordCheck.h"
#include "shell/ShellHooks.h"
#include "shell/ShellPrompt.h"
#include "shell/TrellaneApp.h"
#include "ui/DocServicesImpl.h"

int main(int argc, char** argv)
{
    // Once per process, before any thread can make a request.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication app(argc, argv);
    // Messages and pickers are the program's own dialogs.
    static CShellPrompt prompt;
    CUserPrompt::Install(&prompt);

    ShellHooks().checkProgramPassword = &CheckProgramPasswordPrompt;
    // The document merges other data files and removes duplicates through
    // the exchange engine.
    RegisterDocMergeFactory([](CTrellaneDoc& doc) -> std::unique_ptr<CDocMerge> { return std::make_unique<CMergeDB>(doc); });
    ShellHooks().runExportData = [](QWidget* parent) {
        CExportDataDlg dialog(parent);
        dialog.exec();
    };
    ShellHooks().runImportData = [](QWidget* parent) {
        CImportDataDlg dialog(parent);
        dialog.exec();
        // The views show what the restore brought in.
        if (dialog.GetResult() == CMergeDB::ResultDone && parent)
            PostMessage(parent, UM_REFRESH_VIEW);
    };
    InstallDialogHooks();
    // Google Calendar: the frame starts the synchronisation, ticks it and
    // stops it; the calendar page links accounts.
    ShellHooks().googleSyncStart = [](QObject* frame) { CGoogleCalendarSync::GetInstance().Start(frame); };
    ShellHooks().googleSyncOnTimer = []() { CGoogleCalendarSync::GetInstance().OnTimer(); };
    ShellHooks().googleSyncRequestStop = []() { CGoogleCalendarSync::GetInstance().RequestStop(); };
    ShellHooks().runGoogleAuthDlg = [](QWidget* parent) {
        CGoogleAuthDlg dialog(parent);
        return dialog.DoModal();
    };

    CTrellaneApp trellane(QCoreApplication::arguments().mid(1));
    // The widgets reach the document (placement, summaries, day-off marks,
    // attachment counts, the record clipboard) through these.
    CDocServicesImpl services;
    IDocServices::Install(&services);
    if (!trellane.InitInstance()) {
        IDocServices::Install(nullptr);
        curl_global_cleanup();
        return trellane.ExitCode();
    }
    const int result = trellane.ExitInstance(app.exec());
    IDocServices::Install(nullptr);
    curl_global_cleanup();
    return result;
}
