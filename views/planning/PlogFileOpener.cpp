/*
 * Opens attachments for the program. ShowImage sends the file to an image window, creating one
 * when the caller's guarded pointer is empty. OpenLocalPath hands a local path to the shell hook
 * when one is set, or else to QDesktopServices.
 */
#include "views/planning/PlogFileOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "ui/ShellHooks.h"
#include "views/planning/ImageViewer.h"

int CPlogFileOpener::ShowImage(CPlogFile& file, QPointer<QWidget>& imageWindow, QWidget* parent)
{
    bool created = false;
    if (!imageWindow) {
        // A window of its own that its holder only closes: it deletes itself.
        auto* window = new CImgViewer(parent);
        window->SetOwnerWnd(parent);
        imageWindow = window;
        created = true;
    }
    if (SendMessage(imageWindow, UM_IMAGE_SHOW, reinterpret_cast<WPARAM>(&file), 0)) {
        imageWindow->show();
        imageWindow->raise();
        return 1;
    }
    // Only a window made by this call is destroyed when it refuses the file; a window that already
    // existed stays open.
    if (created) {
        delete imageWindow.data();
        imageWindow = nullptr;
    }
    return 0;
}

bool CPlogFileOpener::OpenLocalPath(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (ShellHooks().openUrl)
        return ShellHooks().openUrl(url);
    return QDesktopServices::openUrl(url);
}

CPlogFileOpener& CPlogFileOpener::Instance()
{
    static CPlogFileOpener opener;
    return opener;
}
