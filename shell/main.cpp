#include <QApplication>
#include <QMainWindow>

#include "common/DefaultUserPrompt.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Until the skinned message box is wired in, prompts are logged and cancelled.
    static CDefaultUserPrompt prompt;
    CUserPrompt::Install(&prompt);
    QMainWindow window;
    window.setWindowTitle(StringTableText(IDS_10002));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
