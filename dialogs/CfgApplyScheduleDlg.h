#pragma once
// Tab "일정추가" of the primary-task dialog: when its box is ticked, the save
// also stores the task as an appointment (no repetition, no alarm). The
// appointment is made on the first save and reused by later ones, so a
// refused save followed by another stores one appointment; the pane owns it
// and hands it out through GetCreatedSchedule while it lives.
#include <memory>

#include "dialogs/CfgPane.h"
#include "platform/OleDateTime.h"

class CContentEdit;
class CPrimaryTask;
class CQDDateTimeCtrl;
class CSchedule;
class QCheckBox;

class CCfgApplyScheduleDlg : public CCfgPane
{
    Q_OBJECT
public:
    enum {
        IDC_CONTENT = 1026,
        IDC_ADD = 1174,
        IDC_START_DATE = 1035,
        IDC_END_DATE = 1036,
        IDC_START_TIME = 1254,
        IDC_END_TIME = 1255,
        IDC_ALLDAY = 1253,
    };

    explicit CCfgApplyScheduleDlg(QWidget* parent = nullptr);
    ~CCfgApplyScheduleDlg() override;

    void SetRecord(CPrimaryTask* record) { m_record = record; }
    void SetNewRecord(int newRecord) { m_newRecord = newRecord; }
    // Takes the text unless the box is ticked.
    void SetContent(const QString& content);
    // Start and end on the day, in the half hour of its minute.
    void SetDate(const COleDateTime& date);
    bool IsChecked() const;
    bool Save();
    CSchedule* GetCreatedSchedule() const { return m_created.get(); }

    QList<int> FocusChain() const override;

protected:
    BOOL OnInitDialog() override;

private:
    void ReadControls();
    void PutDates();
    void UpdateEnabled();

    CPrimaryTask* m_record = nullptr;
    int m_newRecord = 1;
    QString m_content;
    int m_add = 0;
    COleDateTime m_startDate, m_endDate, m_startTime, m_endTime;
    int m_allDay = 0;
    std::unique_ptr<CSchedule> m_created;

    CContentEdit* m_contentEdit;
    QCheckBox* m_addBox;
    QCheckBox* m_allDayBox;
    CQDDateTimeCtrl* m_startDatePicker;
    CQDDateTimeCtrl* m_endDatePicker;
    CQDDateTimeCtrl* m_startTimePicker;
    CQDDateTimeCtrl* m_endTimePicker;
};
