#pragma once
// The quick-add pop-up that turns a piece of text (a goal's middle step)
// into an appointment: content, start and end, all-day. On IDOK the handed
// record holds the values and the caller stores it. Enter is swallowed.
#include "dialogs/QuickAddDlg.h"
#include "platform/OleDateTime.h"

class CQDDateTimeCtrl;
class CSchedule;
class QCheckBox;

class CAddToScheduleWnd : public CQuickAddDlg
{
    Q_OBJECT
public:
    enum {
        IDC_CONTENT = 1270,
        IDC_ALLDAY = 1275,
        IDC_START_DATE = 1276,
        IDC_END_DATE = 1277,
        IDC_START_TIME = 1278,
        IDC_END_TIME = 1279,
    };

    explicit CAddToScheduleWnd(QWidget* parent = nullptr);

    void SetRecord(CSchedule* record) { m_record = record; }
    void SetDate(const COleDateTime& date) { m_date = date; }

protected:
    void InitFields() override;
    bool SaveRecord() override;

private:
    COleDateTime m_date;
    CSchedule* m_record = nullptr;
    QCheckBox* m_allDay;
    CQDDateTimeCtrl* m_startDate;
    CQDDateTimeCtrl* m_startTime;
    CQDDateTimeCtrl* m_endDate;
    CQDDateTimeCtrl* m_endTime;
};
