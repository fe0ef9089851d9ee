/*
 * Builds the three-tab task dialog on CRecordSettingDlg and routes one working copy of the task
 * through its panes. SetPrimaryTask copies the task and hands the copy to every pane; the general
 * pane also gets the original. The base class calls BeforeCreatePane the first time a tab shows
 * and BeforeShowPane every time. SaveRecord has each created pane save into the copy and assigns
 * the copy back only when all succeed. Panes reach the dialog through IRecordPaneHost, where the
 * task date answers for both start and end.
 */
#include "dialogs/PrimaryTaskSettingDlg.h"

#include "dialogs/CfgApplyScheduleDlg.h"
#include "dialogs/CfgGeneralDlg.h"
#include "dialogs/CfgRepeatDlg.h"
#include "dialogs/TaskFields.h"
#include "platform/StringTable.h"


namespace {

// With a 440-wide client, Cancel sits at x = 440 - 65 = 375 and OK at 375 - 65 = 310. Panes start
// 21 px below the tab control's top.
CRecordSettingDlg::Layout TaskLayout()
{
    CRecordSettingDlg::Layout layout;
    layout.clientSize = QSize(440, 330);
    layout.tabCtrlId = CPrimaryTaskSettingDlg::IDC_TAB;
    layout.paneOffset = QPoint(0, 21);
    layout.cancelFromRight = 65;
    layout.okFromCancel = 65;
    return layout;
}

} // namespace

CPrimaryTaskSettingDlg::CPrimaryTaskSettingDlg(QWidget* parent, int newRecord)
    : CRecordSettingDlg(parent, newRecord, TaskLayout())
    , m_general(new CCfgGeneralDlg)
    , m_repeat(new CCfgRepeatDlg)
    , m_addSchedule(new CCfgApplyScheduleDlg)
{
    AddTabs({{IDS_10452, m_general}, {IDS_10404, m_repeat}, {IDS_10455, m_addSchedule}}, this);
    SetTitleId(newRecord ? IDS_10009 : IDS_10010);
    SetPlacementKey(QStringLiteral("AddPrimaryTask"));
}

CPrimaryTaskSettingDlg::~CPrimaryTaskSettingDlg() = default;

void CPrimaryTaskSettingDlg::SetPrimaryTask(CPrimaryTask* task)
{
    m_record = task;
    if (task)
        m_copy = *task;
    // A null task gives every pane a null record. Panes read their record when ShowTab first
    // creates them, so this must run before the dialog shows a tab.
    CPrimaryTask* working = task ? &m_copy : nullptr;
    m_general->SetRecord(working, task);
    m_repeat->SetRecord(working);
    m_addSchedule->SetRecord(working);
}

void CPrimaryTaskSettingDlg::SetDate(const COleDateTime& date)
{
    m_general->SetTaskDate(date);
    m_repeat->SetStartDate(date);
    m_addSchedule->SetDate(date);
}

bool CPrimaryTaskSettingDlg::IsAddAsScheduleChecked() const
{
    // False while the copy tab was never opened, because CreatedPane returns null for an uncreated
    // pane.
    return CreatedPane(TabAddSchedule) && m_addSchedule->IsChecked();
}

CSchedule* CPrimaryTaskSettingDlg::GetCreatedSchedule() const
{
    return m_addSchedule->GetCreatedSchedule();
}

void CPrimaryTaskSettingDlg::BeforeCreatePane(int index, CCfgPane*)
{
    switch (index) {
    case TabGeneral:
        m_general->SetNewRecord(IsNewRecord());
        break;
    case TabRepeat:
        m_repeat->SetNewRecord(IsNewRecord());
        m_repeat->SetDataType(5000);
        break;
    case TabAddSchedule:
        m_addSchedule->SetNewRecord(IsNewRecord());
        break;
    default:
        break;
    }
}

void CPrimaryTaskSettingDlg::BeforeShowPane(int index)
{
    // Each time the copy tab is shown, the general pane's controls are read first. This way the
    // copy pane gets the content as currently typed, not as it was when the copy was made.
    if (index == TabAddSchedule) {
        m_general->ReadControls();
        m_addSchedule->SetContent(m_general->GetContent());
    }
}

int CPrimaryTaskSettingDlg::NextTab(int current) const
{
    // Cycles 0 to 1, 1 to 2, and 2 back to 0. Any out-of-range index also goes to 0.
    return current >= TabGeneral && current < TabAddSchedule ? current + 1 : TabGeneral;
}

bool CPrimaryTaskSettingDlg::SaveRecord()
{
    if (!m_record) {
        EndCancelled();
        return false;
    }
    if (!m_general->Save())
        return false;
    // A pane that was never opened is not saved; the copy keeps what SetPrimaryTask put in it for
    // that pane.
    if (CreatedPane(TabRepeat) && !m_repeat->Save())
        return false;
    if (CreatedPane(TabAddSchedule)) {
        // A postponement past the end of the series has nowhere to go: the
        // save stops here.
        if (m_copy.Repeat != 0 && m_copy.Status == kTaskStatusDelayed && m_copy.GetRepeatEndTime() <= m_copy.DelayTime)
            return false;
        if (!m_addSchedule->Save())
            return false;
    }
    // Runs before the assignment, so it compares the copy with the caller's record as it still
    // stands.
    KeepModifyTimeWhenUnchanged(m_copy, *m_record);
    *m_record = m_copy;
    return true;
}

COleDateTime CPrimaryTaskSettingDlg::PaneStartDateTime() const
{
    return m_general->GetTaskDate();
}

COleDateTime CPrimaryTaskSettingDlg::PaneEndDateTime() const
{
    // Start and end both come from the one task date.
    return m_general->GetTaskDate();
}

bool CPrimaryTaskSettingDlg::IsRepeatChosen() const
{
    // An unopened recurrence pane counts as no repetition.
    return CreatedPane(TabRepeat) && !m_repeat->IsNoRepeat();
}
