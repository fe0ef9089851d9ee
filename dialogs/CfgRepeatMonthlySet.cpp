/*
 * Runs the monthly sub-pane: every n months on a day of the month, or every n months on an ordinal
 * weekday. OnInitDialog seeds both rows from the default day, then refills the row of an edited
 * record's kind from its repetition start, interval and week order. Save checks the checked row,
 * writes the weekday fields into the record, and passes a RepeatRuleInput to PlaceFirstOccurrence.
 */
#include "dialogs/CfgRepeatMonthlySet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "common/DateUtil.h"
#include "platform/StringTable.h"

CCfgRepeatMonthlySet::CCfgRepeatMonthlySet(QWidget* parent)
    : CCfgRepeatSubPane(parent)
{
    m_onDay = AddText<QRadioButton>(IDC_ON_DAY, QStringLiteral("매"), QRect(10, 10, 44, 22));
    m_dayInterval = AddNumberBox(IDC_DAY_INTERVAL, QRect(56, 10, 36, 22));
    AddText<QLabel>(0, QStringLiteral("개월 마다"), QRect(98, 10, 68, 22));
    m_day = AddNumberBox(IDC_DAY, QRect(168, 10, 36, 22));
    AddText<QLabel>(0, QStringLiteral("일에"), QRect(210, 10, 40, 22));

    m_onWeekday = AddText<QRadioButton>(IDC_ON_WEEKDAY, QStringLiteral("매"), QRect(10, 40, 44, 22));
    m_weekdayInterval = AddNumberBox(IDC_WEEKDAY_INTERVAL, QRect(56, 40, 36, 22));
    AddText<QLabel>(0, QStringLiteral("개월 마다"), QRect(98, 40, 68, 22));
    m_order = Add<QComboBox>(IDC_ORDER, QRect(168, 40, 84, 22));
    FillOrderCombo(m_order);
    m_weekday = Add<QComboBox>(IDC_WEEKDAY, QRect(258, 40, 56, 22));
    FillWeekdayCombo(m_weekday);
    // The first field list belongs to m_onDay and the second to m_onWeekday, in the row order that
    // CheckedRow uses.
    FollowRows({m_onDay, m_onWeekday}, {{m_dayInterval, m_day}, {m_weekdayInterval, m_order, m_weekday}});
}

BOOL CCfgRepeatMonthlySet::OnInitDialog()
{
    CCfgRepeatSubPane::OnInitDialog();
    const COleDateTime day = DefaultDay();
    bool onWeekday = false;
    int dayInterval = 1, weekdayInterval = 1;
    int dayOfMonth = day.GetDay();
    // By default both rows describe the default day. For example, the 2nd Tuesday the 10th gives
    // day 10, order 2 and weekday 3.
    int order = GetWeekdayOrdinal(day);
    int weekday = day.GetDayOfWeek();
    if (IsEdit()) {
        // The repetition start is used only for the two monthly kinds. Any other kind keeps the
        // defaults.
        const COleDateTime base = m_record.RepeatStartDate();
        if (m_record.Repeat() == RepeatMonthlyOnDay) {
            dayOfMonth = base.GetDay();
            dayInterval = m_record.RepeatTime();
        } else if (m_record.Repeat() == RepeatMonthlyOnWeekday) {
            onWeekday = true;
            // The order comes from the stored week order, while the weekday comes from the start
            // date.
            order = m_record.RepeatWeekOrder();
            weekdayInterval = m_record.RepeatTime();
            weekday = base.GetDayOfWeek();
        }
    }
    (onWeekday ? m_onWeekday : m_onDay)->setChecked(true);
    m_dayInterval->setText(QString::number(dayInterval));
    m_weekdayInterval->setText(QString::number(weekdayInterval));
    m_day->setText(QString::number(dayOfMonth));
    // Order and weekday are 1-based but the combos are zero-based.
    SetComboIndex(m_order, order - 1);
    SetComboIndex(m_weekday, weekday - 1);
    SetEnabled(m_enabled);
    return TRUE;
}

QList<QList<int>> CCfgRepeatMonthlySet::RowChains() const
{
    return {{IDC_ON_DAY, IDC_DAY_INTERVAL, IDC_DAY}, {IDC_ON_WEEKDAY, IDC_WEEKDAY_INTERVAL, IDC_ORDER, IDC_WEEKDAY}};
}

int CCfgRepeatMonthlySet::CheckedRow() const
{
    return m_onWeekday->isChecked() ? 1 : 0;
}

int CCfgRepeatMonthlySet::GetKind() const
{
    return m_onWeekday->isChecked() ? RepeatMonthlyOnWeekday : RepeatMonthlyOnDay;
}

bool CCfgRepeatMonthlySet::Save()
{
    if (m_record.IsNull())
        return false;
    const bool onWeekday = m_onWeekday->isChecked();
    QLineEdit* box = onWeekday ? m_weekdayInterval : m_dayInterval;
    // A zero interval means the check failed, and the save stops.
    const int interval = SaveKindAndInterval(box, IDS_10325, GetKind());
    if (interval == 0)
        return false;
    RepeatRuleInput rule;
    rule.kind = GetKind();
    rule.interval = interval;
    if (!onWeekday) {
        rule.day = NumberOf(m_day);
        // A day outside 1 to 31 is refused and focus goes back to the day box.
        if (rule.day < 1 || rule.day > 31) {
            Tell(IDS_10087);
            m_day->setFocus(Qt::OtherFocusReason);
            return false;
        }
    } else {
        rule.order = m_order->currentIndex() + 1;
        rule.weekday = m_weekday->currentIndex() + 1;
        // The weekday is stored as WeekdayBit of its 1-based index, with the week order next to
        // it.
        m_record.RepeatDayOfWeek() = WORD(WeekdayBit(rule.weekday));
        m_record.RepeatWeekOrder() = WORD(rule.order);
    }
    // Placing the first occurrence decides the result of the save.
    return PlaceFirstOccurrence(rule);
}
