#pragma once
// The quick-add pop-up that turns a piece of text (a goal's middle step)
// into an appointment: content, start and end, all-day. On IDOK the handed
// record holds the values and the caller stores it. Enter is swallowed.
#include "dialogs/TextRecordDlg.h"
#include "platform/OleDateTime.h"

class CContentEdit;
class CQDDateTimeCtrl;
class CSchedule;
class QCheckBox;

class CAddToScheduleWnd : public CTextRecordDlg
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
    void SetContent(const QString& text) { m_content = text; }

protected:
    BOOL OnInitDialog() override;
    bool SaveRecord() override;

private:
    COleDateTime m_date;
    CSchedule* m_record = nullptr;
    QString m_content;
    CContentEdit* m_edit;
    QCheckBox* m_allDay;
    CQDDateTimeCtrl* m_startDate;
    CQDDateTimeCtrl* m_startTime;
    CQDDateTimeCtrl* m_endDate;
    CQDDateTimeCtrl* m_endTime;
};
