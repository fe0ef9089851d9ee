#pragma once
// The dialog that adds or changes one appointment: tabs "일반" (general),
// "반복" (recurrence), "알람" (alarm) and "업무추가" (copy to a task).
//
// The dialog edits a copy of the record it is handed and assigns the copy
// back only when OK saves; Cancel, Escape or a refused save leave the
// caller's record as it was. Nothing is stored here: the caller stores the
// record after IDOK (the copy-to-task pane stores its own task).
#include "data/Schedule.h"
#include "dialogs/PaneHost.h"
#include "dialogs/RecordSettingDlg.h"

class CApplyTaskPaneBase;
class CCfgRepeatDlg;
class CCfgScheduleAlarmDlg;
class CCfgScheduleGeneralDlg;

class CScheduleSettingDlg : public CRecordSettingDlg, public IRecordPaneHost
{
    Q_OBJECT
public:
    enum { IDC_TAB = 1103 };
    enum Tab { TabGeneral = 0, TabRepeat, TabAlarm, TabAddTask };

    CScheduleSettingDlg(QWidget* parent, int newRecord);
    ~CScheduleSettingDlg() override;

    void SetSchedule(CSchedule* schedule);
    void SetPeriod(const COleDateTime& start, const COleDateTime& end);
    // The record is one occurrence of a series: it opens and saves without
    // repetition, as an occurrence split off its series does.
    void SetSingleOccurrence();
    bool IsAddAsTaskChecked() const;

    CCfgScheduleGeneralDlg* GeneralPane() const { return m_general; }
    CCfgRepeatDlg* RepeatPane() const { return m_repeat; }
    CCfgScheduleAlarmDlg* AlarmPane() const { return m_alarm; }
    CApplyTaskPaneBase* AddTaskPane() const { return m_addTask; }
    // The copy the panes edit.
    const CSchedule& WorkingCopy() const { return m_copy; }

    // IRecordPaneHost
    COleDateTime PaneStartDateTime() const override;
    COleDateTime PaneEndDateTime() const override;
    void SetPaneEndToStart() override;
    bool IsRepeatChosen() const override;

protected:
    void BeforeCreatePane(int index, CCfgPane* pane) override;
    void BeforeShowPane(int index) override;
    bool SaveRecord() override;
    int NextTab(int current) const override;

private:
    CCfgScheduleGeneralDlg* m_general;
    CCfgRepeatDlg* m_repeat;
    CCfgScheduleAlarmDlg* m_alarm;
    CApplyTaskPaneBase* m_addTask;
    CSchedule* m_record = nullptr;
    CSchedule m_copy;
};
