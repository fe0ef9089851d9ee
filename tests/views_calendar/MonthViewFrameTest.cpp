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
#include "views/calendar/MonthView.h"
#include "views/calendar/WMDateCtrl.h"
#include "views/calendar/WeekView.h"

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
    m_frame = new CTrellaneFrame;
    m_frame->Create();
    m_frame->show();
    QApplication::setActiveWindow(m_frame);
    Pump();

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

} // namespace
