#pragma once
// The dialog that adds or changes one primary task: tabs "일반" (general),
// "반복" (recurrence, task mode) and "일정추가" (copy to an appointment).
//
// The dialog edits a copy of the task it is handed and assigns the copy back
// only when OK saves; Cancel, Escape or a refused save leave the caller's
// task as it was. Without a task, OK ends the dialog as cancelled. The
// caller stores the task after IDOK; the copy pane stores its appointment
// itself.
#include "data/PrimaryTask.h"
#include "dialogs/PaneHost.h"
#include "dialogs/RecordSettingDlg.h"

class CCfgApplyScheduleDlg;
class CCfgGeneralDlg;
class CCfgRepeatDlg;
class CSchedule;

class CPrimaryTaskSettingDlg : public CRecordSettingDlg, public IRecordPaneHost
{
    Q_OBJECT
public:
    enum { IDC_TAB = 1100 };
    enum Tab { TabGeneral = 0, TabRepeat, TabAddSchedule };

    CPrimaryTaskSettingDlg(QWidget* parent, int newRecord);
    ~CPrimaryTaskSettingDlg() override;

    void SetPrimaryTask(CPrimaryTask* task);
    void SetDate(const COleDateTime& date);
    bool IsAddAsScheduleChecked() const;
    // The appointment the copy pane stored, while the dialog lives.
    CSchedule* GetCreatedSchedule() const;

    CCfgGeneralDlg* GeneralPane() const { return m_general; }
    CCfgRepeatDlg* RepeatPane() const { return m_repeat; }
    CCfgApplyScheduleDlg* AddSchedulePane() const { return m_addSchedule; }
    const CPrimaryTask& WorkingCopy() const { return m_copy; }

    // IRecordPaneHost: the task date stands for start and end.
    COleDateTime PaneStartDateTime() const override;
    COleDateTime PaneEndDateTime() const override;
    void SetPaneEndToStart() override {}
    bool IsRepeatChosen() const override;

protected:
    void BeforeCreatePane(int index, CCfgPane* pane) override;
    void BeforeShowPane(int index) override;
    bool SaveRecord() override;
    int NextTab(int current) const override;

private:
    CCfgGeneralDlg* m_general;
    CCfgRepeatDlg* m_repeat;
    CCfgApplyScheduleDlg* m_addSchedule;
    CPrimaryTask* m_record = nullptr;
    CPrimaryTask m_copy;
};
