// The updater: brings the program folder up to date and starts the planner.
#include <QApplication>
#include <QWidget>

#include <curl/curl.h>

#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"
#include "updater/MessageDlg.h"
#include "updater/UplevantApp.h"

namespace {

// The updater's questions go to its own message box.
class CUplevantPrompt : public CUserPrompt
{
public:
    int ShowMessage(int stringId, int layout, QObject* parent) override
    {
        return ShowMessageDetail(stringId, QString(), layout, parent);
    }
    int ShowMessageDetail(int stringId, const QString& detail, int layout, QObject* parent) override
    {
        uplevant::CMessageDlg dialog(stringId, layout, qobject_cast<QWidget*>(parent), detail);
        return dialog.exec() == 1 ? IDOK : IDCANCEL;
    }
};

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int result = 0;
    {
        QApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        CUplevantPrompt prompt;
        CUserPrompt::Install(&prompt);
        uplevant::CUplevantApp updater(app.arguments().mid(1));
        updater.InitInstance();
        CUserPrompt::Install(nullptr);
    }
    curl_global_cleanup();
    return result;
}
