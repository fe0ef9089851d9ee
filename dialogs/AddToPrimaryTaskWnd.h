#pragma once
// The quick-add pop-up that turns a piece of text (a goal's middle step)
// into a primary task: content, priority, progress state, task date and,
// for a postponed task, the postponement date. On IDOK the handed record
// holds the values and the caller stores it. Enter is swallowed.
#include "dialogs/QuickAddDlg.h"
#include "platform/OleDateTime.h"

class CPrimaryTask;
class CQDDateTimeCtrl;
class QComboBox;

class CAddToPrimaryTaskWnd : public CQuickAddDlg
{
    Q_OBJECT
public:
    enum {
        IDC_CONTENT = 1280,
        IDC_PRIORITY = 1283,
        IDC_STATUS = 1285,
        IDC_DELAY_DATE = 1286,
        IDC_TASK_DATE = 1288,
    };

    explicit CAddToPrimaryTaskWnd(QWidget* parent = nullptr, int newRecord = 1);

    void SetRecord(CPrimaryTask* record) { m_record = record; }
    void SetDate(const COleDateTime& date) { m_taskDate = date; }

protected:
    void InitFields() override;
    bool SaveRecord() override;

private:
    void OnStatusChanged(int status);

    CPrimaryTask* m_record = nullptr;
    COleDateTime m_taskDate;
    QComboBox* m_priority;
    QComboBox* m_status;
    CQDDateTimeCtrl* m_taskPicker;
    CQDDateTimeCtrl* m_delayPicker;
};
