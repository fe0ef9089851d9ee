#pragma once
// The general pane of the schedule dialog: content, start and end, all-day,
// lunar date and kind of a CSchedule. It writes the record only when the
// dialog saves, except the lunar flag, which it writes at once.
#include "dialogs/CfgPane.h"
#include "platform/OleDateTime.h"

class CContentEdit;
class CQDDateTimeCtrl;
class CSchedule;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CCfgScheduleGeneralDlg : public CCfgPane
{
    Q_OBJECT
public:
    enum {
        IDC_CONTENT = 1116,
        IDC_START_DATE = 1108,
        IDC_START_TIME = 1109,
        IDC_END_DATE = 1110,
        IDC_END_TIME = 1111,
        IDC_ALLDAY = 1112,
        IDC_LUNAR = 1113,
        IDC_LUNAR_TEXT = 1114,
        IDC_KIND = 1356,
        IDC_KIND_LABEL = 1357,
    };

    explicit CCfgScheduleGeneralDlg(QWidget* parent = nullptr);

    void SetRecord(CSchedule* record) { m_record = record; }
    void SetNewRecord(int newRecord) { m_newRecord = newRecord; }
    void SetPresetDate(const COleDateTime& date) { m_presetDate = date; }
    // The preset end; shown at once when the pane exists.
    void SetEndTime(const COleDateTime& end);

    bool Save();
    // Reads the controls into the members.
    void ReadControls();
    int IsLunar() const { return m_lunar; }
    COleDateTime GetStartDate() const { return m_startDate; }
    COleDateTime GetStartTime() const { return m_startTime; }
    COleDateTime GetEndDate() const { return m_endDate; }
    COleDateTime GetEndTime() const { return m_endTime; }
    QString GetContent() const { return m_content; }
    // The end date becomes the start date, in the controls too.
    void SetEndDateToStart();

    QList<int> FocusChain() const override;

protected:
    BOOL OnInitDialog() override;

private:
    void PutControls();
    void ShowLunarText(const COleDateTime& date);
    void OnLunarClicked();
    void OnStartDateChanged();
    void OnEndDateChanged();
    void OnAllDayClicked();
    void OnKindChanged(int index);
    void ApplyAllDay();
    void WriteCalendarType();

    COleDateTime m_presetDate;
    COleDateTime m_presetEnd;
    CSchedule* m_record = nullptr;
    int m_newRecord = 1;
    QString m_content;
    int m_allDay = 0;
    int m_lunar = 0;
    int m_category = 0;
    COleDateTime m_startDate, m_endDate, m_startTime, m_endTime;
    bool m_loading = false;

    CContentEdit* m_contentEdit;
    CQDDateTimeCtrl* m_startDatePicker;
    CQDDateTimeCtrl* m_startTimePicker;
    CQDDateTimeCtrl* m_endDatePicker;
    CQDDateTimeCtrl* m_endTimePicker;
    QCheckBox* m_allDayBox;
    QCheckBox* m_lunarBox;
    QLineEdit* m_lunarText;
    QComboBox* m_kindCombo;
};

// The lunar date text of the general pane: "2025년 02월 05일" in Korean,
// "02 / 05 / 2025" (month, day, year) in another language.
QString FormatLunarDateText(int year, int month, int day, WORD languageId);
