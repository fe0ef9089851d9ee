#pragma once
// The confirmation before a new password is stored: the password masked in
// full, the question, the answer and the e-mail address, with OK and Cancel.
#include <QString>

#include "platform/WinTypes.h"
#include "ui/QDDialog.h"

class CImageRgnButton;
class QLabel;

class CSettingPasswordCheck : public CQDDialog
{
    Q_OBJECT
public:
    enum { IDC_EMAIL = 1435, IDC_QUESTION = 1436, IDC_ANSWER = 1437, IDC_PASSWORD = 1438 };

    explicit CSettingPasswordCheck(QWidget* parent = nullptr);

    // Every character of the password is shown as one U+25CF.
    void SetData(const QString& password, const QString& question, const QString& answer, const QString& email);
    QString GetShownPassword() const;
    QString GetShownText(int id) const;

protected:
    BOOL OnInitDialog() override;

private:
    QLabel* m_password = nullptr;
    QLabel* m_question = nullptr;
    QLabel* m_answer = nullptr;
    QLabel* m_email = nullptr;
    CImageRgnButton* m_okButton = nullptr;
    CImageRgnButton* m_cancelButton = nullptr;
};
