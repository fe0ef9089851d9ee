#include <QApplication>

#include "shell/ShellDocServices.h"
#include "shell/TrellaneApp.h"
#include "shell/ShellPrompt.h"
#include "ui/DocServices.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Messages and pickers are the program's own dialogs.
    static CShellPrompt prompt;
    CUserPrompt::Install(&prompt);

    CTrellaneApp trellane(QCoreApplication::arguments().mid(1));
    CShellDocServices services(trellane);
    IDocServices::Install(&services);
    if (!trellane.InitInstance()) {
        IDocServices::Install(nullptr);
        return trellane.ExitCode();
    }
    const int result = trellane.ExitInstance(app.exec());
    IDocServices::Install(nullptr);
    return result;
}
