/*
 * Builds the copy-to-appointment pane of the primary-task dialog and, on save, turns its inputs
 * into a stored CSchedule. The constructor lays out the controls and presets them from the current
 * time. OnInitDialog then reloads them from the record's task date and the held text, so SetRecord
 * must come before initialisation to take effect. The two boxes drive UpdateEnabled, which
 * disables every input except the add box while that box is clear. Save first copies all controls
 * into the members through ReadControls, then checks them and hands the pane-owned m_created to
 * the document.
 */
#include "dialogs/CfgApplyScheduleDlg.h"

#include <QCheckBox>
#include <QLabel>

#include "common/DateUtil.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "dialogs/ContentEdit.h"
#include "dialogs/TaskFields.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/DatePickerFormat.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

// Height of each one-line row; from y 130 on, the rows sit 28 pixels apart, which leaves 6 pixels
// between them.
constexpr int kCfgApplyScheduleDlgRowHeight = 22;

} // namespace

CCfgApplyScheduleDlg::CCfgApplyScheduleDlg(QWidget* parent)
    : CCfgPane(parent)
{
    m_addBox = AddText<QCheckBox>(IDC_ADD, QStringLiteral("이 업무를 일정에 추가하기"), QRect(10, 8, 240, kCfgApplyScheduleDlgRowHeight));
    m_contentEdit = Add<CContentEdit>(IDC_CONTENT, QRect(10, 36, 410, 84));
    AddText<QLabel>(0, QStringLiteral("시작"), QRect(10, 130, 50, kCfgApplyScheduleDlgRowHeight));
    m_startDatePicker = Add<CQDDateTimeCtrl>(IDC_START_DATE, QRect(62, 130, 150, kCfgApplyScheduleDlgRowHeight));
    m_startTimePicker = Add<CQDDateTimeCtrl>(IDC_START_TIME, QRect(220, 130, 110, kCfgApplyScheduleDlgRowHeight));
    AddText<QLabel>(0, QStringLiteral("종료"), QRect(10, 158, 50, kCfgApplyScheduleDlgRowHeight));
    m_endDatePicker = Add<CQDDateTimeCtrl>(IDC_END_DATE, QRect(62, 158, 150, kCfgApplyScheduleDlgRowHeight));
    m_endTimePicker = Add<CQDDateTimeCtrl>(IDC_END_TIME, QRect(220, 158, 110, kCfgApplyScheduleDlgRowHeight));
    m_allDayBox = AddText<QCheckBox>(IDC_ALLDAY, QStringLiteral("종일 일정"), QRect(10, 186, 100, kCfgApplyScheduleDlgRowHeight));
    AddText<QLabel>(0, QStringLiteral("일정 추가 시 우선업무에서 예정일정으로 데이터가\n복사 됩니다. 단 반복과 알람 설정 값은 반영되지\n않습니다."),
                    QRect(10, 214, 410, 48));
    SetDatePickerFormat(m_startDatePicker, FALSE);
    SetDatePickerFormat(m_endDatePicker, FALSE);
    SetDatePickerFormat(m_startTimePicker, TRUE);
    SetDatePickerFormat(m_endTimePicker, TRUE);
    // Presets the current time, which OnInitDialog replaces with the record's task date when there
    // is a record.
    SetDate(COleDateTime::GetCurrentTime());
    // clicked fires on user clicks only, not on setChecked, so a tick set from code does not
    // refresh the enabled state; OnInitDialog calls UpdateEnabled itself for that reason.
    connect(m_addBox, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    connect(m_allDayBox, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    // Each edit of the text repaints the pane.
    connect(m_contentEdit, &QPlainTextEdit::textChanged, this, [this] { update(); });
}

CCfgApplyScheduleDlg::~CCfgApplyScheduleDlg() = default;

QList<int> CCfgApplyScheduleDlg::FocusChain() const
{
    // Tab order walked by CCfgPane::TabKey; controls disabled by UpdateEnabled, such as the time
    // pickers of an all-day entry, are skipped there.
    return {IDC_ADD, IDC_CONTENT, IDC_START_DATE, IDC_START_TIME, IDC_END_DATE, IDC_END_TIME, IDC_ALLDAY};
}

BOOL CCfgApplyScheduleDlg::OnInitDialog()
{
    CCfgPane::OnInitDialog();
    // Without a record, the constructor's preset of the current time stays.
    if (m_record)
        SetDate(m_record->TaskDate);
    m_contentEdit->SetText(m_content);
    // The add box starts clear, so this leaves every input except the add box disabled.
    UpdateEnabled();
    return TRUE;
}

void CCfgApplyScheduleDlg::SetContent(const QString& content)
{
    // Once the box is ticked, later calls no longer overwrite what the user may have edited.
    if (IsChecked())
        return;
    m_content = content;
    // Before initialisation, the text waits in m_content, and OnInitDialog puts it into the edit.
    if (IsInitialized())
        m_contentEdit->SetText(content);
}

void CCfgApplyScheduleDlg::SetDate(const COleDateTime& date)
{
    // The date members are built with zero hour, minute and second arguments, so they carry the
    // day; the time of day goes to m_startTime and m_endTime.
    m_startDate = MakeDateTime(date, 0, 0, 0);
    m_endDate = m_startDate;
    HalfHourPreset(date, m_startTime, m_endTime);
    PutDates();
}

void CCfgApplyScheduleDlg::PutDates()
{
    m_startDatePicker->SetTime(m_startDate);
    m_endDatePicker->SetTime(m_endDate);
    m_startTimePicker->SetTime(m_startTime);
    m_endTimePicker->SetTime(m_endTime);
}

bool CCfgApplyScheduleDlg::IsChecked() const
{
    return m_addBox->isChecked();
}

void CCfgApplyScheduleDlg::UpdateEnabled()
{
    // Example: with the add box and the all-day box both ticked, the content, both date pickers
    // and the all-day box are enabled and both time pickers are disabled; with the add box clear,
    // all of them are disabled.
    const bool on = m_addBox->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_contentEdit), static_cast<QWidget*>(m_startDatePicker),
                       static_cast<QWidget*>(m_endDatePicker), static_cast<QWidget*>(m_allDayBox)})
        w->setEnabled(on);
    const bool times = on && !m_allDayBox->isChecked();
    m_startTimePicker->setEnabled(times);
    m_endTimePicker->setEnabled(times);
}

void CCfgApplyScheduleDlg::ReadControls()
{
    m_add = m_addBox->isChecked() ? 1 : 0;
    if (IsInitialized())
        m_content = m_contentEdit->Text();
    // Only the day is taken from the date pickers, through zero time arguments; the times come
    // whole from the time pickers.
    m_startDate = MakeDateTime(m_startDatePicker->GetTime(), 0, 0, 0);
    m_endDate = MakeDateTime(m_endDatePicker->GetTime(), 0, 0, 0);
    m_startTime = m_startTimePicker->GetTime();
    m_endTime = m_endTimePicker->GetTime();
    m_allDay = m_allDayBox->isChecked() ? 1 : 0;
}

bool CCfgApplyScheduleDlg::Save()
{
    ReadControls();
    // An unticked box needs no document or text and lets the dialog save.
    if (!m_add)
        return true;
    if (!theDoc)
        return false;
    // Empty content refuses the save with IDS_10055 before any appointment object is made.
    if (m_content.isEmpty()) {
        CUserPrompt::Current().ShowMessage(IDS_10055, CUserPrompt::LayoutOk, this);
        return false;
    }
    // The object is created by the first save that gets this far and refilled by any later one.
    if (!m_created)
        m_created = std::make_unique<CSchedule>();
    CSchedule& s = *m_created;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    s.SetModifyTime(now);
    s.SetCreateTime(now);
    if (m_allDay) {
        // An all-day appointment is stored over whole days, as everywhere.
        AllDayTimes(m_startDate, m_endDate, s.StartTime, s.EndTime);
    } else {
        // Example: a start time of 09:00 and an end time of 08:30 on the same day give a StartTime
        // later than EndTime, which the check below refuses.
        s.StartTime = CombineDateTime(m_startDate, m_startTime);
        s.EndTime = CombineDateTime(m_endDate, m_endTime);
    }
    s.RepeatStartDate = s.StartTime;
    s.Content = m_content;
    s.Allday = m_allDay;
    s.Repeat = 0;
    // The check runs after the fields are filled, so after a refusal m_created keeps the refused
    // times until the next save refills it.
    if (s.StartTime > s.EndTime) {
        CUserPrompt::Current().ShowMessage(IDS_10096, CUserPrompt::LayoutOk, this);
        return false;
    }
    // NewData returning -1 marks a failed store; the pane reports IDS_10056 and returns false.
    if (theDoc->NewData(&s) == -1) {
        CUserPrompt::Current().ShowMessage(IDS_10056, CUserPrompt::LayoutOk, this);
        return false;
    }
    return true;
}
