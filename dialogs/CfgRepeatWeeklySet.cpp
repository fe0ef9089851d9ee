/*
 * The weekly sub-pane keeps the chosen weekdays in m_mask, one bit per day from WeekdayBit(1..7),
 * updated by each checkbox click and pushed back to the boxes by ShowMask. OnInitDialog seeds
 * interval and mask from an existing weekly record, or from the default day's weekday for a new
 * one. Save validates the interval and the mask, checks that a schedule's span fits the mask, then
 * searches the first occurrence.
 */
#include "dialogs/CfgRepeatWeeklySet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "common/DateUtil.h"
#include "data/Schedule.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"

CCfgRepeatWeeklySet::CCfgRepeatWeeklySet(QWidget* parent)
    : CCfgRepeatSubPane(parent)
{
    AddText<QLabel>(0, QStringLiteral("매"), QRect(12, 10, 20, 22));
    m_interval = AddNumberBox(IDC_INTERVAL, QRect(34, 10, 36, 22));
    AddText<QLabel>(0, QStringLiteral("주 마다 아래 요일에"), QRect(76, 10, 180, 22));
    // w runs 1..7 so labels and boxes take consecutive ids from IDS_10164 and IDC_SUNDAY; columns
    // are 40 apart, so w = 3 sits at x = 94.
    for (int w = 1; w <= 7; ++w) {
        const int x = 14 + (w - 1) * 40;
        auto* label = AddText<QLabel>(0, StringTableText(IDS_10164 + w - 1), QRect(x, 40, 22, 20));
        label->setAlignment(Qt::AlignCenter);
        auto* box = Add<QCheckBox>(IDC_SUNDAY + w - 1, QRect(x + 3, 62, 20, 20));
        m_days << box;
        connect(box, &QCheckBox::clicked, this, [this, w](bool on) {
            if (on)
                m_mask |= WeekdayBit(w);
            else
                m_mask &= ~WeekdayBit(w);
        });
    }
}

BOOL CCfgRepeatWeeklySet::OnInitDialog()
{
    CCfgRepeatSubPane::OnInitDialog();
    int interval = 1;
    m_mask = 0;
    // An edited record of another kind, or a non-new record without data, keeps interval 1 and an
    // empty mask.
    if (IsEdit() && m_record.Repeat() == RepeatWeekly) {
        interval = m_record.RepeatTime();
        // Bits above the seven weekdays mean nothing.
        m_mask = m_record.RepeatDayOfWeek() & WeekdayMaskAll;
    } else if (m_newRecord) {
        m_mask = WeekdayBit(DefaultDay().GetDayOfWeek());
    }
    m_interval->setText(QString::number(interval));
    ShowMask();
    SetEnabled(m_enabled);
    return TRUE;
}

void CCfgRepeatWeeklySet::ShowMask()
{
    for (int w = 1; w <= 7; ++w)
        m_days[w - 1]->setChecked(m_mask & WeekdayBit(w));
}

QList<QList<int>> CCfgRepeatWeeklySet::RowChains() const
{
    return {{IDC_INTERVAL}};
}

void CCfgRepeatWeeklySet::TabKey(bool backward, QWidget*)
{
    SendMessage(TabNavTarget(backward), UM_PANE_TAB_NAV, backward ? 1 : 0);
}

int CCfgRepeatWeeklySet::GetKind() const
{
    return RepeatWeekly;
}

bool CCfgRepeatWeeklySet::Save()
{
    if (m_record.IsNull())
        return false;
    const int interval = SaveKindAndInterval(m_interval, IDS_10326, RepeatWeekly);
    if (interval == 0)
        return false;
    // Reached after interval and kind were written, so a refusal here leaves them in the record.
    if (m_mask == 0) {
        Tell(IDS_10114);
        return false;
    }
    m_record.RepeatDayOfWeek() = WORD(m_mask);
    if (CSchedule* s = m_record.Schedule()) {
        // An appointment over several days must end before its next
        // occurrence begins.
        if (!WeeklySpanFits(s->StartTime, s->EndTime, m_mask)) {
            Tell(IDS_10081);
            return false;
        }
    }
    RepeatRuleInput rule;
    rule.kind = RepeatWeekly;
    rule.interval = interval;
    rule.mask = m_mask;
    return PlaceFirstOccurrence(rule);
}
