/*
 * Shows the four counts of an import in a fixed 300 by 230 dialog. The constructor builds a group
 * box holding four labelled read-only fields, plus the OK button. SetResultCount only stores the
 * numbers, and OnInitDialog writes them into the fields, so the counts must be set before the
 * dialog is initialised or the fields show 0.
 */
#include "exchange/OutlookSyncResultDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/gui/SkinContext.h"
#include "ui/ImageRgnButton.h"

namespace {

constexpr int kOutlookSyncResultDlgSkinOk = 5;
constexpr int kWidth = 300;
constexpr int kHeight = 230;

// One row per kind, in the same order as m_counts and m_fields; GetField maps a control id to its
// field through this table.
const struct {
    int fieldId;
    int labelId;
    const char* label;
} kRows[4] = {
    {COutlookSyncResultDlg::IDC_EDIT_SCHEDULE, 1188, "가져온 일정 :"},
    {COutlookSyncResultDlg::IDC_EDIT_TASK, 1189, "가져온 업무 :"},
    {COutlookSyncResultDlg::IDC_EDIT_MEMO, 1190, "가져온 메모 :"},
    {COutlookSyncResultDlg::IDC_EDIT_ADDRESS, 1191, "가져온 주소록 :"},
};

} // namespace

COutlookSyncResultDlg::COutlookSyncResultDlg(QWidget* parent) : CQDDialog(parent)
{
    SetTitleId(10035);
    resize(kWidth, kHeight);
    auto* group = new QGroupBox(QString::fromUtf8("아웃룩 데이터 가져오기 결과"), this);
    group->setObjectName(QStringLiteral("1187"));
    group->setGeometry(15, 40, kWidth - 30, 140);
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kRows[i].label), this);
        label->setObjectName(QString::number(kRows[i].labelId));
        // Rows start at y 65 and are 27 pixels apart, so the fourth sits at y 146, inside the
        // group box that ends at y 180.
        label->setGeometry(35, 65 + i * 27, 100, 20);
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setObjectName(QString::number(kRows[i].fieldId));
        m_fields[i]->setReadOnly(true);
        m_fields[i]->setAlignment(Qt::AlignRight);
        m_fields[i]->setGeometry(140, 65 + i * 27, 120, 20);
    }
    m_ok = new CImageRgnButton(this, IDOK);
    m_ok->setObjectName(QString::number(IDOK));
}

void COutlookSyncResultDlg::SetResultCount(int schedules, int tasks, int memos, int addresses)
{
    m_counts[0] = schedules;
    m_counts[1] = tasks;
    m_counts[2] = memos;
    m_counts[3] = addresses;
}

QLineEdit* COutlookSyncResultDlg::GetField(int id) const
{
    for (int i = 0; i < 4; ++i)
        if (kRows[i].fieldId == id)
            return m_fields[i];
    return nullptr;
}

BOOL COutlookSyncResultDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    m_ok->SetImage(kOutlookSyncResultDlgSkinOk, CSkinContext::Current().DialogColorIndex());
    // Placed once the dialog has its size: at 300 by 230 the button lands at (240, 200), 10 pixels
    // in from the right and bottom edges.
    m_ok->setGeometry(width() - 60, height() - 30, 50, 20);
    for (int i = 0; i < 4; ++i)
        m_fields[i]->setText(QString::number(m_counts[i]));
    m_ok->setFocus();
    return TRUE;
}
