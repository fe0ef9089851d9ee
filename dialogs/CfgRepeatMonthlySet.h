/*
 * A repeat sub-pane with two rows, each led by a radio: one row takes an interval and a day
 * number, the other an interval, an order combo and a weekday combo. RowChains and CheckedRow give
 * the base class the focus chain of each row.
 */
#pragma once
// Monthly repetition: every n months on a day (kind 4) or on the n-th
// weekday (kind 5).
#include "dialogs/CfgRepeatSubPane.h"

class CCfgRepeatMonthlySet : public CCfgRepeatSubPane
{
    Q_OBJECT
public:
    enum {
        IDC_ON_DAY = 1146, IDC_DAY_INTERVAL = 1154, IDC_DAY = 1147,
        IDC_ON_WEEKDAY = 1148, IDC_WEEKDAY_INTERVAL = 1027, IDC_ORDER = 1149, IDC_WEEKDAY = 1150,
    };

    explicit CCfgRepeatMonthlySet(QWidget* parent = nullptr);
    int GetKind() const override;
    bool Save() override;

protected:
    BOOL OnInitDialog() override;
    QList<QList<int>> RowChains() const override;
    // Index into RowChains of the checked row; the base FocusFirst and FocusLast focus the pane
    // itself when it is out of range.
    int CheckedRow() const override;

private:
    QRadioButton* m_onDay;
    QRadioButton* m_onWeekday;
    QLineEdit* m_dayInterval;
    QLineEdit* m_day;
    QLineEdit* m_weekdayInterval;
    QComboBox* m_order;
    QComboBox* m_weekday;
};
