/*
 * Edits the mission's content in a single text box. SetMission keeps the caller's pointer and a
 * copy of the mission as opened. OnInitDialog fills the box from that copy for an existing record.
 * SaveRecord builds the saved record from the copy plus the typed text, then assigns it back
 * through the pointer. Without a mission, OnInitDialog returns early and SaveRecord refuses.
 */
#include "dialogs/MissionSettingDlg.h"

#include <QLabel>

#include "data/StoredFields.h"
#include "dialogs/ContentEdit.h"
#include "platform/StringTable.h"
#include "platform/gui/StoredText.h"
#include "platform/UserPrompt.h"

CMissionSettingDlg::CMissionSettingDlg(QWidget* parent, int newRecord)
    : CTextRecordDlg(parent, newRecord)
{
    setFixedSize(420, 300);
    SetTitleId(newRecord ? IDS_10017 : IDS_10018);
    SetPlacementKey(QStringLiteral("AddMission"));
    auto* hint = new QLabel(QStringLiteral("내용 (개인/가족/회사에서 이루고자 하는 바를 자유로운\n형식으로 기록합니다.)"), this);
    hint->setGeometry(10, 30, 400, 36);
    m_edit = new CContentEdit(this);
    m_edit->setObjectName(QString::number(IDC_TEXT));
    m_edit->setGeometry(10, 70, 400, 190);
}

// Call before the dialog opens. A null mission leaves m_opened as it was, but m_record becomes
// null, so the dialog saves nothing.
void CMissionSettingDlg::SetMission(CMission* mission)
{
    m_record = mission;
    if (mission)
        m_opened = *mission;
}

BOOL CMissionSettingDlg::OnInitDialog()
{
    CTextRecordDlg::OnInitDialog();
    // Returning here skips the button placement and the filling of the box.
    if (!m_record)
        return TRUE;
    PlaceButtons(60, 120);
    // A tab shows as four blanks; the text keeps it while the user leaves
    // its blanks alone.
    m_edit->StoredText()->SetTabsShownAs(QString(4, u' '));
    if (!IsNewRecord())
        m_edit->SetText(m_opened.Content);
    m_edit->setFocus();
    return TRUE;
}

bool CMissionSettingDlg::SaveRecord()
{
    const QString text = m_edit->Text();
    if (!m_record)
        return false;
    // Empty text is refused after the user is told, and the caller's record is left untouched.
    if (text.isEmpty()) {
        CUserPrompt::Current().ShowMessage(IDS_10055, CUserPrompt::LayoutOk, this);
        return false;
    }
    // Worked on a copy of the record as it was opened: the caller's record
    // is only written.
    CMission saved = m_opened;
    saved.Content = text;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    if (IsNewRecord()) {
        saved.SetCreateTime(now);
        saved.SetModifyTime(now);
    } else if (!KeepModifyTimeWhenSame(saved, m_opened)) {
        saved.SetModifyTime(now);
    }
    *m_record = saved;
    return true;
}
