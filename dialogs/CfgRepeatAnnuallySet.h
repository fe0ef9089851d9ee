#pragma once
// Yearly repetition: every n years on a date (kind 6, solar or lunar) or on
// the n-th weekday of a month (kind 7). In lunar mode only the date row is
// offered, fixed to the lunar month and day of the appointment.
#include "dialogs/CfgRepeatSubPane.h"

class QLabel;

class CCfgRepeatAnnuallySet : public CCfgRepeatSubPane
{
    Q_OBJECT
public:
    enum {
        IDC_ON_DATE = 1158, IDC_DATE_INTERVAL = 1160, IDC_DATE_MONTH = 1151, IDC_DAY = 1162,
        IDC_ON_WEEKDAY = 1159, IDC_WEEKDAY_INTERVAL = 1161, IDC_WEEKDAY_YEARS = 1155,
        IDC_WEEKDAY_MONTH = 1163, IDC_ORDER = 1165, IDC_WEEKDAY = 1164,
    };

    explicit CCfgRepeatAnnuallySet(QWidget* parent = nullptr);
    int GetKind() const override;
    bool Save() override;
    void SetEnabled(bool enabled) override;

    void SetLunarMode(bool lunar);
    bool IsLunarMode() const { return m_lunarMode; }

protected:
    BOOL OnInitDialog() override;
    QList<QList<int>> RowChains() const override;
    int CheckedRow() const override;

private:
    void ApplyLunarMode();

    bool m_lunarMode = false;
    QRadioButton* m_onDate;
    QRadioButton* m_onWeekday;
    QLineEdit* m_dateInterval;
    QComboBox* m_dateMonth;
    QLineEdit* m_day;
    QLineEdit* m_weekdayInterval;
    QLabel* m_weekdayYears;
    QComboBox* m_weekdayMonth;
    QComboBox* m_order;
    QComboBox* m_weekday;
};
