/*
 * Turns configuration dialogs into embedded pages and routes their OK and Cancel to the enclosing
 * window.
 */
#include "ui/ConfigPage.h"

#include "platform/gui/WindowUtil.h"

void CConfigPage::PreparePage(CQDDialog* page)
{
    page->SetUseSkin(FALSE);
    page->setWindowFlags(Qt::Widget);
    page->setAutoFillBackground(true);
}

void CConfigPage::ForwardToWindow(QWidget* page, UINT commandId)
{
    QWidget* window = page ? page->window() : nullptr;
    // A page with no enclosing window is its own window(), so nothing is sent and it never
    // commands itself.
    if (window && window != page)
        SendCommand(window, commandId, 0);
}

void CConfigPage::OnOK()
{
    ForwardToWindow(this, IDOK);
}

void CConfigPage::OnCancel()
{
    ForwardToWindow(this, IDCANCEL);
}
