#include "dialogs/AddToPrimaryTaskWnd.h"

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

constexpr int kRowHeight = 22;

} // namespace

CAddToPrimaryTaskWnd::CAddToPrimaryTaskWnd(QWidget* parent, int newRecord)
    : CTextRecordDlg(parent, newRecord)
    , m_taskDate(COleDateTime::GetCurrentTime())
{
    setFixedSize(380, 250);
    SetTitleId(IDS_10039);
    SetMenuBackground(true);
    auto label = [this](const QString& text, const QRect& r) { (new QLabel(text, this))->setGeometry(r); };
    label(QStringLiteral("내  용"), QRect(10, 36, 60, kRowHeight));
    m_edit = new CContentEdit(this);
    m_edit->setObjectName(QString::number(IDC_CONTENT));
    m_edit->setGeometry(72, 36, 296, 60);
    label(QStringLiteral("우선순위"), QRect(10, 104, 60, kRowHeight));
    m_priority = new QComboBox(this);
    m_priority->setObjectName(QString::number(IDC_PRIORITY));
    m_priority->setGeometry(72, 104, 100, kRowHeight);
    label(QStringLiteral("진행상태"), QRect(10, 132, 60, kRowHeight));
    m_status = new QComboBox(this);
    m_status->setObjectName(QString::number(IDC_STATUS));
    m_status->setGeometry(72, 132, 100, kRowHeight);
    m_delayPicker = new CQDDateTimeCtrl(this);
    m_delayPicker->setObjectName(QString::number(IDC_DELAY_DATE));
    m_delayPicker->setGeometry(180, 132, 150, kRowHeight);
    label(QStringLiteral("날      짜"), QRect(10, 160, 60, kRowHeight));
    m_taskPicker = new CQDDateTimeCtrl(this);
    m_taskPicker->setObjectName(QString::number(IDC_TASK_DATE));
    m_taskPicker->setGeometry(72, 160, 150, kRowHeight);
    FillPriorityCombo(m_priority);
    FillStatusCombo(m_status);
    SetDatePickerFormat(m_taskPicker, FALSE);
    SetDatePickerFormat(m_delayPicker, FALSE);
    m_delayPicker->hide();
    connect(m_status, &QComboBox::currentIndexChanged, this, [this](int index) { OnStatusChanged(index); });
}

BOOL CAddToPrimaryTaskWnd::OnInitDialog()
{
    CTextRecordDlg::OnInitDialog();
    PlaceButtons(60, 120);
    m_edit->SetText(m_content);
    m_taskPicker->SetTime(m_taskDate);
    m_priority->setCurrentIndex(3);
    m_status->setCurrentIndex(kTaskStatusUnset);
    SwallowEnter();
    m_edit->setFocus();
    return TRUE;
}

void CAddToPrimaryTaskWnd::OnStatusChanged(int status)
{
    if (status != kTaskStatusDelayed) {
        m_delayPicker->hide();
        return;
    }
    const COleDateTime taskDate = m_taskPicker->GetTime();
    const COleDateTime nextDay(double(taskDate) + 1.0);
    COleDateTime delay = nextDay;
    if (!IsNewRecord() && m_record) {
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
    const QString text = m_edit->Text();
    if (text.isEmpty()) {
        CUserPrompt::Current().ShowMessage(IDS_10055, CUserPrompt::LayoutOk, this);
        return false;
    }
    const int status = qMax(0, m_status->currentIndex());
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
