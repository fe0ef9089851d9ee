/*
 * Declares the daily sub-pane. Its two radio rows map to the two kinds through GetKind and
 * CheckedRow, and its Save writes the interval of the checked row.
 */
#pragma once
// Daily repetition: every n days (kind 1) or every day (kind 2).
#include "dialogs/CfgRepeatSubPane.h"

class CCfgRepeatDailySet : public CCfgRepeatSubPane
{
    Q_OBJECT
public:
    enum { IDC_EVERY_N = 1016, IDC_EVERY_DAY = 1017, IDC_INTERVAL = 1018 };

    explicit CCfgRepeatDailySet(QWidget* parent = nullptr);
    int GetKind() const override;
    bool Save() override;

protected:
    BOOL OnInitDialog() override;
    QList<QList<int>> RowChains() const override;
    int CheckedRow() const override;

private:
    QRadioButton* m_everyN;
    QRadioButton* m_everyDay;
    QLineEdit* m_interval;
};
