#pragma once
// Asks for the date before which every appointment is deleted (the main
// window's command for old appointments confirms and deletes).
#include "platform/OleDateTime.h"
#include "ui/QDDialog.h"

class CQDDateTimeCtrl;

class CSelectScheduleDeleteTermDlg : public CQDDialog
{
    Q_OBJECT
public:
    enum { IDC_DATE = 1175 };

    explicit CSelectScheduleDeleteTermDlg(QWidget* parent = nullptr);

    COleDateTime GetDate() const { return m_date; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CImageRgnButton* m_ok;
    CImageRgnButton* m_cancel;
    COleDateTime m_date;
    CQDDateTimeCtrl* m_picker;
};
