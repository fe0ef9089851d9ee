#pragma once
// Display format of the program's date and time pickers.
#include "platform/WinTypes.h"

class QDateTimeEdit;

// A time picker (timeOnly set) shows "오전 09:30" / "오후 02:15"; a date picker
// shows "2025년 03월 07일". Nothing happens without a picker.
void SetDatePickerFormat(QDateTimeEdit* picker, BOOL timeOnly);
