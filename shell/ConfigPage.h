#pragma once
// A page of the configuration window. Enter and Escape on a page act as the
// window's OK and Cancel, never as the page's own end.
#include "ui/QDDialog.h"

class CConfigPage : public CQDDialog
{
    Q_OBJECT
public:
    using CQDDialog::CQDDialog;

protected:
    void OnOK() override;
    void OnCancel() override;
};
