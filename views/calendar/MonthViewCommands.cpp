// The month view's record commands: new records on a day, edit, delete,
// the record clipboard, the day view of a day, and moving an entry to
// another day by drag and drop.
#include "views/calendar/MonthView.h"

#include <QApplication>

#include <exception>
#include <memory>

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "data/DataType.h"
#include "data/GoogleSchedule.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/WindowIds.h"
#include "ui/ShellHooks.h"
#include "views/calendar/CutSource.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/MonthGridDragData.h"
#include "views/calendar/MonthGridNotify.h"
#include "views/calendar/OccurrenceException.h"
#include "views/calendar/ViewNavigation.h"
#include "views/calendar/WMDateCtrl.h"

namespace {

// Returns the button the user chose in an OK/Cancel prompt; callers go on only when it is IDOK.
int Ask(int id, QObject* parent)
{
    return CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOkCancel, parent);
}

// Shows an OK-only message and ignores the answer.
void Tell(int id, QObject* parent)
{
    CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOk, parent);
}

COleDateTime Now()
{
    return COleDateTime::GetCurrentTime();
}

// Written into a pasted cut source's TaskDate or CreateTime once its record has been stored
// elsewhere.
const COleDateTime kNoDate(1900, 1, 1, 0, 0, 0);

// day at the current hour, minute 0 (before half past) or 30.
COleDateTime HalfHourOf(const COleDateTime& day, const COleDateTime& time)
{
    // Seconds are always 0. For example, a time of 14:47 gives the day at 14:30, and 14:12 gives
    // the day at 14:00.
    return COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), time.GetHour(), time.GetMinute() < 30 ? 0 : 30,
                        0);
}

// Only a repeating appointment or task counts as a series, Google appointments included since they
// are CSchedule objects; daily records never do.
bool IsSeries(const CBaseData* record)
{
    if (const auto* s = dynamic_cast<const CSchedule*>(record))
        return s->Repeat != 0;
    if (const auto* t = dynamic_cast<const CPrimaryTask*>(record))
        return t->Repeat != 0;
    return false;
}

bool IsScheduleKind(int dataType)
{
    return dataType == DT_SCHEDULE || dataType == DT_GOOGLESCHEDULE;
}

// The date a record stands on: an appointment's start, a task's TaskDate, a
// daily record's CreateTime.
COleDateTime RecordDate(const CBaseData* record)
{
    // A Google appointment is a CSchedule, so it also takes its StartTime.
    if (const auto* s = dynamic_cast<const CSchedule*>(record))
        return s->StartTime;
    if (const auto* t = dynamic_cast<const CPrimaryTask*>(record))
        return t->TaskDate;
    return record->GetCreateTime();
}

std::function<void(QWidget*, const QByteArray&)>& MonthDragRunner()
{
    // Function-local static, so SetDragRunner and OnUMDragStart share one runner; it is empty
    // until set.
    static std::function<void(QWidget*, const QByteArray&)> runner;
    return runner;
}

CMonthItemData* EntryData(const CWVCellDataItem* item)
{
    // Null for a null item and for an entry whose payload is not a CMonthItemData.
    return item ? dynamic_cast<CMonthItemData*>(item->GetData()) : nullptr;
}

// The dialog of the appointment's kind (planner or Google) for a new or an
// edited record; IDCANCEL when its slot is empty.
int RunAppointmentDlg(QWidget* parent, BOOL newRecord, CSchedule* record, BOOL* addAsTask)
{
    // A missing dialog slot answers IDCANCEL, so callers treat it as a cancelled dialog. The
    // Google dialog takes no addAsTask, so that flag stays FALSE for it.
    const auto& hooks = ShellHooks();
    if (record->GetDataType() == DT_SCHEDULE)
        return hooks.runScheduleDlg
                   ? hooks.runScheduleDlg(parent, newRecord, record, record->StartTime, record->EndTime, FALSE, addAsTask)
                   : IDCANCEL;
    return hooks.runGoogleScheduleDlg ? hooks.runGoogleScheduleDlg(parent, record, record->StartTime, FALSE) : IDCANCEL;
}

} // namespace

void CMonthView::SetDragRunner(std::function<void(QWidget*, const QByteArray&)> runner)
{
    // Passing an empty function brings back RunDragItem as the drag.
    MonthDragRunner() = std::move(runner);
}

// ---------------------------------------------------------------------------
// Opening a day or an entry, new records

void CMonthView::OnDayOpen(const MonthGridNotify* notify)
{
    // A null notify or a notify without a cell does nothing.
    if (!notify || !notify->cell)
        return;
    if (notify->more) {
        // The "more" mark opens the day, whatever lies under the pointer.
        OnGoDay();
        return;
    }
    if (notify->item) {
        EditRecord(notify->item);
        return;
    }
    // An empty spot on a day creates a record of the first shown kind; with every kind toggled
    // off, message 10049 is shown instead.
    switch (FirstShownKind()) {
    case DT_SCHEDULE: NewSchedule(0); break;
    case DT_PRIMARYTASK: NewPrimaryTask(); break;
    case DT_PLOG: NewPlog(); break;
    default: Tell(IDS_10049, this); break;
    }
}

void CMonthView::OnGoDay()
{
    // Without a selected cell nothing opens.
    if (CWVCellData* cell = Grid->GetSelectedCell())
        ShowDayInDayView(this, cell->GetDate());
}

// mode 1 creates a local appointment, mode 0 follows the document's default calendar, and any
// other value creates a Google appointment.
void CMonthView::NewSchedule(int mode)
{
    CWVCellData* cell = Grid->GetSelectedCell();
    if (!cell)
        return;
    CTrellaneDoc* doc = theDoc;
    if (!doc) {
        Tell(IDS_10056, this);
        return;
    }
    // The new appointment starts on the cell's day at the current half hour and lasts 30 minutes.
    // For example, at 14:47 it runs 14:30–15:00.
    const COleDateTime start = HalfHourOf(cell->GetDate(), Now());
    const COleDateTime end = start + COleDateTimeSpan(0, 0, 30, 0);
    const bool local = mode == 1 || (mode == 0 && doc->IsDefaultCalendarLocal());
    // Owned here and freed on every return. AddRecord puts a copy into the grid, so freeing it
    // afterwards leaves the entry intact.
    std::unique_ptr<CSchedule> record(local ? new CSchedule() : new CGoogleSchedule());
    record->StartTime = start;
    record->EndTime = end;
    BOOL addAsTask = FALSE;
    if (RunAppointmentDlg(this, TRUE, record.get(), &addAsTask) != IDOK)
        return;
    // NewData returns -1 on failure.
    if (doc->NewData(record.get()) == -1) {
        Tell(IDS_10056, this);
        return;
    }
    // A task the dialog added is read with the month; the new record alone
    // is added otherwise.
    if (addAsTask)
        LoadMonth();
    else
        AddRecord(record.get());
}

void CMonthView::NewPrimaryTask()
{
    CWVCellData* cell = Grid->GetSelectedCell();
    if (!cell)
        return;
    CTrellaneDoc* doc = theDoc;
    if (!doc) {
        Tell(IDS_10056, this);
        return;
    }
    // The task date is the cell's day at midnight.
    const COleDateTime day(cell->GetDate().GetYear(), cell->GetDate().GetMonth(), cell->GetDate().GetDay(), 0, 0, 0);
    auto task = std::make_unique<CPrimaryTask>();
    task->TaskDate = day;
    std::unique_ptr<CBaseData> addedSchedule;
    // A missing task dialog slot returns silently. The dialog may hand back an extra record in
    // addedSchedule, which is shown beside the task.
    const auto& slot = ShellHooks().runTaskDlg;
    if (!slot || slot(this, TRUE, task.get(), &day, &addedSchedule) != IDOK)
        return;
    // Any result other than 0 from NewData counts as failure here.
    if (doc->NewData(task.get()) != 0) {
        Tell(IDS_10056, this);
        return;
    }
    AddRecord(task.get());
    if (addedSchedule)
        AddRecord(addedSchedule.get());
}

void CMonthView::NewPlog()
{
    CWVCellData* cell = Grid->GetSelectedCell();
    CTrellaneDoc* doc = theDoc;
    // A missing cell, document or dialog factory returns without a message.
    if (!cell || !doc || !ShellHooks().createPlogEntryDlg)
        return;
    std::unique_ptr<IPlogEntryDlg> dialog = ShellHooks().createPlogEntryDlg(this, TRUE);
    if (!dialog)
        return;
    auto plog = std::make_unique<CPlog>();
    const COleDateTime now = Now();
    // The record's date is the cell's day at the current time of day.
    const COleDateTime date = DayAtTimeOf(cell->GetDate(), now);
    plog->SetCreateTime(date);
    plog->SetModifyTime(now);
    dialog->SetPlog(plog.get());
    dialog->SetDate(date);
    if (dialog->DoModal() != IDOK)
        return;
    // An empty content is replaced by the text of IDS_10222 before storing.
    if (plog->Group.Content.isEmpty())
        plog->Group.Content = StringTableText(IDS_10222);
    if (doc->NewData(plog.get()) == -1) {
        Tell(IDS_10056, this);
        return;
    }
    // Attached files are saved only after the record itself was stored.
    dialog->SaveAttachedFiles();
    AddRecord(plog.get());
}

// ---------------------------------------------------------------------------
// Edit and delete

void CMonthView::EditRecord(CWVCellDataItem* item)
{
    CTrellaneDoc* doc = theDoc;
    CMonthItemData* data = EntryData(item);
    if (!doc || !data)
        return;
    // An entry without a record copy shows message 10044.
    if (!data->Record) {
        Tell(IDS_10044, this);
        return;
    }
    // Two copies are made. The dialog edits copy, while opened keeps the state as it was opened,
    // for the unchanged check below.
    std::unique_ptr<CBaseData> copy(CTrellaneDoc::CreateDataCopy(data->Record->GetDataType(), data->Record));
    const std::unique_ptr<CBaseData> opened(CTrellaneDoc::CreateDataCopy(data->Record->GetDataType(), data->Record));
    if (!copy || !opened)
        return;
    int answer = IDCANCEL;
    std::unique_ptr<IPlogEntryDlg> plogDialog;
    auto& hooks = ShellHooks();
    // Any other record kind returns without opening a dialog.
    switch (copy->GetDataType()) {
    case DT_PRIMARYTASK:
        if (hooks.runTaskDlg)
            answer = hooks.runTaskDlg(this, FALSE, copy.get(), nullptr, nullptr);
        break;
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE: {
        BOOL addAsTask = FALSE;
        answer = RunAppointmentDlg(this, FALSE, static_cast<CSchedule*>(copy.get()), &addAsTask);
        break;
    }
    case DT_PLOG:
        if (hooks.createPlogEntryDlg)
            plogDialog = hooks.createPlogEntryDlg(this, FALSE);
        if (plogDialog) {
            plogDialog->SetPlog(copy.get());
            answer = plogDialog->DoModal();
        }
        break;
    default:
        return;
    }
    if (answer != IDOK)
        return;
    // Saved as it was (the dialog kept its modification time): nothing is
    // written.
    if (copy->GetModifyTime() == opened->GetModifyTime() && SameStoredRecord(*copy, *opened))
        return;
    // The modification time is stamped only when something changed, just before writing.
    copy->SetModifyTime(Now());
    if (doc->UpdateData(copy.get()) == -1) {
        Tell(IDS_10057, this);
        return;
    }
    // Attached files are saved only after the update succeeded.
    if (plogDialog)
        plogDialog->SaveAttachedFiles();
    // Text and day may have changed: the month is read again.
    LoadMonth();
}

void CMonthView::DeleteRecord(CWVCellDataItem* item)
{
    CTrellaneDoc* doc = theDoc;
    CMonthItemData* data = EntryData(item);
    // A null item returns silently. An item without a record copy shows message 10046 instead.
    if (!doc || !item)
        return;
    if (!data || !data->Record) {
        Tell(IDS_10046, this);
        return;
    }
    // A series gets question 10119, any other record 10047. RemoveData is given the record itself,
    // so a series is removed as a whole, not just this occurrence.
    const bool series = IsSeries(data->Record);
    if (Ask(series ? IDS_10119 : IDS_10047, this) != IDOK)
        return;
    // Any nonzero result from RemoveData leaves the grid untouched, with no message.
    if (doc->RemoveData(data->Record) != 0)
        return;
    // The entry leaves the grid at once, and LoadMonth then refills the month from the document.
    Grid->RemoveItem(item->GetId());
    LoadMonth();
}

// ---------------------------------------------------------------------------
// Record clipboard

void CMonthView::CopyToClipboard(bool cut)
{
    CTrellaneDoc* doc = theDoc;
    const CMonthItemData* data = EntryData(SelectedEntry());
    if (!doc || !data || !data->Record)
        return;
    // The clipboard is emptied first, so it holds only this record afterwards.
    doc->ClearClipboardData();
    // A cut remembers the occurrence it came from (its start, which a later
    // day of a multi-day occurrence shares).
    COleDateTime occurrence;
    // A copy carries a null occurrence date; only a cut records where it came from.
    occurrence.SetStatus(COleDateTime::null);
    if (cut)
        occurrence = data->OccurrenceStart;
    // Flag 1 marks a cut, 0 a copy.
    doc->AddClipboardData(data->Record, cut ? 1 : 0, occurrence);
}

void CMonthView::PasteData(int dataType)
{
    CTrellaneDoc* doc = theDoc;
    // An empty record clipboard pastes nothing.
    if (!doc || doc->GetClipboardList().IsEmpty())
        return;
    // Focus is taken before the reload, so RestoreFocus can hand it back at the end.
    QWidget* focus = QApplication::focusWidget();
    CWVCellData* cell = Grid->GetSelectedCell();
    // The target day is the selected cell's date, or the grid's current date when no cell is
    // selected.
    const COleDateTime day = cell ? cell->GetDate() : Grid->GetCurrentDate();
    const COleDateTime now = Now();
    const COleDateTime targetStart = HalfHourOf(day, now);

    // The loop walks a snapshot of the clipboard's pointers; the records themselves stay the
    // clipboard's.
    std::vector<CBaseData*> sources(doc->GetClipboardList().begin(), doc->GetClipboardList().end());
    for (CBaseData* source : sources) {
        const int sourceType = source->GetDataType();
        // A clipboard record with a key counts as cut. A successful paste clears that key below,
        // so pasting it again makes a copy.
        const bool cut = !source->GetGUIDKey().isEmpty();
        // A cut record of the target's kind moves in place: it keeps its key
        // and every field but its date.
        const bool moveInPlace = cut && !IsSeries(source) && sourceType == dataType;
        // A move in place copies the source, key included. Anything else starts as a fresh record
        // of the target kind.
        std::unique_ptr<CBaseData> record(moveInPlace ? CTrellaneDoc::CreateDataCopy(sourceType, source)
                                                      : CTrellaneDoc::CreateDataCopy(dataType));
        if (!record)
            continue;
        if (!moveInPlace) {
            // A fresh record gets now as CreateTime and takes the source's first string field; a
            // source without one leaves it empty.
            record->SetCreateTime(now);
            if (QString* text = record->GetString(0)) {
                const QString* from = source->GetString(0);
                *text = from ? *from : QString();
            }
        }
        record->SetModifyTime(now);

        // Only appointment, daily-record and task targets are pasted. DT_GOOGLESCHEDULE and other
        // types fall to the skip at the end.
        if (dataType == DT_SCHEDULE) {
            auto* s = static_cast<CSchedule*>(record.get());
            if (IsScheduleKind(sourceType)) {
                const auto* from = static_cast<const CSchedule*>(source);
                // The source's time, cut to the half hour, is kept on the target day, and so is
                // its length. For example, 09:15–10:45 becomes 09:00–10:30. A result of
                // 00:00–23:59 marks it all-day.
                s->StartTime = HalfHourOf(day, from->StartTime);
                s->EndTime = s->StartTime + (from->EndTime - from->StartTime);
                s->Allday = s->StartTime.GetHour() == 0 && s->StartTime.GetMinute() == 0
                                    && s->EndTime.GetHour() == 23 && s->EndTime.GetMinute() == 59
                                ? 1
                                : 0;
            } else {
                // A task or daily record pasted as an appointment gets the current half hour and
                // 29 minutes. For example, at 14:47 it runs 14:30–14:59.
                s->StartTime = targetStart;
                s->EndTime = targetStart + COleDateTimeSpan(0, 0, 29, 0);
            }
        } else if (dataType == DT_PLOG) {
            // A daily record pasted onto its own day is skipped.
            if (sourceType == DT_PLOG && IsSameDay(source->GetCreateTime(), day))
                continue;
            // The record lands on the target day at the current time, and a daily-record source
            // also hands over its Group.
            record->SetCreateTime(DayAtTimeOf(day, now));
            if (sourceType == DT_PLOG)
                static_cast<CPlog*>(record.get())->Group = static_cast<const CPlog*>(source)->Group;
        } else if (dataType == DT_PRIMARYTASK) {
            // A task pasted onto its own TaskDate day is skipped.
            if (sourceType == DT_PRIMARYTASK && IsSameDay(static_cast<const CPrimaryTask*>(source)->TaskDate, day))
                continue;
            auto* t = static_cast<CPrimaryTask*>(record.get());
            // TaskDate is the target day at midnight; only a task source hands over its status and
            // priority.
            t->TaskDate = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 0, 0, 0);
            if (sourceType == DT_PRIMARYTASK) {
                const auto* from = static_cast<const CPrimaryTask*>(source);
                t->Status = from->Status;
                t->Priority = from->Priority;
            }
        } else {
            continue;
        }

        // The new record is stored first; the cut source leaves its place only
        // once that succeeded, so a failure loses nothing.
        if (moveInPlace) {
            // The in-place move rewrites the cut record under its own key.
            if (doc->UpdateData(record.get()) == -1) {
                Tell(IDS_10056, this);
                continue;
            }
        } else {
            // The key is cleared before insertion, so the new record does not carry the source's
            // key.
            record->SetGUIDKey(QString());
            if (doc->NewData(record.get()) == -1) {
                Tell(IDS_10056, this);
                continue;
            }
            // When releasing the cut source fails, the source keeps its key and date.
            if (cut && !ReleaseCutSource(*doc, *source))
                continue;
        }
        if (cut) {
            // A pasted cut source loses its key and, for a task or daily record, its date, so it
            // now counts as a copy.
            source->SetGUIDKey(QString());
            if (sourceType == DT_PRIMARYTASK)
                static_cast<CPrimaryTask*>(source)->TaskDate = kNoDate;
            else if (sourceType == DT_PLOG)
                source->SetCreateTime(kNoDate);
        }
    }
    // One reload follows all pasted records.
    LoadMonth();
    RestoreFocus(focus);
}

// ---------------------------------------------------------------------------
// Drag and drop inside the grid

void CMonthView::OnUMDragStart(int cellIndex)
{
    CWVCellData* cell = Grid->FindCell(cellIndex);
    // The dragged entry is the cell's selected entry; without a record copy no drag starts.
    const CMonthItemData* data = EntryData(cell ? cell->GetSelectedItem() : nullptr);
    if (!data || !data->Record)
        return;
    QByteArray payload;
    try {
        MonthGridDragData drag;
        drag.cellIndex = cellIndex;
        // The drag names this view's window, so a drop from another window can be rejected.
        drag.window = DragSourceIds().IdOf(this).value;
        payload = WriteMonthGridDragData(drag);
    } catch (const std::exception& e) {
        // A failed serialization is logged at level 3, with its message cut to 256 bytes, and no
        // drag starts.
        theLog.Log("CMonthView::OnUMDragStart", __LINE__, 3, "%s", QByteArray(e.what()).left(256).constData());
        return;
    }
    if (const auto& runner = MonthDragRunner())
        runner(this, payload);
    else
        RunDragItem(this, payload);
}

LRESULT CMonthView::OnUMDropItem(const QByteArray* payload, int targetIndex)
{
    MonthGridDragData drag;
    // An unreadable payload, or one from another window, returns 0.
    if (!payload || !ReadMonthGridDragData(*payload, drag) || drag.window != DragSourceIds().IdOf(this).value)
        return 0;
    CWVCellData* target = Grid->FindCell(targetIndex);
    CWVCellData* source = Grid->FindCell(drag.cellIndex);
    // The source cell's selected entry is taken as the dragged one.
    CWVCellDataItem* item = source ? source->GetSelectedItem() : nullptr;
    if (!target || !item)
        return 0;
    // Back on its own day: nothing to do, nothing to ask.
    if (target == source)
        return 1;
    const COleDateTime targetDay = target->GetDate();
    const int moved = MoveRecord(source, targetDay, item);
    // On success the target day becomes the selected cell.
    if (moved)
        Grid->SelectCell(Grid->FindCellByDate(targetDay));
    Grid->update();
    return moved;
}

int CMonthView::MoveRecord(CWVCellData* source, const COleDateTime& targetDay, CWVCellDataItem* item)
{
    const CMonthItemData* data = EntryData(item);
    if (!source || !data || !data->Record)
        return 0;
    CTrellaneDoc* doc = theDoc;
    if (!doc) {
        Tell(IDS_10057, this);
        return 0;
    }
    const CBaseData* record = data->Record;
    // The move works on a copy; the entry's own record is not changed.
    std::unique_ptr<CBaseData> copy(CTrellaneDoc::CreateDataCopy(record->GetDataType(), record));
    if (!copy)
        return 0;
    if (IsSeries(record)) {
        // Question 10117 is asked before a series occurrence is split off; cancelling returns 0.
        if (Ask(IDS_10117, this) != IDOK)
            return 0;
        // This occurrence leaves the series as a record of its own on the
        // target day; the exception names the occurrence by its start.
        int stored = 0;
        if (auto* s = dynamic_cast<CSchedule*>(copy.get())) {
            // The copy keeps the occurrence's times and length on the target day. For example, an
            // occurrence from 09:00 to 10:30 dropped on another day becomes 09:00–10:30 there.
            // setTimes is FALSE, so StoreScheduleOccurrenceMask keeps these times.
            s->StartTime = DayAtTimeOf(targetDay, data->OccurrenceStart);
            s->EndTime = s->StartTime + (data->OccurrenceEnd - data->OccurrenceStart);
            stored = StoreScheduleOccurrenceMask(doc, record, copy.get(), data->OccurrenceStart, TRUE, FALSE, 0);
        } else if (auto* t = dynamic_cast<CPrimaryTask*>(copy.get())) {
            // The task copy keeps its TaskDate's time on the target day.
            t->TaskDate = DayAtTimeOf(targetDay, t->TaskDate);
            stored = StoreTaskOccurrenceMask(doc, record, copy.get(), data->OccurrenceStart, FALSE);
        }
        // A failed store has already shown its message, so this only returns 0.
        if (!stored)
            return 0;
    } else {
        // A single record dropped on the day it already stands on counts as moved and writes
        // nothing.
        if (IsSameDay(RecordDate(record), targetDay))
            return 1;
        copy->SetModifyTime(Now());
        if (auto* s = dynamic_cast<CSchedule*>(copy.get())) {
            // The start moves to the target day; the end keeps the length.
            const COleDateTimeSpan length = s->EndTime - s->StartTime;
            s->StartTime = DayAtTimeOf(targetDay, s->StartTime);
            s->EndTime = s->StartTime + length;
        } else if (auto* t = dynamic_cast<CPrimaryTask*>(copy.get())) {
            t->TaskDate = DayAtTimeOf(targetDay, t->TaskDate);
        } else {
            // A daily record moves by its CreateTime, keeping the time of day.
            copy->SetCreateTime(DayAtTimeOf(targetDay, copy->GetCreateTime()));
        }
        if (doc->UpdateData(copy.get()) == -1) {
            Tell(IDS_10057, this);
            return 0;
        }
    }
    // The month is reloaded after either kind of move.
    LoadMonth();
    return 1;
}
