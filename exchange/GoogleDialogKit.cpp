/*
 * Builds the pieces shared by the schedule dialogs: labels named by id, date pickers limited to
 * one fixed range, and the OK and Cancel image buttons.
 */
#include "exchange/GoogleDialogKit.h"

#include <QDateTime>
#include <QLabel>

#include "platform/gui/SkinContext.h"
#include "ui/DatePickerFormat.h"
#include "ui/ImageRgnButton.h"
#include "ui/QDDateTimeCtrl.h"

namespace googledlg {

namespace {
constexpr int kSkinOk = 5;
constexpr int kSkinCancel = 6;
} // namespace

QLabel* AddLabel(QWidget* parent, int id, const char* text, const QRect& rect)
{
    auto* label = Add<QLabel>(parent, id, rect);
    label->setText(QString::fromUtf8(text));
    return label;
}

void LimitPicker(CQDDateTimeCtrl* picker, BOOL timeOnly)
{
    SetDatePickerFormat(picker, timeOnly);
    picker->setDateTimeRange(QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0)),
                             QDateTime(QDate(2440, 12, 31), QTime(23, 59, 59)));
}

void MakeOkCancel(QWidget* dialog, CImageRgnButton*& ok, CImageRgnButton*& cancel)
{
    // The buttons are named by IDOK and IDCANCEL, like the controls from Add. PlaceOkCancel must
    // run later, once the dialog has its final size.
    ok = new CImageRgnButton(dialog, IDOK);
    ok->setObjectName(QString::number(IDOK));
    cancel = new CImageRgnButton(dialog, IDCANCEL);
    cancel->setObjectName(QString::number(IDCANCEL));
}

void PlaceOkCancel(QWidget* dialog, CImageRgnButton* ok, CImageRgnButton* cancel)
{
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    ok->SetImage(kSkinOk, colorIndex);
    cancel->SetImage(kSkinCancel, colorIndex);
    // In a 400 x 300 dialog, Cancel sits at x 345 and OK at x 285, both at y 270.
    const int top = dialog->height() - 30;
    cancel->setGeometry(dialog->width() - 55, top, 50, 20);
    ok->setGeometry(dialog->width() - 115, top, 50, 20);
}

} // namespace googledlg
