/*
 * Edits the general fields of a primary task and writes them into the record on Save. The
 * constructor builds the controls with the postponement picker hidden. OnInitDialog fills them
 * from an existing record under m_loading, so the change handlers stay quiet. Choosing
 * kTaskStatusDelayed shows that picker with a preset date, and OnDelayDateChanged keeps a
 * repeating task's postponement before its series end. Save checks the content and any
 * postponement against m_stored, then writes every field into m_record; without SetRecord, Save
 * refuses.
 */
#include "dialogs/CfgGeneralDlg.h"

#include <QComboBox>
#include <QLabel>

#include "common/DateUtil.h"
#include "data/PrimaryTask.h"
#include "dialogs/ContentEdit.h"
#include "dialogs/TaskFields.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/DatePickerFormat.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

constexpr int kLabelWidth = 60;
constexpr int kCfgGeneralDlgRowHeight = 22;

// A date counts as set only when its status is valid and its serial is above zero.
bool IsValid(const COleDateTime& dt)
{
    return dt.GetStatus() == COleDateTime::valid && double(dt) > 0.0;
}

} // namespace

CCfgGeneralDlg::CCfgGeneralDlg(QWidget* parent)
    : CCfgPane(parent)
    , m_taskDate(COleDateTime::GetCurrentTime())
{
    m_contentEdit = Add<CContentEdit>(IDC_CONTENT, QRect(10, 10, 410, 130));
    const int x = 10 + kLabelWidth;
    AddText<QLabel>(0, QStringLiteral("우선순위"), QRect(10, 150, kLabelWidth, kCfgGeneralDlgRowHeight));
    m_priorityCombo = Add<QComboBox>(IDC_PRIORITY, QRect(x, 150, 100, kCfgGeneralDlgRowHeight));
    AddText<QLabel>(0, QStringLiteral("진행상태"), QRect(10, 178, kLabelWidth, kCfgGeneralDlgRowHeight));
    m_statusCombo = Add<QComboBox>(IDC_STATUS, QRect(x, 178, 100, kCfgGeneralDlgRowHeight));
    // Sits to the right of the status combo, in the same row.
    m_delayPicker = Add<CQDDateTimeCtrl>(IDC_DELAY_DATE, QRect(x + 108, 178, 150, kCfgGeneralDlgRowHeight));
    AddText<QLabel>(0, QStringLiteral("날      짜"), QRect(10, 206, kLabelWidth, kCfgGeneralDlgRowHeight));
    m_taskPicker = Add<CQDDateTimeCtrl>(IDC_TASK_DATE, QRect(x, 206, 150, kCfgGeneralDlgRowHeight));
    FillPriorityCombo(m_priorityCombo);
    FillStatusCombo(m_statusCombo);
    SetDatePickerFormat(m_taskPicker, FALSE);
    SetDatePickerFormat(m_delayPicker, FALSE);
    // Shown only while the status is the delayed one.
    m_delayPicker->hide();
    connect(m_statusCombo, &QComboBox::currentIndexChanged, this, [this](int index) { OnStatusChanged(index); });
    connect(m_delayPicker, &QDateTimeEdit::dateTimeChanged, this, [this] { OnDelayDateChanged(); });
}

QList<int> CCfgGeneralDlg::FocusChain() const
{
    return {IDC_CONTENT, IDC_PRIORITY, IDC_STATUS, IDC_DELAY_DATE, IDC_TASK_DATE};
}

BOOL CCfgGeneralDlg::OnInitDialog()
{
    CCfgPane::OnInitDialog();
    // Defaults for a new task; an existing one overrides them below.
    m_status = kTaskStatusUnset;
    m_priority = 3;
    if (!m_newRecord && m_record) {
        m_content = m_record->Content;
        m_taskDate = m_record->TaskDate;
        m_status = StatusIndex(m_record->Status);
        m_priority = PriorityIndex(m_record->Priority);
        if (m_status == kTaskStatusDelayed)
            m_delayDate = m_record->DelayTime;
    }
    // setCurrentIndex emits currentIndexChanged; without m_loading, OnStatusChanged would replace
    // the loaded postponement with a preset.
    m_loading = true;
    m_contentEdit->SetText(m_content);
    m_taskPicker->SetTime(m_taskDate);
    m_priorityCombo->setCurrentIndex(m_priority);
    m_statusCombo->setCurrentIndex(m_status);
    if (m_status == kTaskStatusDelayed) {
        m_delayPicker->SetTime(m_delayDate);
        m_previousDelay = m_delayDate;
        m_delayPicker->show();
    }
    m_loading = false;
    m_contentEdit->setFocus();
    return TRUE;
}

COleDateTime CCfgGeneralDlg::GetTaskDate() const
{
    // Before initialisation the picker has not been set, so the member is returned: the date from
    // SetTaskDate, or the construction time.
    return IsInitialized() ? m_taskPicker->GetTime() : m_taskDate;
}

QString CCfgGeneralDlg::GetContent() const
{
    // This is the text as of the last ReadControls or initialisation, not the live edit box.
    return m_content;
}

void CCfgGeneralDlg::ReadControls()
{
    if (!IsInitialized())
        return;
    m_content = m_contentEdit->Text();
    m_priority = qMax(0, m_priorityCombo->currentIndex());
    m_status = qMax(0, m_statusCombo->currentIndex());
    m_taskDate = m_taskPicker->GetTime();
    // Read even while the picker is hidden; Save uses it only for the delayed status.
    m_delayDate = m_delayPicker->GetTime();
}

COleDateTime CCfgGeneralDlg::PresetDelayDate() const
{
    const COleDateTime taskDate = m_taskPicker->GetTime();
    const COleDateTime nextDay = COleDateTime(double(taskDate) + 1.0);
    // A new task, or a pane with no record, takes the day after the picker's task date.
    if (m_newRecord || !m_record)
        return nextDay;
    const COleDateTime storedNextDay = COleDateTime(double(m_stored->TaskDate) + 1.0);
    // Example: the stored task lies on day 10 with no valid postponement and the picker shows day
    // 15. The stored next day, 11, is before 15, so the preset becomes day 16. With a stored
    // postponement on day 20, the preset stays 20.
    COleDateTime delay = IsValid(m_stored->DelayTime) ? m_stored->DelayTime : storedNextDay;
    if (delay < taskDate)
        delay = nextDay;
    return delay;
}

void CCfgGeneralDlg::OnStatusChanged(int status)
{
    if (m_loading)
        return;
    // Leaving the delayed status only hides the picker; its date stays, and Save ignores it.
    if (status != kTaskStatusDelayed) {
        m_delayPicker->hide();
        return;
    }
    // Guards the SetTime below, so OnDelayDateChanged does not treat the preset as a user pick.
    m_loading = true;
    m_delayDate = PresetDelayDate();
    m_delayPicker->SetTime(m_delayDate);
    m_previousDelay = m_delayDate;
    m_loading = false;
    m_delayPicker->show();
}

void CCfgGeneralDlg::OnDelayDateChanged()
{
    if (m_loading)
        return;
    const COleDateTime picked = m_delayPicker->GetTime();
    // Only an existing repeating task limits the pick; a date at or after GetRepeatEndTime sends
    // the picker back to the last accepted date.
    if (!m_newRecord && m_stored && m_stored->Repeat != 0 && picked >= m_stored->GetRepeatEndTime()) {
        // A postponement cannot leave the series.
        m_loading = true;
        m_delayPicker->SetTime(m_previousDelay);
        m_loading = false;
        return;
    }
    // Records the last accepted pick, which a later refused pick returns to.
    m_previousDelay = picked;
}

bool CCfgGeneralDlg::Save()
{
    // No record means nothing to write, and no message is shown.
    if (!m_record)
        return false;
    ReadControls();
    if (m_content.isEmpty()) {
        CUserPrompt::Current().ShowMessage(IDS_10055, CUserPrompt::LayoutOk, this);
        m_contentEdit->setFocus();
        return false;
    }
    // A task that is not delayed gets RecordDefaultDate as its DelayTime and 0 as Delayed.
    COleDateTime delayTime = RecordDefaultDate();
    int delayed = 0;
    if (m_status == kTaskStatusDelayed) {
        // The checks read the task as it was stored before this save.
        if (m_newRecord) {
            CUserPrompt::Current().ShowMessage(IDS_10067, CUserPrompt::LayoutOk, this);
            return false;
        }
        if (m_stored->Repeat != 0) {
            CUserPrompt::Current().ShowMessage(IDS_10127, CUserPrompt::LayoutOk, this);
            return false;
        }
        // The postponement must fall strictly after the stored task date; an equal date is refused
        // too.
        if (m_stored->TaskDate >= m_delayDate) {
            CUserPrompt::Current().ShowMessage(IDS_10118, CUserPrompt::LayoutOk, this);
            return false;
        }
        delayTime = m_delayDate;
        delayed = 1;
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // All checks have passed here, so only a save that succeeds changes the record.
    m_record->DelayTime = delayTime;
    m_record->Delayed = delayed;
    m_record->Content = m_content;
    // Only a new task gets a creation stamp; every save renews the modification stamp.
    if (m_newRecord)
        m_record->SetCreateTime(now);
    m_record->SetModifyTime(now);
    m_record->TaskDate = m_taskDate;
    m_record->RepeatStartDate = m_taskDate;
    // The combo indexes are stored as they are.
    m_record->Priority = WORD(m_priority);
    m_record->Status = WORD(m_status);
    return true;
}
