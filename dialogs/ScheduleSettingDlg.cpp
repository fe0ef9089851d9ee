/*
 * Builds the schedule dialog from four panes (general, repeat, alarm, add as task) on the record
 * frame, and edits a copy of the schedule. SetSchedule hands that copy to three of the panes.
 * SaveRecord saves the general pane first, then each created pane in tab order, and writes the
 * copy back only when all of them succeed. The dialog is also the panes' host: it answers with the
 * times the general pane shows, or with the copy's when that pane was never created.
 */
#include "dialogs/ScheduleSettingDlg.h"

#include "common/DateUtil.h"
#include "dialogs/ApplyTaskPane.h"
#include "dialogs/CfgRepeatDlg.h"
#include "dialogs/CfgScheduleAlarmDlg.h"
#include "dialogs/CfgScheduleGeneralDlg.h"
#include "platform/StringTable.h"


namespace {

CRecordSettingDlg::Layout ScheduleLayout()
{
    CRecordSettingDlg::Layout layout;
    // With 60 and 60 below, Cancel's left edge is at x = 380 and OK's at x = 320.
    layout.clientSize = QSize(440, 330);
    layout.tabCtrlId = CScheduleSettingDlg::IDC_TAB;
    layout.paneOffset = QPoint(2, 21);
    layout.cancelFromRight = 60;
    layout.okFromCancel = 60;
    return layout;
}

} // namespace

CScheduleSettingDlg::CScheduleSettingDlg(QWidget* parent, int newRecord)
    : CRecordSettingDlg(parent, newRecord, ScheduleLayout())
    , m_general(new CCfgScheduleGeneralDlg)
    , m_repeat(new CCfgRepeatDlg)
    , m_alarm(new CCfgScheduleAlarmDlg)
    , m_addTask(CreateApplyTaskPane())
{
    // This order fixes the tab indices used below. The dialog passes itself as the host the panes
    // ask for times.
    AddTabs({{IDS_10452, m_general}, {IDS_10404, m_repeat}, {IDS_10453, m_alarm}, {IDS_10454, m_addTask}}, this);
    SetTitleId(newRecord ? IDS_10011 : IDS_10012);
    SetPlacementKey(QStringLiteral("AddSchedule"));
}

CScheduleSettingDlg::~CScheduleSettingDlg() = default;

void CScheduleSettingDlg::SetSchedule(CSchedule* schedule)
{
    // m_record is the caller's schedule, written only at the end of a successful SaveRecord; the
    // panes work on m_copy.
    m_record = schedule;
    if (schedule)
        m_copy = *schedule;
    // A null schedule leaves the panes without a record.
    CSchedule* working = schedule ? &m_copy : nullptr;
    m_general->SetRecord(working);
    m_repeat->SetRecord(working);
    m_alarm->SetRecord(working);
}

void CScheduleSettingDlg::SetPeriod(const COleDateTime& start, const COleDateTime& end)
{
    m_general->SetPresetDate(start);
    m_general->SetEndTime(end);
    // The repeat pane takes the same start as the general pane.
    m_repeat->SetStartDate(start);
}

void CScheduleSettingDlg::SetSingleOccurrence()
{
    m_repeat->SetSplitOccurrence(1);
}

bool CScheduleSettingDlg::IsAddAsTaskChecked() const
{
    // A never-created add-task pane counts as unchecked.
    return CreatedPane(TabAddTask) && m_addTask->IsChecked();
}

void CScheduleSettingDlg::BeforeCreatePane(int index, CCfgPane*)
{
    switch (index) {
    case TabGeneral:
        m_general->SetNewRecord(IsNewRecord());
        break;
    case TabRepeat:
        m_repeat->SetNewRecord(IsNewRecord());
        m_repeat->SetDataType(5010);
        break;
    case TabAlarm:
        m_alarm->SetNewRecord(IsNewRecord());
        break;
    default:
        break;
    }
}

void CScheduleSettingDlg::BeforeShowPane(int index)
{
    if (index == TabRepeat) {
        m_repeat->RefreshLunarRule();
    } else if (index == TabAddTask) {
        // Pulls the general pane's current control values, so the task pane gets the content as
        // typed so far.
        m_general->ReadControls();
        m_addTask->SetContent(m_general->GetContent());
    }
}

int CScheduleSettingDlg::NextTab(int current) const
{
    // Ctrl+Tab cycles the first three tabs; from the fourth it returns to
    // the first.
    return current == TabGeneral || current == TabRepeat ? current + 1 : TabGeneral;
}

bool CScheduleSettingDlg::SaveRecord()
{
    if (!m_general->Save())
        return false;
    // For a lunar appointment, the start and the yearly kind are set here, before the repeat pane
    // saves, overriding what that pane showed.
    if (m_general->IsLunar()) {
        // A lunar appointment repeats yearly on its lunar date.
        m_repeat->SetStartDate(CombineDateTime(m_general->GetStartDate(), m_general->GetStartTime()));
        m_repeat->SetKind(RepeatYearlyOnDate);
    }
    if (CreatedPane(TabRepeat) && !m_repeat->Save())
        return false;
    if (CreatedPane(TabAlarm) && !m_alarm->Save())
        return false;
    if (CreatedPane(TabAddTask) && !m_addTask->Save())
        return false;
    // Reached only when every pane saved, so a refusal leaves the caller's schedule untouched. The
    // modify time is settled against the stored record before the copy replaces it.
    if (m_record) {
        KeepModifyTimeWhenUnchanged(m_copy, *m_record);
        *m_record = m_copy;
    }
    return true;
}

COleDateTime CScheduleSettingDlg::PaneStartDateTime() const
{
    // Without the general pane, the copy's stored start is the answer.
    if (!CreatedPane(TabGeneral))
        return m_copy.StartTime;
    m_general->ReadControls();
    return CombineDateTime(m_general->GetStartDate(), m_general->GetStartTime());
}

COleDateTime CScheduleSettingDlg::PaneEndDateTime() const
{
    if (!CreatedPane(TabGeneral))
        return m_copy.EndTime;
    m_general->ReadControls();
    return CombineDateTime(m_general->GetEndDate(), m_general->GetEndTime());
}

void CScheduleSettingDlg::SetPaneEndToStart()
{
    // Nothing changes when the general pane was never created.
    if (CreatedPane(TabGeneral))
        m_general->SetEndDateToStart();
}

bool CScheduleSettingDlg::IsRepeatChosen() const
{
    // An uncreated repeat pane counts as no repetition.
    return CreatedPane(TabRepeat) && !m_repeat->IsNoRepeat();
}
