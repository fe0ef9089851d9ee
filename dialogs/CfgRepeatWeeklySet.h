#pragma once
// Weekly repetition (kind 3): every n weeks on the checked weekdays.
#include "dialogs/CfgRepeatSubPane.h"

class QCheckBox;

class CCfgRepeatWeeklySet : public CCfgRepeatSubPane
{
    Q_OBJECT
public:
    enum { IDC_INTERVAL = 1171, IDC_SUNDAY = 1136 }; // 1136 Sunday .. 1142 Saturday

    explicit CCfgRepeatWeeklySet(QWidget* parent = nullptr);
    int GetKind() const override;
    bool Save() override;
    int GetMask() const { return m_mask; }

    // The weekly sub-pane has no chain of its own: Tab leaves it.
    void TabKey(bool backward, QWidget* control) override;

protected:
    BOOL OnInitDialog() override;
    QList<QList<int>> RowChains() const override;
    int CheckedRow() const override { return 0; }

private:
    void ShowMask();

    QLineEdit* m_interval;
    QList<QCheckBox*> m_days;
    int m_mask = 0;
};
