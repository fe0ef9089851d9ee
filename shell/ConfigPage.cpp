/*
 * Hands a page's OK and Cancel to COstrivaneConfigWnd::ForwardToWindow as IDOK or IDCANCEL.
 */
#include "shell/ConfigPage.h"

#include "shell/OstrivaneConfigWnd.h"

void CConfigPage::OnOK()
{
    COstrivaneConfigWnd::ForwardToWindow(this, IDOK);
}

void CConfigPage::OnCancel()
{
    COstrivaneConfigWnd::ForwardToWindow(this, IDCANCEL);
}
