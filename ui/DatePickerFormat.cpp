#include "ui/DatePickerFormat.h"

#include <QDateTimeEdit>
#include <QLocale>

void SetDatePickerFormat(QDateTimeEdit* picker, BOOL timeOnly)
{
    if (!picker)
        return;
    if (timeOnly) {
        // The AM/PM marker comes from the picker's locale: Korean gives 오전/오후
        // whatever the user's own locale is.
        picker->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
        picker->setDisplayFormat(QStringLiteral("AP hh:mm"));
    } else {
        picker->setDisplayFormat(QStringLiteral("yyyy년 MM월 dd일"));
    }
}
