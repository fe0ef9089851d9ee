#pragma once
// The dialog that adds or changes the mission statement. It keeps a copy of
// the record as it was opened and assigns the saved record back on OK; the
// caller stores the record.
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
    CMission m_opened;
    CContentEdit* m_edit;
};
