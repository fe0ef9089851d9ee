// The month view inside the real frame: a day's "more" mark opens that day
// in the day view.
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "../data/DocTestSupport.h"
#include "ScheduleSupport.h"
#include "data/Schedule.h"
#include "platform/gui/RectUtil.h"
#include "platform/gui/ScreenList.h"
#include "shell/TrellaneFrame.h"
#include "views/calendar/DayView.h"
#include "ui/OVDateTimeWnd.h"
#include "views/calendar/MonthView.h"
#include "views/calendar/WMDateCtrl.h"
#include "views/calendar/WeekView.h"
#include "ui/WVCellData.h"
#include "views/calendar/ScheduleView.h"

#include <QScreen>

namespace {

using gridtest::Day;

class MonthViewFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Prompt().Reset();
        m_screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
        CScreenList::Install(&m_screens);
        ShellHooks() = CShellHooks{};
        ShellHooks().trayAvailable = [] { return true; };
        ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
        ShellHooks().viewCreators[VIEW_DAY] = [](QWidget* p) -> CPlannerView* { return new CDayView(p); };
        ShellHooks().viewCreators[VIEW_WEEK] = [](QWidget* p) -> CPlannerView* { return new CWeekView(p); };
        ShellHooks().viewCreators[VIEW_MONTH] = [](QWidget* p) -> CPlannerView* { return new CMonthView(p); };
        m_data = doctest::CopyTemplate("KVEData.vdb", m_dir.path());
        m_file = doctest::CopyTemplate("KVEFile.vdb", m_dir.path());
        ASSERT_FALSE(m_data.isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(m_data, m_file);
    }
    void TearDown() override
    {
        delete m_frame.data();
        m_doc.reset();
        ShellHooks() = CShellHooks{};
        CScreenList::Install(nullptr);
    }

    static void Pump()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The frame with the calendar views on a shown window.
    void MakeFrame()
    {
        m_frame = new CTrellaneFrame;
        m_frame->Create();
        m_frame->show();
        QApplication::setActiveWindow(m_frame);
        Pump();
    }

    testsupport::CFakeClockScope m_clock{COleDateTime(2025, 1, 15, 10, 0, 0)};
    CFakeScreenList m_screens;
    QTemporaryDir m_dir;
    QString m_data, m_file;
    std::unique_ptr<CTrellaneDoc> m_doc;
    QPointer<CTrellaneFrame> m_frame;
};

TEST_F(MonthViewFrame, MoreMarkShowsItsDayEvenWhereNoEntryLies)
{
    for (int n = 0; n < 14; ++n) {
        CSchedule s;
        s.Content = QStringLiteral("약속 %1").arg(n);
        s.StartTime = Day(2025, 1, 21, 8 + n % 12, 0);
        s.EndTime = s.StartTime + COleDateTimeSpan(0, 0, 30, 0);
        s.RepeatStartDate = s.RepeatEndDate = COleDateTime(1900, 1, 1, 0, 0, 0);
        ASSERT_EQ(m_doc->NewData(&s), 0);
    }
    MakeFrame();

    // The mark's middle, then its rightmost pixel column (no entry line
    // reaches there).
    for (const bool rightmost : {false, true}) {
        SCOPED_TRACE(rightmost ? "rightmost pixel" : "middle");
        ASSERT_TRUE(m_frame->SwitchView(VIEW_MONTH));
        auto* month = qobject_cast<CMonthView*>(m_frame->GetView(VIEW_MONTH));
        ASSERT_NE(month, nullptr);
        month->OnInitialUpdate();
        Pump();
        CWMDateCtrl* grid = month->GetGrid();
        grid->LayoutCells();
        CWVCellData* cell = grid->FindCellByDate(Day(2025, 1, 21));
        ASSERT_TRUE(cell->IsOverflowing());
        const QRect mark = cell->GetMoreRect();
        ASSERT_FALSE(mark.isEmpty());
        const QPoint at = rightmost ? QPoint(EdgeRight(mark) - 1, mark.center().y()) : mark.center();
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
        Pump();
        EXPECT_EQ(m_frame->GetCurrentViewId(), VIEW_DAY);
        auto* day = qobject_cast<CDayView*>(m_frame->GetView(VIEW_DAY));
        ASSERT_NE(day, nullptr);
        EXPECT_EQ(day->GetShownDate().Format("%Y-%m-%d"), QStringLiteral("2025-01-21"));
        EXPECT_TRUE(testsupport::Prompt().Calls().isEmpty());
    }
}

// Counts the paints its widgets get.
class CPaintCounter : public QObject
{
public:
    explicit CPaintCounter(QWidget* root)
    {
        root->installEventFilter(this);
        for (QWidget* w : root->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Left open over midnight, each calendar view moves its mark of today (the
// month grid's cell, the week grid's column title) to the new day, and a
// day or week view that showed today shows the new day (a Saturday's
// midnight: the week after).
TEST_F(MonthViewFrame, MidnightMovesTodayInEveryCalendarView)
{
    struct Row
    {
        WORD view;
        COleDateTime today; // left on it before its midnight
    };
    const Row rows[] = {
        {VIEW_MONTH, COleDateTime(2025, 1, 14, 0, 0, 0)},
        {VIEW_WEEK, COleDateTime(2025, 1, 15, 0, 0, 0)},
        {VIEW_DAY, COleDateTime(2025, 1, 16, 0, 0, 0)},
        {VIEW_WEEK, COleDateTime(2026, 12, 19, 0, 0, 0)},
        {VIEW_MONTH, COleDateTime(2027, 1, 31, 0, 0, 0)},
    };
    m_clock->Set(rows[0].today + COleDateTimeSpan(0, 23, 58, 0));
    MakeFrame();
    for (const Row& row : rows) {
        const COleDateTime today = row.today;
        SCOPED_TRACE(today.Format("%Y-%m-%d").toStdString());
        ASSERT_TRUE(m_frame->SwitchView(row.view));
        CPlannerView* view = m_frame->GetView(row.view);
        ASSERT_NE(view, nullptr);
        view->OnInitialUpdate();
        Pump();
        // The minute before midnight, then four minutes on.
        m_clock->Set(today + COleDateTimeSpan(0, 23, 58, 0));
        m_clock->Advance(1000);
        Pump();
        QWidget* marked = view;
        if (auto* month = qobject_cast<CMonthView*>(view))
            marked = month->GetGrid();
        else if (auto* week = qobject_cast<CWeekView*>(view))
            marked = week->GetScheduleView();
        if (auto* host = qobject_cast<CScheduleHostView*>(view)) {
            host->SetDate(today);
            Pump();
        } else if (auto* month = qobject_cast<CMonthView*>(view)) {
            month->SetMonth(today, TRUE);
            Pump();
        }
        CPaintCounter counter(marked);
        m_clock->Advance(4 * 60000);
        Pump();
        const COleDateTime tomorrow = today + COleDateTimeSpan(1.0);

        if (auto* month = qobject_cast<CMonthView*>(view)) {
            // What the screen shows: the gradient on the new day's number
            // row, not on the old one's.
            CWMDateCtrl* grid = month->GetGrid();
            const QImage shown = m_frame->screen()->grabWindow(m_frame->winId()).toImage();
            auto isTodayBlue = [&](const COleDateTime& day) {
                CWVCellData* cell = grid->FindCellByDate(day);
                if (!cell)
                    return false;
                const QRect header = cell->GetHeaderRect();
                const QPoint at = grid->mapTo(m_frame, QPoint(header.center().x(), header.top() + 2));
                const QColor c = shown.pixelColor(at * shown.devicePixelRatio());
                return c.blue() > 200 && c.red() < 120;
            };
            EXPECT_TRUE(isTodayBlue(tomorrow));
            EXPECT_FALSE(isTodayBlue(today));
            // A month that held today gives way to the month of the new day.
            EXPECT_EQ(month->GetDateWindow()->GetStartDate().Format("%Y-%m").toStdString(),
                      tomorrow.Format("%Y-%m").toStdString());
        } else if (auto* day = qobject_cast<CDayView*>(view)) {
            EXPECT_EQ(day->GetShownDate().Format("%Y-%m-%d"), tomorrow.Format("%Y-%m-%d"));
        } else if (auto* week = qobject_cast<CWeekView*>(view)) {
            // The week from the Sunday on or before the new day.
            const COleDateTime sunday = tomorrow - COleDateTimeSpan(double(tomorrow.GetDayOfWeek() - 1));
            EXPECT_EQ(week->GetShownDate().Format("%Y-%m-%d").toStdString(), sunday.Format("%Y-%m-%d").toStdString());
        }
        EXPECT_GT(counter.paints, 0);
    }
}

} // namespace
