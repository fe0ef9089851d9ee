#pragma once
// Sets the program password with its recovery question, answer and e-mail
// address. A new address is proven by a mailed key typed back. Everything
// is stored here, through the document: the password and the answer as
// salted hashes, the question and the address as they are.
//
// A stored answer cannot be shown again, so the answer field starts empty;
// while a password is set, leaving it empty keeps the stored answer.
#include <QString>

#include "platform/WinTypes.h"
#include "ui/QDDialog.h"

class CImageRgnButton;
class QComboBox;
class QLineEdit;

class CSettingPasswordDlg : public CQDDialog
{
    Q_OBJECT
public:
    enum {
        IDC_PASSWORD = 1426,
        IDC_REPEAT = 1427,
        IDC_QUESTION_COMBO = 1428,
        IDC_OWN_QUESTION = 1429,
        IDC_ANSWER = 1430,
        IDC_EMAIL = 1431,
        IDC_LINE = 1432,
        IDC_SEND_KEY = 1433,
        IDC_KEY = 1434,
    };
    static constexpr int kOwnQuestionEntry = 8;

    explicit CSettingPasswordDlg(QWidget* parent = nullptr);

    // Fills the fields from what is stored (the answer stays empty).
    void LoadStored();
    // The e-mail check: 0 when valid, else the message it showed.
    int ValidateEmail();

    QLineEdit* GetEdit(int id) const;
    QComboBox* GetQuestionCombo() const { return m_questionCombo; }
    CImageRgnButton* GetSendButton() const { return m_sendButton; }
    QString GetLastKey() const { return m_lastKey; }
    QString GetKeySentTo() const { return m_sentTo; }
    BOOL HadPassword() const { return m_hadPassword; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnQuestionChange();
    void OnSendKey();
    int Check();
    void Store(const QString& password, const QString& question, const QString& answer, const QString& email);
    void Say(int stringId);

    QLineEdit* m_password = nullptr;
    QLineEdit* m_repeat = nullptr;
    QComboBox* m_questionCombo = nullptr;
    QLineEdit* m_ownQuestion = nullptr;
    QLineEdit* m_answer = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_key = nullptr;
    CImageRgnButton* m_okButton = nullptr;
    CImageRgnButton* m_cancelButton = nullptr;
    CImageRgnButton* m_sendButton = nullptr;
    QString m_sentTo;
    QString m_lastKey;
    QString m_storedQuestion;
    QString m_storedAnswer;
    BOOL m_hadPassword = FALSE;
};
