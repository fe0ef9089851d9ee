#pragma once
// The result of an Outlook import: how many appointments, tasks, notes and
// contacts were stored.
#include "ui/QDDialog.h"

class CImageRgnButton;
class QLineEdit;

class COutlookSyncResultDlg : public CQDDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 160,
        IDC_EDIT_SCHEDULE = 1026,
        IDC_EDIT_TASK = 1027,
        IDC_EDIT_MEMO = 1028,
        IDC_EDIT_ADDRESS = 1029,
    };

    explicit COutlookSyncResultDlg(QWidget* parent = nullptr);

    // The four counts, set before the dialog is shown.
    void SetResultCount(int schedules, int tasks, int memos, int addresses);

    QLineEdit* GetField(int id) const;
    CImageRgnButton* GetOkButton() const { return m_ok; }

protected:
    BOOL OnInitDialog() override;

private:
    int m_counts[4] = {};
    QLineEdit* m_fields[4] = {};
    CImageRgnButton* m_ok = nullptr;
};
