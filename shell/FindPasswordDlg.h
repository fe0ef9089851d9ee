#pragma once
// The recovery dialog of the password prompt: the stored question with an
// answer field, a mailed one-time key with its field, and the way out by
// emptying the data file. Its parent is the prompt, which checks answers,
// clears the password and resets the data (UM_CHECK_FIND_ANSWER,
// UM_RESET_PASSWORD, UM_RESET_ALL_DATA). The key lives only in this dialog.
#include <QString>

#include "platform/WinTypes.h"
#include "ui/QDDialog.h"

class CImageRgnButton;
class QLabel;
class QLineEdit;

class CFindPasswordDlg : public CQDDialog
{
    Q_OBJECT
public:
    enum { IDC_ANSWER = 1439, IDC_QUESTION = 1440, IDC_KEY = 1441, IDC_SEND_KEY = 1442, IDC_RESET_ALL = 1443 };
    static constexpr int kMaxFailures = 4;

    explicit CFindPasswordDlg(QWidget* parent = nullptr);

    void SetQuestionAndEmail(const QString& question, const QString& email);

    QString GetLastKey() const { return m_lastKey; }
    int GetFailureCount() const { return m_failures; }
    QLineEdit* GetAnswerEdit() const { return m_answerEdit; }
    QLineEdit* GetKeyEdit() const { return m_keyEdit; }
    QLabel* GetQuestionLabel() const { return m_questionLabel; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnCommand(UINT id, UINT code) override;

private:
    void OnSendKey();
    void OnResetAll();

    QString m_question;
    QString m_answer;
    QString m_email;
    QString m_lastKey;
    QString m_typedKey;
    int m_failures = 0;
    QLabel* m_questionLabel = nullptr;
    QLineEdit* m_answerEdit = nullptr;
    QLineEdit* m_keyEdit = nullptr;
    CImageRgnButton* m_okButton = nullptr;
    CImageRgnButton* m_cancelButton = nullptr;
    CImageRgnButton* m_resetButton = nullptr;
    CImageRgnButton* m_sendButton = nullptr;
};
