// The carry-over dialog: the daily carry-over of unfinished tasks (source 1)
// and the clearing of a series' changed occurrences (sources 2 and 3).
#include <QHeaderView>
#include <QTimer>

#include "TaskSupport.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/ScreenList.h"
#include "support/TestSupport.h"
#include "ui/MenuTable.h"
#include "ui/SkinButtonItem.h"
#include "views/calendar/IncompletePrimaryTaskImportDlg.h"
#include "views/calendar/IncompletePrimaryTaskListCtrl.h"
#include "views/calendar/OccurrenceException.h"
#include "views/calendar/TaskStatusWnd.h"
#include "views/calendar/UnifySearchHeaderCtrl.h"

namespace tasktest {
namespace {

using Dlg = CIncompletePrimaryTaskImportDlg;

// Fixture for the carry-over dialog over the task store. Each test gets a single fake screen and a
// fake cursor, which are removed in reverse order afterwards, and the skin atlas stays loaded for
// the fixture's lifetime.
class CarryOverTest : public TaskFixture
{
protected:
    void SetUp() override
    {
        TaskFixture::SetUp();
        // One 1920 x 1080 screen whose work area stops 40 px short at the bottom.
        screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
        CScreenList::Install(&screens);
        CCursorProvider::Install(&cursor);
    }
    void TearDown() override
    {
        CCursorProvider::Install(nullptr);
        CScreenList::Install(nullptr);
        TaskFixture::TearDown();
    }
    // Runs the dialog; act runs on it once it shows. Whether it showed.
    int Run(int source, BOOL autoRun, const std::function<void(Dlg*)>& act, bool* shown = nullptr,
            CBaseData* series = nullptr, const COleDateTime* date = nullptr)
    {
        // DoModal blocks, so act is driven by a 5 ms timer that waits for the dialog to become
        // visible. seen and stop() make act run once even if a timeout is already queued. If the
        // dialog closes without ever showing, act never runs and *shown reports false.
        Dlg dlg;
        dlg.SetSource(source);
        dlg.SetAutoRun(autoRun);
        dlg.SetSeries(series, date);
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            if (!dlg.isVisible() || seen)
                return;
            seen = true;
            poll.stop();
            act(&dlg);
        });
        poll.start();
        const int result = dlg.DoModal();
        if (shown)
            *shown = seen;
        return result;
    }
    static QStringList Contents(Dlg* d)
    {
        QStringList out;
        // Reads the content column: column 2 when the list is in mode 3, column 4 otherwise.
        for (int row = 0; row < d->GetList()->GetRowCount(); ++row)
            out << d->GetList()->CellText(row, d->GetList()->GetMode() == 3 ? 2 : 4);
        return out;
    }
    static void ClickCell(Dlg* d, int row, int column)
    {
        CIncompletePrimaryTaskListCtrl* list = d->GetList();
        // Cell rectangles are in viewport coordinates, so the click goes to the viewport at the
        // cell's centre.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->CellRect(row, column).center());
    }
    static void ClickHeader(Dlg* d, int column)
    {
        QHeaderView* header = d->GetList()->horizontalHeader();
        // The middle of the header section in header viewport coordinates; sectionViewportPosition
        // already accounts for horizontal scrolling.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    static void Ok(Dlg* d) { QTest::mouseClick(d->GetOkButton(), Qt::LeftButton); }
    static void Cancel(Dlg* d) { QTest::mouseClick(d->GetCancelButton(), Qt::LeftButton); }
    // Sets a row's status to set through the status pop-up.
    void ChooseStatusToSet(Dlg* d, int row, int status)
    {
        // A click in column 5 opens the status pop-up for that row. The fake cursor is moved to
        // the item's global position before the item is clicked, and events are then pumped so the
        // choice reaches the list.
        ClickCell(d, row, 5);
        CTaskStatusWnd* popup = d->GetList()->GetStatusPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isVisible());
        const QPoint at = popup->Item(status)->GetRect().center();
        cursor.SetPos(popup->mapToGlobal(at));
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, at);
        Pump();
    }
    // The unfinished tasks of the last week, and tasks that never qualify.
    void StoreCandidates()
    {
        // The clock reads 2025-10-08 09:00, as the copies check below shows. Only the first three
        // tasks are expected in the list: dated Oct 1 to 7, status 1, 3 or 6, not repeating and
        // not already carried. Sep 30 is too old and Oct 8 is today. The fourth argument shows up
        // as the copies' priority below.
        Store(QStringLiteral("7 in progress"), Day(2025, 10, 7, 14, 0, 0), 1, 2);
        Store(QStringLiteral("1 delegate"), Day(2025, 10, 1), 3, 5);
        Store(QStringLiteral("5 not set"), Day(2025, 10, 5), 6, 0);
        Store(QStringLiteral("too old"), Day(2025, 9, 30), 1);
        Store(QStringLiteral("today"), Day(2025, 10, 8), 1);
        for (int status : {0, 2, 4, 5})
            Store(QStringLiteral("status %1").arg(status), Day(2025, 10, 6), status);
        Store(QStringLiteral("repeating"), Day(2025, 10, 6), 1, 3, 2);
        Store(QStringLiteral("carried"), Day(2025, 10, 6), 1, 3, 0, [](CPrimaryTask& t) { t.Delayed = 1; });
    }

    CFakeScreenList screens;
    CFakeCursorProvider cursor;
    uitest::ScopedSkin skin{uitest::RealAtlas()};
};

TEST_F(CarryOverTest, OffersTheUnfinishedTasksOfTheLastWeekOldestFirst)
{
    StoreCandidates();
    QStringList offered;
    // The offered rows come out by date, oldest first, and Line(2) is shown for this source,
    // unlike the series case further down.
    Run(1, FALSE, [&](Dlg* d) {
        offered = Contents(d);
        EXPECT_TRUE(d->Line(2)->isVisible());
        Cancel(d);
    });
    EXPECT_EQ(offered, QStringList({"1 delegate", "5 not set", "7 in progress"}));
}

TEST_F(CarryOverTest, OkCarriesTheTickedTasksOverWithTheirStatusToSet)
{
    StoreCandidates();
    const auto before = LiveTasks();
    // Clicking column 4 ticks row 0. Choosing status 0 for row 2 through the pop-up also ticks it
    // and writes "0" into its status column. Row 1 stays unticked.
    EXPECT_EQ(Run(1, TRUE, [&](Dlg* d) {
                  ClickCell(d, 0, 4);                  // "1 delegate": ticked
                  ChooseStatusToSet(d, 2, 0);          // "7 in progress": ticked, to become done
                  EXPECT_TRUE(d->GetList()->IsChecked(2));
                  EXPECT_EQ(d->GetList()->CellText(2, 5), "0");
                  testsupport::SaveShot(d, QStringLiteral("carry-over-daily"));
                  Ok(d);
              }),
              IDOK);
    const COleDateTime now = Day(2025, 10, 8, 9, 0, 0);
    std::map<QString, int> copies;
    // Each ticked task gets exactly one new copy dated now: status 6, not delayed, created now,
    // priority kept (5 and 2). The originals are marked delayed at now and keep status 3 or take
    // the chosen 0. The unticked task keeps the fixture's modify time, and the total grows by
    // exactly 2.
    for (const CPrimaryTask& t : LiveTasks()) {
        if (t.TaskDate == now) {
            ++copies[t.Content];
            EXPECT_EQ(t.Status, 6);
            EXPECT_EQ(t.Delayed, 0);
            EXPECT_EQ(t.GetCreateTime(), now);
            EXPECT_EQ(t.Priority, t.Content == "1 delegate" ? 5 : 2);
            continue;
        }
        if (t.Content == "1 delegate" || t.Content == "7 in progress") {
            EXPECT_EQ(t.Status, t.Content == "1 delegate" ? 3 : 0) << t.Content.toStdString();
            EXPECT_EQ(t.Delayed, 1);
            EXPECT_EQ(t.DelayTime, now);
            EXPECT_EQ(t.GetModifyTime(), now);
        } else if (t.Content == "5 not set") {
            EXPECT_EQ(t.Delayed, 0);
            EXPECT_EQ(t.GetModifyTime(), Day(2025, 1, 1));
        }
    }
    EXPECT_EQ(copies, (std::map<QString, int>{{"1 delegate", 1}, {"7 in progress", 1}}));
    EXPECT_EQ(LiveTasks().size(), before.size() + 2);
}

TEST_F(CarryOverTest, RowsTakenOffByTheMenuAreStoredOnlyOnOk)
{
    const QString key = Store(QStringLiteral("7 in progress"), Day(2025, 10, 7), 1, 2);
    const struct {
        UINT command;
        bool ok;
        int delayed, status;
    } cases[] = {{ID_CARRY_DROP, false, 0, 1},
                 {ID_CARRY_DROP, true, 1, 1},
                 {ID_CARRY_DROP_TO_DELEGATE, true, 1, 3},
                 {ID_CARRY_DROP_DELEGATED, true, 1, 2}};
    // Every command takes the row off the list at once. The stored task changes only on OK, to
    // delayed with status 1, 3 or 2 depending on the command, while Cancel leaves it as reset.
    for (const auto& c : cases) {
        // Each case starts from the same row: not delayed and status 1, written back through the
        // document.
        CPrimaryTask reset = *Read(key);
        reset.Delayed = 0;
        reset.Status = 1;
        ASSERT_EQ(theDoc->UpdateData(&reset), 0);
        Run(1, FALSE, [&](Dlg* d) {
            CIncompletePrimaryTaskListCtrl* list = d->GetList();
            // A right click opens popup 16 with the nested status menu.
            QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, list->CellRect(0, 4).center());
            ASSERT_NE(list->GetContextMenu(), nullptr);
            EXPECT_NE(FindMenuCommand(list->GetContextMenu(), ID_CARRY_DROP_NOT_SET), nullptr);
            // The menu is only checked for the nested command. It is then closed, and the command
            // under test is sent directly as WM_COMMAND.
            list->GetContextMenu()->close();
            SendMessage(d, WM_COMMAND, c.command);
            EXPECT_EQ(list->GetRowCount(), 0);
            if (c.ok)
                Ok(d);
            else
                Cancel(d);
        });
        const auto task = Read(key);
        EXPECT_EQ(task->Delayed, c.delayed) << c.command << c.ok;
        EXPECT_EQ(task->Status, c.status) << c.command << c.ok;
    }
}

TEST_F(CarryOverTest, ShownWithoutCandidatesOnlyWhenTheUserAsks)
{
    bool shown = true;
    // With auto-run and no candidates, the dialog never shows and act never runs, yet DoModal
    // still returns IDOK. shown starts true, so the false can only come from Run.
    EXPECT_EQ(Run(1, TRUE, [](Dlg* d) { d->reject(); }, &shown), IDOK);
    EXPECT_FALSE(shown);
    // Without auto-run, the dialog shows even with an empty list.
    Run(1, FALSE,
        [](Dlg* d) {
            EXPECT_EQ(d->GetList()->GetRowCount(), 0);
            d->reject();
        },
        &shown);
    EXPECT_TRUE(shown);
}

TEST_F(CarryOverTest, HeaderSortsAndTicks)
{
    StoreCandidates();
    Run(1, FALSE, [&](Dlg* d) {
        CIncompletePrimaryTaskListCtrl* list = d->GetList();
        // Column 1's header toggles the order: the first click sorts newest first, the second back
        // to oldest first.
        ClickHeader(d, 1);
        EXPECT_EQ(Contents(d), QStringList({"7 in progress", "5 not set", "1 delegate"}));
        ClickHeader(d, 1);
        EXPECT_EQ(Contents(d), QStringList({"1 delegate", "5 not set", "7 in progress"}));
        ClickCell(d, 1, 1);
        // Column 0's header ticks every row even after one row's cell was clicked, and a second
        // click clears them all.
        ClickHeader(d, 0);
        for (int row = 0; row < 3; ++row)
            EXPECT_TRUE(list->IsChecked(row)) << row;
        ClickHeader(d, 0);
        for (int row = 0; row < 3; ++row)
            EXPECT_FALSE(list->IsChecked(row)) << row;
        d->reject();
    });
}

TEST_F(CarryOverTest, ClearingChangedOccurrencesTakesOnlyTheTickedOnes)
{
    // A daily series (Repeat 2) from 2025-09-01 gets changed occurrences on Oct 6, 9 and 11 and a
    // deleted one on Oct 10, stored as a mask with no copy. Source 3 from Oct 8 must list only the
    // changed ones on or after that day.
    CSchedule series;
    series.Content = QStringLiteral("daily");
    series.StartTime = Day(2025, 9, 1, 10, 0, 0);
    series.EndTime = Day(2025, 9, 1, 11, 0, 0);
    series.Repeat = 2;
    series.RepeatStartDate = series.StartTime;
    series.RepeatEndDate = kNoDate;
    ASSERT_EQ(theDoc->NewData(&series), 0);
    const auto change = [&](const COleDateTime& day, const char* text) {
        CSchedule copy = series;
        copy.Content = QString::fromUtf8(text);
        EXPECT_EQ(StoreScheduleOccurrenceMask(theDoc, &series, &copy, day, TRUE, TRUE, 0), 1);
        return copy.GetGUIDKey();
    };
    const QString before = change(Day(2025, 10, 6), "before");
    const QString first = change(Day(2025, 10, 9), "changed 9");
    const QString second = change(Day(2025, 10, 11), "changed 11");
    ASSERT_EQ(StoreScheduleOccurrenceMask(theDoc, &series, nullptr, Day(2025, 10, 10), FALSE, FALSE, 0), 1);
    const COleDateTime date = Day(2025, 10, 8);
    Run(3, FALSE,
        [&](Dlg* d) {
            QStringList shown = Contents(d);
            // The listing order is not part of the check, so the shown rows are sorted.
            shown.sort();
            EXPECT_EQ(shown, QStringList({"changed 11", "changed 9"}));
            EXPECT_FALSE(d->Line(2)->isVisible());
            // Ticks only "changed 9", whose row is looked up again because the order is not fixed.
            ClickCell(d, Contents(d).indexOf("changed 9"), 1);
            testsupport::SaveShot(d, QStringLiteral("carry-over-series"));
            Ok(d);
        },
        nullptr, &series, &date);
    const auto live = [&](const QString& key) {
        return Count("Select Count(*) as n From Schedule Where IsDelete = 0 And GUIDKey = ?", {key});
    };
    const auto liveMask = [&](const QString& child) {
        return Count("Select Count(*) as n From Mask Where IsDelete = 0 And ChildFK = ?", {child});
    };
    // OK removes the ticked copy and its mask. The unticked copy, the earlier copy outside the
    // range and the deletion mask all stay.
    EXPECT_EQ(live(first), 0);
    EXPECT_EQ(liveMask(first), 0);
    EXPECT_EQ(live(second), 1);
    EXPECT_EQ(liveMask(second), 1);
    EXPECT_EQ(live(before), 1);
    EXPECT_EQ(Count("Select Count(*) as n From Mask Where IsDelete = 0 And RepeatFK = ? And (ChildFK = '' Or ChildFK Is Null)",
                    {series.GetGUIDKey()}),
              1)
        << "the deleted occurrence stays deleted";
}

TEST_F(CarryOverTest, TaskSeriesListsItsChangedOccurrencesFromTheDayOn)
{
    // A task series with changed occurrences on Sep 20 and Oct 8. Source 2 without a date lists
    // both, and from Oct 8 it lists only "today", so the day itself is included.
    CPrimaryTask series;
    series.Content = QStringLiteral("daily");
    series.TaskDate = Day(2025, 9, 1);
    series.Repeat = 2;
    series.RepeatStartDate = series.TaskDate;
    series.RepeatEndDate = kNoDate;
    ASSERT_EQ(theDoc->NewData(&series), 0);
    for (const auto& [day, text] : {std::pair{Day(2025, 9, 20), "old"}, std::pair{Day(2025, 10, 8), "today"}}) {
        CPrimaryTask copy = series;
        copy.Content = QString::fromLatin1(text);
        ASSERT_EQ(StoreTaskOccurrenceMask(theDoc, &series, &copy, day, TRUE), 1);
    }
    QStringList whole;
    Run(2, FALSE, [&](Dlg* d) {
        whole = Contents(d);
        d->reject();
    }, nullptr, &series, nullptr);
    whole.sort();
    EXPECT_EQ(whole, QStringList({"old", "today"}));
    const COleDateTime date = Day(2025, 10, 8);
    QStringList fromDay;
    Run(2, FALSE, [&](Dlg* d) {
        fromDay = Contents(d);
        d->reject();
    }, nullptr, &series, &date);
    EXPECT_EQ(fromDay, QStringList({"today"}));
}

} // namespace
} // namespace tasktest
