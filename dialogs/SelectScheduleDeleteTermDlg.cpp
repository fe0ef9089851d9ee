/*
 * Shows a date picker above four fixed lines of explanation and keeps the chosen date for the
 * caller. The constructor lays out the fixed-size dialog. OnInitDialog resets the date to now and
 * places the skinned buttons. OnOK copies the picker's date into m_date before closing, so GetDate
 * follows the picker only after OK.
 */
#include "dialogs/SelectScheduleDeleteTermDlg.h"

#include <QLabel>

#include "platform/StringTable.h"
#include "platform/gui/SkinContext.h"
#include "ui/DatePickerFormat.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

constexpr int kSkinOk = 5;
constexpr int kSkinCancel = 6;

} // namespace

CSelectScheduleDeleteTermDlg::CSelectScheduleDeleteTermDlg(QWidget* parent)
    : CQDDialog(parent)
    , m_ok(new CImageRgnButton(this, IDOK))
    , m_cancel(new CImageRgnButton(this, IDCANCEL))
    , m_date(COleDateTime::GetCurrentTime())
    , m_picker(new CQDDateTimeCtrl(this))
{
    setFixedSize(380, 200);
    m_ok->setObjectName(QString::number(IDOK));
    m_cancel->setObjectName(QString::number(IDCANCEL));
    m_picker->setObjectName(QString::number(IDC_DATE));
    m_picker->setGeometry(20, 40, 160, 22);
    SetDatePickerFormat(m_picker, FALSE);
    m_picker->setDateTimeRange(QDateTime(QDate(1900, 12, 1), QTime(23, 59, 59)),
                               QDateTime(QDate(2440, 12, 1), QTime(23, 59, 59)));
    const char* lines[] = {"선택한 날짜 이전의 모든 일정을 삭제합니다.",
                           "(반복 종료일이 선택한 날짜 이후 이거나, 반복 종료일이",
                           "없이 무한 반복되는 일정은 삭제되지 않습니다.)",
                           "삭제된 일정은 복구할 수 없습니다."};
    // The four labels sit under the picker, 20 pixels apart, at y 72, 92, 112 and 132.
    int y = 72;
    for (const char* line : lines) {
        auto* label = new QLabel(QString::fromUtf8(line), this);
        label->setGeometry(20, y, 350, 18);
        y += 20;
    }
}

BOOL CSelectScheduleDeleteTermDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    SetTitleId(IDS_10008);
    m_date = COleDateTime::GetCurrentTime();
    m_picker->SetTime(m_date);
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    m_ok->SetImage(kSkinOk, colorIndex);
    m_cancel->SetImage(kSkinCancel, colorIndex);
    // Both buttons sit 30 pixels above the bottom of the fixed 380 x 200 client. Cancel's left
    // edge is at x 325 and OK's at x 270.
    const int top = height() - 30;
    m_cancel->setGeometry(width() - 55, top, 50, 20);
    m_ok->setGeometry(width() - 110, top, 50, 20);
    m_picker->setFocus();
    return TRUE;
}

void CSelectScheduleDeleteTermDlg::OnOK()
{
    m_date = m_picker->GetTime();
    CQDDialog::OnOK();
}
