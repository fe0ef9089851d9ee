/*
 * Builds the copy-to-task pane of the schedule dialog and, on save, stores a new CPrimaryTask
 * built from its inputs. The constructor lays out and presets every control (priority index 3,
 * status kTaskStatusUnset, the current date) and disables the inputs behind the unticked add box.
 * While the box is clear, SetContent takes the given text and also the day of the host's start
 * time. Save reads the edit and the date picker first and stops there unless the box is ticked;
 * each save that passes its checks submits a freshly built task.
 */
#include "dialogs/CfgApplyTaskDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "common/DateUtil.h"
#include "data/PrimaryTask.h"
#include "data/TrellaneDoc.h"
#include "dialogs/ContentEdit.h"
#include "dialogs/PaneHost.h"
#include "dialogs/TaskFields.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/DatePickerFormat.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

constexpr int kCfgApplyTaskDlgRowHeight = 22;

} // namespace

CCfgApplyTaskDlg::CCfgApplyTaskDlg(QWidget* parent)
    : CApplyTaskPaneBase(parent)
    , m_date(COleDateTime::GetCurrentTime())
{
    m_addBox = AddText<QCheckBox>(IDC_ADD, QStringLiteral("이 일정을 업무에 추가하기"), QRect(10, 8, 240, kCfgApplyTaskDlgRowHeight));
    m_contentEdit = Add<CContentEdit>(IDC_CONTENT, QRect(10, 36, 410, 84));
    AddText<QLabel>(0, QStringLiteral("우선순위"), QRect(10, 130, 60, kCfgApplyTaskDlgRowHeight));
    m_priorityCombo = Add<QComboBox>(IDC_PRIORITY, QRect(72, 130, 100, kCfgApplyTaskDlgRowHeight));
    AddText<QLabel>(0, QStringLiteral("진행상태"), QRect(10, 158, 60, kCfgApplyTaskDlgRowHeight));
    m_statusCombo = Add<QComboBox>(IDC_STATUS, QRect(72, 158, 100, kCfgApplyTaskDlgRowHeight));
    AddText<QLabel>(0, QStringLiteral("날      짜"), QRect(10, 186, 60, kCfgApplyTaskDlgRowHeight));
    m_datePicker = Add<CQDDateTimeCtrl>(IDC_DATE, QRect(72, 186, 150, kCfgApplyTaskDlgRowHeight));
    AddText<QLabel>(0, QStringLiteral("업무 추가 시 예정일정에서 우선업무로 데이터가 복사\n됩니다. 단 반복과 알람 설정 값은 반영되지 않습니다."),
                    QRect(10, 214, 410, 36));
    FillPriorityCombo(m_priorityCombo);
    FillStatusCombo(m_statusCombo);
    // These are indexes into the lists that FillPriorityCombo and FillStatusCombo put in; if the
    // user leaves them alone, they are what Save stores.
    m_priorityCombo->setCurrentIndex(3);
    m_statusCombo->setCurrentIndex(kTaskStatusUnset);
    SetDatePickerFormat(m_datePicker, FALSE);
    m_datePicker->SetTime(m_date);
    connect(m_addBox, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    connect(m_contentEdit, &QPlainTextEdit::textChanged, this, [this] { update(); });
    // Run once here because clicked does not fire for the initial state; the box starts clear, so
    // the four inputs start disabled.
    UpdateEnabled();
}

QList<int> CCfgApplyTaskDlg::FocusChain() const
{
    return {IDC_ADD, IDC_CONTENT, IDC_PRIORITY, IDC_STATUS, IDC_DATE};
}

BOOL CCfgApplyTaskDlg::OnInitDialog()
{
    CApplyTaskPaneBase::OnInitDialog();
    // Puts back what SetContent held, in case the controls were refilled before this point.
    m_contentEdit->SetText(m_content);
    m_datePicker->SetTime(m_date);
    return TRUE;
}

void CCfgApplyTaskDlg::UpdateEnabled()
{
    const bool on = m_addBox->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_contentEdit), static_cast<QWidget*>(m_priorityCombo),
                       static_cast<QWidget*>(m_statusCombo), static_cast<QWidget*>(m_datePicker)})
        w->setEnabled(on);
}

void CCfgApplyTaskDlg::SetContent(const QString& content)
{
    if (IsChecked())
        return;
    m_content = content;
    // The host's start time is cut to its day through zero time arguments; without a host, the
    // date held so far stays.
    if (Host())
        m_date = MakeDateTime(Host()->PaneStartDateTime(), 0, 0, 0);
    // The controls exist since the constructor, so no initialisation check is needed before
    // writing them.
    m_contentEdit->SetText(content);
    m_datePicker->SetTime(m_date);
}

bool CCfgApplyTaskDlg::IsChecked() const
{
    return m_addBox->isChecked();
}

bool CCfgApplyTaskDlg::Save()
{
    // Read before the box check, so m_content and m_date follow the controls even when nothing is
    // stored.
    m_content = m_contentEdit->Text();
    m_date = m_datePicker->GetTime();
    if (!IsChecked())
        return true;
    if (!theDoc)
        return false;
    if (m_content.isEmpty()) {
        CUserPrompt::Current().ShowMessage(IDS_10055, CUserPrompt::LayoutOk, this);
        return false;
    }
    // A new local task on every passing save, so each such save adds a separate task.
    CPrimaryTask task;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // Stamped like every new record, so that a phone that synchronised
    // before still picks the task up.
    task.SetCreateTime(now);
    task.SetModifyTime(now);
    task.Content = m_content;
    // currentIndex is -1 for a combo with no current item; qMax turns that into 0 before the WORD
    // cast.
    task.Priority = WORD(qMax(0, m_priorityCombo->currentIndex()));
    task.Status = WORD(qMax(0, m_statusCombo->currentIndex()));
    task.TaskDate = m_date;
    // Repetition is not carried over; the repeat start is simply the task date.
    task.RepeatStartDate = m_date;
    if (theDoc->NewData(&task) == -1) {
        CUserPrompt::Current().ShowMessage(IDS_10056, CUserPrompt::LayoutOk, this);
        return false;
    }
    return true;
}
