// The grid's arithmetic: slot counts, scrolling, titles.
#include <gtest/gtest.h>

#include "schedulegrid/ScheduleMath.h"

using namespace schedulegrid;

namespace {

// Turns a day number and a clock time into the fractional date value, so a case can cross midnight
// by adding 1 to the day.
double ScheduleMathAt(int day, int hour, int minute)
{
    return DateAtMinutes(day, hour * 60 + minute);
}

} // namespace

TEST(ScheduleMathTest, SlotCountsAndAllDaySpans)
{
    const int d = 45723;
    // A span ending exactly on a half hour does not count that slot: 09:00 to 10:00 counts 2. A
    // partly covered slot counts whole: 10:15 to 10:45 touches two slots. An empty span still
    // counts 1.
    struct Case
    {
        double begin, end;
        int count;
    } cases[] = {
        {ScheduleMathAt(d, 0, 0), ScheduleMathAt(d, 23, 59), 48},   {ScheduleMathAt(d, 9, 0), ScheduleMathAt(d, 10, 0), 2},   {ScheduleMathAt(d, 10, 0), ScheduleMathAt(d, 10, 29), 1},
        {ScheduleMathAt(d, 10, 15), ScheduleMathAt(d, 10, 45), 2},  {ScheduleMathAt(d, 23, 45), ScheduleMathAt(d, 23, 59), 1}, {ScheduleMathAt(d, 10, 0), ScheduleMathAt(d, 10, 0), 1},
        {ScheduleMathAt(d, 0, 1), ScheduleMathAt(d, 23, 59), 48},   {ScheduleMathAt(d, 0, 0), ScheduleMathAt(d + 1, 1, 0), 50},
        // A span of more than a day counts its whole length.
        {ScheduleMathAt(d, 9, 0), ScheduleMathAt(d + 1, 10, 0), 50},
    };
    for (const Case& c : cases) {
        // Begin is shown as hour:minute and end with its day, so a failing case that crosses
        // midnight can be told apart from a same-day one.
        SCOPED_TRACE((COleDateTime(c.begin).Format("%H:%M") + " " + COleDateTime(c.end).Format("%d %H:%M")).toStdString());
        EXPECT_EQ(CountSlots(c.begin, c.end), c.count);
    }
}

TEST(ScheduleMathTest, ScrollPositionForRow)
{
    // A 356-pixel grid shows 12 rows: range 0-36.
    ASSERT_EQ(ScrollRangeMax(356), 36);
    // A shorter body shows fewer rows at once, so the range grows by one.
    ASSERT_EQ(ScrollRangeMax(331), 37);
    ASSERT_EQ(ScrollRangeMax(1260), 0);
    ASSERT_EQ(ScrollRangeMax(2000), 0); // a body taller than the rows counts as 0
    const struct
    {
        int row, expected;
    } cases[] = {{0, 7}, {-5, 7}, {12, 0}, {13, 9}, {20, 15}, {40, 36}, {45, 36}, {48, 36}, {60, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(ScrollPositionForRow(c.row, 36, 7), c.expected);
    }
    // With range 37 and a last argument of 0, row 12 gives 9 rather than the 0 it gives above.
    EXPECT_EQ(ScrollPositionForRow(12, 37, 0), 9);
}

TEST(ScheduleMathTest, TitlesOfAWeek)
{
    QStringList titles;
    // Seven consecutive days; each title is month/day followed by the weekday name in parentheses.
    for (int i = 0; i < 7; ++i)
        titles << ColumnTitle(COleDateTime(2025, 3, 2 + i, 0, 0, 0));
    EXPECT_EQ(titles.join(u' '), QStringLiteral("3/2(일) 3/3(월) 3/4(화) 3/5(수) 3/6(목) 3/7(금) 3/8(토)"));
}

TEST(ScheduleMathTest, ColumnWidths)
{
    // 77 pixels come off the total before the rest is split: 500 - 77 = 423 for one column, and
    // (777 - 77) / 7 = 100 for seven.
    EXPECT_EQ(ColumnWidthFor(500, 1), 423);
    EXPECT_EQ(ColumnWidthFor(777, 7), 100);
    // A column count of 0 is treated like 1.
    EXPECT_EQ(ColumnWidthFor(500, 0), 423);
}
