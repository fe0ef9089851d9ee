/*
 * Checks the date header widget: how its day digits, arrow buttons, calendar popup and background
 * are drawn and how they behave. The fixture installs a fake clock, shows a recording owner, and
 * builds the header through Make, which sets mode and range before Create and then gives it a
 * fixed 300×60 geometry. Arrow clicks and popup picks reach the owner as recorded messages. Each
 * case deletes and nulls the header itself, so TearDown's delete is harmless on null and runs
 * before the clock is uninstalled.
 */
#include <QLineEdit>
#include <QPointer>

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
    // Mode and range are set before Create. The fixed 300×60 size keeps the digit and arrow
    // positions predictable.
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
    // A weekday is entered as a day off so that its digits can be compared with Sunday's.
    services.daysOff.insert(DayNumber(COleDateTime(2025, 10, 9, 0, 0, 0)));
    struct Case
    {
        COleDateTime day;
        int row;
    };
    // Each day kind draws from its own atlas row: 437 for Saturday, 386 for Sundays and days off,
    // and 335 for other days.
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
        // The 50-pixel digit cells are centred in the 60-pixel height, which starts them at y 5.
        const int top = (60 - 50) / 2;
        // Worked example: day 17 splits into tens 1 and units 7. The tens cell is drawn at x 19
        // and the units cell at x 56, and digit d comes from atlas x d × 37 + 201, so 7 is sampled
        // at 7 × 37 + 201 + 18 = 478.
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
        BOOL option;
        UINT prev, next;
        int imageRow;
    };
    // Modes 0 to 2 send 10051/10052 and mode 4 sends 10055/10056. The arrow image row is 258,
    // except 274 for mode 1 with the option set and 290 for mode 4. Mode 2 with the option set
    // keeps 258.
    const Case cases[] = {{0, FALSE, 10051, 10052, 258}, {1, FALSE, 10051, 10052, 258},
                          {1, TRUE, 10051, 10052, 274},  {2, TRUE, 10051, 10052, 258},
                          {4, FALSE, 10055, 10056, 290}};
    const COleDateTime day(2025, 10, 6, 0, 0, 0);
    for (const Case& c : cases) {
        owner.messages.clear();
        Make(c.mode, day, AddDays(day, 6));
        header->SetOption(c.option);
        // Grabbing paints the header, which places the arrows before their rectangles are clicked.
        header->grab(); // places the arrows
        QTest::mouseClick(header, Qt::LeftButton, {}, header->PrevButton().GetRect().center());
        QTest::mouseClick(header, Qt::LeftButton, {}, header->NextButton().GetRect().center());
        // Pending events are processed before the owner's records are counted, so commands posted
        // by the clicks have arrived.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const auto commands = owner.Of(WM_COMMAND);
        ASSERT_EQ(commands.size(), 2) << c.mode;
        EXPECT_EQ(LOWORD(commands[0].wParam), c.prev) << c.mode;
        EXPECT_EQ(LOWORD(commands[1].wParam), c.next) << c.mode;
        EXPECT_EQ(commands[1].lParam, 0);
        // Both arrows are 14×14 cells on one image row, with the previous arrow at x 0 and the
        // next at x 58.
        EXPECT_EQ(header->PrevButton().GetSourceRect(0), QRect(0, c.imageRow, 14, 14)) << c.mode;
        EXPECT_EQ(header->NextButton().GetSourceRect(0), QRect(58, c.imageRow, 14, 14)) << c.mode;
        // The pressed arrow rises again once the button is released.
        EXPECT_LT(header->NextButton().GetState(), CSkinButtonItem::StatePressed) << c.mode;
        // Clicking the arrows never opens the calendar.
        EXPECT_FALSE(header->Calendar()) << c.mode;
        delete header;
        header = nullptr;
    }
}

TEST_F(DateHeader, PopupOpensAtTheClickOrBelowTheDigits)
{
    const COleDateTime day(2025, 10, 6, 0, 0, 0);
    for (const int mode : {0, 1}) {
        Make(mode, day, AddDays(day, 6));
        header->grab();
        const QPoint click(150, 5); // above the arrows, away from them
        QTest::mouseClick(header, Qt::LeftButton, {}, click);
        ASSERT_TRUE(header->Calendar()) << mode;
        // In mode 0 the popup opens below the digits at (10, 55); in mode 1 it opens at the click.
        const QPoint want = mode == 0 ? QPoint(10, header->height() - 5) : click;
        EXPECT_EQ(header->Calendar()->pos(), header->mapToGlobal(want)) << mode;
        EXPECT_TRUE(header->Calendar()->isVisible());
        // A second click replaces the open pop-up.
        QPointer<CQDWeekCalendarWnd> first(header->Calendar());
        QTest::mouseClick(header, Qt::LeftButton, {}, click);
        // Deferred deletes are flushed so that the replaced popup is actually destroyed and the
        // guarded pointer reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull()) << mode;
        EXPECT_TRUE(header->Calendar()) << mode;
        header->hide(); // hiding the header closes it
        EXPECT_FALSE(header->Calendar()) << mode;
        delete header;
        header = nullptr;
    }
}

TEST_F(DateHeader, FocusMovingElsewhereClosesThePopup)
{
    // A sibling field below the 60-pixel header gives the focus somewhere else to go.
    auto* other = new QLineEdit(&owner);
    other->setGeometry(0, 62, 100, 16);
    other->show();
    const COleDateTime day(2025, 10, 6, 0, 0, 0);
    Make(1, day, AddDays(day, 6));
    ASSERT_TRUE(uitest::ShowActive(&owner));
    header->setFocus();
    header->OpenCalendar(QPoint(10, 10));
    QTest::qWait(20); // the pop-up may take the activation and the focus
    ASSERT_TRUE(header->Calendar()); // the focus went into the pop-up, or nowhere
    // The owner is reactivated so that the following focus changes happen inside the active
    // window.
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &owner; }));
    header->setFocus();
    ASSERT_TRUE(header->hasFocus());
    other->setFocus();
    EXPECT_FALSE(header->Calendar());
}

TEST_F(DateHeader, PickedDayAndPopupStart)
{
    const COleDateTime start(2025, 10, 6, 0, 0, 0);
    for (const int mode : {1, 4}) {
        owner.messages.clear();
        Make(mode, start, AddDays(start, 6));
        // A current date outside the range makes the popup open on the range's start instead.
        header->SetCurrentDate(COleDateTime(2025, 12, 1, 0, 0, 0)); // outside the range
        header->OpenCalendar(QPoint(10, 10));
        ASSERT_TRUE(header->Calendar());
        EXPECT_EQ(DayNumber(header->Calendar()->GetDate()), DayNumber(start));
        const int picked = DayNumber(COleDateTime(2025, 10, 8, 0, 0, 0));
        // Picking a day passes its day number on to the owner. lParam is 1 in mode 4 and 0 in mode
        // 1.
        SendMessage(header->Calendar(), UM_SET_VIEW_DATE, WPARAM(picked), 0);
        const auto sent = owner.Of(UM_SET_VIEW_DATE);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(int(sent[0].wParam), picked);
        EXPECT_EQ(sent[0].lParam, mode == 4 ? 1 : 0);
        // Mode 4 keeps its current date on a pick, while mode 1 takes the picked day.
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
    // Without a colour set, the background is white.
    EXPECT_EQ(header->grab().toImage().pixel(2, 2), QColor(Qt::white).rgb());
    delete header;
    header = new COVDateTimeWnd(&owner);
    header->SetMode(2);
    // The colour value is read with blue in its third byte, so 0x00FF0000 paints blue.
    header->SetBkColor(0x00FF0000); // blue, set before Create
    header->Create(&owner, 1, TRUE);
    header->setGeometry(0, 0, 300, 60);
    EXPECT_EQ(header->grab().toImage().pixel(2, 2), QColor(0, 0, 255).rgb());
    // A colour set after Create takes effect on the next paint.
    header->SetBkColor(0x0000FF00);
    EXPECT_EQ(header->grab().toImage().pixel(2, 2), QColor(0, 255, 0).rgb());
}

} // namespace
