/*
 * Builds the pop-up's priority and progress-state combos and its task-date and postponement-date
 * pickers. InitFields sets their starting values. The status combo's change signal drives
 * OnStatusChanged, which shows the postponement picker only for the postponed state. SaveRecord
 * writes the fields back into the handed record when they pass its checks.
 */
#include "dialogs/AddToPrimaryTaskWnd.h"

#include <QComboBox>

#include "common/DateUtil.h"
#include "data/PrimaryTask.h"
#include "dialogs/TaskFields.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/DatePickerFormat.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

constexpr int kRowHeight = 22;

} // namespace

CAddToPrimaryTaskWnd::CAddToPrimaryTaskWnd(QWidget* parent, int newRecord)
    : CQuickAddDlg(parent, newRecord, IDS_10039, IDC_CONTENT, 60, 72)
    , m_taskDate(COleDateTime::GetCurrentTime())
{
    AddLabel(QStringLiteral("우선순위"), QRect(10, 104, 60, kRowHeight));
    m_priority = new QComboBox(this);
    m_priority->setObjectName(QString::number(IDC_PRIORITY));
    m_priority->setGeometry(72, 104, 100, kRowHeight);
    AddLabel(QStringLiteral("진행상태"), QRect(10, 132, 60, kRowHeight));
    m_status = new QComboBox(this);
    m_status->setObjectName(QString::number(IDC_STATUS));
    m_status->setGeometry(72, 132, 100, kRowHeight);
    m_delayPicker = new CQDDateTimeCtrl(this);
    m_delayPicker->setObjectName(QString::number(IDC_DELAY_DATE));
    m_delayPicker->setGeometry(180, 132, 150, kRowHeight);
    AddLabel(QStringLiteral("날      짜"), QRect(10, 160, 60, kRowHeight));
    m_taskPicker = new CQDDateTimeCtrl(this);
    m_taskPicker->setObjectName(QString::number(IDC_TASK_DATE));
    m_taskPicker->setGeometry(72, 160, 150, kRowHeight);
    FillPriorityCombo(m_priority);
    FillStatusCombo(m_status);
    SetDatePickerFormat(m_taskPicker, FALSE);
    SetDatePickerFormat(m_delayPicker, FALSE);
    // Hidden until the state becomes postponed; OnStatusChanged then shows it and picks its date.
    m_delayPicker->hide();
    connect(m_status, &QComboBox::currentIndexChanged, this, [this](int index) { OnStatusChanged(index); });
}

void CAddToPrimaryTaskWnd::InitFields()
{
    m_taskPicker->SetTime(m_taskDate);
    // The fourth priority entry is the starting one, and SaveRecord stores the chosen index as
    // Priority.
    m_priority->setCurrentIndex(3);
    m_status->setCurrentIndex(kTaskStatusUnset);
}

void CAddToPrimaryTaskWnd::OnStatusChanged(int status)
{
    if (status != kTaskStatusDelayed) {
        m_delayPicker->hide();
        return;
    }
    const COleDateTime taskDate = m_taskPicker->GetTime();
    // OLE dates count whole days as units, so adding 1.0 keeps the time of day on the next day:
    // day 100 at noon gives day 101 at noon.
    const COleDateTime nextDay(double(taskDate) + 1.0);
    COleDateTime delay = nextDay;
    if (!IsNewRecord() && m_record) {
        // An edited record offers its stored postponement date, unless that date lies before the
        // task date; then the next day is offered instead.
        delay = m_record->DelayTime;
        if (delay < taskDate)
            delay = nextDay;
    }
    m_delayPicker->SetTime(delay);
    m_delayPicker->show();
}

bool CAddToPrimaryTaskWnd::SaveRecord()
{
    if (!m_record)
        return false;
    const QString text = TakeContent();
    if (text.isEmpty())
        return false;
    const int status = qMax(0, m_status->currentIndex());
    // A new record cannot start out postponed, so the message is shown and nothing is saved.
    if (IsNewRecord() && status == kTaskStatusDelayed) {
        CUserPrompt::Current().ShowMessage(IDS_10067, CUserPrompt::LayoutOk, this);
        return false;
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_record->Content = text;
    m_record->SetModifyTime(now);
    if (IsNewRecord())
        m_record->SetCreateTime(now);
    m_record->TaskDate = m_taskPicker->GetTime();
    m_record->Priority = WORD(qMax(0, m_priority->currentIndex()));
    m_record->Status = WORD(status);
    // Only an edited record is postponed, and only when the picked date is later than the stored
    // DelayTime; then both TaskDate and DelayTime move to it. In every other case Delayed is
    // cleared.
    if (!IsNewRecord()) {
        const COleDateTime delay = m_delayPicker->GetTime();
        if (status == kTaskStatusDelayed && delay > m_record->DelayTime) {
            m_record->TaskDate = delay;
            m_record->DelayTime = delay;
            m_record->Delayed = 1;
        } else {
            m_record->Delayed = 0;
        }
    }
    return true;
}
