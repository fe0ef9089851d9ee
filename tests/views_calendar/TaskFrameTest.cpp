// The task pane inside the real frame: the panes the views get from the
// shell's slots, the jump to a day, the forwarded keys and the daily
// carry-over run by the frame.
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "../data/DocTestSupport.h"
#include "TaskSupport.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/ScreenList.h"
#include "shell/TrellaneFrame.h"
#include "ui/GXTaskPopups.h"
#include "views/calendar/CalendarHooks.h"
#include "views/calendar/DayView.h"
#include "views/calendar/IncompletePrimaryTaskImportDlg.h"
#include "views/calendar/IncompletePrimaryTaskListCtrl.h"
#include "views/calendar/WeekView.h"

namespace tasktest {
namespace {

// Runs a real frame on copies of the two template databases, with one fake 1920 by 1080 screen and
// shell hooks reset to just what these cases need.
class TaskFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Prompt().Reset();
        m_screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
        CScreenList::Install(&m_screens);
        // Assigning a fresh CShellHooks drops any hooks left by earlier tests before the ones
        // below are set.
        ShellHooks() = CShellHooks{};
        ShellHooks().trayAvailable = [] { return true; };
        ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
        ShellHooks().viewCreators[VIEW_DAY] = [](QWidget* p) -> CPlannerView* { return new CDayView(p); };
        ShellHooks().viewCreators[VIEW_WEEK] = [](QWidget* p) -> CPlannerView* { return new CWeekView(p); };
        InstallCalendarHooks();
        // Task dialog requests keep only their new flag and are always cancelled.
        ShellHooks().runTaskDlg = [this](QWidget*, BOOL isNew, CBaseData*, const COleDateTime*,
                                         std::unique_ptr<CBaseData>*) {
            taskDialogs.push_back(isNew);
            return int(IDCANCEL);
        };
        m_data = doctest::CopyTemplate("KVEData.vdb", m_dir.path());
        m_file = doctest::CopyTemplate("KVEFile.vdb", m_dir.path());
        // Only the data copy is checked; an empty path means the template copy failed.
        ASSERT_FALSE(m_data.isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(m_data, m_file);
    }
    void TearDown() override
    {
        // The frame goes before the document; QPointer makes this delete a no-op when Open never
        // ran or the frame is already gone.
        delete m_frame.data();
        m_doc.reset();
        ShellHooks() = CShellHooks{};
        IGXStatusPopupFactory::Install(nullptr);
        CScreenList::Install(nullptr);
    }
    void Open()
    {
        m_frame = new CTrellaneFrame;
        m_frame->Create();
        m_frame->show();
        QApplication::setActiveWindow(m_frame);
        // Only the day view gets an explicit initial update here.
        if (CPlannerView* day = m_frame->GetView(VIEW_DAY))
            day->OnInitialUpdate();
        Pump();
    }
    CTaskView* TaskPane(WORD view) const
    {
        // Null when the view is not a schedule host or its task widget is not a CTaskView.
        auto* host = dynamic_cast<CScheduleHostView*>(m_frame->GetView(view));
        return host ? qobject_cast<CTaskView*>(host->GetTaskWidget()) : nullptr;
    }
    QStringList Shown(CTaskView* pane) const
    {
        QStringList out;
        // Walks the list cells in list order and reads the content of each cell's task.
        GXPOSITION pos = pane->GetList()->GetFirstCellPosition();
        while (pos)
            out << static_cast<const CPrimaryTask*>(pane->GetList()->GetNextCell(pos)->GetItem())->Content;
        return out;
    }

    testsupport::CFakeClockScope m_clock{COleDateTime(2025, 10, 8, 9, 0, 0)};
    CFakeScreenList m_screens;
    QTemporaryDir m_dir;
    QString m_data, m_file;
    std::unique_ptr<CTrellaneDoc> m_doc;
    QPointer<CTrellaneFrame> m_frame;
    std::vector<BOOL> taskDialogs;
};

TEST_F(TaskFrame, GoToDayFromTheWeekShowsThatDay)
{
    Open();
    ASSERT_TRUE(m_frame->SwitchView(VIEW_WEEK));
    Pump();
    CTaskView* week = TaskPane(VIEW_WEEK);
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->GetPaneKind(), 7);
    // Column 3 of the week list is chosen; the expected date adds that 3 to a fixed day serial.
    week->GetList()->SetCurrentColumn(3);
    SendMessage(week, WM_COMMAND, ID_TASK_GOTO_DAY);
    Pump();
    EXPECT_EQ(m_frame->GetCurrentViewId(), VIEW_DAY);
    auto* day = qobject_cast<CDayView*>(m_frame->GetView(VIEW_DAY));
    EXPECT_EQ(day->GetShownDate(), COleDateTime(45935.0 + 3));
}

TEST_F(TaskFrame, FocusedForwardReachesTheTaskPaneWhenItsListHasTheFocus)
{
    Open();
    CTaskView* pane = TaskPane(VIEW_DAY);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetPaneKind(), 1);
    pane->GetList()->setFocus();
    // With the task list focused, the forwarded message reaches the task pane, which opens a
    // new-task dialog, so one request with the new flag is recorded.
    SendMessage(m_frame->GetView(VIEW_DAY), UM_FORWARD_FOCUSED, 0, 0);
    Pump();
    ASSERT_EQ(taskDialogs.size(), 1u);
    EXPECT_TRUE(taskDialogs[0]);
}

TEST_F(TaskFrame, TheDailyCarryOverRefreshesTheDayView)
{
    CPrimaryTask t;
    t.Content = QStringLiteral("yesterday");
    t.TaskDate = COleDateTime(2025, 10, 7, 0, 0, 0);
    t.Status = 1;
    // No repeat or delay dates, so it is a single task dated the day before the clock's 10-08.
    t.RepeatStartDate = t.RepeatEndDate = t.DelayTime = kNoDate;
    ASSERT_EQ(m_doc->NewData(&t), 0);
    Open();
    CTaskView* pane = TaskPane(VIEW_DAY);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(Shown(pane).isEmpty());
    // A 5 ms timer finds the import dialog once it is visible, ticks its first row, accepts it and
    // stops itself.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&poll]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CIncompletePrimaryTaskImportDlg*>(w); dlg && dlg->isVisible()) {
                poll.stop();
                dlg->GetList()->SetChecked(0, true);
                dlg->accept();
            }
        }
    });
    poll.start();
    m_frame->ShowIncompleteTaskImport(TRUE);
    Pump();
    // After accepting, yesterday's task appears in the day pane.
    EXPECT_EQ(Shown(pane), QStringList({"yesterday"}));
}

} // namespace
} // namespace tasktest
