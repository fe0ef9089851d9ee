/*
 * Builds and runs the yearly sub-pane: one radio row for every n years on a month and day, and one
 * for every n years on an ordinal weekday of a month. The constructor lays out both rows and
 * passes each row's fields, with its radio, to FollowRows. OnInitDialog fills both rows from the
 * default day, then refills the checked row from the record being edited. For a record that is not
 * a task, lunar mode hides the weekday row. For a lunar record it also fills the date row with the
 * lunar month and day of the default day, and SetEnabled keeps those two fields disabled. Save
 * checks the checked row and passes a RepeatRuleInput to PlaceFirstOccurrence.
 */
#include "dialogs/CfgRepeatAnnuallySet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "common/DateUtil.h"
#include "platform/StringTable.h"

CCfgRepeatAnnuallySet::CCfgRepeatAnnuallySet(QWidget* parent)
    : CCfgRepeatSubPane(parent)
{
    // Row 0 sits at y 10 and row 1 at y 40. Each row starts with a radio and its interval box at
    // the same x, so the two rows line up in columns.
    m_onDate = AddText<QRadioButton>(IDC_ON_DATE, QStringLiteral("매"), QRect(10, 10, 44, 22));
    m_dateInterval = AddNumberBox(IDC_DATE_INTERVAL, QRect(56, 10, 36, 22));
    AddText<QLabel>(0, QStringLiteral("년 마다"), QRect(98, 10, 54, 22));
    m_dateMonth = Add<QComboBox>(IDC_DATE_MONTH, QRect(154, 10, 64, 22));
    FillMonthCombo(m_dateMonth);
    m_day = AddNumberBox(IDC_DAY, QRect(224, 10, 36, 22));
    AddText<QLabel>(0, QStringLiteral("일"), QRect(266, 10, 20, 22));

    m_onWeekday = AddText<QRadioButton>(IDC_ON_WEEKDAY, QStringLiteral("매"), QRect(10, 40, 44, 22));
    m_weekdayInterval = AddNumberBox(IDC_WEEKDAY_INTERVAL, QRect(56, 40, 36, 22));
    // Unlike the other labels, this one keeps an id and a pointer, because ApplyLunarMode hides it
    // along with the rest of the weekday row.
    m_weekdayYears = AddText<QLabel>(IDC_WEEKDAY_YEARS, QStringLiteral("년 마다"), QRect(98, 40, 54, 22));
    m_weekdayMonth = Add<QComboBox>(IDC_WEEKDAY_MONTH, QRect(154, 40, 64, 22));
    FillMonthCombo(m_weekdayMonth);
    m_order = Add<QComboBox>(IDC_ORDER, QRect(224, 40, 84, 22));
    FillOrderCombo(m_order);
    m_weekday = Add<QComboBox>(IDC_WEEKDAY, QRect(314, 40, 56, 22));
    FillWeekdayCombo(m_weekday);
    // The first field list belongs to m_onDate and the second to m_onWeekday. This is the same row
    // order that CheckedRow and RowChains use.
    FollowRows({m_onDate, m_onWeekday},
               {{m_dateInterval, m_dateMonth, m_day}, {m_weekdayInterval, m_weekdayMonth, m_order, m_weekday}});
}

BOOL CCfgRepeatAnnuallySet::OnInitDialog()
{
    CCfgRepeatSubPane::OnInitDialog();
    // Both rows are seeded from the default day before the record is read, so the row the record
    // does not use still shows that day's values. For example, a default day in March gives month
    // index 2 in both month combos.
    const COleDateTime day = DefaultDay();
    m_onDate->setChecked(true);
    SetComboIndex(m_dateMonth, day.GetMonth() - 1);
    SetComboIndex(m_weekdayMonth, day.GetMonth() - 1);
    // The combos are zero-based, while GetDayOfWeek is 1-based (Sunday is 1). That is why each
    // index is the value minus one.
    SetComboIndex(m_order, GetWeekdayOrdinal(day) - 1);
    SetComboIndex(m_weekday, day.GetDayOfWeek() - 1);
    m_day->setText(QString::number(day.GetDay()));
    m_dateInterval->setText(QStringLiteral("1"));
    m_weekdayInterval->setText(QStringLiteral("1"));

    // Only an edited record with a repetition overrides the defaults. A kind other than 6 or 7
    // leaves both rows as seeded.
    if (IsEdit() && m_record.Repeat() != 0) {
        const COleDateTime base = m_record.RepeatStartDate();
        const bool valid = base.GetStatus() == COleDateTime::valid;
        int month = base.GetMonth();
        int dayOfMonth = base.GetDay();
        // A lunar record stores its start as a solar date, so the date row needs the converted
        // lunar month and day. If the conversion fails, both become -1, and the month > 0 test
        // below then keeps the defaults.
        if (valid && m_record.IsLunar()) {
            int year = 0;
            if (!SolarToLunarYMD(base, year, month, dayOfMonth))
                month = dayOfMonth = -1;
        }
        if (m_record.Repeat() == RepeatYearlyOnDate) {
            m_dateInterval->setText(QString::number(m_record.RepeatTime()));
            if (valid && month > 0) {
                SetComboIndex(m_dateMonth, month - 1);
                m_day->setText(QString::number(dayOfMonth));
            }
        } else if (m_record.Repeat() == RepeatYearlyOnWeekday) {
            m_onWeekday->setChecked(true);
            m_weekdayInterval->setText(QString::number(m_record.RepeatTime()));
            if (valid) {
                // The weekday row takes its month and weekday from the solar start, even for a
                // lunar record.
                SetComboIndex(m_weekdayMonth, base.GetMonth() - 1);
                SetComboIndex(m_order, m_record.RepeatWeekOrder() - 1);
                SetComboIndex(m_weekday, base.GetDayOfWeek() - 1);
            }
        }
    }
    // ApplyLunarMode runs after the seeding so its lunar values replace the solar defaults.
    // SetEnabled comes last so that its lock on the lunar fields holds.
    ApplyLunarMode();
    SetEnabled(m_enabled);
    return TRUE;
}

void CCfgRepeatAnnuallySet::SetLunarMode(bool lunar)
{
    m_lunarMode = lunar;
    // Before the pane is initialised, only the flag is stored. OnInitDialog applies it later.
    if (IsInitialized()) {
        ApplyLunarMode();
        SetEnabled(m_enabled);
    }
}

void CCfgRepeatAnnuallySet::ApplyLunarMode()
{
    // For a null record or a task, both rows stay visible and their values stay untouched.
    if (m_record.IsNull() || m_record.IsTask())
        return;
    for (QWidget* w : {static_cast<QWidget*>(m_onWeekday), static_cast<QWidget*>(m_weekdayInterval),
                       static_cast<QWidget*>(m_weekdayYears), static_cast<QWidget*>(m_weekdayMonth),
                       static_cast<QWidget*>(m_order), static_cast<QWidget*>(m_weekday)})
        w->setVisible(!m_lunarMode);
    // Month and day start at -1. If the conversion fails, no combo index can equal month - 1 (-2),
    // so the else branch cannot fire.
    int year = 0, month = -1, day = -1;
    const bool converted = SolarToLunarYMD(DefaultDay(), year, month, day) != 0;
    // In lunar mode a lunar record can only repeat on its lunar date, so the date row is forced
    // and filled with the converted values.
    if (m_lunarMode && m_record.IsLunar()) {
        m_onDate->setChecked(true);
        if (converted) {
            SetComboIndex(m_dateMonth, month - 1);
            m_day->setText(QString::number(day));
        }
    } else if (!m_record.IsLunar() && converted && m_dateMonth->currentIndex() == month - 1
               && NumberOf(m_day) == day) {
        // The lunar month and day go back to the solar ones.
        const COleDateTime solar = DefaultDay();
        // This runs only while the row still holds exactly the converted lunar values, so a month
        // or day the user entered is kept. Example: lunar 1/15 is shown and the record turns
        // solar; index 0 and day 15 match, so they are replaced by the solar default day.
        SetComboIndex(m_dateMonth, solar.GetMonth() - 1);
        m_day->setText(QString::number(solar.GetDay()));
    }
}

void CCfgRepeatAnnuallySet::SetEnabled(bool enabled)
{
    CCfgRepeatSubPane::SetEnabled(enabled);
    // The base SetEnabled may re-enable every field, so the lunar lock has to be applied again
    // after it.
    if (m_lunarMode && m_record.IsLunar()) {
        // The lunar date is the appointment's own: it cannot be edited here.
        m_dateMonth->setEnabled(false);
        m_day->setEnabled(false);
    }
}

QList<QList<int>> CCfgRepeatAnnuallySet::RowChains() const
{
    // Each inner list gives one row's control ids in tab order. Row 0 is the date row and row 1
    // the weekday row, matching CheckedRow.
    return {{IDC_ON_DATE, IDC_DATE_INTERVAL, IDC_DATE_MONTH, IDC_DAY},
            {IDC_ON_WEEKDAY, IDC_WEEKDAY_INTERVAL, IDC_WEEKDAY_MONTH, IDC_ORDER, IDC_WEEKDAY}};
}

int CCfgRepeatAnnuallySet::CheckedRow() const
{
    return m_onWeekday->isChecked() ? 1 : 0;
}

int CCfgRepeatAnnuallySet::GetKind() const
{
    return m_onWeekday->isChecked() ? RepeatYearlyOnWeekday : RepeatYearlyOnDate;
}

bool CCfgRepeatAnnuallySet::Save()
{
    if (m_record.IsNull())
        return false;
    const bool onWeekday = m_onWeekday->isChecked();
    QLineEdit* box = onWeekday ? m_weekdayInterval : m_dateInterval;
    // The interval box of the checked row is validated together with the kind. A zero result means
    // the save is refused.
    const int interval = SaveKindAndInterval(box, IDS_10324, GetKind());
    if (interval == 0)
        return false;
    RepeatRuleInput rule;
    rule.kind = GetKind();
    rule.interval = interval;
    // The month is 1-based from the combo. The day is only range-checked, 1 to 31, without regard
    // to the month.
    if (!onWeekday) {
        rule.month = m_dateMonth->currentIndex() + 1;
        rule.day = NumberOf(m_day);
        rule.lunar = m_record.IsLunar();
        if (rule.day < 1 || rule.day > 31) {
            Tell(IDS_10087);
            return false;
        }
    } else {
        rule.month = m_weekdayMonth->currentIndex() + 1;
        rule.order = m_order->currentIndex() + 1;
        rule.weekday = m_weekday->currentIndex() + 1;
        // The week order is also written to the record, which is where OnInitDialog reads it back
        // when the record is edited.
        m_record.RepeatWeekOrder() = WORD(rule.order);
    }
    // The result of placing the first occurrence from the rule is the result of the save.
    return PlaceFirstOccurrence(rule);
}
