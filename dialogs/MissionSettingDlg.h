#pragma once
// The dialog that adds or changes the mission statement. It edits a copy of
// the record and assigns it back on OK; the caller stores the record.
#include "data/Mission.h"
#include "dialogs/TextRecordDlg.h"

class CContentEdit;

class CMissionSettingDlg : public CTextRecordDlg
{
    Q_OBJECT
public:
    enum { IDC_TEXT = 1239 };

    CMissionSettingDlg(QWidget* parent, int newRecord);
    void SetMission(CMission* mission);

protected:
    BOOL OnInitDialog() override;
    bool SaveRecord() override;

private:
    CMission* m_record = nullptr;
    CMission m_copy;
    CContentEdit* m_edit;
};
