#pragma once
// The repetition of one Google schedule: frequency, interval, weekdays,
// monthly by date or by weekday, start day and end. OK writes the choices
// into the schedule; opening shows what the schedule holds.
#include "platform/OleDateTime.h"
#include "ui/QDDialog.h"

class CGoogleSchedule;
class CQDDateTimeCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CGoogleScheduleRepeatSettingDlg : public CQDDialog
{
public:
    // Control ids.
    enum {
        IDC_FREQUENCY = 1530, IDC_INTERVAL = 1531, IDC_UNIT = 1540, IDC_BY_DATE = 1538, IDC_BY_WEEKDAY = 1539,
        IDC_START_DATE = 1521, IDC_END_FOREVER = 1532, IDC_END_COUNT = 1533, IDC_END_DATE_MODE = 1534,
        IDC_COUNT = 1535, IDC_END_DATE = 1523, IDC_SUMMARY = 1537,
    };
    // The weekday checks, Sunday first, and their bits.
    static const int kWeekdayIds[7];

    explicit CGoogleScheduleRepeatSettingDlg(QWidget* parent = nullptr);

    void SetSchedule(CGoogleSchedule* schedule) { m_schedule = schedule; }
    void SetStartDate(const COleDateTime& date) { m_startDate = date; }
    // IDOK once the choices were written into the schedule.
    int DoModal();

    // The choices as the dialog holds them: frequency 0-3, interval index,
    // monthly by date, weekday bits (Sunday bit 6), end mode 1-3.
    int FrequencyIndex() const;
    int IntervalIndex() const;
    QString SummaryText() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnFrequencyChanged();
    void OnEndModeChanged();
    void UpdateSummary();
    int WeekdayBits() const;
    int EndMode() const;
    // The repetition the choices describe, written into s.
    void WriteChoices(CGoogleSchedule& s) const;

    CGoogleSchedule* m_schedule = nullptr;
    COleDateTime m_startDate;
    QComboBox* m_frequency;
    QComboBox* m_interval;
    QLabel* m_unit;
    QCheckBox* m_weekdays[7];
    QRadioButton* m_byDate;
    QRadioButton* m_byWeekday;
    CQDDateTimeCtrl* m_start;
    QRadioButton* m_endForever;
    QRadioButton* m_endCount;
    QRadioButton* m_endDateMode;
    QLineEdit* m_count;
    CQDDateTimeCtrl* m_endDate;
    QLabel* m_summary;
    CImageRgnButton* m_ok;
    CImageRgnButton* m_cancel;
};
