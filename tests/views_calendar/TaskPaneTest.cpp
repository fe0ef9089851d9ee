// The task pane: loading and order, and its commands.
#include <QMenu>

#include "TaskSupport.h"
#include "data/DataType.h"
#include "data/QDTransaction.h"
#include "ui/GXHeaderCtrl.h"
#include "platform/gui/WindowIds.h"
#include "ui/MenuTable.h"
#include "views/calendar/DragItemData.h"

namespace tasktest {
namespace {

// --- loading --------------------------------------------------------------------

TEST_F(TaskFixture, StoredSortKeysAreReadWithDefaultsAndTheNextKeyForEqualOnes)
{
    // Each key is 0, 1 or 2 and anything else or empty falls back to 0; a second key equal to the
    // first moves to the next value, wrapping 2 to 0. With "7" and "1", key1 falls back to 0 and
    // key2 stays 1.
    const struct {
        const char* key1;
        const char* key2;
        int want1, want2;
    } cases[] = {{"0", "0", 0, 1}, {"1", "1", 1, 2}, {"2", "2", 2, 0}, {"7", "1", 0, 1}, {"", "", 0, 1}};
    for (const auto& c : cases) {
        theDoc->SetRegString(QStringLiteral("TaskSort1"), QString::fromLatin1(c.key1));
        theDoc->SetRegString(QStringLiteral("TaskSort2"), QString::fromLatin1(c.key2));
        CTaskView view(nullptr);
        EXPECT_EQ(view.GetSortKey1(), c.want1) << c.key1 << "," << c.key2;
        EXPECT_EQ(view.GetSortKey2(), c.want2) << c.key1 << "," << c.key2;
    }
}

TEST_F(TaskFixture, StatusesDescendByDefaultWithTiesByPriority)
{
    // Statuses 0 to 6 at priority 3, plus a second status 2 row at priority 6 that sorts ahead of
    // the status 2 row at priority 3.
    for (int status = 0; status <= 6; ++status)
        Store(QStringLiteral("s%1").arg(status), Day(2025, 10, 8), status, 3);
    Store(QStringLiteral("s2-C0"), Day(2025, 10, 8), 2, 6);
    MakePane(1, Day(2025, 10, 8));
    EXPECT_EQ(RowContents(), QStringList({"s6", "s5", "s4", "s3", "s2-C0", "s2", "s1", "s0"}));
}

TEST_F(TaskFixture, HeaderClickOnPriorityMakesItTheFirstKeyAndReloads)
{
    Store(QStringLiteral("A0 done"), Day(2025, 10, 8), 0, 0);
    Store(QStringLiteral("C2 open"), Day(2025, 10, 8), 1, 8);
    MakePane(1, Day(2025, 10, 8));
    ASSERT_EQ(RowContents(), QStringList({"C2 open", "A0 done"}));
    CGXHeaderCtrl* header = List()->GetHeader();
    ASSERT_NE(header, nullptr);
    // Clicks 5 pixels into column 1 of the header, halfway down.
    const QPoint abc(List()->GetColumnLeft(1) + 5, header->height() / 2);
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, abc);
    int v = -1;
    EXPECT_TRUE(theDoc->GetRegInt(QStringLiteral("TaskSort2Type"), &v));
    // The click stores 1 as TaskSort2Type, makes 1 the first key and moves the former first key 0
    // to the second.
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(theDoc->GetRegInt(QStringLiteral("TaskSort1"), &v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(theDoc->GetRegInt(QStringLiteral("TaskSort2"), &v));
    EXPECT_EQ(v, 0);
    // Priority ascending now: A0 first.
    EXPECT_EQ(RowContents(), QStringList({"A0 done", "C2 open"}));
    // A header place right of the columns changes nothing.
    pane->SortByHeader(-1);
    // The out-of-range place -1 leaves the first key at 1.
    EXPECT_EQ(pane->GetSortKey1(), 1);
}

TEST_F(TaskFixture, OccurrencesArePlacedPerDayOfTheRange)
{
    // Week of 2025-10-05 (Sunday) to 10-11.
    Store(QStringLiteral("before"), Day(2025, 10, 1));
    Store(QStringLiteral("weekly"), Day(2025, 9, 3), 6, 3, 3, [](CPrimaryTask& t) {
        t.RepeatDayOfWeek = 1 << 3; // Wednesday
        t.RepeatTime = 1;
    });
    Store(QStringLiteral("daily"), Day(2025, 9, 1), 6, 3, 2);
    Store(QStringLiteral("later start"), Day(2025, 10, 1), 6, 3, 2,
          [](CPrimaryTask& t) { t.RepeatStartDate = Day(2025, 10, 20); });
    MakePane(7, Day(2025, 10, 8));
    // Cells read as column and content; columns 0 to 6 run Sunday 10-05 to Saturday 10-11,
    // "before" falls outside, and "later start" yields no cell.
    QStringList cells = Cells();
    cells.sort();
    EXPECT_EQ(cells, QStringList({"0:daily", "1:daily", "2:daily", "3:daily", "3:weekly", "4:daily", "5:daily",
                                  "6:daily"}));
    // The series that starts later still touches the week by its task date.
    CPrimaryTask later;
    later.TaskDate = Day(2025, 10, 1);
    later.Repeat = 2;
    later.RepeatStartDate = Day(2025, 10, 20);
    EXPECT_TRUE(pane->IsTaskTouchingRange(&later));
}

TEST_F(TaskFixture, ExceptionRowsOfManySeriesHideOnlyTheirOwnOccurrences)
{
    // Many series read in one load, each with its Thursday masked; "wrong
    // kind" also has an appointment's row on Wednesday and "dropped" a
    // deleted one: neither hides anything.
    CQDTransaction transaction(theDoc->GetGeneralDatabase());
    std::vector<QString> keys;
    // The 520 series plus "wrong kind" make the 521 keys that each get a task mask on Thursday
    // 10-09; "dropped" is kept out of keys.
    for (int i = 0; i < 520; ++i)
        keys.push_back(Store(QStringLiteral("s%1").arg(i), Day(2025, 9, 1), 6, 3, 2));
    const QString wrongKind = Store(QStringLiteral("wrong kind"), Day(2025, 9, 1), 6, 3, 2);
    const QString dropped = Store(QStringLiteral("dropped"), Day(2025, 9, 1), 6, 3, 2);
    keys.push_back(wrongKind);
    auto mask = [](const QString& key, int kind, const COleDateTime& day) {
        CMask m(kind == MASK_PRIMARYTASK ? DT_MASK_TASK : DT_MASK_SCHEDULE);
        m.RecordType = kind;
        m.RepeatFK = key;
        m.StartDay = day;
        m.EndDay = day;
        EXPECT_EQ(theDoc->NewData(&m), 0);
    };
    for (const QString& key : keys)
        mask(key, MASK_PRIMARYTASK, Day(2025, 10, 9));
    mask(wrongKind, MASK_SCHEDULE, Day(2025, 10, 8));
    mask(dropped, MASK_PRIMARYTASK, Day(2025, 10, 8));
    // The only mask of "dropped" is marked deleted, so it must hide nothing.
    ASSERT_NE(theDoc->GetGeneralDatabase().QueryExecute(
                  QStringLiteral("Update Mask Set IsDelete = 1 Where RepeatFK = ?"), {dropped}),
              -1);
    ASSERT_TRUE(transaction.Commit());

    MakePane(7, Day(2025, 10, 8));
    const QStringList cells = Cells();
    // All 522 daily series cover the week: the 521 masked ones lose Thursday and keep 6 cells
    // each, and "dropped" keeps all 7.
    EXPECT_EQ(cells.size(), 521 * 6 + 7);
    EXPECT_TRUE(cells.contains(QStringLiteral("3:wrong kind")));
    EXPECT_TRUE(cells.contains(QStringLiteral("3:dropped")));
    // Column 4 is Thursday; only "dropped" may have a cell there.
    for (const QString& cell : cells)
        EXPECT_TRUE(!cell.startsWith(QStringLiteral("4:")) || cell == QStringLiteral("4:dropped")) << qPrintable(cell);
}

TEST_F(TaskFixture, TabWrapsRowsOrStopsPerKind)
{
    for (int kind : {1, 7}) {
        MakePane(kind, Day(2025, 10, 8));
        const QString key = kind == 1 ? QStringLiteral("TaskMultiLineDay") : QStringLiteral("TaskMultiLineWeek");
        List()->setFocus();
        // Wrapping starts on, and each Tab toggles it and stores the new state under the kind's
        // key, 0 after the first press.
        ASSERT_TRUE(List()->GetStyleFlag(CGXSmartListCtrl::WrapText));
        QTest::keyClick(List(), Qt::Key_Tab);
        int v = -1;
        EXPECT_TRUE(theDoc->GetRegInt(key, &v));
        EXPECT_EQ(v, 0) << kind;
        EXPECT_FALSE(List()->GetStyleFlag(CGXSmartListCtrl::WrapText));
        QTest::keyClick(List(), Qt::Key_Tab);
        EXPECT_TRUE(List()->GetStyleFlag(CGXSmartListCtrl::WrapText));
    }
}

// --- adding and editing ------------------------------------------------------------

TEST_F(TaskFixture, OpenRequestWithoutSelectionAsksThenOpensANewTask)
{
    MakePane(1, Day(2025, 10, 8));
    // The OK queued for prompt 10044 lets the new-task dialog open preset to the shown day.
    Prompt().QueueAnswer(IDOK, 10044);
    SendMessage(pane, UM_GX_ACTIVATE, 1, 2);
    ASSERT_EQ(Prompt().Calls().size(), 1);
    EXPECT_EQ(Prompt().Calls()[0].id, 10044);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "task");
    EXPECT_TRUE(calls[0].newRecord);
    EXPECT_EQ(calls[0].date, Day(2025, 10, 8));

    // Status and priority cells of the day list open their pop-ups instead.
    Store(QStringLiteral("t"), Day(2025, 10, 8));
    pane->LoadTasks();
    Select(CellOf("t"));
    calls.clear();
    Prompt().Reset();
    // Columns 0 and 1 of a selected day-list row open no dialog and no prompt.
    for (int column : {0, 1})
        SendMessage(pane, UM_GX_ACTIVATE, 1, column);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Prompt().Calls().isEmpty());
}

TEST_F(TaskFixture, NewTaskInTheWeekWithoutAColumnIsPresetAWeekOn)
{
    MakePane(7, Day(2025, 10, 8));
    dialogAnswer = IDOK;
    editTask = [](CPrimaryTask* t) { t->Content = QStringLiteral("new"); };
    // Column -1 in the week presets the new task to 10-12, seven days after the shown week's first
    // day 10-05.
    SendMessage(pane, UM_GX_ACTIVATE, 0, -1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].date, Day(2025, 10, 12));
    const auto live = LiveTasks();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].Content, "new");
    EXPECT_EQ(live[0].TaskDate, Day(2025, 10, 12));
}

TEST_F(TaskFixture, ThisAndFollowingFromWednesdayInTheWeekSplitsTheSeriesThere)
{
    const QString key = Store(QStringLiteral("daily"), Day(2025, 9, 1), 6, 3, 2);
    MakePane(7, Day(2025, 10, 8));
    GXCell* wednesday = nullptr;
    GXPOSITION pos = List()->GetFirstCellPosition();
    // Keeps the last week cell in column 3, Wednesday 10-08.
    while (pos)
        if (GXCell* c = List()->GetNextCell(pos); c->GetColumn() == 3)
            wednesday = c;
    Select(wednesday);
    // Choice 2 ends the old series on 10-07 with the clock's modify time and starts a series under
    // a new key on 10-08.
    choice = 2;
    dialogAnswer = IDOK;
    editTask = [](CPrimaryTask* t) { t->Content = QStringLiteral("daily new"); };
    ASSERT_EQ(pane->EditSelected(), 1);
    const auto old = Read(key);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->IsSetRepeatEndTime, 1);
    EXPECT_EQ(old->RepeatEndDate, Day(2025, 10, 7));
    EXPECT_EQ(old->GetModifyTime(), Day(2025, 10, 8, 9, 0, 0));
    bool found = false;
    for (const CPrimaryTask& t : LiveTasks()) {
        if (t.Content == "daily new") {
            found = true;
            EXPECT_EQ(t.RepeatStartDate, Day(2025, 10, 8));
            EXPECT_EQ(t.TaskDate, Day(2025, 10, 8));
            EXPECT_NE(t.GetGUIDKey(), key);
        }
    }
    EXPECT_TRUE(found);
    // Hooks run in this order: repeat choice, the task dialog on the existing task, then
    // carry-over with source 2 and the split date.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].slot, "choice-modify");
    EXPECT_EQ(calls[1].slot, "task");
    EXPECT_FALSE(calls[1].newRecord);
    EXPECT_EQ(calls[2].slot, "carry");
    EXPECT_EQ(calls[2].source, 2);
    EXPECT_EQ(calls[2].date, Day(2025, 10, 8));
}

TEST_F(TaskFixture, SeriesEndBeforeItsStartRemovesTheSeriesWithItsExceptions)
{
    const QString key = Store(QStringLiteral("series"), Day(2025, 10, 8), 6, 3, 2);
    MakePane(1, Day(2025, 10, 9));
    Select(CellOf("series"));
    choice = 0;
    // Deleting one occurrence with choice 0 leaves exactly one live mask, checked over the whole
    // Mask table.
    SendMessage(pane, UM_GX_DELETE);
    ASSERT_EQ(Count("Select Count(*) as n From Mask Where IsDelete = 0"), 1);
    const auto series = Read(key);
    ASSERT_TRUE(series);
    // Ending the series before its own start day 10-08 deletes the series row and also its mask.
    EXPECT_EQ(pane->EndSeriesBefore(&*series, nullptr, Day(2025, 10, 8), FALSE), 1);
    EXPECT_EQ(Read(key)->IsDelete, 1);
    EXPECT_EQ(Count("Select Count(*) as n From Mask Where IsDelete = 0"), 0);
}

// --- deleting ------------------------------------------------------------------------

TEST_F(TaskFixture, DeletingARepeatingTaskByChoice)
{
    const QString key = Store(QStringLiteral("series"), Day(2025, 10, 1), 6, 3, 2);
    MakePane(1, Day(2025, 10, 8));
    Select(CellOf("series"));
    choice = 0;
    // Choice 0 hides only 10-08 with a mask of DataType 1 and keeps the series row live.
    SendMessage(pane, WM_COMMAND, ID_TASK_DELETE);
    EXPECT_EQ(Count("Select Count(*) as n From Mask Where IsDelete = 0 And DataType = 1 And RepeatFK = ?",
                    {key}),
              1);
    EXPECT_EQ(List()->GetCellCount(), 0);
    EXPECT_EQ(Read(key)->IsDelete, 0);

    pane->SetDate(Day(2025, 10, 9));
    pane->LoadTasks();
    Select(CellOf("series"));
    // Choice 1 from 10-09 asks for carry-over with source 2 and no date, then deletes the whole
    // series.
    choice = 1;
    carryAnswer = 1;
    calls.clear();
    SendMessage(pane, WM_COMMAND, ID_TASK_DELETE);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].source, 2);
    EXPECT_FALSE(calls[1].hasDate);
    EXPECT_EQ(Read(key)->IsDelete, 1);
}

TEST_F(TaskFixture, DeleteAllAsksAndRemovesEveryShownTask)
{
    Store(QStringLiteral("a"), Day(2025, 10, 8));
    Store(QStringLiteral("b"), Day(2025, 10, 8));
    Store(QStringLiteral("other day"), Day(2025, 10, 9));
    MakePane(1, Day(2025, 10, 8));
    // Prompt 10120 is answered OK, and only the shown day's tasks are deleted.
    Prompt().QueueAnswer(IDOK, 10120);
    SendMessage(pane, WM_COMMAND, ID_TASK_DELETE_DAY);
    const auto live = LiveTasks();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].Content, "other day");
    EXPECT_EQ(List()->GetCellCount(), 0);
}

// --- status and priority ----------------------------------------------------------------

TEST_F(TaskFixture, PostponingBeforeTheShownDayIsRefused)
{
    const QString key = Store(QStringLiteral("t"), Day(2025, 10, 8), 1);
    MakePane(1, Day(2025, 10, 8));
    GXCell* cell = CellOf("t");
    // A delay on the shown day itself, 10-08 15:00, is refused: prompt 10118 shows, the status
    // stays 1 and no copy is made.
    static_cast<CPrimaryTask*>(cell->GetItem())->DelayTime = Day(2025, 10, 8, 15, 0, 0);
    Prompt().QueueAnswer(IDOK, 10118);
    // The row goes in the high 16 bits of wParam; lParam 4 is the chosen status.
    SendMessage(pane, UM_TASK_STATUS_CHOSEN, WPARAM(cell->GetRow()) << 16, 4);
    ASSERT_EQ(Prompt().Calls().size(), 1);
    EXPECT_EQ(Prompt().Calls()[0].id, 10118);
    EXPECT_EQ(Read(key)->Status, 1);
    EXPECT_EQ(LiveTasks().size(), 1u);
}

TEST_F(TaskFixture, PostponingAPlainTaskAddsACopyOnTheNewDay)
{
    const QString key = Store(QStringLiteral("t"), Day(2025, 10, 8), 1, 2);
    MakePane(1, Day(2025, 10, 8));
    GXCell* cell = CellOf("t");
    static_cast<CPrimaryTask*>(cell->GetItem())->DelayTime = Day(2025, 10, 10);
    // Delaying to 10-10 gives the original status 4 and the clock's modify time, and adds a status
    // 6 copy on 10-10 with the same content and priority.
    SendMessage(pane, UM_TASK_STATUS_CHOSEN, WPARAM(cell->GetRow()) << 16, 4);
    const auto live = LiveTasks();
    ASSERT_EQ(live.size(), 2u);
    for (const CPrimaryTask& t : live) {
        if (t.GetGUIDKey() == key) {
            EXPECT_EQ(t.Status, 4);
            EXPECT_EQ(t.GetModifyTime(), Day(2025, 10, 8, 9, 0, 0));
        } else {
            EXPECT_EQ(t.Content, "t");
            EXPECT_EQ(t.Priority, 2);
            EXPECT_EQ(t.Status, 6);
            EXPECT_EQ(t.TaskDate, Day(2025, 10, 10));
        }
    }
}

TEST_F(TaskFixture, StatusOrPriorityOfARepeatingTaskChangesOneOccurrence)
{
    const QString key = Store(QStringLiteral("series"), Day(2025, 10, 1), 6, 3, 2);
    MakePane(1, Day(2025, 10, 8));
    // Status 1 on a series occurrence adds one mask for this day and a detached non-repeating copy
    // on 10-08 with status 1, while the series keeps 6.
    SendMessage(pane, UM_TASK_STATUS_CHOSEN, WPARAM(CellOf("series")->GetRow()) << 16, 1);
    EXPECT_EQ(Count("Select Count(*) as n From Mask Where IsDelete = 0 And DataType = 1 And RepeatFK = ?", {key}),
              1);
    EXPECT_EQ(Read(key)->Status, 6);
    bool detached = false;
    for (const CPrimaryTask& t : LiveTasks()) {
        if (t.GetGUIDKey() != key) {
            detached = true;
            EXPECT_EQ(t.Status, 1);
            EXPECT_EQ(t.Repeat, 0);
            EXPECT_EQ(t.TaskDate, Day(2025, 10, 8));
        }
    }
    EXPECT_TRUE(detached);

    // Priority, as the priority pop-up posts it: the same value does
    // nothing, a plain task is stored, a series gets an exception.
    const QString plain = Store(QStringLiteral("plain"), Day(2025, 10, 8), 6, 3);
    const QString other = Store(QStringLiteral("other series"), Day(2025, 10, 1), 6, 3, 2);
    pane->LoadTasks();
    // Bit 0 of wParam is set alongside the row in the high 16 bits; lParam 3 equals the stored
    // priority, so the modify time stays at 2025-01-01.
    PostMessage(pane, UM_TASK_PRIORITY_CHOSEN, WPARAM(CellOf("plain")->GetRow()) << 16 | 1, 3);
    // Posted rather than sent, so Pump is what delivers it.
    Pump();
    EXPECT_EQ(Read(plain)->GetModifyTime(), Day(2025, 1, 1));
    PostMessage(pane, UM_TASK_PRIORITY_CHOSEN, WPARAM(CellOf("plain")->GetRow()) << 16 | 1, 0);
    Pump();
    EXPECT_EQ(Read(plain)->Priority, 0);
    PostMessage(pane, UM_TASK_PRIORITY_CHOSEN, WPARAM(CellOf("other series")->GetRow()) << 16 | 1, 8);
    Pump();
    // The series row keeps priority 3, and the new value goes to one occurrence under a new mask.
    EXPECT_EQ(Read(other)->Priority, 3);
    EXPECT_EQ(Count("Select Count(*) as n From Mask Where IsDelete = 0 And RepeatFK = ?", {other}), 1);
}

// --- drag and drop ---------------------------------------------------------------------

TEST_F(TaskFixture, OnlyAMovePastTheDragDistanceStartsADrag)
{
    Store(QStringLiteral("drag me"), Day(2025, 10, 8), 1);
    MakePane(1, Day(2025, 10, 8));
    std::vector<QByteArray> drags;
    CTaskView::SetDragRunner([&drags](QWidget*, const QByteArray& payload) { drags.push_back(payload); });
    QWidget* body = List()->GetBody();
    const QPoint at = PointIn(CellOf("drag me"), 2);
    // A 3 pixel move stays within the drag distance, so there is no drag and no write; the 20
    // pixel move below starts exactly one.
    QTest::mousePress(body, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent small(QEvent::MouseMove, at + QPoint(3, 0), body->mapToGlobal(at + QPoint(3, 0)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &small);
    QTest::mouseRelease(body, Qt::LeftButton, Qt::NoModifier, at + QPoint(3, 0));
    EXPECT_TRUE(drags.empty());
    EXPECT_EQ(LiveTasks()[0].GetModifyTime(), Day(2025, 1, 1));

    QTest::mousePress(body, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent far(QEvent::MouseMove, at + QPoint(20, 0), body->mapToGlobal(at + QPoint(20, 0)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &far);
    ASSERT_EQ(drags.size(), 1u);
    const DragItemData data = ReadDragItemData(drags[0]);
    EXPECT_EQ(data.dataType, DT_PRIMARYTASK);
    EXPECT_EQ(data.column, 2);
    EXPECT_EQ(data.text, "drag me");
    // Five 4-byte fields plus the text in UTF-16 at 2 bytes per character.
    EXPECT_EQ(drags[0].size(), 5 * 4 + 2 * data.text.size()) << "five fields, no day offset";
}

TEST_F(TaskFixture, DropsByKindAndPane)
{
    // A task dropped inside the day pane changes nothing.
    const QString key = Store(QStringLiteral("task"), Day(2025, 10, 8));
    MakePane(1, Day(2025, 10, 8));
    Select(CellOf("task"));
    DragItemData task{0, 2, DT_PRIMARYTASK, 0, QStringLiteral("task")};
    QByteArray payload = WriteDragItemData(task, false);
    // Dropping a task back into the day pane returns 0 and leaves its modify time at 2025-01-01.
    EXPECT_EQ(SendMessage(pane, UM_DROP_ITEM, WPARAM(&payload), 0), 0);
    EXPECT_EQ(Read(key)->GetModifyTime(), Day(2025, 1, 1));

    // An appointment dropped on the week's column 2 becomes a task there and
    // tells its source.
    MakePane(7, Day(2025, 10, 8));
    uitest::CRecordingWidget source;
    // The source gets an id here, so the pane can send UM_ITEM_COPIED back to it with row 4 and
    // column 5 from the payload.
    DragItemData schedule{4, 5, DT_SCHEDULE, DragSourceIds().IdOf(&source).value, QStringLiteral("회의")};
    payload = WriteDragItemData(schedule, true);
    // lParam 2 is the week column Tuesday, so the new task is dated 10-07 with status 6 and
    // priority 3.
    SendMessage(pane, UM_DROP_ITEM, WPARAM(&payload), 2);
    Pump();
    bool made = false;
    for (const CPrimaryTask& t : LiveTasks()) {
        if (t.Content == QStringLiteral("회의")) {
            made = true;
            EXPECT_EQ(t.Status, 6);
            EXPECT_EQ(t.Priority, 3);
            EXPECT_EQ(t.TaskDate, Day(2025, 10, 7));
        }
    }
    EXPECT_TRUE(made);
    const auto copied = source.Of(UM_ITEM_COPIED);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0].wParam, 4u);
    EXPECT_EQ(copied[0].lParam, 5);

    // A truncated payload reads as empty text: nothing.
    const int before = int(LiveTasks().size());
    // Cut to 22 bytes, the drop returns 0 and the task count stays the same.
    payload = WriteDragItemData(schedule, false).left(22);
    EXPECT_EQ(SendMessage(pane, UM_DROP_ITEM, WPARAM(&payload), 2), 0);
    EXPECT_EQ(int(LiveTasks().size()), before);
}

TEST_F(TaskFixture, ARepeatingTaskDroppedOnAnotherDayAsksAndMovesOneOccurrence)
{
    const QString key = Store(QStringLiteral("series"), Day(2025, 9, 1), 6, 3, 2);
    MakePane(7, Day(2025, 10, 8));
    GXCell* monday = nullptr;
    GXPOSITION pos = List()->GetFirstCellPosition();
    // Keeps the last week cell in column 1, Monday 10-06.
    while (pos)
        if (GXCell* c = List()->GetNextCell(pos); c->GetColumn() == 1)
            monday = c;
    Select(monday);
    DragItemData data{monday->GetRow(), 1, DT_PRIMARYTASK, 0, QStringLiteral("series")};
    const QByteArray payload = WriteDragItemData(data, false);
    Prompt().QueueAnswer(IDOK, 10117);
    // Dropped on column 4, Thursday; after prompt 10117 is answered OK, a mask hides 10-06 and a
    // non-repeating copy appears on 10-09.
    SendMessage(pane, UM_DROP_ITEM, WPARAM(&payload), 4);
    EXPECT_EQ(Count("Select Count(*) as n From Mask Where IsDelete = 0 And RepeatFK = ? And StartDay = ?",
                    {key, CSqlValue(Day(2025, 10, 6))}),
              1);
    bool moved = false;
    for (const CPrimaryTask& t : LiveTasks())
        moved = moved || (t.GetGUIDKey() != key && t.TaskDate == Day(2025, 10, 9) && t.Repeat == 0);
    EXPECT_TRUE(moved);
}

// --- clipboard and menu ------------------------------------------------------------------

TEST_F(TaskFixture, CutMovesUnderItsKeyAndCopyMakesANewTask)
{
    const QString key = Store(QStringLiteral("cut me"), Day(2025, 10, 8), 1, 4);
    MakePane(1, Day(2025, 10, 8));
    Select(CellOf("cut me"));
    // As used here, wParam 2 cuts, 3 pastes and 1 copies.
    SendMessage(pane, UM_GX_CLIPBOARD, 2);
    pane->SetDate(Day(2025, 10, 9));
    pane->LoadTasks();
    SendMessage(pane, UM_GX_CLIPBOARD, 3);
    ASSERT_EQ(LiveTasks().size(), 1u);
    const auto moved = Read(key);
    // Cut and paste keeps the same key, moves it to 10-09 and stamps the clock's modify time.
    EXPECT_EQ(moved->TaskDate, Day(2025, 10, 9));
    EXPECT_EQ(moved->GetModifyTime(), Day(2025, 10, 8, 9, 0, 0));

    Select(CellOf("cut me"));
    SendMessage(pane, UM_GX_CLIPBOARD, 1);
    SendMessage(pane, UM_GX_CLIPBOARD, 3);
    const auto live = LiveTasks();
    // Copy and paste adds a second task with the same content, status and priority.
    ASSERT_EQ(live.size(), 2u);
    for (const CPrimaryTask& t : live) {
        EXPECT_EQ(t.Content, "cut me");
        EXPECT_EQ(t.Status, 1);
        EXPECT_EQ(t.Priority, 4);
    }
}

TEST_F(TaskFixture, ContextMenuGreysBySelectionAndClipboard)
{
    Store(QStringLiteral("t"), Day(2025, 10, 8));
    const auto enabled = [this](UINT id) {
        QAction* a = FindMenuCommand(pane->GetContextMenu(), id);
        return a ? int(a->isEnabled()) : -1;
    };
    for (int kind : {1, 7}) {
        MakePane(kind, Day(2025, 10, 8));
        theDoc->ClearClipboardData();
        // With nothing selected and an empty clipboard only Add is enabled; go-to-day exists only
        // in the week menu, where -1 means absent, so the week menu has 9 actions to the day
        // menu's 7.
        pane->ShowContextMenu(QPoint(10, 10));
        ASSERT_NE(pane->GetContextMenu(), nullptr);
        EXPECT_EQ(enabled(ID_TASK_MENU_ADD), 1);
        for (UINT id : {ID_TASK_MENU_MODIFY, ID_TASK_MENU_DELETE, ID_TASK_MENU_COPY, ID_TASK_MENU_CUT})
            EXPECT_EQ(enabled(id), 0) << id;
        EXPECT_EQ(enabled(ID_TASK_MENU_PASTE), 0);
        EXPECT_EQ(enabled(ID_TASK_GOTO_DAY), kind == 1 ? -1 : 1);
        const QList<QAction*> actions = pane->GetContextMenu()->actions();
        EXPECT_EQ(actions.size(), kind == 1 ? 7 : 9);
        EXPECT_FALSE(actions.last()->isSeparator());
        pane->GetContextMenu()->close();
        Pump();

        // After selecting the first cell and copying it, Add greys out and the rest, including
        // Paste, become enabled.
        Select(List()->FindCell(0, -1));
        SendMessage(pane, UM_GX_CLIPBOARD, 1);
        pane->ShowContextMenu(QPoint(10, 10));
        EXPECT_EQ(enabled(ID_TASK_MENU_ADD), 0);
        for (UINT id : {ID_TASK_MENU_MODIFY, ID_TASK_MENU_DELETE, ID_TASK_MENU_COPY, ID_TASK_MENU_CUT,
                        ID_TASK_MENU_PASTE})
            EXPECT_EQ(enabled(id), 1) << id;
        pane->GetContextMenu()->close();
        Pump();
    }
}

} // namespace
} // namespace tasktest
