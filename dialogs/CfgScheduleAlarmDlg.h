#pragma once
// The alarm pane of the schedule dialog: one radio per alarm choice 0-8
// (none, on time, 5 and 15 minutes, 30 minutes, one hour, one, three and
// seven days before). Enter saves; Tab leaves the pane.
#include "dialogs/CfgPane.h"

class CSchedule;
class QButtonGroup;

class CCfgScheduleAlarmDlg : public CCfgPane
{
    Q_OBJECT
public:
    enum { IDC_FIRST_CHOICE = 1120, kChoiceCount = 9 };

    explicit CCfgScheduleAlarmDlg(QWidget* parent = nullptr);

    void SetRecord(CSchedule* record) { m_record = record; }
    void SetNewRecord(int newRecord) { m_newRecord = newRecord; }
    void SetDataType(int dataType) { m_dataType = dataType; }
    int GetChoice() const;
    bool Save();

    EnterKey EnterAction() const override { return EnterKey::Ok; }
    void TabKey(bool backward, QWidget* control) override;
    void FocusFirst() override;
    void FocusLast() override { FocusFirst(); }

protected:
    BOOL OnInitDialog() override;

private:
    CSchedule* m_record = nullptr;
    int m_choice = 0;
    int m_newRecord = 1;
    int m_dataType = 5010;
    QButtonGroup* m_group;
};
