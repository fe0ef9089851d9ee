#include <QApplication>

#include <curl/curl.h>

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
    InstallDialogHooks();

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
