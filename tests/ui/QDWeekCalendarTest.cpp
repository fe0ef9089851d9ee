/*
 * Drives the week calendar pop-up through its public accessors, using a fake clock and a fake
 * cursor, with a recording widget as owner that captures the messages the pop-up sends. SetUp
 * installs both fakes before any pop-up exists and shows the owner so that mapToGlobal gives real
 * screen points. TearDown deletes any pop-up still alive before it uninstalls the fakes. Open sets
 * the date before Create, so the year spin box, month combo box and calendar start from it. Each
 * test then checks those fields after clicks, keys or clock ticks.
 */
#include <QComboBox>
#include <QPointer>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "common/DateUtil.h"
#include "platform/FakeClock.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/WindowUtil.h"
#include "ui/ImageRgnButton.h"
#include "ui/QDCalendarWnd.h"
#include "ui/QDWeekCalendarWnd.h"

namespace {

class WeekPopup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::Install(&clock);
        CCursorProvider::Install(&cursor);
        owner.setGeometry(100, 100, 300, 40);
        owner.show();
    }
    void TearDown() override
    {
        // The QPointer reads null once the pop-up has been deleted, and deleting a null pointer
        // does nothing, so this is harmless after a test has already deleted it.
        delete popup.data();
        CCursorProvider::Install(nullptr);
        CClock::Install(nullptr);
    }
    void Open(const COleDateTime& date)
    {
        popup = new CQDWeekCalendarWnd(&owner);
        popup->SetDate(date);
        popup->Create();
        popup->move(owner.mapToGlobal(QPoint(10, 35)));
        popup->show();
    }
    void Click(int id)
    {
        // Sends the ID as a command to the pop-up with a zero parameter; the tests use it to press
        // the month buttons.
        SendCommand(popup.data(), UINT(id), 0);
    }

    // Starts at a fixed time; the poll test moves it forward only through Advance.
    CFakeClock clock{COleDateTime(2025, 10, 15, 9, 0, 0)};
    CFakeCursorProvider cursor;
    uitest::CRecordingWidget owner;
    QPointer<CQDWeekCalendarWnd> popup;
};

TEST_F(WeekPopup, SpinAndMonthButtonsStayInRange)
{
    struct Case
    {
        int year, month;
        int button; // 1295 ">>", 1294 "<<"
        int wantYear, wantMonth;
    };
    // The years are bounded at 1900 and 2440: ">>" in 2440/12 and "<<" in 1900/1 stay put.
    // Elsewhere the month moves by one, and 2025/12 to 2026/1 shows a year being crossed.
    const Case cases[] = {
        {2440, 1, 1295, 2440, 2},
        {2440, 12, 1295, 2440, 12},
        {1900, 1, 1294, 1900, 1},
        {1900, 2, 1294, 1900, 1},
        {2025, 12, 1295, 2026, 1},
    };
    for (const Case& c : cases) {
        Open(COleDateTime(c.year, c.month, 10, 0, 0, 0));
        Click(c.button);
        EXPECT_EQ(popup->GetDate().GetYear(), c.wantYear) << c.year << "/" << c.month;
        EXPECT_EQ(popup->GetDate().GetMonth(), c.wantMonth) << c.year << "/" << c.month;
        // The calendar and the combo box must follow the date too; the combo index is the month
        // minus one, so December is 11.
        EXPECT_EQ(popup->Calendar()->GetDate().GetMonth(), c.wantMonth);
        EXPECT_EQ(popup->MonthCombo()->currentIndex(), c.wantMonth - 1);
        // Deleted each round so that the next Open builds a fresh pop-up on the same owner.
        delete popup.data();
    }
    Open(COleDateTime(2440, 6, 10, 0, 0, 0));
    // Stepping past either bound changes neither the spin value nor the date's year, and setValue
    // keeps the month at 6.
    popup->YearSpin()->stepUp();
    EXPECT_EQ(popup->YearSpin()->value(), 2440);
    EXPECT_EQ(popup->GetDate().GetYear(), 2440);
    popup->YearSpin()->setValue(1900);
    popup->YearSpin()->stepDown();
    EXPECT_EQ(popup->YearSpin()->value(), 1900);
    EXPECT_EQ(popup->GetDate().GetYear(), 1900);
    EXPECT_EQ(popup->GetDate().GetMonth(), 6);
}

TEST_F(WeekPopup, IsAFramelessToolWindowOfTheTemplateSize)
{
    Open(COleDateTime(2025, 10, 15, 0, 0, 0));
    EXPECT_EQ(popup->windowType(), Qt::Tool); // not a grabbing Qt::Popup
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
    // An opacity of 249 out of 255, with a tolerance for rounding.
    EXPECT_NEAR(popup->windowOpacity(), 249.0 / 255.0, 0.002);
    EXPECT_EQ(popup->size(), QSize(156, 190));
    // The calendar fills the width below the year field, with the other
    // months' days and the selected week shown.
    const QRect calendar = popup->Calendar()->geometry();
    EXPECT_EQ(calendar.top(), 1 + popup->YearSpin()->height() + 15); // inside the border
    // bottom() is top plus height minus one, so height minus 2 is the last row inside the
    // one-pixel border.
    EXPECT_EQ(calendar.bottom(), popup->height() - 2);
    EXPECT_EQ(popup->Calendar()->GetDlgCtrlID(), 10033u);
    EXPECT_EQ(popup->MonthCombo()->count(), 12);
    EXPECT_EQ(popup->MonthCombo()->itemText(2), QString::fromUtf8("3월"));
    EXPECT_EQ(popup->YearSpin()->value(), 2025);
    // October gives index 9.
    EXPECT_EQ(popup->MonthCombo()->currentIndex(), 9);
}

TEST_F(WeekPopup, MonthChoiceAndEnterReachTheOwner)
{
    Open(COleDateTime(2025, 10, 15, 0, 0, 0));
    // The combo box takes keys only once the window is active, so the test stops here if it never
    // gets there.
    ASSERT_TRUE(uitest::ShowActive(popup.data()));
    popup->MonthCombo()->setFocus();
    // "3월" by the keyboard: Home is "1월", then two steps down.
    QTest::keyClick(popup->MonthCombo(), Qt::Key_Home);
    QTest::keyClick(popup->MonthCombo(), Qt::Key_Down);
    QTest::keyClick(popup->MonthCombo(), Qt::Key_Down);
    EXPECT_EQ(popup->MonthCombo()->currentText(), QString::fromUtf8("3월"));
    EXPECT_EQ(popup->GetDate().GetMonth(), 3);
    EXPECT_EQ(popup->GetDate().GetDay(), 15);
    EXPECT_EQ(popup->Calendar()->GetDate().GetMonth(), 3);
    // Changing the month updates the pop-up and the calendar but sends the owner nothing yet.
    EXPECT_TRUE(owner.messages.isEmpty());
    // Enter on the month list sends the calendar's day.
    QTest::keyClick(popup->MonthCombo(), Qt::Key_Return);
    // Of keeps only the messages with this ID, so exactly one date message is expected.
    const auto picked = owner.Of(UM_SET_VIEW_DATE);
    ASSERT_EQ(picked.size(), 1);
    // wParam carries the DayNumber of the chosen day: the 15th kept from the opened date, now in
    // the third month.
    EXPECT_EQ(int(picked[0].wParam), DayNumber(COleDateTime(2025, 3, 15, 0, 0, 0)));
    EXPECT_EQ(picked[0].lParam, 0);
}

TEST_F(WeekPopup, PickedDayOfTheNextMonthMovesTheFields)
{
    Open(COleDateTime(2025, 12, 15, 0, 0, 0));
    CQDCalendarWnd* calendar = popup->Calendar();
    // The last cell shown for December 2025 falls in the next year, and the assert guards that
    // layout.
    const CQDCell* last = calendar->GetCell(41); // 2026-01-10
    ASSERT_EQ(last->m_date.GetYear(), 2026);
    // Clicking the cell's centre picks its date.
    QTest::mouseClick(calendar, Qt::LeftButton, {}, last->m_rect.center());
    const auto picked = owner.Of(UM_SET_VIEW_DATE);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(int(picked[0].wParam), DayNumber(COleDateTime(2026, 1, 10, 0, 0, 0)));
    EXPECT_EQ(picked[0].lParam, 0);
    // Picking a day outside the shown month moves the year and month fields to that day.
    EXPECT_EQ(popup->YearSpin()->value(), 2026);
    EXPECT_EQ(popup->MonthCombo()->currentIndex(), 0);
    Click(1294); // "<<" now starts from January 2026
    // So "<<" steps back from January 2026 to December 2025, not from the December that was
    // opened.
    EXPECT_EQ(popup->GetDate().GetYear(), 2025);
    EXPECT_EQ(popup->GetDate().GetMonth(), 12);
}

TEST_F(WeekPopup, ClosesWhenTheMouseHasLeft)
{
    Open(COleDateTime(2025, 10, 15, 0, 0, 0));
    // Starts polling with an interval of 10 in the fake clock's units.
    popup->StartPollTimer(10);
    cursor.SetPos(owner.mapToGlobal(QPoint(50, 10))); // over the owner
    clock.Advance(30);
    EXPECT_FALSE(popup.isNull());
    cursor.SetPos(popup->mapToGlobal(QPoint(80, 100))); // over the pop-up
    clock.Advance(30);
    EXPECT_FALSE(popup.isNull());
    cursor.SetPos(QPoint(2000, 2000));
    cursor.SetMouseGrabber(popup.data()); // grabbed: stays
    clock.Advance(30);
    EXPECT_FALSE(popup.isNull());
    cursor.SetMouseGrabber(nullptr);
    // One poll with the cursor away and no grab closes the pop-up.
    clock.Advance(10);
    // Closing goes through deleteLater, so deferred deletions are flushed before the QPointer can
    // read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
}

} // namespace
