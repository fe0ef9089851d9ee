/*
 * Sets the program password with its recovery data. The constructor lays out the edits, the
 * question combo and the e-mail section, and OnInitDialog prefills them through LoadStored. The
 * send button reaches OnSendKey through OnCommand, which records the key it mailed and the address
 * it used in m_lastKey and m_sentTo. OK runs Check against those records. Store then shows the
 * confirmation dialog and writes all four values through the document in one transaction.
 */
#include "shell/SettingPasswordDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "common/LogWriter.h"
#include "common/PasswordHash.h"
#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "shell/AuthKeyMail.h"
#include "shell/ProgramPasswordCheck.h"
#include "shell/SettingPasswordCheck.h"
#include "ui/ImageRgnButton.h"

namespace {

// Combo entry i shows string kFirstQuestionString + i, so the entries use consecutive string ids.
constexpr int kFirstQuestionString = 10415;

// The object name is the numeric id; password mode hides what is typed.
QLineEdit* MakeEdit(QWidget* parent, int id, int maxLength, const QRect& geometry, bool password = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setMaxLength(maxLength);
    edit->setGeometry(geometry);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void Caption(QWidget* parent, const char* text, int y)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(20, y, 100, 20);
}

} // namespace

CSettingPasswordDlg::CSettingPasswordDlg(QWidget* parent)
    : CQDDialog(parent)
{
    SetTitleId(10028);
    setFixedSize(400, 330);
    Caption(this, "비밀번호", 40);
    m_password = MakeEdit(this, IDC_PASSWORD, 20, QRect(125, 40, 255, 20), true);
    Caption(this, "비밀번호 확인", 65);
    m_repeat = MakeEdit(this, IDC_REPEAT, 20, QRect(125, 65, 255, 20), true);
    Caption(this, "질문", 100);
    m_questionCombo = new QComboBox(this);
    m_questionCombo->setObjectName(QString::number(IDC_QUESTION_COMBO));
    m_questionCombo->setGeometry(125, 100, 255, 20);
    // The loop adds kOwnQuestionEntry + 1 entries, nine in all; the last one is the own-question
    // entry.
    for (int i = 0; i <= kOwnQuestionEntry; ++i)
        m_questionCombo->addItem(StringTableText(kFirstQuestionString + i));
    m_ownQuestion = MakeEdit(this, IDC_OWN_QUESTION, 50, QRect(125, 125, 255, 20));
    Caption(this, "답변", 150);
    m_answer = MakeEdit(this, IDC_ANSWER, 50, QRect(125, 150, 255, 20));
    auto* line = new QLabel(QStringLiteral("이메일 인증"), this);
    line->setObjectName(QString::number(IDC_LINE));
    line->setGeometry(20, 182, 360, 18);
    Caption(this, "이메일", 210);
    m_email = MakeEdit(this, IDC_EMAIL, 50, QRect(125, 210, 190, 20));
    m_sendButton = new CImageRgnButton(this, IDC_SEND_KEY);
    m_sendButton->SetImage(24, 0);
    m_sendButton->move(322, 208);
    Caption(this, "인증키", 240);
    m_key = MakeEdit(this, IDC_KEY, 20, QRect(125, 240, 190, 20));
    m_okButton = new CImageRgnButton(this, IDOK);
    m_okButton->SetImage(5, 0);
    m_cancelButton = new CImageRgnButton(this, IDCANCEL);
    m_cancelButton->SetImage(6, 0);
    // LoadStored also calls OnQuestionChange itself, because setting the index that is already
    // current emits no signal.
    connect(m_questionCombo, &QComboBox::currentIndexChanged, this, [this]() { OnQuestionChange(); });
}

QLineEdit* CSettingPasswordDlg::GetEdit(int id) const
{
    switch (id) {
    case IDC_PASSWORD:
        return m_password;
    case IDC_REPEAT:
        return m_repeat;
    case IDC_OWN_QUESTION:
        return m_ownQuestion;
    case IDC_ANSWER:
        return m_answer;
    case IDC_EMAIL:
        return m_email;
    case IDC_KEY:
        return m_key;
    default:
        return nullptr;
    }
}

BOOL CSettingPasswordDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    const int top = height() - 30;
    m_cancelButton->setGeometry(width() - 65, top, 50, 20);
    m_okButton->setGeometry(width() - 130, top, 50, 20);
    // LoadStored runs after the base initialisation and before focus goes to the password edit.
    LoadStored();
    m_password->setFocus();
    return TRUE;
}

void CSettingPasswordDlg::LoadStored()
{
    m_ownQuestion->clear();
    m_answer->clear();
    m_email->clear();
    m_storedQuestion.clear();
    m_storedAnswer.clear();
    m_hadPassword = FALSE;
    // A password counts as set only when its stored value is not blank after trimming; with no
    // document, the dialog starts as it does for a first-time user.
    if (theDoc && !theDoc->GetUserInfo(QStringLiteral("ProgramPassword")).trimmed().isEmpty()) {
        m_hadPassword = TRUE;
        m_storedQuestion = theDoc->GetUserInfo(QStringLiteral("ProgramPasswordFindQuestion"));
        m_storedAnswer = theDoc->GetUserInfo(QStringLiteral("ProgramPasswordFindAnswer"));
        m_email->setText(theDoc->GetUserInfo(QStringLiteral("ProgramPasswordFindEmail")));
        // m_sentTo becomes the stored address, so an unchanged address passes Check's address test
        // without a new key being sent.
        m_sentTo = m_email->text();
    }
    int entry = 0;
    if (m_hadPassword) {
        entry = kOwnQuestionEntry;
        // A stored question equal to one of the fixed entries selects that entry (the last match
        // if texts repeat); any other text goes into the own-question edit.
        for (int i = 0; i < kOwnQuestionEntry; ++i) {
            if (m_questionCombo->itemText(i) == m_storedQuestion)
                entry = i;
        }
        if (entry == kOwnQuestionEntry)
            m_ownQuestion->setText(m_storedQuestion);
    }
    m_questionCombo->setCurrentIndex(entry);
    OnQuestionChange();
}

void CSettingPasswordDlg::OnQuestionChange()
{
    m_ownQuestion->setVisible(m_questionCombo->currentIndex() == kOwnQuestionEntry);
}

LRESULT CSettingPasswordDlg::OnCommand(UINT id, UINT code)
{
    // Only the send button is handled here; OK, Cancel and all other ids go to the base.
    if (id == IDC_SEND_KEY) {
        OnSendKey();
        return 1;
    }
    return CQDDialog::OnCommand(id, code);
}

void CSettingPasswordDlg::Say(int stringId)
{
    CUserPrompt::Current().ShowMessage(stringId, CUserPrompt::LayoutOk, this);
}

int CSettingPasswordDlg::ValidateEmail()
{
    const QString email = m_email->text();
    int failure = 0;
    const qsizetype at = email.indexOf(u'@');
    const qsizetype dot = at < 0 ? -1 : email.indexOf(u'.', at + 2);
    if (email.isEmpty())
        failure = 10269;
    else if (at < 0 || dot < 0 || dot == email.size() - 1)
        failure = 10270;
    // The message is shown here, so callers only test for nonzero.
    if (failure)
        Say(failure);
    return failure;
}

void CSettingPasswordDlg::OnSendKey()
{
    if (ValidateEmail())
        return;
    // Within the resend interval no new key is made: the one mailed last is
    // still the one to type.
    if (!CAuthKeyMail::CanRequestNow()) {
        Say(10230);
        return;
    }
    CAuthKeyMail mail;
    const QString key = mail.MakeKey();
    // With no key made, m_lastKey and m_sentTo keep their earlier values.
    if (key.isEmpty()) {
        Say(10228);
        return;
    }
    // Both are recorded so that Check can later compare the typed key and the current address
    // against this send.
    m_lastKey = key;
    m_sentTo = m_email->text();
    mail.SetEmail(m_sentTo);
    mail.Send(this);
}

// Returns 0 on success, a positive string id for the caller to show, or a negated id that
// ValidateEmail has already shown. The order of the tests decides which single message the user
// sees.
int CSettingPasswordDlg::Check()
{
    const QString password = m_password->text();
    if (password.trimmed().isEmpty())
        return 10253;
    // The length counts untrimmed characters, so "  ab" has length 4 and passes.
    if (password.size() < 4 || password.size() > 20)
        return 10254;
    if (m_repeat->text().isEmpty())
        return 10255;
    if (m_repeat->text() != password)
        return 10256;
    // For a fixed entry, the combo text is copied into the own-question edit, so OnOK can always
    // take the question from that edit.
    if (m_questionCombo->currentIndex() != kOwnQuestionEntry)
        m_ownQuestion->setText(m_questionCombo->currentText());
    if (m_ownQuestion->text().isEmpty())
        return 10257;
    const QString answer = m_answer->text();
    // An empty answer is accepted only while a password is stored with a non-empty answer; it then
    // keeps that answer.
    const bool keepAnswer = answer.isEmpty() && m_hadPassword && !m_storedAnswer.isEmpty();
    if (answer.isEmpty() && !keepAnswer)
        return 10258;
    // The answer must differ from the password: a typed answer is compared directly, while a kept
    // answer is tested with VerifyPassword against the stored value.
    if (keepAnswer ? VerifyPassword(password, m_storedAnswer) : answer == password)
        return 10259;
    if (const int failure = ValidateEmail())
        return -failure; // already shown
    const QString email = m_email->text();
    if (!m_hadPassword) {
        // A first-time user is told to send a key before being told that
        // the address changed.
        if (m_lastKey.isEmpty())
            return 10266;
        if (email != m_sentTo)
            return 10265;
        if (m_key->text().isEmpty())
            return 10267;
    } else if (email != m_sentTo) {
        return 10265;
    }
    // The key is compared without regard to case.
    if (m_key->text().compare(m_lastKey, Qt::CaseInsensitive) != 0)
        return 10268;
    return 0;
}

void CSettingPasswordDlg::OnOK()
{
    const int failure = Check();
    // Negative results were shown by ValidateEmail and are not shown again.
    if (failure > 0)
        Say(failure);
    if (failure != 0)
        return;
    // The answer may be empty here, in which case Store keeps the stored one.
    Store(m_password->text(), m_ownQuestion->text(), m_answer->text(), m_email->text());
}

void CSettingPasswordDlg::Store(const QString& password, const QString& question, const QString& answer,
                                const QString& email)
{
    CSettingPasswordCheck check(this);
    check.SetData(password, question, answer, email);
    // Cancel in the confirmation leaves this dialog open with everything typed.
    if (check.exec() != IDOK)
        return;
    if (!theDoc) {
        Say(10261);
        return;
    }
    // The same iteration count is used for both the password and the answer.
    const int iterations = CProgramPasswordCheck::HashIterations();
    const QString passwordHash = HashPassword(password, iterations);
    // A kept answer is stored as it was, unless it is an older clear value.
    QString answerHash;
    // Testing with IsPasswordHash keeps a stored hash from being hashed a second time.
    if (!answer.isEmpty())
        answerHash = HashPassword(answer, iterations);
    else if (IsPasswordHash(m_storedAnswer))
        answerHash = m_storedAnswer;
    else
        answerHash = HashPassword(m_storedAnswer, iterations);
    // A hash that was not made stops the store before anything is written.
    if (passwordHash.isEmpty() || answerHash.isEmpty()) {
        theLog.Log("CSettingPasswordDlg::Store", __LINE__, 3, "Password hash not made");
        Say(10261);
        return;
    }
    bool stored = false;
    {
        CQDTransaction transaction(theDoc->GetGeneralDatabase());
        // The && chain stops at the first failed write, so Commit runs only after all four values
        // were set; the block ends the transaction object before any message is shown.
        stored = transaction.IsActive()
            && theDoc->SetUserInfo(QStringLiteral("ProgramPassword"), passwordHash)
            && theDoc->SetUserInfo(QStringLiteral("ProgramPasswordFindQuestion"), question)
            && theDoc->SetUserInfo(QStringLiteral("ProgramPasswordFindAnswer"), answerHash)
            && theDoc->SetUserInfo(QStringLiteral("ProgramPasswordFindEmail"), email)
            && transaction.Commit();
    }
    if (!stored) {
        Say(10261);
        return;
    }
    Say(10260);
    // The dialog closes only after the user confirmed and the commit succeeded.
    CQDDialog::OnOK();
}

void CSettingPasswordDlg::paintEvent(QPaintEvent* event)
{
    CQDDialog::paintEvent(event);
    // The label is found by its numeric object name; a grey rule is drawn one pixel below it,
    // ending two pixels short of its right edge.
    QWidget* line = findChild<QWidget*>(QString::number(IDC_LINE));
    if (!line)
        return;
    QPainter painter(this);
    painter.setPen(QColor(200, 200, 200));
    const QRect r = line->geometry();
    painter.drawLine(r.left(), r.bottom() + 1, r.right() - 2, r.bottom() + 1);
}
