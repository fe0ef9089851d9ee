// The schedule pane's changes: adding, changing, deleting, the record
// clipboard, drops and drags.
#include "views/calendar/ScheduleView.h"

#include <QApplication>
#include <QMenu>
#include <QSet>

#include <functional>
#include <memory>

#include "data/DataType.h"
#include "data/GoogleSchedule.h"
#include "data/MaskSource.h"
#include "data/PrimaryTask.h"
#include "data/RepeatExpand.h"
#include "data/Schedule.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/UserPrompt.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/MenuTable.h"
#include "ui/ShellHooks.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/OccurrenceException.h"
#include "views/calendar/PaneDays.h"
#include "views/calendar/PaneEditing.h"
#include "views/calendar/QdScheduleCtrl.h"
#include "views/calendar/ViewNavigation.h"

namespace {
std::function<void(QWidget*, const QByteArray&)>& ScheduleDragRunner()
{
    static std::function<void(QWidget*, const QByteArray&)> runner;
    return runner;
}

int Tell(int id, QObject* parent)
{
    return CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOk, parent);
}

bool Ask(int id, QObject* parent)
{
    return CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOkCancel, parent) == IDOK;
}

COleDateTime DayOf(const COleDateTime& t)
{
    return COleDateTime(PaneDayNumber(t));
}

COleDateTime Now()
{
    return COleDateTime::GetCurrentTime();
}

bool IsAt(const COleDateTime& t, int hour, int minute)
{
    return t.GetHour() == hour && t.GetMinute() == minute;
}

std::unique_ptr<CSchedule> CopyOf(const CBaseData* record)
{
    return std::unique_ptr<CSchedule>(
        static_cast<CSchedule*>(CTrellaneDoc::CreateDataCopy(record->GetDataType(), record)));
}

// One minute in days, and 29 minutes.
const COleDateTimeSpan kMinutes29(29.0 / 1440.0);
} // namespace

void CScheduleView::SetDragRunner(std::function<void(QWidget*, const QByteArray&)> runner)
{
    ScheduleDragRunner() = std::move(runner);
}

int CScheduleView::RunRepeatChoice(BOOL deleteMode)
{
    const auto& slot = ShellHooks().runRepeatChoice;
    return slot ? slot(this, deleteMode) : -1;
}

int CScheduleView::RunCarryOver(CBaseData* series, const COleDateTime* date)
{
    const auto& slot = ShellHooks().runSeriesCarryOver;
    return slot ? slot(this, 3, series, date) : 1;
}

QObject* CScheduleView::HoldingView() const
{
    return HoldingPlannerView(this);
}

void CScheduleView::PostReloadTaskToCurrentView()
{
    PostToCurrentView(this, UM_RELOAD_TASK);
}

// Rounds the current time down to the half hour and puts it on the given day's date: at 14:47 it
// gives that day at 14:30, at 14:12 it gives 14:00.
COleDateTime CScheduleView::CurrentHalfHourOn(const COleDateTime& day) const
{
    const COleDateTime now = Now();
    return COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), now.GetHour(), now.GetMinute() < 30 ? 0 : 30, 0);
}

// --- adding ----------------------------------------------------------------------

int CScheduleView::OnGridAdd(const ScheduleCtrlEvent* event)
{
    // The grid already shows the new appointment; from here on it either gets stored and linked to
    // an entry, or it is taken off again.
    SendMessage(this, UM_SCHEDCTRL_EDITING, 0, 0);
    CTrellaneDoc* doc = Doc();
    if (!doc || !event)
        return 0;
    // Built from the grid's event as a one-off local record, stamped created and modified now.
    auto record = std::make_unique<CSchedule>();
    const COleDateTime now = Now();
    record->Content = event->subject;
    record->SetModifyTime(now);
    record->SetCreateTime(now);
    record->StartTime = COleDateTime(event->begin);
    record->EndTime = COleDateTime(event->end);
    record->Allday = event->allDay ? 1 : 0;
    record->Repeat = 0;
    if (doc->NewData(record.get()) == -1) {
        // The appointment must not stay on screen looking stored.
        Tell(10056, this);
        PostRemoveAppointment(event->index);
        return 0;
    }
    // The entry keeps its own record copy, so the table does not depend on `record`, which is
    // freed when this method returns.
    const Occurrence occurrence{record->StartTime, record->EndTime};
    auto entry = std::make_unique<Entry>();
    entry->item = std::make_unique<CItemData>(record->Content, CopyOf(record.get()).release(), TRUE);
    entry->item->Index = event->index;
    entry->occurrence = occurrence;
    // Entry ids come from a counter. The grid stores only the id as the appointment's data value,
    // and EntryOfAppointment looks it up here.
    const int id = m_nextEntryId++;
    m_entries[id] = std::move(entry);
    m_ctrl->SetAppointData(event->index, id);
    // Only the day view (kind 1) has the list, so it gets the same record there.
    if (m_kind == 1)
        AddListItem(record.get(), occurrence);
    return 1;
}

// Uses the grid's selection when there is one. With no selection, or an empty one, it uses the
// current half hour on the first visible day, 29 minutes long: for example 9:00 to 9:29.
int CScheduleView::AddAtSelection(int kind)
{
    COleDateTime start;
    COleDateTime end;
    bool set = false;
    if (IsGridShown() && m_ctrl && m_ctrl->HasControl()) {
        start = COleDateTime(m_ctrl->SelectStartTime());
        end = COleDateTime(m_ctrl->SelectEndTime());
        set = true;
    }
    if (!set || start == end) {
        start = CurrentHalfHourOn(m_rangeStart);
        end = start + kMinutes29;
    }
    // A selection from 0:00 to 23:59 counts as all-day, which is how a whole-day selection in the
    // grid ends.
    const BOOL allDay = IsAt(start, 0, 0) && IsAt(end, 23, 59);
    const int result = AddScheduleByDialog(start, end, allDay, kind);
    FocusControl();
    return result;
}

int CScheduleView::AddFromPopup(const COleDateTime& begin, const COleDateTime& end, int kind)
{
    // Here all-day means both ends fall at 0:00 (midnight to midnight), unlike the 23:59 end that
    // AddAtSelection checks for.
    const BOOL allDay = IsAt(begin, 0, 0) && IsAt(end, 0, 0);
    const int result = AddScheduleByDialog(begin, end, allDay, kind);
    FocusControl();
    return result;
}

int CScheduleView::AddScheduleByDialog(const COleDateTime& start, const COleDateTime& end, BOOL allDay, int kind)
{
    CTrellaneDoc* doc = Doc();
    if (!doc)
        return 0;
    // Kind 1 is always local and kind 0 follows the document's default calendar. Any other kind
    // makes a Google schedule and opens the Google dialog.
    const bool local = kind == 1 || (kind == 0 && doc->IsDefaultCalendarLocal());
    std::unique_ptr<CSchedule> record(local ? new CSchedule() : new CGoogleSchedule());
    record->Allday = allDay ? 1 : 0;
    record->StartTime = start;
    record->EndTime = end;
    // With no dialog hook installed the answer stays IDCANCEL, so nothing is stored.
    int answer = IDCANCEL;
    BOOL addAsTask = FALSE;
    if (local) {
        if (const auto& slot = ShellHooks().runScheduleDlg)
            answer = slot(this, TRUE, record.get(), start, end, FALSE, &addAsTask);
    } else if (const auto& slot = ShellHooks().runGoogleScheduleDlg) {
        answer = slot(this, record.get(), start, FALSE);
    }
    if (answer != IDOK) {
        // Dropping the grid's selection after a cancel keeps a stale selection from staying on
        // screen.
        if (m_ctrl)
            m_ctrl->SetAppointSelect(-1);
        return 0;
    }
    if (addAsTask)
        PostReloadTaskToCurrentView();
    if (doc->NewData(record.get()) == -1) {
        Tell(10056, this);
        return 0;
    }
    // Records that miss the shown days are stored but not drawn.
    if (IsRecordTouchingRange(record.get())) {
        // A series, or a record whose own days begin after or end before the shown days, goes
        // through the repeat expander, which calls AddOccurrence per shown piece. Any other record
        // is added as one occurrence.
        const bool expand = record->Repeat != 0 || PaneDayNumber(record->EndTime) < PaneDayNumber(m_rangeStart)
                            || PaneDayNumber(record->StartTime) > PaneDayNumber(m_rangeEnd);
        if (expand)
            ExpandScheduleRepeat(m_rangeStart, m_rangeEnd, record.get(), this);
        else
            AddOccurrence(record->StartTime, record->EndTime, m_rangeStart, m_rangeEnd, record.get());
        // A timed appointment is scrolled to; saving an all-day one keeps
        // the rows where the user left them.
        if (record->Allday == 0 && m_scrollRow > 0 && m_ctrl)
            m_ctrl->SetScrollPosition(short(m_scrollRow));
    }
    return 1;
}

// --- changing -----------------------------------------------------------------------

int CScheduleView::OnGridModify(const ScheduleCtrlEvent* event)
{
    SendMessage(this, UM_SCHEDCTRL_EDITING, 0, 0);
    CTrellaneDoc* doc = Doc();
    // Events for appointments with no entry in this pane's table are ignored.
    const Entry* entry = event ? EntryOfAppointment(event->index) : nullptr;
    if (!doc || !entry)
        return 0;
    auto* record = dynamic_cast<CSchedule*>(entry->item->Record);
    if (!record)
        return 0;
    // Copied by value because RequestReload later replaces the entries this points into.
    const Occurrence occ = entry->occurrence;
    COleDateTime begin(event->begin);
    COleDateTime end(event->end);
    BOOL allDay = event->allDay;
    // Going by how DaysBetweenDates is used below (start to end), a counts days from the
    // occurrence's first day to the new begin, and b from its last day. Example: for an occurrence
    // from Mon 10:00 to Wed 12:00, the Mon piece moved to begin 9:00 and still ending 23:59 gives
    // a=0 and b<0; it is kept, with the end reset to Wed 12:00.
    if (PaneDayNumber(occ.start) != PaneDayNumber(occ.end)) {
        // A piece of a multi-day occurrence: only its open end may move.
        const int a = DaysBetweenDates(occ.start, begin);
        const int b = DaysBetweenDates(occ.end, begin);
        bool refused = false;
        // The begin now lands on an inner day of the span, which a piece cannot express, so the
        // edit is refused and the reload redraws the old state.
        if (a >= 1 && b < 0) {
            refused = true;
        } else if (a == 0 && b < 0) {
            refused = !IsAt(end, 23, 59);
            end = occ.end;
        } else if (a >= 1 && b == 0) {
            // On the last day's piece only the end may change: its start must stay at 0:00, and
            // the stored begin goes back to the occurrence's.
            refused = !IsAt(begin, 0, 0);
            begin = occ.start;
        }
        if (refused) {
            RequestReload();
            return 0;
        }
        // A piece's all-day flag from the grid is ignored; the record's own flag stays.
        allDay = record->Allday;
    }
    int result = 0;
    if (record->Repeat == 0) {
        // A one-off is written as a changed copy. Whether the update succeeds or fails, the reload
        // redraws from the document.
        auto changed = CopyOf(record);
        changed->Content = event->subject;
        changed->SetModifyTime(Now());
        changed->StartTime = begin;
        changed->EndTime = end;
        changed->Allday = allDay ? 1 : 0;
        result = doc->UpdateData(changed.get());
        if (result == -1)
            Tell(10057, this);
        RequestReload();
        return result;
    }
    // With no choice hook the answer is -1, which acts as a cancel.
    const int choice = RunRepeatChoice(FALSE);
    if (choice < 0) {
        RequestReload();
        return 0;
    }
    auto series = CopyOf(record);
    result = ApplySeriesChange(series.get(), occ, begin, end, event->subject, allDay, choice);
    RequestReload();
    return result;
}

int CScheduleView::ApplySeriesChange(CSchedule* series, const Occurrence& occurrence, const COleDateTime& begin,
                                     const COleDateTime& end, const QString& subject, BOOL allDay, int choice)
{
    CTrellaneDoc* doc = Doc();
    if (!doc || !series)
        return 0;
    // Occurrence masks and splits are keyed by the occurrence's day at midnight, not by its time.
    const COleDateTime occDay = DayOf(occurrence.start);
    // This occurrence only: a changed copy of the series is stored against that day's mask, and
    // storeNew makes the copy a record of its own.
    if (choice == 0) {
        auto copy = CopyOf(series);
        copy->Content = subject;
        copy->StartTime = begin;
        copy->EndTime = end;
        copy->Allday = allDay ? 1 : 0;
        return AddOccurrenceMask(series, copy.get(), occDay, TRUE, FALSE, 0, FALSE);
    }
    // From this one on: the carry-over step must answer exactly 1. The copy's repetition then
    // starts at the new begin, and the old series is cut at the occurrence's day.
    if (choice == 2) {
        if (RunCarryOver(series, &occDay) != 1)
            return 0;
        auto copy = CopyOf(series);
        copy->Content = subject;
        copy->StartTime = begin;
        copy->EndTime = end;
        copy->Allday = allDay ? 1 : 0;
        copy->RepeatStartDate = begin;
        return SplitSeriesFrom(series, copy.get(), occDay, 0);
    }
    // The whole series goes ahead on any nonzero carry-over answer. Without a hook the answer is
    // 1.
    if (RunCarryOver(series, nullptr) == 0)
        return 0;
    // The whole series: its days stay, it takes the new time of day and
    // length.
    const COleDateTime start = DayAtTimeOf(series->StartTime, begin);
    series->EndTime = start + (end - begin);
    series->StartTime = start;
    series->RepeatStartDate = DayAtTimeOf(series->RepeatStartDate, begin);
    series->Content = subject;
    series->Allday = allDay ? 1 : 0;
    series->SetModifyTime(Now());
    if (doc->UpdateData(series) == -1) {
        Tell(10057, this);
        return 0;
    }
    return 1;
}

void CScheduleView::ModifySelected()
{
    if (!IsGridShown()) {
        const auto selected = SelectedListRecords();
        if (selected.isEmpty()) {
            Tell(10044, this);
            return;
        }
        // In the list only the first selected row is edited.
        ModifyScheduleRecord(selected.first().first, selected.first().second);
        return;
    }
    const int index = m_ctrl ? m_ctrl->GetAppointSelect() : -1;
    // Appointment indexes below 1 are treated as no selection.
    const Entry* entry = index > 0 ? EntryOfAppointment(index) : nullptr;
    if (!entry) {
        Tell(10044, this);
        return;
    }
    ModifyScheduleRecord(entry->item->Record, entry->occurrence);
}

void CScheduleView::ModifyScheduleRecord(CBaseData* base, const Occurrence& occurrence)
{
    CTrellaneDoc* doc = Doc();
    if (!doc) {
        Tell(10057, this);
        return;
    }
    auto* found = dynamic_cast<CSchedule*>(base);
    if (!found) {
        Tell(10044, this);
        return;
    }
    // Work on copies: the grid's own copies stay as they are until the
    // reload.
    auto record = CopyOf(found);
    // 1 (whole record) is the answer used for a one-off, so the one-off flows through the plain
    // update path below.
    int choice = 1;
    if (record->Repeat != 0) {
        choice = RunRepeatChoice(FALSE);
        if (choice < 0) {
            FocusControl();
            return;
        }
    }
    const COleDateTime occDay = DayOf(occurrence.start);
    std::unique_ptr<CSchedule> copy;
    CSchedule* edited = record.get();
    // For one occurrence (0) or this one on (2), the dialog opens on a copy placed on the
    // occurrence's day. The copy keeps the series' times of day and its day span: a series running
    // 22:00 to 01:00 of the next day gives occDay 22:00 to occDay+1 01:00.
    if (record->Repeat != 0 && choice != 1) {
        copy = CopyOf(record.get());
        copy->StartTime = DayAtTimeOf(occDay, record->StartTime);
        copy->EndTime = DayAtTimeOf(occDay + COleDateTimeSpan(double(DaysBetweenDates(record->StartTime,
                                                                                       record->EndTime))),
                                    record->EndTime);
        // Choice 0 strips the repetition so the dialog edits a single appointment; choice 2 keeps
        // it, restarting the series at this occurrence.
        if (choice == 0)
            ClearRepetition(copy.get());
        else
            copy->RepeatStartDate = copy->StartTime;
        edited = copy.get();
    }
    // What the dialog opened on, to tell a save that changed nothing.
    const auto opened = CopyOf(edited);
    int answer = IDCANCEL;
    BOOL addAsTask = FALSE;
    if (record->GetDataType() == DT_SCHEDULE) {
        if (const auto& slot = ShellHooks().runScheduleDlg)
            answer = slot(this, FALSE, edited, edited->StartTime, edited->EndTime, choice == 0 && copy, &addAsTask);
    } else if (const auto& slot = ShellHooks().runGoogleScheduleDlg) {
        answer = slot(this, edited, edited->StartTime, choice == 0 && copy);
    }
    if (answer != IDOK)
        return;
    if (addAsTask)
        PostReloadTaskToCurrentView();
    // The changes are stored according to the choice and the record's kind. A cancel above stores
    // nothing and does not reload.
    if (record->Repeat != 0 && choice == 0) {
        AddOccurrenceMask(record.get(), copy.get(), occDay, TRUE, FALSE, 0, FALSE);
    } else if (record->Repeat != 0 && choice == 2) {
        // Without a carry-over answer of 1 nothing is split, but the reload still runs.
        if (RunCarryOver(record.get(), &occDay) == 1)
            SplitSeriesFrom(record.get(), copy.get(), occDay, 0);
    } else if (SameStoredRecord(*edited, *opened)) {
        // Saved as it was: nothing is written, the appointment keeps its
        // modification time.
    } else if (record->Repeat == 0 || RunCarryOver(record.get(), nullptr) != 0) {
        edited->SetModifyTime(Now());
        if (doc->UpdateData(edited) == -1)
            Tell(10057, this);
    }
    RequestReload();
}

int CScheduleView::AddOccurrenceMask(CBaseData* record, CBaseData* newRecord, const COleDateTime& date,
                                     BOOL storeNew, BOOL setTimes, int dayOffset, BOOL reload)
{
    if (!record)
        return 0;
    // The mask is stored through the shared helper. `reload` asks for a posted reload, with the
    // focus given back to the grid, only when something was stored.
    const int result = StoreScheduleOccurrenceMask(Doc(), record, newRecord, date, storeNew, setTimes, dayOffset);
    if (result && reload)
        RequestReload(true);
    return result;
}

int CScheduleView::SplitSeriesFrom(CBaseData* base, CBaseData* newRecord, const COleDateTime& date, int dayOffset)
{
    CTrellaneDoc* doc = Doc();
    auto* series = dynamic_cast<CSchedule*>(base);
    if (!doc || !series) {
        Tell(10057, this);
        return 0;
    }
    // The old series ends on the day before the cut day (dayOffset 0), at its own end time. With
    // dayOffset 1 it ends on the cut day itself.
    const COleDateTime cut = DayAtTimeOf(DayOf(date) + COleDateTimeSpan(double(dayOffset - 1)), series->EndTime);
    // From the first occurrence on nothing of the series is left.
    std::unique_ptr<CSchedule> ended;
    // If the cut falls before the series' first start, no shortened copy is made and only null is
    // passed to StoreSeriesSplit.
    if (!(cut < series->StartTime)) {
        ended = CopyOf(series);
        ended->IsSetRepeatEndDate = 1;
        ended->RepeatEndDate = cut;
    }
    if (!StoreSeriesSplit(*doc, series, ended.get(), newRecord, Now())) {
        Tell(10057, this);
        return 0;
    }
    FocusControl();
    return 1;
}

// --- deleting -----------------------------------------------------------------------

int CScheduleView::DeleteAppointment(int index)
{
    if (!m_ctrl || m_ctrl->Appointments() < 1) {
        Tell(10051, this);
        return 0;
    }
    if (!Doc())
        return 0;
    // EntryOfAppointment gives null for an index with no entry, including -1 from an empty
    // selection.
    const Entry* entry = EntryOfAppointment(index);
    if (!entry) {
        Tell(10046, this);
        FocusControl();
        return 0;
    }
    const Occurrence occ = entry->occurrence;
    // Deleting works on a copy, because the reload that follows replaces the entry that owns the
    // grid's record.
    auto record = std::unique_ptr<CBaseData>(
        CTrellaneDoc::CreateDataCopy(entry->item->Record->GetDataType(), entry->item->Record));
    return DeleteScheduleRecord(record.get(), occ);
}

int CScheduleView::DeleteScheduleRecord(CBaseData* base, const Occurrence& occurrence)
{
    CTrellaneDoc* doc = Doc();
    auto* record = dynamic_cast<CSchedule*>(base);
    if (!record) {
        Tell(10046, this);
        FocusControl();
        return 0;
    }
    if (!doc)
        return 0;
    // A one-off only needs a confirmation before removal. A series first gets the repeat choice: 0
    // masks this occurrence, 2 cuts the series before it, anything else removes the whole record.
    if (record->Repeat == 0) {
        if (!Ask(10047, this)) {
            FocusControl();
            return 0;
        }
    } else {
        const int choice = RunRepeatChoice(TRUE);
        if (choice < 0) {
            FocusControl();
            return 0;
        }
        const COleDateTime occDay = DayOf(occurrence.start);
        if (choice == 0)
            return AddOccurrenceMask(record, nullptr, occDay, FALSE, FALSE, 0, TRUE);
        if (choice == 2) {
            // A carry-over answer other than 1 abandons the split but still reports 1.
            if (RunCarryOver(record, &occDay) != 1)
                return 1;
            SplitSeriesFrom(record, nullptr, occDay, 0);
            RequestReload(true);
            return 1;
        }
        // The whole series is removed only when the carry-over answer is positive.
        if (RunCarryOver(record, nullptr) <= 0)
            return 1;
    }
    doc->RemoveData(record);
    RequestReload(true);
    return 1;
}

void CScheduleView::DeleteSelected()
{
    if (IsGridShown()) {
        DeleteAppointment(m_ctrl ? m_ctrl->GetAppointSelect() : -1);
        return;
    }
    const auto selected = SelectedListRecords();
    if (selected.isEmpty()) {
        Tell(10046, this);
        return;
    }
    // Several list rows are removed as whole records after a single confirmation, series included,
    // with no repeat choice. A single row goes through DeleteScheduleRecord and gets the full
    // choice.
    if (selected.size() > 1) {
        if (!Ask(10121, this))
            return;
        if (CTrellaneDoc* doc = Doc()) {
            for (const auto& [record, occ] : selected)
                doc->RemoveData(record);
        }
    } else {
        auto record = CopyOf(selected.first().first);
        DeleteScheduleRecord(record.get(), selected.first().second);
    }
    RequestReload(true);
}

void CScheduleView::DeleteAllOfDay()
{
    if (!m_ctrl || m_ctrl->Appointments() < 1) {
        Tell(10051, this);
        return;
    }
    if (!Ask(10120, this))
        return;
    if (CTrellaneDoc* doc = Doc()) {
        QSet<QString> done;
        // Every entry in the pane's table is visited. A series shows one entry per occurrence, so
        // records are deduplicated by their key and each is removed once.
        for (const auto& [id, entry] : m_entries) {
            CBaseData* record = entry->item->Record;
            if (done.contains(record->GetGUIDKey()))
                continue;
            done.insert(record->GetGUIDKey());
            doc->RemoveData(record);
        }
    }
    // The screen is cleared directly, with no reload, since every record shown has just been
    // removed.
    ClearAll();
}

// --- clipboard -------------------------------------------------------------------------

void CScheduleView::CopyToClipboard(BOOL cut, int index)
{
    CTrellaneDoc* doc = Doc();
    if (!doc)
        return;
    if (IsGridShown()) {
        // An index of -1 means the grid's current selection.
        const int at = index == -1 && m_ctrl ? m_ctrl->GetAppointSelect() : index;
        const Entry* entry = EntryOfAppointment(at);
        if (!entry)
            return;
        doc->ClearClipboardData();
        // In the grid only a cut records the occurrence's day; a copy passes a zero date. List
        // rows always pass their occurrence's day.
        doc->AddClipboardData(entry->item->Record, cut ? 1 : 0,
                              cut ? DayOf(entry->occurrence.start) : COleDateTime(0.0));
        return;
    }
    const auto selected = SelectedListRecords();
    if (selected.isEmpty())
        return;
    doc->ClearClipboardData();
    for (const auto& [record, occ] : selected)
        doc->AddClipboardData(record, cut ? 1 : 0, DayOf(occ.start));
}

void CScheduleView::PasteFromClipboard()
{
    CTrellaneDoc* doc = Doc();
    if (!doc)
        return;
    // Prompts shown in the loop can take the focus, so the widget that had it is given it back at
    // the end.
    QWidget* hadFocus = QApplication::focusWidget();
    COleDateTime start;
    COleDateTime end;
    BOOL allDay = FALSE;
    if (IsGridShown() && m_ctrl && m_ctrl->HasControl()) {
        start = COleDateTime(m_ctrl->SelectStartTime());
        end = COleDateTime(m_ctrl->SelectEndTime());
        allDay = IsAt(start, 0, 0) && IsAt(end, 23, 59);
    }
    // A start outside the visible range, or a paste into the list, falls back to the current half
    // hour on the first visible day. In that case the end is computed per item below.
    if (!IsGridShown() || start < m_rangeStart || start > m_rangeEnd) {
        start = CurrentHalfHourOn(m_rangeStart);
        allDay = FALSE;
    }
    const COleDateTime now = Now();
    bool cutPasted = false;
    int lastType = 0;
    for (CBaseData* clip : doc->GetClipboardList()) {
        if (!clip)
            continue;
        lastType = clip->GetDataType();
        const auto* clipSchedule = dynamic_cast<const CSchedule*>(clip);
        auto schedule = std::make_unique<CSchedule>();
        schedule->StartTime = start;
        // Each pasted item keeps its own length when it is a schedule; anything else gets the
        // fixed 29-minute span.
        if (allDay)
            schedule->EndTime = end;
        else if (clipSchedule)
            schedule->EndTime = start + (clipSchedule->EndTime - clipSchedule->StartTime);
        else
            schedule->EndTime = start + kMinutes29;
        const QString* text = clip->GetString(0);
        schedule->Content = text ? *text : QString();
        schedule->Allday = allDay ? 1 : 0;
        schedule->SetCreateTime(now);
        schedule->SetModifyTime(now);
        // An item that still carries a key is a cut. Its source is masked, moved or removed, and
        // the key is cleared so a later paste of the same item only adds a new record.
        if (!clip->GetGUIDKey().isEmpty()) {
            cutPasted = true;
            const auto* task = dynamic_cast<const CPrimaryTask*>(clip);
            if (clipSchedule && clipSchedule->Repeat != 0) {
                AddOccurrenceMask(clip, nullptr, clip->GetCreateTime(), FALSE, FALSE, 0, FALSE);
            } else if (clip->GetDataType() == DT_SCHEDULE) {
                // The cut appointment moves: every field is kept under its
                // key, with the new times.
                auto moved = CopyOf(clip);
                moved->StartTime = schedule->StartTime;
                moved->EndTime = schedule->EndTime;
                moved->Allday = schedule->Allday;
                moved->SetModifyTime(now);
                if (doc->UpdateData(moved.get()) == -1)
                    Tell(10057, this);
                clip->SetGUIDKey(QString());
                continue;
            } else if (task && task->Repeat != 0) {
                StoreTaskOccurrenceMask(doc, clip, nullptr, clip->GetCreateTime(), FALSE);
            } else {
                doc->RemoveData(clip);
            }
            clip->SetGUIDKey(QString());
        }
        if (doc->NewData(schedule.get()) == -1)
            Tell(10056, this);
    }
    // Only the last item's type decides which other list is told to reload.
    if (cutPasted) {
        if (lastType == DT_PRIMARYTASK)
            SendMessage(HoldingView(), UM_RELOAD_TASK);
        else if (lastType == DT_PLOG)
            SendMessage(HoldingView(), UM_RELOAD_TODAYPLOG);
    }
    RequestReload();
    if (hadFocus)
        hadFocus->setFocus(Qt::OtherFocusReason);
}

// --- drops and drags ----------------------------------------------------------------

int CScheduleView::QuickAddSchedule(const COleDateTime& start, const COleDateTime& end, const QString& text,
                                    BOOL allDay)
{
    CTrellaneDoc* doc = Doc();
    if (!doc)
        return 0;
    CSchedule schedule;
    const COleDateTime now = Now();
    schedule.SetCreateTime(now);
    schedule.SetModifyTime(now);
    schedule.StartTime = start;
    schedule.EndTime = end;
    schedule.Content = text;
    schedule.Allday = allDay ? 1 : 0;
    schedule.Repeat = 0;
    if (doc->NewData(&schedule) == -1) {
        Tell(10056, this);
        return 0;
    }
    // The new record is stored in any case; the pane reloads only when the record shows in it.
    if (IsRecordTouchingRange(&schedule))
        RequestReload();
    return 1;
}

int CScheduleView::OnDropItem(const QByteArray* payload, LPARAM lParam)
{
    CTrellaneDoc* doc = Doc();
    if (!payload || !doc)
        return 0;
    const DragItemData data = ReadDragItemData(*payload);
    if (data.text.isEmpty())
        return 0;
    // The low word carries the minute of the day from midnight, with 0xFFFF meaning the all-day
    // row. The high word carries the 1-based day column. Example: high 3, low 570 gives the third
    // shown day, 9:30.
    const int low = int(lParam & 0xFFFF);
    const int high = int((quint32(lParam) >> 16) & 0xFFFF);
    BOOL allDay = FALSE;
    int minute = 0;
    if (IsGridShown()) {
        if (low == 0xFFFF)
            allDay = TRUE;
        else
            minute = low;
    } else {
        // A drop on the list has no time slot, so the current half hour is used.
        const COleDateTime now = Now();
        minute = now.GetHour() * 60 + (now.GetMinute() < 30 ? 0 : 30);
    }
    const COleDateTime day = m_rangeStart + COleDateTimeSpan(double(high > 0 ? high - 1 : 0));
    COleDateTime start;
    COleDateTime end;
    const int hour = minute / 60;
    // The drop snaps to a half-hour slot ending at :30:59 or :59:59. Minute 570 gives 9:30:00 to
    // 9:59:59.
    if (allDay) {
        start = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 0, 0, 0);
        end = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 23, 59, 59);
    } else if (minute % 60 < 30) {
        start = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour, 0, 0);
        end = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour, 30, 59);
    } else {
        start = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour, 30, 0);
        end = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour, 59, 59);
    }
    switch (data.dataType) {
    case DT_PRIMARYTASK:
    case DT_PLOG:
    case DT_WEEKLYVELLICOR:
    case DT_MAINTASK:
    case DT_GOAL:
    case DT_MISSION:
        // Items from other lists become a new appointment with their text. Their source window is
        // told when the add succeeds. The return is 0 whether or not the add succeeds.
        if (QuickAddSchedule(start, end, data.text, allDay)) {
            if (QWidget* source = DragSourceIds().WidgetOf(WindowId{data.sourceWindow}))
                PostMessage(source, UM_ITEM_COPIED, WPARAM(data.row), LPARAM(data.column));
        }
        RequestReload();
        return 0;
    case DT_SCHEDULE:
        break;
    default:
        return 0;
    }
    // A move inside this grid: the payload must come from this pane and name
    // one of its appointments.
    if (!IsGridShown() || DragSourceIds().WidgetOf(WindowId{data.sourceWindow}) != this)
        return 0;
    const Entry* entry = EntryOfAppointment(data.row);
    if (!entry)
        return 0;
    auto record = CopyOf(entry->item->Record);
    const Occurrence occ = entry->occurrence;
    const COleDateTimeSpan length =
        record->Allday ? COleDateTimeSpan(30.0 / 1440.0) : COleDateTimeSpan(record->EndTime - record->StartTime);
    const COleDateTime newEnd = allDay ? end : start + length;
    int result = 0;
    if (record->Repeat == 0) {
        record->Allday = allDay ? 1 : 0;
        record->StartTime = start;
        record->EndTime = newEnd;
        record->SetModifyTime(Now());
        if (doc->UpdateData(record.get()) == -1)
            Tell(10057, this);
        else
            result = 1;
    } else {
        const int choice = RunRepeatChoice(FALSE);
        if (choice < 0)
            return 0;
        // The dragged record's copy serves as the series, and its own text is kept as the subject.
        result = ApplySeriesChange(record.get(), occ, start, newEnd, record->Content, allDay, choice);
    }
    RequestReload();
    return result;
}

void CScheduleView::StartDragOut()
{
    CBaseData* record = nullptr;
    // List drags carry index 0, so a drop back into the grid finds no entry for them.
    int index = 0;
    if (IsGridShown()) {
        index = m_ctrl ? m_ctrl->GetAppointSelect() : -1;
        if (index < 1)
            return;
        const Entry* entry = EntryOfAppointment(index);
        if (!entry)
            return;
        record = entry->item->Record;
    } else {
        const auto selected = SelectedListRecords();
        if (selected.isEmpty())
            return;
        record = selected.first().first;
    }
    DragItemData data;
    data.row = index;
    data.column = index;
    data.dataType = DT_SCHEDULE;
    // This id is what OnDropItem compares against to recognise a move inside the same pane.
    data.sourceWindow = DragSourceIds().IdOf(this).value;
    const QString* text = record->GetString(0);
    data.text = text ? *text : QString();
    data.dayOffset = SelectedDayOffset();
    const QByteArray payload = WriteDragItemData(data, true);
    // A set runner (tests) takes the payload instead of a real drag.
    if (ScheduleDragRunner())
        ScheduleDragRunner()(this, payload);
    else
        RunDragItem(this, payload);
}

// --- menu and navigation -------------------------------------------------------------

void CScheduleView::ShowListMenu(const QPoint& globalPoint)
{
    // The list exists only in the day view, so other kinds show no menu.
    if (m_kind != 1)
        return;
    QMenu* menu = CreateTableMenu(156, 2, this);
    if (!menu)
        return;
    // Commands for a chosen record are enabled only with a selection, and adding only without one.
    const bool selected = m_list && m_list->GetSelectedCount() > 0;
    EnableMenuCommands(menu, {ID_SCHEDULE_MENU_MODIFY, ID_SCHEDULE_MENU_DELETE, ID_SCHEDULE_MENU_CUT, ID_SCHEDULE_MENU_COPY},
                       selected);
    EnableMenuCommands(menu, {ID_SCHEDULE_MENU_ADD}, !selected);
    CTrellaneDoc* doc = Doc();
    EnableMenuCommands(menu, {ID_SCHEDULE_MENU_PASTE}, doc && !doc->GetClipboardList().IsEmpty());
    if (!HasWritableGoogleCalendar(doc)) {
        if (QAction* a = FindMenuCommand(menu, ID_ADD_GOOGLE_SCHEDULE))
            menu->removeAction(a);
    }
    // The last separator and "Day 이동" are never offered here.
    QList<QAction*> actions = menu->actions();
    // The two trailing actions are removed only when the menu has more than six entries.
    if (actions.size() > 6) {
        menu->removeAction(actions.takeLast());
        menu->removeAction(actions.takeLast());
    }
    RouteMenuCommands(menu, this);
    menu->popup(globalPoint);
}

void CScheduleView::GoToDay(const COleDateTime& date)
{
    ShowDayInDayView(this, date);
}
