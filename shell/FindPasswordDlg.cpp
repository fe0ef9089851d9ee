/*
 * Builds the recovery dialog at a fixed size and sends its two extra buttons through OnCommand to
 * OnSendKey and OnResetAll. The owner calls SetQuestionAndEmail before showing it. OnSendKey keeps
 * the key made by CAuthKeyMail in m_lastKey, and OnOK later compares the typed key against it.
 * OnOK tries a typed answer first, asking the parent through UM_CHECK_FIND_ANSWER, and falls back
 * to the key only when the answer field is empty. Wrong answers and wrong keys share one failure
 * count, and reaching kMaxFailures ends the dialog through CQDDialog::OnOK.
 */
#include "shell/FindPasswordDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/UserPrompt.h"
#include "shell/AuthKeyMail.h"
#include "ui/ImageRgnButton.h"

CFindPasswordDlg::CFindPasswordDlg(QWidget* parent)
    : CQDDialog(parent)
{
    SetTitleId(10027);
    setFixedSize(360, 220);
    auto* questionCaption = new QLabel(QStringLiteral("질문"), this);
    questionCaption->setGeometry(20, 40, 60, 20);
    m_questionLabel = new QLabel(this);
    m_questionLabel->setObjectName(QString::number(IDC_QUESTION));
    m_questionLabel->setGeometry(85, 40, 255, 20);
    auto* answerCaption = new QLabel(QStringLiteral("답변"), this);
    answerCaption->setGeometry(20, 70, 60, 20);
    m_answerEdit = new QLineEdit(this);
    m_answerEdit->setObjectName(QString::number(IDC_ANSWER));
    m_answerEdit->setMaxLength(50);
    m_answerEdit->setGeometry(85, 70, 255, 20);
    auto* keyCaption = new QLabel(QStringLiteral("인증키"), this);
    keyCaption->setGeometry(20, 110, 60, 20);
    m_keyEdit = new QLineEdit(this);
    m_keyEdit->setObjectName(QString::number(IDC_KEY));
    m_keyEdit->setMaxLength(20);
    m_keyEdit->setGeometry(85, 110, 160, 20);
    // The send button sits just right of the 160-wide key field: 85 + 160 = 245, then a 10-pixel
    // gap gives x 255.
    m_sendButton = new CImageRgnButton(this, IDC_SEND_KEY);
    m_sendButton->SetImage(24, 0);
    m_sendButton->move(255, 108);
    // OK, Cancel and reset get their geometry only in OnInitDialog, once the dialog's final size
    // is known.
    m_okButton = new CImageRgnButton(this, IDOK);
    m_okButton->SetImage(5, 0);
    m_cancelButton = new CImageRgnButton(this, IDCANCEL);
    m_cancelButton->SetImage(6, 0);
    m_resetButton = new CImageRgnButton(this, IDC_RESET_ALL);
    m_resetButton->SetImage(23, 0);
}

void CFindPasswordDlg::SetQuestionAndEmail(const QString& question, const QString& email)
{
    m_question = question;
    m_email = email;
    m_questionLabel->setText(question);
}

BOOL CFindPasswordDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    // With the fixed 360 x 220 size the row is at y 190, and the buttons start at x 165 (OK), 230
    // (reset) and 295 (Cancel), 65 pixels apart.
    const int top = height() - 30;
    m_cancelButton->setGeometry(width() - 65, top, 50, 20);
    m_resetButton->setGeometry(width() - 130, top, 50, 20);
    m_okButton->setGeometry(width() - 195, top, 50, 20);
    // Focus starts in the answer field, which is the first route OnOK tries.
    m_answerEdit->setFocus();
    return TRUE;
}

LRESULT CFindPasswordDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_SEND_KEY:
        OnSendKey();
        return 1;
    case IDC_RESET_ALL:
        OnResetAll();
        return 1;
    default:
        // IDOK and IDCANCEL are not handled here, so they reach the base class.
        return CQDDialog::OnCommand(id, code);
    }
}

void CFindPasswordDlg::OnSendKey()
{
    // Within the resend interval no new key is made: the one mailed last is
    // still the one to type.
    if (!CAuthKeyMail::CanRequestNow()) {
        CUserPrompt::Current().ShowMessage(10230, CUserPrompt::LayoutOk, this);
        return;
    }
    CAuthKeyMail mail;
    const QString key = mail.MakeKey();
    // An empty key is reported with message 10228 and leaves m_lastKey as it was, so a key sent
    // earlier still matches.
    if (key.isEmpty()) {
        CUserPrompt::Current().ShowMessage(10228, CUserPrompt::LayoutOk, this);
        return;
    }
    // The key is stored before the mail goes out, so OnOK accepts it however Send turns out.
    m_lastKey = key;
    mail.SetEmail(m_email);
    mail.Send(this);
}

void CFindPasswordDlg::OnResetAll()
{
    // Only a nonzero reply to UM_RESET_ALL_DATA ends the dialog; on zero it stays open.
    if (SendMessage(parentWidget(), UM_RESET_ALL_DATA) != 0)
        CQDDialog::OnOK();
}

void CFindPasswordDlg::OnOK()
{
    m_answer = m_answerEdit->text();
    m_typedKey = m_keyEdit->text();
    // The parent handles the messages below synchronously and may delete or hide this dialog, so
    // the guard is checked before any member is touched again.
    QPointer<CFindPasswordDlg> self(this);
    if (!m_answer.isEmpty()) {
        const LRESULT matched = SendMessage(parentWidget(), UM_CHECK_FIND_ANSWER, reinterpret_cast<WPARAM>(&m_answer));
        if (!self || !isVisible())
            return;
        // A reply of 1 is a match; any other value counts as one failure, with no message shown
        // here.
        if (matched == 1) {
            CQDDialog::OnOK();
            return;
        }
        // With kMaxFailures 4, the fourth failure ends the dialog.
        if (++m_failures >= kMaxFailures)
            CQDDialog::OnOK();
        return;
    }
    // The key route needs both a typed key and a key sent while this dialog lived; case is
    // ignored, so "ab12" matches "AB12".
    if (!m_typedKey.isEmpty() && !m_lastKey.isEmpty()) {
        if (m_typedKey.compare(m_lastKey, Qt::CaseInsensitive) == 0) {
            SendMessage(parentWidget(), UM_RESET_PASSWORD);
            if (self && isVisible())
                CQDDialog::OnOK();
            return;
        }
        ++m_failures;
        CUserPrompt::Current().ShowMessage(10240, CUserPrompt::LayoutOk, this);
        if (m_failures >= kMaxFailures)
            CQDDialog::OnOK();
        return;
    }
    // Reached when the answer is empty and either no key was typed or none has been sent yet.
    CUserPrompt::Current().ShowMessage(10241, CUserPrompt::LayoutOk, this);
}
