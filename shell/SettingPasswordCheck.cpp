/*
 * Shows the values about to be stored as read-only text, one caption and one value label per row,
 * with OK and Cancel image buttons. The constructor builds the rows and keeps each value label in
 * its member; SetData fills them; the getters read back what is displayed; OnInitDialog places the
 * buttons once the dialog's size is final.
 */
#include "shell/SettingPasswordCheck.h"

#include <QLabel>

#include "ui/ImageRgnButton.h"

CSettingPasswordCheck::CSettingPasswordCheck(QWidget* parent)
    : CQDDialog(parent)
{
    SetTitleId(10478);
    setFixedSize(320, 210);
    auto* heading = new QLabel(QStringLiteral("입력한 정보가 정확합니까?"), this);
    heading->setGeometry(20, 35, 280, 20);
    // Each row ties a caption to its control id and to the member that receives its value label,
    // so one loop creates all four value labels.
    const struct {
        const char* caption;
        int id;
        QLabel** label;
    } rows[] = {
        {"비밀번호", IDC_PASSWORD, &m_password},
        {"질문", IDC_QUESTION, &m_question},
        {"답변", IDC_ANSWER, &m_answer},
        {"이메일", IDC_EMAIL, &m_email},
    };
    // Rows are 25 pixels apart from y 65: password at 65, question at 90, answer at 115, e-mail at
    // 140.
    int y = 65;
    for (const auto& row : rows) {
        auto* caption = new QLabel(QString::fromUtf8(row.caption), this);
        caption->setGeometry(20, y, 70, 20);
        *row.label = new QLabel(this);
        (*row.label)->setObjectName(QString::number(row.id));
        (*row.label)->setGeometry(95, y, 205, 20);
        y += 25;
    }
    // The buttons get their images here but their positions only in OnInitDialog.
    m_okButton = new CImageRgnButton(this, IDOK);
    m_okButton->SetImage(5, 0);
    m_cancelButton = new CImageRgnButton(this, IDCANCEL);
    m_cancelButton->SetImage(6, 0);
}

void CSettingPasswordCheck::SetData(const QString& password, const QString& question, const QString& answer,
                                    const QString& email)
{
    // Only the length reaches the label: "abcd" is shown as four U+25CF characters, so
    // GetShownPassword returns the mask, not the password.
    m_password->setText(QString(password.size(), QChar(0x25CF)));
    m_question->setText(question);
    m_answer->setText(answer);
    m_email->setText(email);
}

QString CSettingPasswordCheck::GetShownPassword() const
{
    return m_password->text();
}

QString CSettingPasswordCheck::GetShownText(int id) const
{
    switch (id) {
    case IDC_PASSWORD:
        return m_password->text();
    case IDC_QUESTION:
        return m_question->text();
    case IDC_ANSWER:
        return m_answer->text();
    case IDC_EMAIL:
        return m_email->text();
    default:
        // An id that is not one of the four row ids gives an empty string.
        return QString();
    }
}

BOOL CSettingPasswordCheck::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    // The buttons are anchored to the bottom-right corner: at the fixed 320x210 size, Cancel sits
    // at x 255 and OK at x 190, both at y 180.
    m_cancelButton->setGeometry(width() - 65, height() - 30, 50, 20);
    m_okButton->setGeometry(width() - 130, height() - 30, 50, 20);
    return TRUE;
}
