/*
 * Lays out the frame shared by the quick-add pop-ups and fills it on opening. Subclasses choose
 * the title, content control id and widths, and fill their own fields through InitFields once the
 * content box already holds m_content.
 */
#include "dialogs/QuickAddDlg.h"

#include <QLabel>

#include "dialogs/ContentEdit.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

namespace {

constexpr int kQuickAddDlgRowHeight = 22;
constexpr int kRightEdge = 368;

} // namespace

CQuickAddDlg::CQuickAddDlg(QWidget* parent, int newRecord, UINT titleId, int contentId, int labelWidth,
                           int editLeft)
    : CTextRecordDlg(parent, newRecord)
{
    setFixedSize(380, 250);
    SetTitleId(titleId);
    SetMenuBackground(true);
    AddLabel(QStringLiteral("내  용"), QRect(10, 36, labelWidth, kQuickAddDlgRowHeight));
    m_edit = new CContentEdit(this);
    m_edit->setObjectName(QString::number(contentId));
    // The width is kRightEdge - editLeft, so the box always ends at x = 368 in the 380-wide
    // dialog. For example, editLeft 70 gives a width of 298.
    m_edit->setGeometry(editLeft, 36, kRightEdge - editLeft, 60);
}

void CQuickAddDlg::AddLabel(const QString& text, const QRect& r)
{
    (new QLabel(text, this))->setGeometry(r);
}

BOOL CQuickAddDlg::OnInitDialog()
{
    CTextRecordDlg::OnInitDialog();
    PlaceButtons(60, 120);
    m_edit->SetText(m_content);
    // InitFields runs after the box is filled and before the focus moves to it.
    InitFields();
    SwallowEnter();
    m_edit->setFocus();
    return TRUE;
}

// The empty text is still returned after the message, so the caller must check for it.
QString CQuickAddDlg::TakeContent()
{
    const QString text = m_edit->Text();
    if (text.isEmpty())
        CUserPrompt::Current().ShowMessage(IDS_10055, CUserPrompt::LayoutOk, this);
    return text;
}
