/*
 * Builds the goal dialog's fixed layout, fills it from a working copy of the goal, and writes that
 * copy back on save. SetGoalSet must come before OnInitDialog: it takes both the opened snapshot
 * and the working copy. OnInitDialog then loads the texts and the step list from the copy, and the
 * step list edits the copy's steps in place. SaveRecord checks the goal text, stamps the times and
 * assigns the copy to the caller's goal.
 */
#include "dialogs/GoalSetSettingDlg.h"

#include <QKeyEvent>
#include <QLabel>

#include "data/StoredFields.h"
#include "dialogs/ContentEdit.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/ItemData.h"

CGoalSetSettingDlg::CGoalSetSettingDlg(QWidget* parent, int newRecord)
    : CTextRecordDlg(parent, newRecord)
    , m_list(new CMiddleStepListCtrl(this))
{
    setFixedSize(460, 430);
    SetTitleId(newRecord ? IDS_10041 : IDS_10042);
    SetPlacementKey(QStringLiteral("AddGoal"));
    auto label = [this](const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setGeometry(10, y, 440, 18);
        return l;
    };
    label(QStringLiteral("목표(무엇을?/언제까지?) - 가치/사명/역할로 부터 나온 목표를 기입합니다."), 30);
    m_goal = new CContentEdit(this);
    m_goal->setObjectName(QString::number(IDC_GOAL));
    m_goal->setGeometry(10, 50, 440, 60);
    label(QStringLiteral("가치/사명(왜?) - 목표에 대한 가치/사명/역할을 설정을 기입합니다. "), 116);
    m_why = new CContentEdit(this);
    m_why->setObjectName(QString::number(IDC_WHY));
    m_why->setGeometry(10, 136, 440, 60);
    m_stepsLabel = label(QStringLiteral("중간단계(어떻게?) - 목표를 이루기 위한 중간단계를 기입합니다."), 202);
    m_stepsLabel->setObjectName(QString::number(IDC_STEPS_LABEL));
    m_goal->SetMaxLength(16384);
    m_why->SetMaxLength(16384);
    // Enter in the goal and why boxes moves on like Tab instead of making a line break.
    SetEnterAsTab({m_goal, m_why});
    // The dialog filters the why box itself so that Tab there can jump into the step list.
    m_why->installEventFilter(this);
    // The list stays hidden until OnInitDialog creates it in place below the steps label.
    m_list->hide();
}

CGoalSetSettingDlg::~CGoalSetSettingDlg()
{
    // TRUE lets the list delete the CItemData that OnInitDialog handed it, when the list holds
    // rows.
    m_list->ResetList(TRUE);
}

void CGoalSetSettingDlg::SetGoalSet(CGoalSet* goal)
{
    m_record = goal;
    if (goal) {
        m_opened = *goal;
        m_copy = *goal;
    }
}

BOOL CGoalSetSettingDlg::OnInitDialog()
{
    CTextRecordDlg::OnInitDialog();
    const QRect client = rect();
    // The list starts 5 pixels below the label. geometry().bottom() is the label's last pixel row,
    // hence the extra 1.
    const int top = m_stepsLabel->geometry().bottom() + 1 + 5;
    // The OK button is linked so that the list can hand it its row editor as buddy when the editor
    // is made.
    m_list->SetLinkedButton(OkButton());
    m_list->SetDataType(5050);
    m_list->Create(QRect(10, top, client.width() - 20, client.height() - 30 - top), this, IDC_STEPS);
    if (m_record) {
        PlaceButtons(60, 120);
        m_goal->SetText(m_copy.Content);
        m_why->SetText(m_copy.Mission);
        // The item wraps the working copy, not the caller's goal, so step edits land in m_copy and
        // reach the goal only on OK.
        m_list->LoadFromRecord(new CItemData(QString(), &m_copy), TRUE);
    }
    m_goal->setFocus();
    return TRUE;
}

bool CGoalSetSettingDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_why && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only with at least one row. Clicking the last row at the centre of its text cell
        // satisfies ClickItem's point test, so the editor opens on that row.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && m_list->GetRowCount() > 0) {
            // Tab from the why box goes straight into a new middle step.
            const int last = m_list->GetRowCount() - 1;
            const QRect cell = m_list->visualRect(m_list->model()->index(last, 1));
            m_list->ClickItem(last, 1, cell.center());
            return true;
        }
    }
    return CTextRecordDlg::eventFilter(watched, event);
}

bool CGoalSetSettingDlg::SaveRecord()
{
    // The step typed last counts, whether OK was clicked or Ctrl+S pressed.
    m_list->EndEditing();
    // Without a goal there is nothing to write back, so the dialog stays open and shows a message.
    if (!m_record) {
        CUserPrompt::Current().ShowMessage(IDS_10061, CUserPrompt::LayoutOk, this);
        return false;
    }
    const QString goal = m_goal->Text();
    // An empty goal text is refused; the why text may be empty.
    if (goal.isEmpty()) {
        CUserPrompt::Current().ShowMessage(IDS_10060, CUserPrompt::LayoutOk, this);
        return false;
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_copy.Content = goal;
    m_copy.Mission = m_why->Text();
    // Saved as it was (its texts and steps), the goal keeps its modification
    // time, and with it the state the synchronisation knows it in.
    if (IsNewRecord() || !KeepModifyTimeWhenSame(m_copy, m_opened))
        m_copy.SetModifyTime(now);
    // A new goal gets the same instant as both its creation and its modification time.
    if (IsNewRecord())
        m_copy.SetCreateTime(now);
    *m_record = m_copy;
    // The whole copy, steps included, replaces the caller's goal only here. Every earlier return
    // leaves the goal untouched.
    return true;
}
