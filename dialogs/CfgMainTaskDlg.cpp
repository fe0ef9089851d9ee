/*
 * Runs the resizable dialog that edits a main task's text, held in m_text. OnInitDialog loads
 * m_text into the edit, lays out the hint, edit and buttons, and puts the cursor at the end; every
 * resize lays them out again. SaveRecord copies the edit back into m_text only when it is not
 * empty.
 */
#include "dialogs/CfgMainTaskDlg.h"

#include <QLabel>
#include <QScrollBar>

#include "dialogs/ContentEdit.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/StoredText.h"

CCfgMainTaskDlg::CCfgMainTaskDlg(QWidget* parent, int newRecord)
    : CTextRecordDlg(parent, newRecord)
{
    // The title depends on whether a new record is being entered.
    SetTitleId(newRecord ? IDS_10015 : IDS_10016);
    SetPlacementKey(QStringLiteral("AddMainTask"));
    SetResizable(TRUE);
    SetMinTrackWidth(kMinWidth);
    SetMinTrackHeight(kMinHeight);
    m_hint = new QLabel(QStringLiteral("일정이 정해지진 않았지만 성취하고 싶은 일을 작성합니다. "), this);
    m_hint->setObjectName(QString::number(IDC_HINT));
    m_edit = new CContentEdit(this);
    m_edit->setObjectName(QString::number(IDC_TEXT));
    resize(400, 260);
}

BOOL CCfgMainTaskDlg::OnInitDialog()
{
    CTextRecordDlg::OnInitDialog();
    // A tab the user types is kept as four blanks; the tabs of the text as
    // it was handed in stay tabs.
    m_edit->StoredText()->SetTypedTabsStoredAs(QString(4, u' '));
    m_edit->SetText(m_text);
    Layout();
    QTextCursor cursor = m_edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    m_edit->setFocus();
    return TRUE;
}

void CCfgMainTaskDlg::Layout()
{
    const int hintTop = 30;
    m_hint->setGeometry(10, hintTop, width() - 20, 18);
    // Example: the hint spans y 30 to 47, since bottom is top plus height minus 1, so the edit
    // starts at 53; in a 260-high dialog it gets 260 − 35 − 53 = 172 pixels.
    const int top = m_hint->geometry().bottom() + 1 + 5;
    m_edit->setGeometry(10, top, width() - 20, height() - 35 - top);
    PlaceButtons(60, 120);
}

void CCfgMainTaskDlg::resizeEvent(QResizeEvent* event)
{
    CTextRecordDlg::resizeEvent(event);
    Layout();
}

bool CCfgMainTaskDlg::SaveRecord()
{
    const QString text = m_edit->Text();
    if (text.isEmpty()) {
        CUserPrompt::Current().ShowMessage(IDS_10055, CUserPrompt::LayoutOk, this);
        return false;
    }
    m_text = text;
    return true;
}
