// The task pane's changes: adding, editing, deleting, the record clipboard,
// the pop-ups' choices, drags and drops, the menu.
#include "views/calendar/TaskView.h"

#include <QApplication>
#include <QMenu>
#include <QSet>

#include <cmath>
#include <memory>

#include "data/DataType.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/UserPrompt.h"
#include "platform/gui/WindowIds.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/MenuTable.h"
#include "ui/ShellHooks.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/OccurrenceException.h"
#include "views/calendar/PaneDays.h"
#include "views/calendar/PaneEditing.h"
#include "views/calendar/ViewNavigation.h"

namespace {
// The runner lives in a function-local static, so it exists from first use until exit;
// SetDragRunner replaces it, and OnDragStart calls it when set and falls back to RunDragItem when
// it is empty.
std::function<void(QWidget*, const QByteArray&)>& TaskDragRunner()
{
    static std::function<void(QWidget*, const QByteArray&)> runner;
    return runner;
}

void TaskViewEditTell(int id, QObject* parent)
{
    CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOk, parent);
}

// Only an IDOK answer counts as yes; any other result of the OK/Cancel message, closing it
// included, makes the caller stop.
bool TaskViewEditAsk(int id, QObject* parent)
{
    return CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOkCancel, parent) == IDOK;
}

COleDateTime TaskViewEditNow()
{
    return COleDateTime::GetCurrentTime();
}

// Every change in this file works on such a whole-record copy, never on the task a grid cell
// holds.
std::unique_ptr<CPrimaryTask> TaskViewEditCopyOf(const CPrimaryTask* task)
{
    return std::make_unique<CPrimaryTask>(*task);
}

// Null for a null cell and for a cell whose item is not a CPrimaryTask, which lets callers filter
// out cells that hold no task.
const CPrimaryTask* TaskOf(const GXCell* cell)
{
    return cell ? dynamic_cast<const CPrimaryTask*>(cell->GetItem()) : nullptr;
}
} // namespace

void CTaskView::SetDragRunner(std::function<void(QWidget*, const QByteArray&)> runner)
{
    TaskDragRunner() = std::move(runner);
}

// Walks the grid's selection in its own order and keeps only cells whose item is a task, so every
// returned cell has a non-null TaskOf; the result is empty when there is no grid.
std::vector<GXCell*> CTaskView::SelectedCells() const
{
    std::vector<GXCell*> cells;
    if (!m_list)
        return cells;
    GXPOSITION pos = m_list->GetFirstSelectedCellPosition();
    while (pos) {
        if (GXCell* cell = m_list->GetNextSelectedCell(pos); TaskOf(cell))
            cells.push_back(cell);
    }
    return cells;
}

// In kind 7 the column is the day offset: column 3 of a week that starts on Sunday gives
// Wednesday. Kind 1, or a null cell, gives the range start.
COleDateTime CTaskView::OccurrenceDate(const GXCell* cell) const
{
    if (m_kind == 1 || !cell)
        return m_rangeStart;
    return m_rangeStart + COleDateTimeSpan(double(cell->GetColumn()));
}

// Column -1 reads the grid's current column, or 0 without a grid; negative columns clamp to 0.
// Example: column 4 of a week from Sunday gives Thursday.
COleDateTime CTaskView::DayOfColumn(int column) const
{
    if (m_kind == 1)
        return m_rangeStart;
    if (column < 0)
        column = m_list ? m_list->GetCurrentColumn() : 0;
    return m_rangeStart + COleDateTimeSpan(double(qMax(0, column)));
}

// Without a hook this returns -1, which EditSelected treats as cancel and which matches no branch
// in DeleteSelected.
int CTaskView::RunRepeatChoice(BOOL deleteMode)
{
    const auto& slot = ShellHooks().runRepeatChoice;
    return slot ? slot(this, deleteMode) : -1;
}

// Without a hook the carry-over counts as accepted (1), so the series change goes ahead.
int CTaskView::RunCarryOver(CBaseData* series, const COleDateTime* date)
{
    const auto& slot = ShellHooks().runSeriesCarryOver;
    return slot ? slot(this, 2, series, date) : 1;
}

// m_addedSchedule is cleared first, so a schedule left by an earlier dialog is never read as this
// dialog's. Without a hook the result is IDCANCEL and callers store nothing.
int CTaskView::RunTaskDialog(BOOL newRecord, CPrimaryTask* task, const COleDateTime* date)
{
    m_addedSchedule.reset();
    const auto& slot = ShellHooks().runTaskDlg;
    return slot ? slot(this, newRecord, task, date, &m_addedSchedule) : IDCANCEL;
}

// --- adding -----------------------------------------------------------------------

void CTaskView::OpenRequest(WPARAM onCell, int column)
{
    // A click on a cell edits the selection, and a new task follows only when EditSelected returns
    // 0 because nothing is selected. A click off the cells goes straight to NewTask.
    if (onCell != 0) {
        // The status and priority columns open their pop-ups instead.
        if (m_kind == 1 && (column == 0 || column == 1))
            return;
        if (EditSelected() != 0)
            return;
    }
    NewTask(column);
}

int CTaskView::InsertTask(const CPrimaryTask* task, BOOL postponed)
{
    CTrellaneDoc* doc = Doc();
    if (!task)
        return 0;
    if (!doc) {
        TaskViewEditTell(10056, this);
        return 0;
    }
    // A postponed record carries only Content, Priority, status 6 and DelayTime as its date, and
    // gets fresh create and modify times. A plain copy keeps every field except its key, which is
    // emptied before NewData.
    std::unique_ptr<CPrimaryTask> record;
    if (postponed) {
        record = std::make_unique<CPrimaryTask>();
        record->Content = task->Content;
        record->Priority = task->Priority;
        record->Status = 6;
        record->TaskDate = task->DelayTime;
        const COleDateTime now = TaskViewEditNow();
        record->SetCreateTime(now);
        record->SetModifyTime(now);
    } else {
        record = TaskViewEditCopyOf(task);
        record->SetGUIDKey(QString());
    }
    if (doc->NewData(record.get()) == -1) {
        TaskViewEditTell(10056, this);
        return 0;
    }
    // Only the stored task's cells are added, and only when it touches the range, so the grid is
    // not rebuilt.
    PlaceTask(record.get());
    return 1;
}

int CTaskView::NewTask(int column)
{
    CTrellaneDoc* doc = Doc();
    if (!doc) {
        TaskViewEditTell(10056, this);
        return 0;
    }
    // Kind 1 always uses offset 0. In kind 7, column -1 gives 7, the day after the week's
    // Saturday, and other columns clamp to 0; for example, column 2 of a week from Sunday dates
    // the task Tuesday.
    int offset = 0;
    if (m_kind != 1)
        offset = column == -1 ? 7 : qMax(0, column);
    const COleDateTime date = m_rangeStart + COleDateTimeSpan(double(offset));
    CPrimaryTask task;
    task.TaskDate = date;
    if (RunTaskDialog(TRUE, &task, &date) != IDOK)
        return 0;
    const int stored = InsertTask(&task, FALSE);
    // The schedule pane is reloaded only when the added appointment meets the range by whole days
    // or repeats. For example, one ending the day before the range start is skipped unless it has
    // a Repeat.
    if (const auto* schedule = dynamic_cast<const CSchedule*>(m_addedSchedule.get())) {
        const bool touches = !(PaneDayNumber(schedule->EndTime) < PaneDayNumber(m_rangeStart)
                               || PaneDayNumber(schedule->StartTime) > PaneDayNumber(m_rangeEnd))
                             || schedule->Repeat != 0;
        if (touches)
            PostToCurrentView(this, UM_RELOAD_SCHEDULE);
    }
    FocusList();
    if (m_list)
        m_list->SelectCellAt(-1, -1, false);
    return stored;
}

// --- editing -------------------------------------------------------------------------

int CTaskView::EditSelected()
{
    const std::vector<GXCell*> selected = SelectedCells();
    if (selected.empty()) {
        TaskViewEditTell(10044, this);
        return 0;
    }
    CTrellaneDoc* doc = Doc();
    if (!doc) {
        TaskViewEditTell(10057, this);
        return 1;
    }
    // The first selected row and its occurrence day are taken before any dialog, so the reload can
    // scroll back to that row.
    const int scrollRow = selected.front()->GetRow();
    const COleDateTime occDate = OccurrenceDate(selected.front());
    auto task = TaskViewEditCopyOf(TaskOf(selected.front()));
    const bool repeating = task->Repeat != 0;
    // Choice 1 edits the whole series, choice 0 detaches one occurrence without repetition, and
    // choice 2 starts a new series on the occurrence's day; a plain task always takes the choice 1
    // path.
    int choice = 1;
    if (repeating) {
        choice = RunRepeatChoice(FALSE);
        if (choice < 0)
            return 1;
    }
    auto edited = TaskViewEditCopyOf(task.get());
    if (repeating && choice != 1) {
        edited->TaskDate = occDate;
        if (choice == 0)
            ClearRepetition(edited.get());
        else
            edited->RepeatStartDate = occDate;
    }
    if (RunTaskDialog(FALSE, edited.get(), nullptr) != IDOK)
        return 1;
    const bool scheduleAdded = m_addedSchedule != nullptr;
    const auto scheduleReload = [this, scheduleAdded]() {
        if (scheduleAdded)
            PostToCurrentView(this, UM_RELOAD_SCHEDULE);
    };
    // The edited copy is stored as the exception for occDate, and the series record itself is not
    // updated.
    if (repeating && choice == 0) {
        StoreTaskOccurrenceMask(doc, task.get(), edited.get(), occDate, FALSE);
        scheduleReload();
        ReloadAndFocus(scrollRow);
        return 1;
    }
    // The old series ends the day before occDate and the edited copy becomes the new series. This
    // happens only when the carry-over is accepted, and EndSeriesBefore reloads the grid itself.
    if (repeating && choice == 2) {
        if (RunCarryOver(task.get(), &occDate) == 1)
            EndSeriesBefore(task.get(), edited.get(), occDate, TRUE);
        scheduleReload();
        return 1;
    }
    // Saved as it was: nothing is written, the task keeps its modification
    // time.
    if (SameStoredFields(*edited, *task)) {
        scheduleReload();
        return 1;
    }
    // For a whole-series edit, a carry-over answer of 0 stops before anything is stored; any other
    // answer goes on.
    if (repeating && RunCarryOver(task.get(), nullptr) == 0)
        return 1;
    if (edited->Status == 4 && task->Status != 4) {
        // The postponed work stays on its new day with the state it had.
        auto moved = TaskViewEditCopyOf(edited.get());
        moved->Status = task->Status;
        moved->TaskDate = edited->DelayTime;
        InsertTask(moved.get(), FALSE);
    }
    edited->SetModifyTime(TaskViewEditNow());
    // A failed update shows its message, but the schedule reload and the grid reload still run. By
    // then any moved copy has already been inserted.
    if (doc->UpdateData(edited.get()) == -1)
        TaskViewEditTell(10057, this);
    scheduleReload();
    ReloadAndFocus(scrollRow);
    return 1;
}

int CTaskView::EndSeriesBefore(const CPrimaryTask* task, CPrimaryTask* newSeries, const COleDateTime& date,
                               BOOL reload)
{
    CTrellaneDoc* doc = Doc();
    if (!task)
        return 0;
    if (!doc) {
        TaskViewEditTell(10056, this);
        return 0;
    }
    // The day number minus one is the last day the old series keeps: for a split on day N,
    // RepeatEndDate becomes day N-1.
    const COleDateTime endDay(PaneDayNumber(date) - 1.0);
    auto series = TaskViewEditCopyOf(task);
    // Nothing of the old series may be left before the day.
    std::unique_ptr<CPrimaryTask> ended;
    // When the split falls on or before the series' first day, ended stays null, and
    // StoreSeriesSplit gets no shortened record to store.
    if (PaneDayNumber(endDay) >= PaneDayNumber(task->RepeatStartDate)) {
        ended = TaskViewEditCopyOf(task);
        ended->RepeatEndDate = endDay;
        ended->IsSetRepeatEndTime = 1;
    }
    if (!StoreSeriesSplit(*doc, series.get(), ended.get(), newSeries, TaskViewEditNow())) {
        TaskViewEditTell(10057, this);
        return 0;
    }
    if (reload)
        ReloadAndFocus();
    return 1;
}

// --- deleting --------------------------------------------------------------------------

void CTaskView::DeleteSelected()
{
    const std::vector<GXCell*> selected = SelectedCells();
    if (selected.empty()) {
        TaskViewEditTell(10046, this);
        return;
    }
    CTrellaneDoc* doc = Doc();
    if (!doc)
        return;
    // A multi-cell selection asks once and removes whole records, with no occurrence choice even
    // for series. In kind 7 a series shows in several columns under one key, so each key is
    // removed only once.
    if (selected.size() > 1) {
        if (!TaskViewEditAsk(10121, this))
            return;
        // Copies are collected first and removed afterwards, so the loop never reads a cell's task
        // after a removal.
        QSet<QString> done;
        std::vector<std::unique_ptr<CPrimaryTask>> tasks;
        for (GXCell* cell : selected) {
            const CPrimaryTask* task = TaskOf(cell);
            if (done.contains(task->GetGUIDKey()))
                continue;
            done.insert(task->GetGUIDKey());
            tasks.push_back(TaskViewEditCopyOf(task));
        }
        for (const auto& task : tasks)
            doc->RemoveData(task.get());
        ReloadAndFocus();
        return;
    }
    GXCell* cell = selected.front();
    auto task = TaskViewEditCopyOf(TaskOf(cell));
    // A plain task is removed after one confirmation, and the reload returns to its row.
    if (task->Repeat == 0) {
        if (!TaskViewEditAsk(10047, this))
            return;
        doc->RemoveData(task.get());
        ReloadAndFocus(cell->GetRow());
        return;
    }
    // Choice 0 stores an exception with no replacement for the clicked day. Choice 1 removes the
    // series after the carry-over. Choice 2 ends it before that day without a new series. Any
    // other result does nothing.
    const COleDateTime occDate = OccurrenceDate(cell);
    const int choice = RunRepeatChoice(TRUE);
    if (choice == 0) {
        if (StoreTaskOccurrenceMask(doc, task.get(), nullptr, occDate, FALSE))
            ReloadAndFocus();
    } else if (choice == 1) {
        if (RunCarryOver(task.get(), nullptr) == 1) {
            doc->RemoveData(task.get());
            ReloadAndFocus();
        }
    } else if (choice == 2) {
        if (RunCarryOver(task.get(), &occDate) == 1)
            EndSeriesBefore(task.get(), nullptr, occDate, TRUE);
    }
}

void CTaskView::DeleteAllShown()
{
    // Every cell counts here, not only the selected ones; each key's record is removed once.
    if (!m_list || m_list->GetCellCount() == 0) {
        TaskViewEditTell(10051, this);
        return;
    }
    if (!TaskViewEditAsk(10120, this))
        return;
    if (CTrellaneDoc* doc = Doc()) {
        QSet<QString> done;
        std::vector<std::unique_ptr<CPrimaryTask>> tasks;
        GXPOSITION pos = m_list->GetFirstCellPosition();
        while (pos) {
            const CPrimaryTask* task = TaskOf(m_list->GetNextCell(pos));
            if (!task || done.contains(task->GetGUIDKey()))
                continue;
            done.insert(task->GetGUIDKey());
            tasks.push_back(TaskViewEditCopyOf(task));
        }
        for (const auto& task : tasks)
            doc->RemoveData(task.get());
    }
    // The grid is emptied directly instead of being reloaded.
    m_list->DeleteAllCells();
}

// --- clipboard ---------------------------------------------------------------------------

void CTaskView::CopyToClipboard(BOOL cut)
{
    CTrellaneDoc* doc = Doc();
    const std::vector<GXCell*> selected = SelectedCells();
    if (!doc || selected.empty())
        return;
    // The clipboard is replaced, not appended to. Cut entries carry mode 1 and their occurrence
    // day; copied entries carry 0 and a zero date.
    doc->ClearClipboardData();
    for (GXCell* cell : selected)
        doc->AddClipboardData(TaskOf(cell), cut ? 1 : 0, cut ? OccurrenceDate(cell) : COleDateTime(0.0));
}

void CTaskView::PasteFromClipboard()
{
    CTrellaneDoc* doc = Doc();
    if (!doc)
        return;
    // The focus widget is taken before the reload and given back after it.
    QWidget* hadFocus = QApplication::focusWidget();
    const COleDateTime target = DayOfColumn(-1);
    const COleDateTime now = TaskViewEditNow();
    bool moved = false;
    int lastType = 0;
    // Each entry becomes a new task on the target day, with the entry's string 0 as its content.
    // Task entries keep their status and priority; entries of other types get 6 and 3.
    for (CBaseData* clip : doc->GetClipboardList()) {
        if (!clip)
            continue;
        lastType = clip->GetDataType();
        const auto* clipTask = dynamic_cast<const CPrimaryTask*>(clip);
        const auto* clipSchedule = dynamic_cast<const CSchedule*>(clip);
        CPrimaryTask task;
        task.SetCreateTime(now);
        task.SetModifyTime(now);
        task.TaskDate = target;
        const QString* text = clip->GetString(0);
        task.Content = text ? *text : QString();
        task.Status = clipTask ? clipTask->Status : 6;
        task.Priority = clipTask ? clipTask->Priority : 3;
        // An entry that still carries a key counts as moved: its source is changed as well as the
        // new task being inserted.
        if (!clip->GetGUIDKey().isEmpty()) {
            moved = true;
            if (clipTask && clipTask->Repeat == 0) {
                // A cut task moves under its own key.
                auto movedTask = TaskViewEditCopyOf(clipTask);
                movedTask->TaskDate = target;
                movedTask->SetModifyTime(now);
                if (doc->UpdateData(movedTask.get()) == -1)
                    TaskViewEditTell(10057, this);
                clip->SetGUIDKey(QString());
                continue;
            }
            // The cut occurrence of a series is stored in the copy's CreateTime.
            if (clipTask)
                StoreTaskOccurrenceMask(doc, clip, nullptr, clip->GetCreateTime(), FALSE);
            else if (clipSchedule && clipSchedule->Repeat != 0)
                StoreScheduleOccurrenceMask(doc, clip, nullptr, clip->GetCreateTime(), FALSE, FALSE, 0);
            else
                doc->RemoveData(clip);
            // Emptying the key means a second paste of the same entry only inserts a copy and
            // leaves the source unchanged.
            clip->SetGUIDKey(QString());
        }
        if (doc->NewData(&task) == -1)
            TaskViewEditTell(10056, this);
    }
    // The reload message is chosen by the type of the last entry walked; for example, a mix that
    // ends with a schedule reloads only the schedule pane. Task entries send none, since LoadTasks
    // below covers this pane.
    if (moved) {
        QObject* view = HoldingPlannerView(this);
        if (lastType == DT_SCHEDULE)
            SendMessage(view, UM_RELOAD_SCHEDULE);
        else if (lastType == DT_PLOG)
            SendMessage(view, UM_RELOAD_TODAYPLOG);
        else if (lastType == DT_MAINTASK)
            SendMessage(view, UM_RELOAD_MAINTASK);
    }
    LoadTasks();
    if (hadFocus)
        hadFocus->setFocus(Qt::OtherFocusReason);
}

// --- pop-up choices --------------------------------------------------------------------------

void CTaskView::OnStatusChosen(WPARAM wParam, LPARAM lParam)
{
    CTrellaneDoc* doc = Doc();
    // The high word of wParam is the row and the low word is the column; kind 1 looks the cell up
    // by row alone (-1).
    const int row = HIWORD(wParam);
    const int status = int(lParam);
    GXCell* cell = m_list ? m_list->FindCell(row, m_kind == 1 ? -1 : int(LOWORD(wParam))) : nullptr;
    const CPrimaryTask* shown = TaskOf(cell);
    // A status outside 0 to 6, or the one already shown, changes nothing.
    if (!shown || status < 0 || status > 6 || shown->Status == status)
        return;
    auto task = TaskViewEditCopyOf(shown);
    const bool postpone = status == 4 && task->Status != 4;
    // A postponement needs a DelayTime after the range start by whole days. For example, a range
    // starting on day N with a DelayTime on day N is refused.
    if (status == 4 && PaneDayNumber(m_rangeStart) >= PaneDayNumber(task->DelayTime)) {
        TaskViewEditTell(10118, this);
        // The grid wrote the picked date into its copy: show the stored task.
        ReloadAndFocus(row);
        return;
    }
    if (!doc) {
        TaskViewEditTell(10057, this);
        return;
    }
    // For a series, only the clicked occurrence gets the new status through an exception. When
    // that exception is stored and the change is a postponement, a status-6 record is also
    // inserted on the DelayTime.
    if (task->Repeat != 0) {
        auto changed = TaskViewEditCopyOf(task.get());
        changed->Status = WORD(status);
        if (StoreTaskOccurrenceMask(doc, task.get(), changed.get(), OccurrenceDate(cell), TRUE) && postpone)
            InsertTask(changed.get(), TRUE);
        ReloadAndFocus(row);
        return;
    }
    // For a plain task, the postponed record is inserted before the status update, whatever that
    // update's result.
    if (postpone)
        InsertTask(task.get(), TRUE);
    task->Status = WORD(status);
    task->SetModifyTime(TaskViewEditNow());
    if (doc->UpdateData(task.get()) == -1) {
        TaskViewEditTell(10057, this);
        return;
    }
    ReloadAndFocus(row);
}

void CTaskView::OnPriorityChosen(WPARAM wParam, LPARAM lParam)
{
    CTrellaneDoc* doc = Doc();
    const int row = HIWORD(wParam);
    const int priority = int(lParam);
    GXCell* cell = m_list ? m_list->FindCell(row, m_kind == 1 ? -1 : int(LOWORD(wParam))) : nullptr;
    const CPrimaryTask* shown = TaskOf(cell);
    // Priorities outside 0 to 9, or the one already shown, are ignored; a series again changes
    // only the clicked occurrence.
    if (!shown || priority < 0 || priority > 9 || shown->Priority == priority)
        return;
    if (!doc) {
        TaskViewEditTell(10057, this);
        return;
    }
    auto task = TaskViewEditCopyOf(shown);
    if (task->Repeat != 0) {
        auto changed = TaskViewEditCopyOf(task.get());
        changed->Priority = WORD(priority);
        StoreTaskOccurrenceMask(doc, task.get(), changed.get(), OccurrenceDate(cell), TRUE);
        ReloadAndFocus(row);
        return;
    }
    task->Priority = WORD(priority);
    task->SetModifyTime(TaskViewEditNow());
    if (doc->UpdateData(task.get()) == -1) {
        TaskViewEditTell(10057, this);
        return;
    }
    ReloadAndFocus(row);
}

// --- drag and drop ----------------------------------------------------------------------------

void CTaskView::OnDragStart(int row, int column)
{
    // m_dragging makes any call that arrives while a drag is running return at once.
    if (row < 0 || column < 0 || !m_list || m_dragging)
        return;
    // The grid reports every move with the button held: only a move past
    // the drag distance from the press is a drag.
    if (!m_pressed || (m_movePos - m_pressPos).manhattanLength() <= QApplication::startDragDistance())
        return;
    // In kind 1 the payload always names column 2, and the cell is found by row alone.
    if (m_kind == 1)
        column = 2;
    const CPrimaryTask* task = TaskOf(m_list->FindCell(row, m_kind == 1 ? -1 : column));
    if (!task)
        return;
    DragItemData data;
    data.row = row;
    data.column = column;
    data.dataType = DT_PRIMARYTASK;
    data.sourceWindow = DragSourceIds().IdOf(this).value;
    data.text = task->Content;
    const QByteArray payload = WriteDragItemData(data, false);
    m_dragging = true;
    if (TaskDragRunner())
        TaskDragRunner()(this, payload);
    else
        RunDragItem(this, payload);
    // Both flags are cleared once the runner returns, so the next drag needs a new press.
    m_dragging = false;
    m_pressed = false;
}

int CTaskView::OnDropItem(const QByteArray* payload, int column)
{
    CTrellaneDoc* doc = Doc();
    if (!payload || !doc)
        return 0;
    const DragItemData data = ReadDragItemData(*payload);
    if (data.text.isEmpty())
        return 0;
    // In kind 1 the target is the range start; in kind 7 it is the drop column's day, with
    // negative columns clamped to 0.
    const COleDateTime target = m_kind == 1 ? m_rangeStart : m_rangeStart + COleDateTimeSpan(double(qMax(0, column)));
    switch (data.dataType) {
    // Task drops work only in kind 7 and move the pane's current selection, not the row named in
    // the payload.
    case DT_PRIMARYTASK: {
        if (m_kind == 1)
            return 0;
        const std::vector<GXCell*> selected = SelectedCells();
        if (selected.empty())
            return 0;
        // TaskOf cannot be null here, because SelectedCells keeps only cells that hold a task.
        if (selected.size() == 1 && TaskOf(selected.front())->Repeat != 0) {
            if (!TaskViewEditAsk(10117, this))
                return 0;
            auto task = TaskViewEditCopyOf(TaskOf(selected.front()));
            auto changed = TaskViewEditCopyOf(task.get());
            changed->TaskDate = target;
            StoreTaskOccurrenceMask(doc, task.get(), changed.get(), OccurrenceDate(selected.front()), FALSE);
            ReloadAndFocus();
            return 1;
        }
        // The question is asked only when a series is selected. Series are then skipped and the
        // plain tasks move once per key.
        bool anyRepeating = false;
        for (GXCell* cell : selected)
            anyRepeating = anyRepeating || TaskOf(cell)->Repeat != 0;
        if (anyRepeating && !TaskViewEditAsk(10116, this))
            return 0;
        std::vector<std::unique_ptr<CPrimaryTask>> tasks;
        QSet<QString> done;
        for (GXCell* cell : selected) {
            const CPrimaryTask* task = TaskOf(cell);
            if (task->Repeat != 0 || done.contains(task->GetGUIDKey()))
                continue;
            done.insert(task->GetGUIDKey());
            tasks.push_back(TaskViewEditCopyOf(task));
        }
        const COleDateTime now = TaskViewEditNow();
        for (const auto& task : tasks) {
            task->TaskDate = target;
            task->SetModifyTime(now);
            if (doc->UpdateData(task.get()) == -1)
                TaskViewEditTell(10057, this);
        }
        ReloadAndFocus();
        return 1;
    }
    // A drop from any of these types becomes a new task on the target day, with the dragged text,
    // priority 3 and status 6.
    case DT_SCHEDULE:
    case DT_PLOG:
    case DT_WEEKLYVELLICOR:
    case DT_MAINTASK:
    case DT_GOAL:
    case DT_MISSION: {
        CPrimaryTask task;
        task.Content = data.text;
        task.Priority = 3;
        task.Status = 6;
        task.TaskDate = target;
        const COleDateTime now = TaskViewEditNow();
        task.SetCreateTime(now);
        task.SetModifyTime(now);
        // The source window is told the row and column it sent only after the task has been
        // stored.
        if (InsertTask(&task, FALSE)) {
            if (QWidget* source = DragSourceIds().WidgetOf(WindowId{data.sourceWindow}))
                PostMessage(source, UM_ITEM_COPIED, WPARAM(data.row), LPARAM(data.column));
        }
        // This case returns 0 even when the task was stored.
        return 0;
    }
    default:
        return 0;
    }
}

// --- menu and navigation ---------------------------------------------------------------------------

void CTaskView::ShowContextMenu(const QPoint& globalPoint)
{
    QMenu* menu = CreateTableMenu(156, 1, this);
    if (!menu)
        return;
    // Add is enabled only with no selection, the record commands only with a selection, and Paste
    // only while the clipboard holds entries.
    const bool selected = m_list && m_list->GetSelectedCount() > 0;
    EnableMenuCommands(menu, {ID_TASK_MENU_ADD}, !selected);
    EnableMenuCommands(menu, {ID_TASK_MENU_MODIFY, ID_TASK_MENU_DELETE, ID_TASK_MENU_COPY, ID_TASK_MENU_CUT}, selected);
    CTrellaneDoc* doc = Doc();
    EnableMenuCommands(menu, {ID_TASK_MENU_PASTE}, doc && !doc->GetClipboardList().IsEmpty());
    // In kind 1 the last two actions of the menu are removed, at most two.
    if (m_kind == 1) {
        // The day view is where the pane already is.
        QList<QAction*> actions = menu->actions();
        for (int i = 0; i < 2 && !actions.isEmpty(); ++i)
            menu->removeAction(actions.takeLast());
    }
    RouteMenuCommands(menu, this);
    // m_menu is a QPointer, so GetContextMenu gives null once the menu has been destroyed.
    m_menu = menu;
    menu->popup(globalPoint);
}

void CTaskView::GoToDay()
{
    // The day of the current column, or the range start in kind 1, is shown in the day view.
    ShowDayInDayView(this, DayOfColumn(-1));
}
