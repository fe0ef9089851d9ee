#pragma once
// The general pane of the primary-task dialog: content, priority, progress
// state, task date and, for a postponed task, the postponement date. It
// writes the record only when the dialog saves; its checks of a
// postponement read what the record held before the save.
#include "dialogs/CfgPane.h"
#include "platform/OleDateTime.h"

class CContentEdit;
class CPrimaryTask;
class CQDDateTimeCtrl;
class QComboBox;

class CCfgGeneralDlg : public CCfgPane
{
    Q_OBJECT
public:
    enum {
        IDC_CONTENT = 1004,
        IDC_PRIORITY = 1006,
        IDC_STATUS = 1007,
        IDC_TASK_DATE = 1008,
        IDC_DELAY_DATE = 1181,
    };

    explicit CCfgGeneralDlg(QWidget* parent = nullptr);

    // record: the copy the dialog edits; stored: the task as the caller
    // handed it, which the checks of a postponement read.
    void SetRecord(CPrimaryTask* record, const CPrimaryTask* stored)
    {
        m_record = record;
        m_stored = stored ? stored : record;
    }
    void SetNewRecord(int newRecord) { m_newRecord = newRecord; }
    // The task date of a new task (shown when the pane is created).
    void SetTaskDate(const COleDateTime& date) { m_taskDate = date; }

    COleDateTime GetTaskDate() const;
    QString GetContent() const;
    void ReadControls();
    bool Save();

    QList<int> FocusChain() const override;

protected:
    BOOL OnInitDialog() override;

private:
    void OnStatusChanged(int status);
    void OnDelayDateChanged();
    COleDateTime PresetDelayDate() const;

    CPrimaryTask* m_record = nullptr;
    const CPrimaryTask* m_stored = nullptr;
    int m_newRecord = 1;
    QString m_content;
    int m_priority = 3;
    int m_status = 6;
    COleDateTime m_taskDate;
    COleDateTime m_delayDate;
    COleDateTime m_previousDelay;
    bool m_loading = false;

    CContentEdit* m_contentEdit;
    QComboBox* m_priorityCombo;
    QComboBox* m_statusCombo;
    CQDDateTimeCtrl* m_taskPicker;
    CQDDateTimeCtrl* m_delayPicker;
};
