/*
 * Shared machinery of the repeat sub-panes. Subclasses build their controls with AddNumberBox and
 * the combo fillers. Their Save calls SaveKindAndInterval, which validates the interval and writes
 * it with the kind into m_record, then PlaceFirstOccurrence, which completes the rule from the
 * record and stores the first occurrence found. FollowRows ties each row's radio to its inputs so
 * that SetEnabled, rerun on every toggle, keeps only the checked row's inputs live. Tab handling
 * walks the subclass's RowChains by control id and hands off to the parent pane or the host window
 * at a chain's end.
 */
#include "dialogs/CfgRepeatSubPane.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "common/DateUtil.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

CCfgRepeatSubPane::CCfgRepeatSubPane(QWidget* parent)
    : CCfgPane(parent)
{
}

// Falls back in order: a preset that is valid and nonzero, then the record's valid start, then the
// current time. A zero value counts as no preset.
COleDateTime CCfgRepeatSubPane::DefaultDay() const
{
    if (m_defaultDay.GetStatus() == COleDateTime::valid && double(m_defaultDay) != 0.0)
        return m_defaultDay;
    // Without a preset the record's own start is the natural default.
    if (!m_record.IsNull() && m_record.Start().GetStatus() == COleDateTime::valid)
        return m_record.Start();
    return COleDateTime::GetCurrentTime();
}

QLineEdit* CCfgRepeatSubPane::AddNumberBox(int id, const QRect& geometry)
{
    auto* box = Add<QLineEdit>(id, geometry);
    // The pattern allows zero to five digits, so the box may be empty (read as 0) or hold up to
    // 99999; CheckInterval does the range check later.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), box));
    box->setAlignment(Qt::AlignRight);
    return box;
}

int CCfgRepeatSubPane::NumberOf(const QLineEdit* box)
{
    // toInt gives 0 for empty or non-numeric text, and a null box also reads 0, which
    // CheckInterval treats as out of range.
    return box ? box->text().toInt() : 0;
}

void CCfgRepeatSubPane::Tell(int messageId)
{
    CUserPrompt::Current().ShowMessage(messageId, CUserPrompt::LayoutOk, this);
}

bool CCfgRepeatSubPane::CheckInterval(QLineEdit* box, int messageId, bool resetHigh)
{
    const int n = NumberOf(box);
    if (n >= 1 && n <= 99)
        return true;
    Tell(messageId);
    // Example: "0" or an empty box resets to 1; "150" resets to 99 only when resetHigh is set,
    // otherwise to 1.
    box->setText(resetHigh && n > 99 ? QStringLiteral("99") : QStringLiteral("1"));
    box->setFocus(Qt::OtherFocusReason);
    return false;
}

int CCfgRepeatSubPane::SaveKindAndInterval(QLineEdit* box, int messageId, int kind)
{
    // On refusal nothing is written and 0 is returned; callers use 0 as the failure signal because
    // a valid interval is never 0.
    if (!CheckInterval(box, messageId, false))
        return 0;
    const int interval = NumberOf(box);
    m_record.RepeatTime() = WORD(interval);
    m_record.Repeat() = WORD(kind);
    return interval;
}

bool CCfgRepeatSubPane::PlaceFirstOccurrence(RepeatRuleInput rule)
{
    // These four fields always come from the record and overwrite the caller's values, so callers
    // fill only kind, interval and the rule's own fields.
    rule.start = m_record.RepeatStartDate();
    rule.reference = m_record.Reference();
    rule.repeatEnd = m_record.RepeatEndTime();
    rule.task = m_record.IsTask();
    const RepeatFirstResult found = FindFirstRepeatOccurrence(rule);
    switch (found.status) {
    case RepeatFirstResult::Found:
        m_record.RepeatStartDate() = found.first;
        return true;
    case RepeatFirstResult::EndBeforeFirst:
        Tell(IDS_10068);
        return false;
    case RepeatFirstResult::OutOfRange:
        break;
    }
    // Reached for OutOfRange and for any status the switch does not return on.
    Tell(IDS_10087);
    return false;
}

void CCfgRepeatSubPane::FillOrderCombo(QComboBox* combo)
{
    // The string ids must be consecutive: one entry per id, first to last inclusive, giving five
    // order entries here, seven weekdays and twelve months below, so a combo index is the offset
    // from the first id.
    for (int id = IDS_10331; id <= IDS_10335; ++id)
        combo->addItem(StringTableText(id));
}

void CCfgRepeatSubPane::FillWeekdayCombo(QComboBox* combo)
{
    for (int id = IDS_10164; id <= IDS_10170; ++id)
        combo->addItem(StringTableText(id));
}

void CCfgRepeatSubPane::FillMonthCombo(QComboBox* combo)
{
    for (int id = IDS_10171; id <= IDS_10182; ++id)
        combo->addItem(StringTableText(id));
}

void CCfgRepeatSubPane::SetComboIndex(QComboBox* combo, int index)
{
    // A stored value outside the list shows the first entry.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
}

void CCfgRepeatSubPane::FollowRows(const QList<QRadioButton*>& radios, const QList<QList<QWidget*>>& inputs)
{
    // Radio r pairs with input row r by position. Every toggle reapplies the last SetEnabled
    // state, so a newly checked radio enables its row only while the pane itself is enabled.
    m_rowRadios = radios;
    m_rowInputs = inputs;
    for (QRadioButton* radio : radios)
        connect(radio, &QRadioButton::toggled, this, [this] { SetEnabled(m_enabled); });
}

void CCfgRepeatSubPane::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    // Direct children only; every control takes the flag first, then the loop below overrides the
    // row inputs.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
    // The inputs of the rows not chosen stay disabled.
    for (int r = 0; r < m_rowRadios.size() && r < m_rowInputs.size(); ++r) {
        // Rows beyond the shorter of the two lists keep the state the first loop gave them.
        const bool on = enabled && m_rowRadios[r]->isChecked();
        for (QWidget* input : m_rowInputs[r])
            input->setEnabled(on);
    }
}

QObject* CCfgRepeatSubPane::TabNavTarget(bool backward) const
{
    // Back before a row goes to the recurrence pane, which holds the kind
    // radios; forward past it to the dialog's OK button.
    if (backward) {
        // Walks up from the parent so the nearest enclosing CCfgPane is found; with none, backward
        // also falls through to the host window.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* pane = qobject_cast<CCfgPane*>(w))
                return pane;
        }
    }
    return HostWindow();
}

void CCfgRepeatSubPane::TabKey(bool backward, QWidget* control)
{
    // The control's id picks the chain that contains it; a control in no chain leaves the key
    // unhandled here.
    const int id = ControlIdOf(control);
    for (const QList<int>& chain : RowChains()) {
        if (!chain.contains(id))
            continue;
        // A null neighbour means the chain's end: the message (1 backward, 0 forward) asks the
        // target to move focus out of this pane.
        if (QWidget* next = ChainNeighbour(chain, id, backward))
            next->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        else
            SendMessage(TabNavTarget(backward), UM_PANE_TAB_NAV, backward ? 1 : 0);
        return;
    }
}

void CCfgRepeatSubPane::FocusFirst()
{
    const QList<QList<int>> rows = RowChains();
    const int row = CheckedRow();
    // Focuses the first usable control of the checked row; with no checked row or nothing usable
    // there, the pane itself takes focus.
    if (row >= 0 && row < rows.size()) {
        if (QWidget* w = FirstUsable(rows[row], false)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    setFocus(Qt::TabFocusReason);
}

void CCfgRepeatSubPane::FocusLast()
{
    const QList<QList<int>> rows = RowChains();
    const int row = CheckedRow();
    if (row >= 0 && row < rows.size()) {
        // Same as FocusFirst, but passes true to FirstUsable and uses the backtab reason, for
        // focus arriving from behind.
        if (QWidget* w = FirstUsable(rows[row], true)) {
            w->setFocus(Qt::BacktabFocusReason);
            return;
        }
    }
    setFocus(Qt::BacktabFocusReason);
}
