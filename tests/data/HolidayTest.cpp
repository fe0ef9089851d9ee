#include <gtest/gtest.h>

#include "common/DateUtil.h"
#include "data/HolidayTable.h"
#include "platform/OleDateTime.h"

namespace {

class HolidayTableTest : public ::testing::Test {
protected:
    void SetUp() override { table.InitHolidays(1); }

    CHolidayTable table;
};

struct DayCase {
    int y, m, d;
    int kind;
    const char* text;
};

} // namespace

TEST_F(HolidayTableTest, KindAndTextOfDays)
{
    const DayCase cases[] = {
        {2013, 10, 9, DAYKIND_DAYOFF, "한글날 "},
        {2000, 10, 9, DAYKIND_ORDINARY, "한글날 "},
        {2025, 1, 28, DAYKIND_DAYOFF, "  "},     // lunar 2024-12-29, a short twelfth month
        {2024, 2, 9, DAYKIND_DAYOFF, "  "},      // lunar 2023-12-30
        {2025, 1, 27, DAYKIND_ORDINARY, ""},     // lunar 12/28 is no holiday
        {2025, 1, 29, DAYKIND_DAYOFF, "설날 1/1"},
        {2025, 1, 30, DAYKIND_DAYOFF, "  "},     // lunar 1/2: a blank name, no note
        {2025, 2, 12, DAYKIND_ORDINARY, "1/15"},
        {2025, 5, 5, DAYKIND_DAYOFF, "어린이날 "}, // also lunar 4/8: the first row wins
        {2025, 10, 6, DAYKIND_DAYOFF, "추석 8/15"},
        {2025, 7, 17, DAYKIND_ORDINARY, "제헌절 "},
        {2007, 7, 17, DAYKIND_DAYOFF, "제헌절 "},
        {1948, 2, 24, DAYKIND_ORDINARY, "1/15"},  // before every row; the note still shows
        {1985, 2, 20, DAYKIND_ORDINARY, "1/1"},   // lunar New Year before 1989 is no holiday
        {2020, 5, 30, DAYKIND_ORDINARY, ""},      // leap 4/8 is not Buddha's birthday
        {2020, 4, 30, DAYKIND_DAYOFF, "석가탄신일 "},
        {1995, 10, 8, DAYKIND_ORDINARY, ""},      // leap 8/14
        {1995, 10, 10, DAYKIND_ORDINARY, ""},     // leap 8/16
        {1995, 10, 9, DAYKIND_ORDINARY, "한글날 8/15"}, // leap 8/15: solar rows and the note still apply
        {2023, 3, 22, DAYKIND_ORDINARY, "2/1"},   // leap 2/1: the note is kept
        {1830, 1, 1, DAYKIND_ORDINARY, ""},       // outside the lunar table
        {2050, 12, 25, DAYKIND_DAYOFF, "크리스마스 "}, // solar rows match past the table too
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        int kind = 0;
        QString text = QStringLiteral("stale");
        table.GetLunarDateText(COleDateTime(c.y, c.m, c.d, 0, 0, 0), kind, &text);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        // Without a text the kind is the same.
        int kindOnly = 0;
        table.GetLunarDateText(COleDateTime(c.y, c.m, c.d, 15, 30, 0), kindOnly, nullptr);
        EXPECT_EQ(kindOnly, c.kind);
    }
}

TEST_F(HolidayTableTest, NewYearsEveIsADayOffEveryYear)
{
    // The day before every lunar New Year since 1990 is a day off, whether the
    // twelfth month has 29 or 30 days.
    for (int lunarYear = 1990; lunarYear <= 2043; ++lunarYear) {
        int y = lunarYear, m = 1, d = 1;
        ASSERT_EQ(LunarToSolarYMD(y, m, d), 1);
        const COleDateTime eve = AddDays(COleDateTime(y, m, d, 0, 0, 0), -1);
        int kind = 0;
        table.GetLunarDateText(eve, kind, nullptr);
        EXPECT_EQ(kind, DAYKIND_DAYOFF) << lunarYear;
        // The day before the eve is not.
        table.GetLunarDateText(AddDays(eve, -1), kind, nullptr);
        EXPECT_EQ(kind, DAYKIND_ORDINARY) << lunarYear;
    }
}

TEST_F(HolidayTableTest, EmptyTableAndInvalidDay)
{
    EXPECT_EQ(table.Rows().size(), 21u);
    int kind = 0;
    QString text;
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    table.GetLunarDateText(invalid, kind, &text);
    EXPECT_EQ(kind, DAYKIND_ORDINARY);
    EXPECT_TRUE(text.isEmpty());

    table.InitHolidays(0);
    EXPECT_TRUE(table.Rows().empty());
    for (COleDateTime day : {COleDateTime(2025, 1, 1, 0, 0, 0), COleDateTime(2025, 1, 29, 0, 0, 0),
                             COleDateTime(2013, 10, 9, 0, 0, 0)}) {
        table.GetLunarDateText(day, kind, &text);
        EXPECT_EQ(kind, DAYKIND_ORDINARY);
    }
    // The lunar note stays without holidays.
    table.GetLunarDateText(COleDateTime(2025, 1, 29, 0, 0, 0), kind, &text);
    EXPECT_EQ(text, QStringLiteral("1/1"));
}
