/*
 * Sets a date-time edit's display format from a language id, changing the picker's locale only for
 * time pickers.
 */
#include "ui/DatePickerFormat.h"

#include <QDateTimeEdit>
#include <QLocale>

void SetDatePickerFormat(QDateTimeEdit* picker, BOOL timeOnly, WORD languageId)
{
    if (!picker)
        return;
    const bool korean = languageId == kLanguageKorean;
    if (timeOnly) {
        // The AM/PM marker comes from the picker's locale, not the user's.
        picker->setLocale(korean ? QLocale(QLocale::Korean, QLocale::SouthKorea)
                                 : QLocale(QLocale::English, QLocale::UnitedStates));
        // With AP in the format, hh counts 1 to 12, so 14:15 shows as 02:15 after the afternoon
        // marker.
        picker->setDisplayFormat(QStringLiteral("AP hh:mm"));
    } else {
        picker->setDisplayFormat(korean ? QStringLiteral("yyyy년 MM월 dd일") : QStringLiteral("MM / dd / yyyy"));
    }
}
