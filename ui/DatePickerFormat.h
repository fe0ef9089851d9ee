#pragma once
// Display format of the program's date and time pickers.
#include "common/DateUtil.h"
#include "platform/WinTypes.h"

class QDateTimeEdit;

// In Korean (language id 1042) a time picker (timeOnly set) shows
// "오전 09:30" / "오후 02:15" and a date picker "2025년 03월 07일"; in any other
// language "AM 09:30" and "03 / 07 / 2025" (month, day, year). Nothing happens
// without a picker.
void SetDatePickerFormat(QDateTimeEdit* picker, BOOL timeOnly, WORD languageId = UILanguageId());
