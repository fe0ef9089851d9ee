#include <gtest/gtest.h>

#include "FakeDocServices.h"
#include "UiTestSupport.h"
#include "common/DateUtil.h"
#include "platform/FakeClock.h"
#include "platform/Message.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDCalendarWnd.h"
#include "ui/QDWeekCalendarWnd.h"

namespace {

class DateHeader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::Install(&clock);
        owner.resize(400, 80);
        owner.show();
    }
    void TearDown() override
    {
        delete header;
        CClock::Install(nullptr);
    }
    void Make(int mode, const COleDateTime& start, const COleDateTime& end)
    {
        header = new COVDateTimeWnd(&owner);
        header->SetMode(mode);
        header->SetStartDate(start);
        header->SetEndDate(end);
        header->Create(&owner, 1, TRUE);
        header->setGeometry(0, 0, 300, 60);
    }

    CFakeClock clock{COleDateTime(2025, 10, 15, 9, 0, 0)};
    uitest::ScopedSkin skin{uitest::ProbeAtlas()};
    uitest::CRecordingWidget owner;
    COVDateTimeWnd* header = nullptr;
};

TEST_F(DateHeader, DayDigitsRowByDayKind)
{
    CFakeDocServices services;
    services.daysOff.insert(DayNumber(COleDateTime(2025, 10, 9, 0, 0, 0)));
    struct Case
    {
        COleDateTime day;
        int row;
    };
    const Case cases[] = {
        {COleDateTime(2025, 10, 11, 0, 0, 0), 437}, // Saturday
        {COleDateTime(2025, 10, 12, 0, 0, 0), 386}, // Sunday
        {COleDateTime(2025, 10, 9, 0, 0, 0), 386},  // day off
        {COleDateTime(2025, 10, 17, 0, 0, 0), 335}, // Friday
    };
    for (const Case& c : cases) {
        Make(0, c.day, c.day);
        const QImage shot = header->grab().toImage();
        const QImage& atlas = uitest::ProbeAtlas().Image();
        const int top = (60 - 50) / 2;
        const int tens = c.day.GetDay() / 10, units = c.day.GetDay() % 10;
        EXPECT_EQ(shot.pixel(19 + 18, top + 25), atlas.pixel(tens * 37 + 201 + 18, c.row + 25))
            << c.row;
        EXPECT_EQ(shot.pixel(56 + 18, top + 25), atlas.pixel(units * 37 + 201 + 18, c.row + 25))
            << c.row;
        delete header;
        header = nullptr;
    }
}

TEST_F(DateHeader, ArrowsPostCommandsByMode)
{
    struct Case
    {
        int mode;
        UINT prev, next;
    };
    const Case cases[] = {{0, 10051, 10052}, {1, 10051, 10052}, {2, 10051, 10052}, {4, 10055, 10056}};
    const COleDateTime day(2025, 10, 6, 0, 0, 0);
    for (const Case& c : cases) {
        owner.messages.clear();
        Make(c.mode, day, AddDays(day, 6));
        header->grab(); // places the arrows
        QTest::mouseClick(header, Qt::LeftButton, {}, header->PrevButton().GetRect().center());
        QTest::mouseClick(header, Qt::LeftButton, {}, header->NextButton().GetRect().center());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const auto commands = owner.Of(WM_COMMAND);
        ASSERT_EQ(commands.size(), 2) << c.mode;
        EXPECT_EQ(LOWORD(commands[0].wParam), c.prev) << c.mode;
        EXPECT_EQ(LOWORD(commands[1].wParam), c.next) << c.mode;
        EXPECT_EQ(header->PrevButton().GetSourceRect(0).y(), c.mode == 4 ? 290 : 258);
        delete header;
        header = nullptr;
    }
}

TEST_F(DateHeader, PickedDayAndPopupStart)
{
    const COleDateTime start(2025, 10, 6, 0, 0, 0);
    for (const int mode : {1, 4}) {
        owner.messages.clear();
        Make(mode, start, AddDays(start, 6));
        header->SetCurrentDate(COleDateTime(2025, 12, 1, 0, 0, 0)); // outside the range
        header->OpenCalendar(QPoint(10, 10));
        ASSERT_TRUE(header->Calendar());
        EXPECT_EQ(DayNumber(header->Calendar()->GetDate()), DayNumber(start));
        const int picked = DayNumber(COleDateTime(2025, 10, 8, 0, 0, 0));
        SendMessage(header->Calendar(), UM_SET_VIEW_DATE, WPARAM(picked), 0);
        const auto sent = owner.Of(UM_SET_VIEW_DATE);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(int(sent[0].wParam), picked);
        EXPECT_EQ(sent[0].lParam, mode == 4 ? 1 : 0);
        EXPECT_EQ(DayNumber(header->GetCurrentDate()), mode == 4 ? DayNumber(start) : picked);
        EXPECT_FALSE(header->Calendar()); // closed
        delete header;
        header = nullptr;
    }
}

TEST_F(DateHeader, BackgroundColour)
{
    const COleDateTime day(2025, 10, 6, 0, 0, 0);
    Make(2, day, day);
    EXPECT_EQ(header->grab().toImage().pixel(2, 2), QColor(Qt::white).rgb());
    delete header;
    header = new COVDateTimeWnd(&owner);
    header->SetMode(2);
    header->SetBkColor(0x00FF0000); // blue, set before Create
    header->Create(&owner, 1, TRUE);
    header->setGeometry(0, 0, 300, 60);
    EXPECT_EQ(header->grab().toImage().pixel(2, 2), QColor(0, 0, 255).rgb());
    header->SetBkColor(0x0000FF00);
    EXPECT_EQ(header->grab().toImage().pixel(2, 2), QColor(0, 255, 0).rgb());
}

} // namespace
