/*
 * Builds the recurrence pane and drives its sub-panes. The pane holds a no-repeat check box, an
 * end-day check box with a date picker, four group radios, and a frame that shows the sub-pane of
 * the checked group. MakeSubPane creates sub-panes on first use and keeps them in m_subPanes;
 * ShowSubPane only hides the others, so each keeps its entries. OnInitDialog reads the record's
 * kind, end flag and end time, and UpdateControls then keeps the enabling, the lunar limits and
 * the shown sub-pane in step. Save writes the common fields, lets the kind's sub-pane write its
 * rule, and checks that the repetition ends after it starts.
 */
#include "dialogs/CfgRepeatDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QRadioButton>

#include "common/DateUtil.h"
#include "data/BaseData.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "dialogs/CfgRepeatAnnuallySet.h"
#include "dialogs/CfgRepeatDailySet.h"
#include "dialogs/CfgRepeatMonthlySet.h"
#include "dialogs/CfgRepeatWeeklySet.h"
#include "dialogs/DialogKeyFilter.h"
#include "dialogs/PaneHost.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/DatePickerFormat.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

// The first kind of each group, chosen when a repetition is switched on.
constexpr int kFirstKindOfGroup[CCfgRepeatDlg::kGroupCount] = {1, 3, 4, 6};
// TabKey walks these three upper controls before it moves on to the group radios.
const QList<int> kUpperChain{CCfgRepeatDlg::IDC_NO_REPEAT, CCfgRepeatDlg::IDC_END_SET, CCfgRepeatDlg::IDC_END_DATE};

// Drops the time of day. For example, 14:30 on some day becomes midnight of that day.
COleDateTime DayOf(const COleDateTime& dt)
{
    return COleDateTime(dt.GetYear(), dt.GetMonth(), dt.GetDay(), 0, 0, 0);
}

} // namespace

CCfgRepeatDlg::CCfgRepeatDlg(QWidget* parent)
    : CCfgPane(parent)
    , m_groups(new QButtonGroup(this))
{
    m_noRepeat = AddText<QCheckBox>(IDC_NO_REPEAT, QStringLiteral("반복 설정 없음"), QRect(10, 8, 150, 22));
    m_noRepeat->setChecked(true);
    m_endSet = AddText<QCheckBox>(IDC_END_SET, QStringLiteral("반복 종료일"), QRect(10, 36, 110, 22));
    m_endPicker = Add<CQDDateTimeCtrl>(IDC_END_DATE, QRect(124, 36, 150, 22));
    SetDatePickerFormat(m_endPicker, FALSE);
    // The picker stays hidden until the end-day box is checked.
    m_endPicker->hide();
    const char* names[kGroupCount] = {"매일 반복", "주간 반복", "월간 반복", "년간 반복"};
    for (int g = 0; g < kGroupCount; ++g) {
        // Radio ids run from IDC_DAILY upward and each button's group id is g. So checkedId gives
        // the group directly; for example, g 3 is IDC_YEARLY.
        auto* radio = AddText<QRadioButton>(IDC_DAILY + g, QString::fromUtf8(names[g]), QRect(10 + g * 96, 66, 92, 22));
        m_groups->addButton(radio, g);
    }
    m_groups->button(GroupDaily)->setChecked(true);
    m_frame = Add<QFrame>(IDC_FRAME, QRect(6, 96, 420, 120));
    m_frame->setFrameShape(QFrame::StyledPanel);

    connect(m_noRepeat, &QCheckBox::clicked, this, [this] { OnNoRepeatClicked(); });
    connect(m_endSet, &QCheckBox::clicked, this, [this] { OnEndSetClicked(); });
    connect(m_groups, &QButtonGroup::idClicked, this, [this] { ShowSubPane(); });
    // m_endValue follows every change of the picker.
    connect(m_endPicker, &QDateTimeEdit::dateTimeChanged, this, [this] { m_endValue = m_endPicker->GetTime(); });
}

void CCfgRepeatDlg::SetStartDate(const COleDateTime& start)
{
    m_startDate = start;
    // Sub-panes that already exist get the new default day here. Ones created later get it in
    // MakeSubPane.
    for (CCfgRepeatSubPane* sub : m_subPanes) {
        if (sub)
            sub->SetDefaultDay(start);
    }
}

// Kinds 0, 1, 2 and any unknown value fall into the daily group.
int CCfgRepeatDlg::GroupOfKind(int kind)
{
    switch (kind) {
    case 3:
        return GroupWeekly;
    case 4:
    case 5:
        return GroupMonthly;
    case 6:
    case 7:
        return GroupYearly;
    default:
        return GroupDaily;
    }
}

int CCfgRepeatDlg::CheckedGroup() const
{
    const int g = m_groups->checkedId();
    // checkedId is -1 when no radio is checked, which counts as daily.
    return g >= 0 ? g : GroupDaily;
}

void CCfgRepeatDlg::CheckGroup(int group)
{
    m_groups->button(group)->setChecked(true);
}

BOOL CCfgRepeatDlg::OnInitDialog()
{
    CCfgPane::OnInitDialog();
    // The frame fills the pane below the radios and is at least 100 pixels tall.
    m_frame->setGeometry(6, 96, width() - 12, qMax(100, height() - 100));
    // An invalid or zero start falls back to the record's start, or to now when there is no
    // record.
    if (m_startDate.GetStatus() != COleDateTime::valid || double(m_startDate) == 0.0)
        m_startDate = m_record.IsNull() ? COleDateTime::GetCurrentTime() : m_record.Start();
    m_endPicker->SetTime(DayOf(m_startDate.GetStatus() == COleDateTime::valid ? m_startDate
                                                                               : COleDateTime::GetCurrentTime()));
    if (!m_record.IsNull()) {
        // A kind outside 0-7 opens as no repetition.
        const int stored = m_record.Repeat();
        // A stored 9, for example, opens as 0.
        const int kind = stored >= 1 && stored <= 7 ? stored : 0;
        m_kind = kind;
        m_noRepeat->setChecked(kind == 0);
        const bool endSet = m_record.EndFlag() != 0;
        m_endSet->setChecked(endSet);
        // Only an existing record loads its stored end. A new one keeps the start day in the
        // picker.
        if (endSet && !m_newRecord)
            m_endPicker->SetTime(DayOf(m_record.RepeatEndTime()));
        m_endPicker->setVisible(endSet);
        m_endValue = m_endPicker->GetTime();
        CheckGroup(GroupOfKind(kind));
        // An appointment shows a sub-pane only when it has a kind. A task always shows one, after
        // UpdateControls has disabled the controls for kind 0.
        if (!m_record.IsTask()) {
            if (kind != 0)
                ShowSubPane();
        } else {
            if (kind == 0)
                UpdateControls();
            ShowSubPane();
        }
        // An existing record not yet marked as split is marked when theDoc counts any data of type
        // 5150 for it.
        if (!m_newRecord && theDoc && !m_split)
            m_split = theDoc->GetDataCount(5150, m_record.Record()) > 0 ? 1 : 0;
    }
    // A split occurrence forces and locks no repetition.
    if (m_split)
        UpdateControls();
    return TRUE;
}

CCfgRepeatAnnuallySet* CCfgRepeatDlg::Yearly()
{
    // MakeSubPane's default branch creates only the annual set, so this cast holds. The slot may
    // still be null.
    return static_cast<CCfgRepeatAnnuallySet*>(m_subPanes[GroupYearly]);
}

CCfgRepeatSubPane* CCfgRepeatDlg::MakeSubPane(int group)
{
    // Each group's sub-pane is built once and then reused.
    if (m_subPanes[group])
        return m_subPanes[group];
    CCfgRepeatSubPane* sub = nullptr;
    switch (group) {
    case GroupDaily:
        sub = new CCfgRepeatDailySet(m_frame);
        break;
    case GroupWeekly:
        sub = new CCfgRepeatWeeklySet(m_frame);
        break;
    case GroupMonthly:
        sub = new CCfgRepeatMonthlySet(m_frame);
        break;
    default: {
        auto* yearly = new CCfgRepeatAnnuallySet(m_frame);
        // A new yearly pane takes on the lunar mode already decided by RefreshLunarRule.
        yearly->SetLunarMode(m_yearlyLunar);
        sub = yearly;
        break;
    }
    }
    // Record, new flag, data type, default day and host are handed over before the sub-pane is
    // first shown or saved.
    sub->SetRecord(m_record.Record());
    sub->SetNewRecord(m_newRecord);
    sub->SetDataType(m_dataType);
    sub->SetDefaultDay(m_startDate);
    sub->SetHost(Host());
    // The sub-pane fills the frame with a 1-pixel inset.
    sub->setGeometry(1, 1, m_frame->width() - 2, m_frame->height() - 2);
    m_subPanes[group] = sub;
    return sub;
}

void CCfgRepeatDlg::ShowSubPane()
{
    for (CCfgRepeatSubPane* sub : m_subPanes) {
        if (sub)
            sub->hide();
    }
    const bool enabled = !m_noRepeat->isChecked();
    // This is tested before MakeSubPane, so each sub-pane is registered with the key filter only
    // once.
    const bool created = m_subPanes[CheckedGroup()] != nullptr;
    CCfgRepeatSubPane* sub = MakeSubPane(CheckedGroup());
    m_active = sub;
    sub->SetEnabled(enabled);
    sub->show();
    if (!created)
        CDialogKeyFilter::WatchInDialog(sub);
    // m_kind follows the checked row of the shown sub-pane.
    m_kind = sub->GetKind();
}

void CCfgRepeatDlg::UpdateControls()
{
    bool on = false;
    // A split occurrence keeps no repetition checked and locked, so everything below it stays
    // disabled.
    if (m_split) {
        m_noRepeat->setChecked(true);
        m_noRepeat->setEnabled(false);
    } else {
        m_noRepeat->setEnabled(true);
        on = !m_noRepeat->isChecked();
    }
    m_endSet->setEnabled(on);
    m_endPicker->setEnabled(on);
    for (QAbstractButton* radio : m_groups->buttons())
        radio->setEnabled(on);
    // A lunar appointment may only use the yearly group.
    if (!m_record.IsTask() && m_record.IsLunar()) {
        // A lunar appointment repeats only yearly on its lunar date, and
        // starts and ends on one day.
        for (int g : {GroupDaily, GroupWeekly, GroupMonthly})
            m_groups->button(g)->setEnabled(false);
        CheckGroup(GroupYearly);
        // The host moves the end to the start only while repetition is on.
        if (on && Host())
            Host()->SetPaneEndToStart();
    }
    ShowSubPane();
}

void CCfgRepeatDlg::OnNoRepeatClicked()
{
    if (!m_noRepeat->isChecked()) {
        // Switching repetition on picks the first kind of the checked group. For example, the
        // monthly group gives kind 4.
        m_kind = kFirstKindOfGroup[CheckedGroup()];
    } else {
        // Switching it off also clears and hides the end day.
        m_kind = 0;
        m_endSet->setChecked(false);
        m_endPicker->hide();
    }
    UpdateControls();
}

void CCfgRepeatDlg::OnEndSetClicked()
{
    if (!m_endSet->isChecked()) {
        m_endPicker->hide();
        return;
    }
    m_endPicker->show();
    COleDateTime end;
    // A task measures from the host's start, and an appointment from the host's end. Without a
    // host, the record's reference is used, or now.
    if (Host())
        end = m_record.IsTask() ? Host()->PaneStartDateTime() : Host()->PaneEndDateTime();
    else if (!m_record.IsNull())
        end = m_record.Reference();
    else
        end = COleDateTime::GetCurrentTime();
    // The repetition ends a day after the record at the earliest.
    const COleDateTime earliest = AddDays(DayOf(end), 1);
    // The picker only moves forward. For example, an end of 10 March 18:00 makes 11 March the
    // earliest day: a picker on 5 March moves to 11 March, while one on 20 March stays.
    if (earliest.GetStatus() == COleDateTime::valid && m_endPicker->GetTime() < earliest)
        m_endPicker->SetTime(earliest);
    m_endValue = m_endPicker->GetTime();
}

int CCfgRepeatDlg::IsNoRepeat() const
{
    // Before initialisation the pane counts as having no repetition.
    return IsInitialized() ? (m_noRepeat->isChecked() ? 1 : 0) : 1;
}

int CCfgRepeatDlg::GetKind() const
{
    if (IsNoRepeat())
        return 0;
    CCfgRepeatSubPane* sub = m_subPanes[CheckedGroup()];
    // A group whose sub-pane was never created reports the stored m_kind.
    return sub ? sub->GetKind() : m_kind;
}

void CCfgRepeatDlg::RefreshLunarRule()
{
    if (m_record.IsNull() || m_record.IsTask())
        return;
    // The lunar month and day follow the start the general pane shows now.
    if (Host())
        SetStartDate(Host()->PaneStartDateTime());
    if (m_record.IsLunar()) {
        m_yearlyLunar = true;
        if (Yearly())
            Yearly()->SetLunarMode(true);
        CheckGroup(GroupYearly);
        // A new lunar record shows the end day when it repeats. An existing one uses its stored
        // end flag.
        const bool endSet = m_newRecord ? m_record.Repeat() > 0 : m_record.EndFlag() != 0;
        m_endSet->setChecked(endSet);
        m_endPicker->setVisible(endSet);
    } else {
        m_yearlyLunar = false;
        if (Yearly())
            Yearly()->SetLunarMode(false);
    }
    UpdateControls();
}

bool CCfgRepeatDlg::Save()
{
    // Data type 5000 takes the task path; every other type writes to the schedule.
    return m_dataType == 5000 ? SaveTask() : SaveToRecord();
}

// Runs before the sub-pane's Save, so kind, end flag and start are in place for it.
void CCfgRepeatDlg::WriteCommonFields(int kind)
{
    m_kind = kind;
    m_record.Repeat() = WORD(kind);
    m_record.EndFlag() = m_endSet->isChecked() ? 1 : 0;
    m_record.RepeatStartDate() = m_record.Start();
}

bool CCfgRepeatDlg::SaveToRecord()
{
    // With no record there is nothing to write, and the save still counts as successful.
    if (m_record.IsNull())
        return true;
    const int kind = GetKind();
    WriteCommonFields(kind);
    CSchedule* s = m_record.Schedule();
    if (m_endSet->isChecked())
        s->RepeatEndDate = CombineDateTime(DayOf(m_endPicker->GetTime()), s->EndTime);
    // Without a repetition, the rule fields are reset and the end flag is cleared.
    if (kind == 0) {
        s->RepeatStartDate = RecordDefaultDate();
        s->RepeatEndDate = RecordDefaultDate();
        s->IsSetRepeatEndDate = 0;
        s->RepeatTime = 0;
        s->RepeatDayOfWeek = 0;
        return true;
    }
    // The sub-pane is created here if its group was never shown, so its defaults are saved.
    CCfgRepeatSubPane* sub = MakeSubPane(GroupOfKind(kind));
    if (!sub->Save())
        return false;
    // A start equal to the end is refused as well.
    if (s->RepeatStartDate >= s->GetRepeatEndTime() && !m_noRepeat->isChecked()) {
        CUserPrompt::Current().ShowMessage(IDS_10068, CUserPrompt::LayoutOk, this);
        return false;
    }
    return true;
}

bool CCfgRepeatDlg::SaveTask()
{
    if (m_record.IsNull())
        return false;
    const int kind = GetKind();
    WriteCommonFields(kind);
    CPrimaryTask* t = m_record.Task();
    // A task takes the picker value as it is, time included.
    if (m_endSet->isChecked())
        t->RepeatEndDate = m_endPicker->GetTime();
    if (kind == 0)
        return true; // the task keeps the rest of its rule
    const bool saved = MakeSubPane(GroupOfKind(kind))->Save();
    // The end check runs whatever the sub-pane returned. Here a start equal to the end passes.
    if (!m_noRepeat->isChecked() && m_endSet->isChecked() && t->RepeatStartDate > t->GetRepeatEndTime()) {
        CUserPrompt::Current().ShowMessage(IDS_10068, CUserPrompt::LayoutOk, this);
        return false;
    }
    return saved;
}

QList<int> CCfgRepeatDlg::FocusChain() const
{
    return {IDC_NO_REPEAT, IDC_END_SET, IDC_END_DATE, IDC_DAILY, IDC_WEEKLY, IDC_MONTHLY, IDC_YEARLY};
}

void CCfgRepeatDlg::TabKey(bool backward, QWidget* control)
{
    const int id = ControlIdOf(control);
    // The four group radio ids are contiguous.
    const bool isRadio = id >= IDC_DAILY && id <= IDC_YEARLY;
    if (!isRadio && !kUpperChain.contains(id))
        return;
    // With no repetition, tabbing leaves the pane after the upper controls.
    const bool kindZero = GetKind() == 0;
    // Leaving sends UM_PANE_TAB_NAV to the neighbouring pane, with 1 for backward and 0 for
    // forward.
    auto leave = [this, backward] { SendMessage(TabNavTarget(backward), UM_PANE_TAB_NAV, backward ? 1 : 0); };
    if (backward) {
        if (kindZero || id == IDC_NO_REPEAT) {
            leave();
            return;
        }
        QWidget* prev = isRadio ? FirstUsable(kUpperChain, true) : ChainNeighbour(kUpperChain, id, true);
        if (prev)
            prev->setFocus(Qt::BacktabFocusReason);
        else
            leave();
        return;
    }
    if (!isRadio) {
        if (QWidget* next = ChainNeighbour(kUpperChain, id, false)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
        // After the last upper control, forward tab goes to the checked group radio.
        QWidget* radio = m_groups->checkedButton();
        if (!kindZero && IsUsable(radio)) {
            radio->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // From a radio, or when no radio is usable, forward tab enters the active sub-pane.
    if (!kindZero && m_active && IsUsable(m_active))
        m_active->FocusFirst();
    else
        leave();
}

void CCfgRepeatDlg::FocusFirst()
{
    if (IsUsable(m_noRepeat))
        m_noRepeat->setFocus(Qt::TabFocusReason);
    else
        CCfgPane::FocusFirst();
}

void CCfgRepeatDlg::FocusLast()
{
    if (GetKind() != 0 && m_active && IsUsable(m_active))
        m_active->FocusLast();
    else
        FocusFirst();
}

void CCfgRepeatDlg::FocusCheckedRadio()
{
    // Scans from yearly down to daily and focuses the first checked radio that is usable.
    for (int id = IDC_YEARLY; id >= IDC_DAILY; --id) {
        auto* radio = qobject_cast<QAbstractButton*>(Control(id));
        if (radio && radio->isChecked() && IsUsable(radio)) {
            radio->setFocus(Qt::BacktabFocusReason);
            return;
        }
    }
    FocusFirst();
}

LRESULT CCfgRepeatDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_PANE_TAB_NAV) {
        // Focus arriving forward starts at the top. Arriving backward, it lands on the checked
        // radio.
        if (wParam == 0)
            FocusFirst();
        else
            FocusCheckedRadio();
        return 1;
    }
    return CCfgPane::OnMessage(msg, wParam, lParam);
}
