/*
 * Runs the daily sub-pane: a radio row with an interval box for every n days, and a lone radio for
 * every day. OnInitDialog reads the kind and interval of an edited record. GetKind and CheckedRow
 * report the checked radio. Save writes the interval and the repetition start into the record.
 */
#include "dialogs/CfgRepeatDailySet.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "common/DateUtil.h"
#include "platform/StringTable.h"

CCfgRepeatDailySet::CCfgRepeatDailySet(QWidget* parent)
    : CCfgRepeatSubPane(parent)
{
    m_everyN = AddText<QRadioButton>(IDC_EVERY_N, QStringLiteral("매"), QRect(10, 10, 44, 22));
    m_interval = AddNumberBox(IDC_INTERVAL, QRect(56, 10, 36, 22));
    AddText<QLabel>(0, QStringLiteral("일 마다"), QRect(98, 10, 70, 22));
    m_everyDay = AddText<QRadioButton>(IDC_EVERY_DAY, QStringLiteral("매일"), QRect(10, 40, 80, 22));
    // The every-day row has no fields of its own, so its list is empty.
    FollowRows({m_everyN, m_everyDay}, {{m_interval}, {}});
}

BOOL CCfgRepeatDailySet::OnInitDialog()
{
    CCfgRepeatSubPane::OnInitDialog();
    // A new record, or a record of another kind, opens on the every-n row with an interval of 1.
    bool everyDay = false;
    int interval = 1;
    if (IsEdit()) {
        if (m_record.Repeat() == RepeatDaily)
            everyDay = true;
        else if (m_record.Repeat() == RepeatEveryNDays)
            interval = m_record.RepeatTime();
    }
    (everyDay ? m_everyDay : m_everyN)->setChecked(true);
    m_interval->setText(QString::number(interval));
    SetEnabled(m_enabled);
    return TRUE;
}

QList<QList<int>> CCfgRepeatDailySet::RowChains() const
{
    return {{IDC_EVERY_N, IDC_INTERVAL}, {IDC_EVERY_DAY}};
}

int CCfgRepeatDailySet::CheckedRow() const
{
    return m_everyDay->isChecked() ? 1 : 0;
}

int CCfgRepeatDailySet::GetKind() const
{
    return m_everyDay->isChecked() ? RepeatDaily : RepeatEveryNDays;
}

bool CCfgRepeatDailySet::Save()
{
    if (m_record.IsNull())
        return false;
    const bool everyDay = m_everyDay->isChecked();
    // The interval and start checks apply only to the every-n row.
    if (!everyDay) {
        if (!CheckInterval(m_interval, IDS_10327, true))
            return false;
        // The record start must form a valid day at midnight, or the interval cannot be anchored.
        if (MakeDateTime(m_record.Start(), 0, 0, 0).GetStatus() != COleDateTime::valid) {
            Tell(IDS_10328);
            m_interval->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    // Every day is saved as an interval of 1. A zero interval typed in the box is refused with its
    // own message.
    const int interval = everyDay ? 1 : NumberOf(m_interval);
    if (interval == 0) {
        Tell(IDS_10086);
        return false;
    }
    m_record.RepeatTime() = WORD(interval);
    // The repetition starts on the record's start.
    m_record.RepeatStartDate() = m_record.Start();
    return true;
}
