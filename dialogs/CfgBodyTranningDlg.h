#pragma once
// The renewal pane of the weekly-plan dialog: the four areas of the week
// (physical, social, mental, spiritual), one line each. Enter moves on as
// Tab does; Tab past the spiritual box and Shift+Tab before the physical box
// leave the pane for the dialog's buttons.
#include "dialogs/CfgPane.h"

class CCommonEditCtrl;
class CWeeklyVellicor;

class CCfgBodyTranningDlg : public CCfgPane
{
    Q_OBJECT
public:
    enum { IDC_PHYSICAL = 1027, IDC_SOCIAL = 1029, IDC_MENTAL = 1051, IDC_SPIRITUAL = 1052 };

    explicit CCfgBodyTranningDlg(QWidget* parent = nullptr);

    void SetRecord(CWeeklyVellicor* record) { m_record = record; }
    void SetNewRecord(int newRecord) { m_newRecord = newRecord; }
    // Reads the boxes; false (after 10095) when all four are empty or there
    // is no record, else the record takes the four texts.
    bool Validate();
    CCommonEditCtrl* Edit(int index) const { return m_edits[index]; }

    QList<int> FocusChain() const override;

protected:
    BOOL OnInitDialog() override;

private:
    void ReadControls();

    CWeeklyVellicor* m_record = nullptr;
    int m_newRecord = 1;
    CCommonEditCtrl* m_edits[4] = {};
    QString m_texts[4];
};
