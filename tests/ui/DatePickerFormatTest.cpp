/*
 * Checks that SetDatePickerFormat switches a QDateTimeEdit between a 12-hour time display and a
 * year-month-day date display, that passing 1033 instead gives month / day / year order and
 * English PM, and that a null picker is ignored.
 */
#include <gtest/gtest.h>

#include <QDateTimeEdit>

#include "ui/DatePickerFormat.h"

TEST(DatePickerFormat, TimeAndDatePickers)
{
    QDateTimeEdit picker(QDateTime(QDate(2025, 3, 7), QTime(14, 5)));
    SetDatePickerFormat(&picker, TRUE);
    EXPECT_EQ(picker.displayFormat(), QStringLiteral("AP hh:mm"));
    // 14:05 is shown in 12-hour form as 02:05 with an afternoon marker.
    EXPECT_EQ(picker.text(), QStringLiteral("오후 02:05"));
    picker.setTime(QTime(9, 30));
    EXPECT_EQ(picker.text(), QStringLiteral("오전 09:30"));

    SetDatePickerFormat(&picker, FALSE);
    EXPECT_EQ(picker.text(), QStringLiteral("2025년 03월 07일"));

    SetDatePickerFormat(nullptr, TRUE);  // nothing to do, no crash
}

TEST(DatePickerFormat, OtherLanguageWritesMonthDayYear)
{
    QDateTimeEdit picker(QDateTime(QDate(2025, 3, 7), QTime(14, 5)));
    SetDatePickerFormat(&picker, FALSE, 1033);
    EXPECT_EQ(picker.text(), QStringLiteral("03 / 07 / 2025"));
    QDateTimeEdit timePicker(QDateTime(QDate(2025, 3, 7), QTime(14, 5)));
    SetDatePickerFormat(&timePicker, TRUE, 1033);
    EXPECT_EQ(timePicker.text(), QStringLiteral("PM 02:05"));
    EXPECT_EQ(UILanguageId(), 1042);
}
