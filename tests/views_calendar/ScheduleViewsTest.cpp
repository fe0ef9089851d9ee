// The day and week views around the schedule pane, with a fake control.
#include "ScheduleSupport.h"

#include "platform/gui/SkinAtlas.h"
#include "shell/MySplitterWnd.h"
#include "shell/StubPane.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDWeekCalendarWnd.h"
#include "views/calendar/DayView.h"
#include "views/calendar/WeekView.h"

using namespace schedtest;

// Builds a complete day or week view in its own 1200 by 800 window instead of the fixture's bare
// pane; the factory still records the control the view creates, so Ctrl works after Make.
class ViewsTest : public ScheduleFixture
{
protected:
    template <class View>
    View* Make()
    {
        // Replacing window destroys the previous view, which is its child, so each Make starts
        // from nothing.
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        auto* view = new View(window.get());
        view->setGeometry(0, 0, 1200, 800);
        window->show();
        // Initial update runs once the window is shown, then Pump lets posted layout and load
        // events finish.
        view->OnInitialUpdate();
        Pump();
        return view;
    }
    // A pixel of the atlas cell that is not the key colour matches the view
    // at the same offset from where the cell is drawn.
    static void ExpectCellAt(QWidget* view, const QRect& cell, const QPoint& at)
    {
        const QImage shot = view->grab().toImage();
        const CSkinAtlas& atlas = GetImageBitmap(FALSE);
        int compared = 0;
        // Samples every 7th pixel across and every 3rd down, stopping after 20 comparisons; red
        // and fully transparent atlas pixels are skipped.
        for (int y = 0; y < cell.height() && compared < 20; y += 3) {
            for (int x = 0; x < cell.width() && compared < 20; x += 7) {
                const QRgb p = atlas.Pixel(cell.x() + x, cell.y() + y);
                if ((p & 0xFFFFFF) == 0xFF0000 || qAlpha(p) == 0)
                    continue;
                EXPECT_EQ(shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFF, p & 0xFFFFFF) << x << "," << y;
                ++compared;
            }
        }
        // Requires at least one compared pixel, so a cell made only of skipped pixels fails
        // instead of passing empty.
        EXPECT_GT(compared, 0);
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(ViewsTest, SplittersStartAtTheirDefaults)
{
    auto* day = Make<CDayView>();
    const QList<int> daySizes = day->GetSplitter()->sizes();
    EXPECT_EQ(daySizes.value(0), 265);
    EXPECT_EQ(daySizes.value(1), 305);
    window.reset();
    auto* week = Make<CWeekView>();
    EXPECT_EQ(week->GetSplitter()->sizes().value(0), 230);
    window.reset();
    // Stored text: numbers, junk and out-of-range values.
    const struct {
        const char* text;
        int size;
    } cases[] = {{"300", 300}, {"abc", 265}, {"-5", 0}, {"99999", 1000}};
    for (const auto& c : cases) {
        theDoc->SetRegString(QStringLiteral("DaySplitter1"), QString::fromLatin1(c.text));
        EXPECT_EQ(CScheduleHostView::StoredSplitterSize(QStringLiteral("DaySplitter1"), 265, 1000), c.size) << c.text;
    }
}

TEST_F(ViewsTest, DateStepsAreIgnoredWhileTheInPlaceEditHasFocus)
{
    auto* day = Make<CDayView>();
    SendMessage(day, UM_SET_VIEW_DATE, WPARAM(qint64(Day(2025, 10, 8).m_dt)));
    QApplication::setActiveWindow(window.get());
    // While the in-place edit has focus, both messages return 0 and the shown date stays at 10-08.
    Ctrl().edit->setFocus();
    EXPECT_EQ(SendMessage(day, UM_STEP_DATE, 1), 0);
    EXPECT_EQ(SendMessage(day, UM_GO_TODAY), 0);
    EXPECT_EQ(day->GetShownDate(), Day(2025, 10, 8));
    // With the grid focused they return 1; each step starts from the previous row's date, so 0
    // goes back a day, 2 and then 1 each go forward one, and go-today returns to the clock's
    // 10-08.
    Ctrl().grid->setFocus();
    const struct {
        UINT msg;
        WPARAM wParam;
        COleDateTime shown;
    } steps[] = {{UM_STEP_DATE, 0, Day(2025, 10, 7)}, {UM_STEP_DATE, 2, Day(2025, 10, 8)},
                 {UM_STEP_DATE, 1, Day(2025, 10, 9)}, {UM_GO_TODAY, 0, Day(2025, 10, 8)}};
    for (const auto& s : steps) {
        EXPECT_EQ(SendMessage(day, s.msg, s.wParam), 1);
        EXPECT_EQ(day->GetShownDate(), s.shown);
        EXPECT_EQ(day->GetScheduleView()->GetVisibleStart(), s.shown);
    }
    // The task and records stand-ins were told too.
    auto* task = dynamic_cast<CStubPane*>(day->GetTaskPane());
    // The task pane is a stub here, so the check is only that it followed the date and was
    // initialised once.
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->LastDate(), Day(2025, 10, 8));
    EXPECT_GE(task->LoadCount(), 4);
    EXPECT_EQ(task->InitialUpdateCount(), 1);
}

TEST_F(ViewsTest, WeekViewStepsByWeeksOnly)
{
    auto* week = Make<CWeekView>();
    SendMessage(week, UM_SET_VIEW_DATE, WPARAM(qint64(Day(2025, 10, 8).m_dt)));
    // The week is shown from its Sunday, so Wednesday 10-08 shows as 10-05.
    EXPECT_EQ(week->GetShownDate(), Day(2025, 10, 5));
    // The week view refuses a step with wParam 2; only the header's next command moves it, by a
    // whole week to 10-12 through 10-18 23:59:59.
    EXPECT_EQ(SendMessage(week, UM_STEP_DATE, 2), 0);
    EXPECT_EQ(week->GetShownDate(), Day(2025, 10, 5));
    SendMessage(week, WM_COMMAND, ID_DATEHEADER_NEXT);
    EXPECT_EQ(week->GetHeader()->GetStartDate(), Day(2025, 10, 12));
    EXPECT_EQ(week->GetHeader()->GetEndDate(), Day(2025, 10, 18, 23, 59, 59));
    // Hiding the view closes the header's pop-up.
    week->GetHeader()->OpenCalendar(QPoint(0, 30));
    ASSERT_TRUE(week->GetHeader()->Calendar() && week->GetHeader()->Calendar()->isVisible());
    week->hide();
    Pump();
    EXPECT_TRUE(!week->GetHeader()->Calendar() || !week->GetHeader()->Calendar()->isVisible());
}

TEST_F(ViewsTest, FocusedForwardReachesTheSchedulePane)
{
    auto* day = Make<CDayView>();
    // Ids 5 and 6 of the fake report this 11:00 to 11:29 range, and the forwarded message opens
    // the schedule dialog starting at 11:00.
    Ctrl().selectStart = Day(2025, 10, 8, 11).m_dt;
    Ctrl().selectEnd = Day(2025, 10, 8, 11, 29).m_dt;
    SendMessage(day, UM_FORWARD_FOCUSED, 5, 6);
    Pump();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, QStringLiteral("schedule"));
    EXPECT_EQ(calls[0].start, Day(2025, 10, 8, 11));
}

TEST_F(ViewsTest, SkinPiecesAndBand)
{
    auto* day = Make<CDayView>();
    // Each call pairs an atlas cell with the point where the view draws it.
    ExpectCellAt(day, QRect(190, 1241, 225, 16), QPoint(14, 75));
    window.reset();
    auto* week = Make<CWeekView>();
    ExpectCellAt(week, QRect(0, 1050, 115, 43), QPoint(14, 14));
    const QImage shot = week->grab().toImage();
    // Five rows at x 600 must all show the same flat band colour.
    for (int y = 96; y <= 100; ++y)
        EXPECT_EQ(shot.pixel(600, y) & 0xFFFFFF, qRgb(225, 218, 209) & 0xFFFFFF) << y;
}
