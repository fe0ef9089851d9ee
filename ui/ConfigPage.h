#pragma once
// A page of the configuration window: a skinless child of the window's page
// area. Enter and Escape on a page act as the window's OK and Cancel, never
// as the page's own end.
#include "platform/WinTypes.h"
#include "ui/QDDialog.h"

class CConfigPage : public CQDDialog
{
    Q_OBJECT
public:
    using CQDDialog::CQDDialog;

    // Shared by the pages, those of later folders included: makes a dialog
    // a page, and hands a command to the window the page sits in.
    static void PreparePage(CQDDialog* page);
    static void ForwardToWindow(QWidget* page, UINT commandId);

protected:
    void OnOK() override;
    void OnCancel() override;
};
