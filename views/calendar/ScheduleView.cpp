/*
 * Shows one day or one week of appointments in a schedule grid control and, in the day view, an
 * alternative list, and answers the messages the grid, the list and the buttons send. SetDate
 * fixes the shown range. LoadSchedules then queries the document for planner and Google schedules
 * in that range, orders them, and expands each one through ExpandRepeat or AddOccurrence into
 * per-day pieces. Each piece keeps a record copy in m_entries under an id stored as the control's
 * appointment data, and later messages map a grid index back through EntryOfAppointment. Reloads
 * and the initial scroll are queued so that they run once and after layout. Keys reach the view
 * through an application-wide event filter.
 */
#include "views/calendar/ScheduleView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QWheelEvent>

#include <cmath>

#include "common/LogWriter.h"
#include "data/DataType.h"
#include "data/GoogleSchedule.h"
#include "data/RepeatExpand.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WeekendColors.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "views/calendar/ExchangeSort.h"
#include "views/calendar/LoadMaskSource.h"
#include "views/calendar/OccurrenceException.h"
#include "views/calendar/PaneDays.h"
#include "views/calendar/PaneEditing.h"
#include "views/calendar/QdScheduleCtrl.h"

namespace {
constexpr UINT kListId = 0xFFFF;
constexpr COLORREF kPaneBack = MakeColorRef(225, 218, 209);

// Minutes since midnight, for example 09:45 gives 585. The grid takes appointment times in this
// form, and candidates are ordered by it.
int MinuteOfDay(const COleDateTime& t)
{
    return t.GetHour() * 60 + t.GetMinute();
}

} // namespace

CScheduleView::CScheduleView(QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
{
    // SetDate runs before m_ctrl exists, so here it only fixes the range and clears nothing. The
    // application filter lets eventFilter see key presses meant for the grid's child widgets.
    setFocusPolicy(Qt::StrongFocus);
    SetDate(COleDateTime::GetCurrentTime());
    qApp->installEventFilter(this);
}

CScheduleView::~CScheduleView()
{
    // The filter is on the application object, which outlives this view, so it must be removed
    // here.
    qApp->removeEventFilter(this);
    m_entries.clear();
}

CTrellaneDoc* CScheduleView::Doc() const
{
    return theDoc;
}

// --- set-up ------------------------------------------------------------------

void CScheduleView::SetViewKind(int kind)
{
    // Kind is the number of day columns handed to the grid: 1 is the day view, and anything else
    // is treated as a week starting on Sunday. The day view also restores its stored display type,
    // falling back to 0 when the value is missing or outside 0..4.
    m_kind = kind;
    SetDate(COleDateTime::GetCurrentTime());
    if (m_ctrl)
        m_ctrl->SetDisplayColumns(short(kind));
    if (kind == 1) {
        int type = 0;
        if (!Doc() || !Doc()->GetRegInt(QStringLiteral("ScheduleDayCtrlType"), &type) || type < 0 || type > 4)
            type = 0;
        m_displayType = type;
    }
}

void CScheduleView::SetDate(const COleDateTime& date)
{
    COleDateTime start = PaneDayStart(date);
    // GetDayOfWeek counts Sunday as 1, so a Wednesday (4) moves back 3 days to the Sunday that
    // starts its week.
    if (m_kind != 1)
        start = start - COleDateTimeSpan(double(start.GetDayOfWeek() - 1));
    // The shown appointments belong to the old range: they go before the
    // grid moves, rather than being laid out again on the new days only to
    // be replaced by the load that follows.
    if (start != m_rangeStart)
        ClearAll();
    m_rangeStart = start;
    // The day view ends on the same day; the week view ends at the end of the sixth day after
    // start, so the range spans seven days.
    m_rangeEnd = PaneDayEnd(start + COleDateTimeSpan(double(m_kind == 1 ? 0 : 6)));
    if (m_ctrl) {
        m_ctrl->SetYear(short(m_rangeStart.GetYear()));
        m_ctrl->SetMonth(short(m_rangeStart.GetMonth()));
        m_ctrl->SetDay(short(m_rangeStart.GetDay()));
    }
    if (m_list)
        m_list->SetBaseDate(m_rangeStart);
}

BOOL CScheduleView::CreateScheduleCtrl()
{
    // The control widget is made only once, but Create and ConfigureControl run on every call. The
    // list exists only in the day view and is made once.
    if (!m_ctrl) {
        m_ctrl = new CQdScheduleCtrl(this);
        m_ctrl->show();
    }
    if (!m_ctrl->Create(IDC_SCHEDULE_CTRL))
        return FALSE;
    ConfigureControl();
    if (m_kind == 1 && !m_list) {
        m_list = new CGXSmartListCtrl();
        m_list->SetMode(5);
        m_list->SetStyleFlags(true, true, true, false, true, true, true);
        m_list->Create(CGXSmartListCtrl::WS_VISIBLE_STYLE, QRect(), this, kListId);
        m_list->SetBaseDate(m_rangeStart);
    }
    LayoutChildren();
    return TRUE;
}

void CScheduleView::ConfigureControl()
{
    if (!m_ctrl)
        return;
    m_ctrl->SetTimeType(1);
    m_ctrl->SetDisplayColumns(short(m_kind));
    m_ctrl->SetTimeShowAll(FALSE);
    QStringList days;
    // Seven consecutive string-table entries give the column day names, joined with commas as the
    // control expects.
    for (int id = 10164; id <= 10170; ++id)
        days << StringTableText(id);
    m_ctrl->SetDayNames(days.join(QLatin1Char(',')));
    m_ctrl->SetMonthNames(QStringLiteral("1;2;3;4;5;6;7;8;9;10;11;12"));
    m_ctrl->SetHeaderLineBreak(TRUE);
    m_ctrl->SetClientColor(MakeColorRef(255, 255, 255));
    m_ctrl->SetTimeBackColor(MakeColorRef(241, 235, 229));
    m_ctrl->SetTitleBackColor(MakeColorRef(241, 235, 229));
    m_ctrl->SetTitleBackColor(MakeColorRef(241, 235, 229));
    m_ctrl->SetAlldayBackColor(MakeColorRef(207, 196, 185));
    m_ctrl->SetTimeType(1);
    m_ctrl->SetEnterKey(1);
    m_ctrl->SetDateFormat(QStringLiteral("M/n(d)"));
    m_ctrl->SetTimeTextWidth(75);
    m_ctrl->SetYear(short(m_rangeStart.GetYear()));
    m_ctrl->SetMonth(short(m_rangeStart.GetMonth()));
    m_ctrl->SetDay(short(m_rangeStart.GetDay()));
}

void CScheduleView::CreateButtons()
{
    static const struct {
        UINT id;
        int kind;
        UINT tip;
    } kButtons[] = {{ID_SCHEDULE_DELETE_DAY, 3, 10131},
                    {ID_SCHEDULE_DELETE, 2, 10130},
                    {ID_SCHEDULE_MODIFY, 1, 10129},
                    {ID_SCHEDULE_ADD, 0, 10128},
                    {ID_SCHEDULE_SWITCH, 14, 0}};
    for (const auto& b : kButtons) {
        // Ids already in m_buttons are skipped, so calling this again adds no duplicates. A tip of
        // 0 leaves the button without a tooltip.
        if (m_buttons.count(b.id))
            continue;
        auto* button = new CImageRgnButton(this, int(b.id));
        button->SetImage(b.kind, CSkinContext::Current().ButtonItemColorIndex());
        if (b.tip)
            button->SetToolTipId(b.tip);
        button->show();
        m_buttons[b.id] = button;
    }
    LayoutChildren();
}

CImageRgnButton* CScheduleView::GetButton(UINT id) const
{
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

void CScheduleView::EnableButtons(BOOL enable)
{
    // The switch button stays enabled; only the four editing buttons follow enable.
    for (UINT id : {ID_SCHEDULE_ADD, ID_SCHEDULE_MODIFY, ID_SCHEDULE_DELETE, ID_SCHEDULE_DELETE_DAY}) {
        if (CImageRgnButton* button = GetButton(id))
            button->setEnabled(enable != 0);
    }
}

void CScheduleView::SetCopyDataReady()
{
    if (m_ctrl)
        m_ctrl->SetCopyDataReady(TRUE);
}

bool CScheduleView::IsGridShown() const
{
    // Display types 0, 3 and 4 show the grid, and 1 and 2 show the list instead. The week view
    // always shows the grid.
    return m_kind != 1 || m_displayType == 0 || m_displayType == 3 || m_displayType == 4;
}

QWidget* CScheduleView::PaneList()
{
    return m_list;
}

void CScheduleView::FocusControl()
{
    // Focus goes to whichever of the grid and the list LayoutChildren made visible.
    if (IsGridShown()) {
        if (m_ctrl && m_ctrl->ControlWidget())
            m_ctrl->ControlWidget()->setFocus(Qt::OtherFocusReason);
    } else if (m_list) {
        m_list->setFocus(Qt::OtherFocusReason);
    }
}

void CScheduleView::OnInitialUpdate()
{
    LoadSchedules();
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // The half-hour row of the current time, counted from 1: 09:15 gives 19 and 09:45 gives 20. It
    // is never below 1, so the scroll is always left pending here.
    m_scrollRow = now.GetHour() * 2 + (now.GetMinute() < 30 ? 1 : 2);
    if (m_scrollRow >= 1 && m_ctrl)
        m_ctrl->SetScrollPosition(short(m_scrollRow));
    m_scrollPending = m_scrollRow >= 1;
    SchedulePendingScroll();
}

void CScheduleView::SchedulePendingScroll()
{
    if (!m_scrollPending)
        return;
    // Queued, so that the grid has taken its own new size first.
    QMetaObject::invokeMethod(this, [self = QPointer<CScheduleView>(this)] {
        if (self)
            self->ApplyPendingScroll();
    }, Qt::QueuedConnection);
}

void CScheduleView::ApplyPendingScroll()
{
    constexpr int kGridHeaderAndOneRow = 56 + 25;
    // The scroll stays pending until the view is visible, shows the grid, and the grid is taller
    // than its header and one row. Until then resizeEvent and showEvent keep retrying.
    if (!m_scrollPending || !m_ctrl || !isVisible() || !IsGridShown() || m_ctrl->height() <= kGridHeaderAndOneRow)
        return;
    m_scrollPending = false;
    m_ctrl->SetScrollPosition(short(m_scrollRow));
}

// --- loading -----------------------------------------------------------------

void CScheduleView::ClearAll()
{
    // The list cells and their occurrences are dropped together, so m_listOccurrences never keeps
    // items of an earlier load.
    if (m_ctrl)
        m_ctrl->ClearAppointments();
    m_entries.clear();
    if (m_list)
        m_list->DeleteAllCells();
    m_listOccurrences.clear();
}

bool CScheduleView::IsRecordTouchingRange(const CBaseData* record) const
{
    const auto* s = dynamic_cast<const CSchedule*>(record);
    if (!s)
        return false;
    // A repeating record widens its window to its repeat start and repeat end. The record counts
    // as touching unless the whole window lies before or after the shown range.
    COleDateTime start = s->StartTime;
    COleDateTime end = s->EndTime;
    if (s->Repeat != 0) {
        if (s->RepeatStartDate < start)
            start = s->RepeatStartDate;
        const COleDateTime repeatEnd = s->GetRepeatEndTime();
        if (repeatEnd > end)
            end = repeatEnd;
    }
    return !(m_rangeStart > end || m_rangeEnd < start);
}

BOOL CScheduleView::IsRecordInRange(const CBaseData* record) const
{
    const auto* s = dynamic_cast<const CSchedule*>(record);
    // True only for a CSchedule that repeats.
    return s && s->Repeat != 0;
}

void CScheduleView::GetGridRange(COleDateTime& first, COleDateTime& last) const
{
    first = m_rangeStart;
    last = m_rangeEnd;
}

int CScheduleView::LoadSchedules()
{
    // Clearing the flag here makes a queued DoReload skip, because this direct load already did
    // its work.
    m_reloadPosted = false;
    CTrellaneDoc* doc = Doc();
    if (m_ctrl && doc && !doc->GetClipboardList().IsEmpty())
        m_ctrl->SetCopyDataReady(TRUE);
    if (m_ctrl && doc)
        m_ctrl->SetCalenderUsedType(HasWritableGoogleCalendar(doc) ? 1 : 0);
    ClearAll();
    if (m_list)
        m_list->SetStyleFlag(CGXSmartListCtrl::WrapText, m_displayType == 1);
    // Without the document or a created control, the load stops after clearing and returns 0. From
    // BeginUpdate on, the guard pairs it with EndUpdate on every return, including the early ones
    // after a failed query.
    if (!doc || !m_ctrl || !m_ctrl->HasControl())
        return 0;
    // One layout and one repaint for the whole load, not one per piece.
    m_ctrl->BeginUpdate();
    const auto endUpdate = qScopeGuard([this] {
        if (m_ctrl)
            m_ctrl->EndUpdate();
    });

    CRecordPtrList records;
    doc->SetQueryStartDate(m_rangeStart);
    doc->SetQueryEndDate(m_rangeEnd);
    doc->SetTaskSort(0, 1);
    // A failed read of the planner's own schedules ends the load with nothing shown. A failed
    // Google read only empties that part of the load.
    if (doc->GetData(DT_SCHEDULE, records) == -1)
        return 0;
    CRecordPtrList google;
    doc->SetQueryStartDate(m_rangeStart);
    doc->SetQueryEndDate(m_rangeEnd);
    if (doc->GetData(DT_GOOGLESCHEDULE, google) == -1) {
        // The planner's own appointments still show.
        theLog.Log("CScheduleView::LoadSchedules", __LINE__, 3, "Google schedules could not be read");
        google.RemoveAll();
    }
    // Both sets are merged into one list, so the planner's own schedules and the Google schedules
    // are ordered and laid out together.
    records.TakeAll(google);

    // Candidates, ordered by the start time of day of their own StartTime.
    // The exchange order decides the lanes of equal times: keep it.
    std::vector<std::pair<int, CSchedule*>> candidates;
    candidates.reserve(size_t(records.GetCount()) + 1);
    for (CBaseData* record : records) {
        if (IsRecordTouchingRange(record)) {
            auto* s = static_cast<CSchedule*>(record);
            candidates.emplace_back(MinuteOfDay(s->StartTime), s);
        }
    }
    ExchangeSort(candidates);

    // The exception rows of the series that expand, read for all of them
    // at once.
    const auto expands = [this](const CSchedule* s) {
        // A record goes through the repeat expander when it repeats, or when its end day lies
        // before the range's first day or its start day after the last day. The remaining records
        // are cut into pieces directly.
        return s->Repeat != 0 || PaneDayNumber(s->EndTime) < PaneDayNumber(m_rangeStart)
               || PaneDayNumber(s->StartTime) > PaneDayNumber(m_rangeEnd);
    };
    std::vector<const CBaseData*> series;
    for (const auto& [minute, s] : candidates) {
        if (expands(s))
            series.push_back(s);
    }
    // The masks are loaded once for every expanding series and then passed to each ExpandRepeat
    // call, rather than queried per series.
    CLoadMaskSource masks;
    masks.LoadFor(*doc, series);
    for (const auto& [minute, s] : candidates) {
        if (expands(s)) {
            ExpandRepeat(m_rangeStart, m_rangeEnd, s, this, masks);
        } else {
            AddOccurrence(s->StartTime, s->EndTime, m_rangeStart, m_rangeEnd, s);
        }
    }
    // Only the list is emptied here; each grid piece already holds its own copy, made in
    // AddAppointmentPiece.
    records.RemoveAll();
    ApplyHeaderColours();
    if (QWidget* control = m_ctrl->ControlWidget())
        control->update();
    return 1;
}

void CScheduleView::ApplyHeaderColours()
{
    CTrellaneDoc* doc = Doc();
    const double today = PaneDayNumber(COleDateTime::GetCurrentTime());
    // One title per column. Sunday, or a day GetLunarDateText marks as kind 2, gets the Sunday
    // colour. Saturday gets the Saturday colour, except in the week view when it is today, where
    // it gets a blue. All other days get colour 0.
    for (int i = 0; i < m_kind; ++i) {
        const COleDateTime day = m_rangeStart + COleDateTimeSpan(double(i));
        int dayKind = 0;
        if (doc)
            doc->GetLunarDateText(day, dayKind, nullptr);
        int cls = 0;
        if (day.GetDayOfWeek() == 1 || dayKind == 2)
            cls = 2;
        else if (day.GetDayOfWeek() == 7)
            cls = 1;
        COLORREF colour = 0;
        if (cls == 2)
            colour = kSundayTextColor;
        else if (cls == 1)
            colour = (m_kind == 7 && PaneDayNumber(day) == today) ? MakeColorRef(30, 30, 250) : kSaturdayTextColor;
        m_ctrl->SetTitleFontColor(short(i), colour);
    }
}

void CScheduleView::AddOccurrence(const COleDateTime& occStart, const COleDateTime&, const COleDateTime&,
                                  const COleDateTime&, CBaseData* record)
{
    const auto* s = dynamic_cast<const CSchedule*>(record);
    if (!s)
        return;
    const COleDateTime base = s->GetRepeatBaseTime();
    // Both times are turned into whole minutes, since m_dt is in days and 1440 minutes make a day.
    // The 1e-6 absorbs floating error, so an occurrence is dropped only when it starts at least a
    // minute before the record's repeat base time.
    if (std::floor(occStart.m_dt * 1440 + 1e-6) < std::floor(base.m_dt * 1440 + 1e-6))
        return;
    // An occurrence lasts as long as the record itself: the expander hands
    // some kinds the next occurrence's start as the end.
    const COleDateTime occEnd = occStart + (s->EndTime - s->StartTime);
    const Occurrence occurrence{occStart, occEnd};
    // d is the record's own day span, and left counts down the occurrence's days. Days outside the
    // range still use up a step of k, so a piece's position in the occurrence, and with it its
    // start and end, stays right when only some of its days are shown.
    const int d = DaysBetweenDates(s->StartTime, s->EndTime);
    int left = DaysBetweenDates(occStart, occEnd);
    if (left < 0)
        return;
    COleDateTime pieceStart = occStart;
    int k = d;
    const double firstDay = PaneDayNumber(m_rangeStart);
    const double lastDay = PaneDayNumber(m_rangeEnd);
    while (left >= 0) {
        const double day = PaneDayNumber(pieceStart);
        if (day < firstDay || day > lastDay) {
            pieceStart = COleDateTime(day + 1.0);
            if (k < 0)
                break;
        } else {
            COleDateTime start;
            COleDateTime end;
            const COleDateTime dayStart(day);
            // With d = 2, the piece where k equals d runs from the start to the end of its day.
            // The next piece covers a whole day, and the piece with k = 0 ends at occEnd's time of
            // day. In the day view only the one piece on the shown day is added.
            if (k == d) {
                start = pieceStart;
                end = d == 0 ? DayAtTimeOf(dayStart, occEnd) : PaneDayEnd(dayStart);
            } else if (k == 0) {
                start = dayStart;
                end = DayAtTimeOf(dayStart, occEnd);
            } else {
                start = dayStart;
                end = PaneDayEnd(dayStart);
            }
            // Pieces are clamped to the shown range, so none reaches past the grid's first or last
            // day.
            if (start < m_rangeStart)
                start = m_rangeStart;
            if (end > m_rangeEnd)
                end = m_rangeEnd;
            if (k < 0)
                break;
            AddAppointmentPiece(record, start, end, occurrence);
            pieceStart = COleDateTime(day + 1.0);
        }
        --k;
        --left;
    }
    // The day view's list gets one row per occurrence, not one per piece.
    if (m_list && m_kind == 1)
        AddListItem(record, occurrence);
}

void CScheduleView::AddAppointmentPiece(CBaseData* record, const COleDateTime& start, const COleDateTime& end,
                                        const Occurrence& occurrence)
{
    if (!m_ctrl)
        return;
    // Every piece gets its own record copy, so several pieces of one occurrence each have a record
    // and an occurrence to hand to editing.
    auto* copy = static_cast<CSchedule*>(CTrellaneDoc::CreateDataCopy(record->GetDataType(), record));
    auto entry = std::make_unique<Entry>();
    entry->item = std::make_unique<CItemData>(copy->Content, copy, TRUE);
    entry->occurrence = occurrence;
    // An all-day piece sits in the strip above the rows: it names no row to
    // scroll to.
    if (copy->Allday == 0)
        m_scrollRow = start.GetHour() * 2 + (start.GetMinute() < 30 ? 1 : 2);
    const short index = m_ctrl->AddAppointment(short(MinuteOfDay(start)), short(MinuteOfDay(end)),
                                               int(PaneDayNumber(start)), copy->Content, QString(), short(copy->Alarm));
    // An index below 1 means the control did not add the piece. The entry is then dropped before
    // it takes an id.
    if (index < 1)
        return;
    const int id = m_nextEntryId++;
    entry->item->Index = index;
    const BOOL allDay = copy->Allday != 0;
    m_entries[id] = std::move(entry);
    // The control stores only the id. EntryOfAppointment turns an index back into the entry
    // through m_entries.
    m_ctrl->SetAppointData(index, id);
    m_ctrl->SetAppointReadOnly(index, TRUE);
    m_ctrl->SetAppointRemindIcon(index, TRUE);
    if (allDay)
        m_ctrl->SetAppointAllDay(index, TRUE);
}

void CScheduleView::AddListItem(CBaseData* record, const Occurrence& occurrence)
{
    if (!m_list)
        return;
    GXCell* cell = m_list->AddItem(record, -1, -1);
    if (cell && cell->GetItem())
        m_listOccurrences.insert(cell->GetItem(), occurrence);
}

CBaseData* CScheduleView::GetRecordOfAppointment(int index)
{
    const Entry* entry = EntryOfAppointment(index);
    return entry ? entry->item->Record : nullptr;
}

const CScheduleView::Entry* CScheduleView::EntryOfAppointment(int index)
{
    // Indices start at 1; anything lower, or an id with no entry, yields null.
    if (!m_ctrl || index < 1)
        return nullptr;
    const int id = m_ctrl->GetAppointData(short(index));
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : found->second.get();
}

QList<std::pair<CBaseData*, CScheduleView::Occurrence>> CScheduleView::SelectedListRecords() const
{
    QList<std::pair<CBaseData*, Occurrence>> out;
    if (!m_list)
        return out;
    GXPOSITION pos = m_list->GetFirstSelectedCellPosition();
    while (pos) {
        GXCell* cell = m_list->GetNextSelectedCell(pos);
        if (cell && cell->GetItem()) {
            // A selected cell whose item was not recorded gets a zero-length occurrence at the
            // range's start.
            const Occurrence occ = m_listOccurrences.value(
                cell->GetItem(), Occurrence{m_rangeStart, m_rangeStart});
            out.append({cell->GetItem(), occ});
        }
    }
    return out;
}

void CScheduleView::RequestReload(bool focus)
{
    // Focus requests are combined, so if any request in a batch asks for focus, the one queued
    // reload gives it.
    m_focusAfterReload = m_focusAfterReload || focus;
    if (m_reloadPosted)
        return;
    m_reloadPosted = true;
    QPointer<CScheduleView> self(this);
    // Many requests before the event loop runs lead to one queued load. The QPointer check skips
    // the load if the view is gone by then.
    QMetaObject::invokeMethod(
        this,
        [self]() {
            if (self)
                self->DoReload();
        },
        Qt::QueuedConnection);
}

void CScheduleView::DoReload()
{
    if (!m_reloadPosted)
        return; // a direct load ran meanwhile
    LoadSchedules();
    if (m_focusAfterReload)
        FocusControl();
    m_focusAfterReload = false;
}

void CScheduleView::PostRemoveAppointment(int index)
{
    QPointer<CScheduleView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, index]() {
            // Runs later, from the event loop. The appointment is deleted only if its stored data
            // is still 0 at that time, and only while the view and the control still exist.
            if (self && self->m_ctrl && self->m_ctrl->GetAppointData(short(index)) == 0)
                self->m_ctrl->DeleteAppointment(short(index));
        },
        Qt::QueuedConnection);
}

// --- layout and painting -------------------------------------------------------

void CScheduleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutChildren();
    SchedulePendingScroll();
}

void CScheduleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    SchedulePendingScroll();
}

void CScheduleView::LayoutChildren()
{
    if (!m_ctrl)
        return;
    QRect content = rect();
    // The day view leaves 30 pixels at the top for the picture painted in paintEvent and 30 at the
    // bottom for the buttons. The week view starts one pixel above the top edge.
    if (m_kind == 1)
        content.adjust(0, 30, 0, -30);
    else
        content.setTop(content.top() - 1);
    if (IsGridShown()) {
        m_ctrl->setGeometry(content);
        m_ctrl->show();
        if (m_list) {
            m_list->setGeometry(QRect());
            m_list->hide();
        }
    } else {
        m_ctrl->setGeometry(QRect());
        m_ctrl->hide();
        if (m_list) {
            m_list->setGeometry(content);
            m_list->show();
        }
    }
    // The buttons are placed only once all five exist. They run right to left, 20 pixels square
    // and 40 apart; with a width of 400 their left edges are 361, 321, 281, 241 and 201. The
    // day-delete button is rightmost and the switch button leftmost.
    if (m_buttons.size() == 5) {
        const int bottom = rect().bottom() + 1;
        int x = rect().right() + 1 - 39;
        for (UINT id : {ID_SCHEDULE_DELETE_DAY, ID_SCHEDULE_DELETE, ID_SCHEDULE_MODIFY, ID_SCHEDULE_ADD,
                        ID_SCHEDULE_SWITCH}) {
            GetButton(id)->setGeometry(x, bottom - 20, 20, 20);
            x -= 40;
        }
    }
}

void CScheduleView::paintEvent(QPaintEvent*)
{
    // Only the day view paints. The week view's grid fills the whole view.
    if (m_kind != 1)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRef(kPaneBack));
    const QRect cell(240, 212, 78, 30);
    // A 78 by 30 cell of the skin image is drawn centred in the top strip that LayoutChildren
    // leaves free.
    GetImageBitmap(FALSE).DrawCell(painter, QPoint((width() - cell.width()) / 2, 0), cell);
}

void CScheduleView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    FocusControl();
}

void CScheduleView::wheelEvent(QWheelEvent* event)
{
    // Ignored, so the wheel event goes on to the parent.
    event->ignore();
}

// --- messages ------------------------------------------------------------------

LRESULT CScheduleView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam));
    case UM_SCHEDCTRL_ADD:
        return OnGridAdd(reinterpret_cast<const ScheduleCtrlEvent*>(lParam));
    case UM_SCHEDCTRL_MODIFY:
        return OnGridModify(reinterpret_cast<const ScheduleCtrlEvent*>(lParam));
    case UM_SCHEDCTRL_DELETE:
        return DeleteAppointment(int(qint64(wParam)));
    case UM_SCHEDCTRL_SELECT:
        // The grid's selection index is kept, and the focus is put back on whichever of the grid
        // and the list is shown.
        m_lastSelected = int(qint64(wParam));
        FocusControl();
        return 0;
    case UM_SCHEDCTRL_EDITING:
        SendMessage(window(), UM_LOCK_PANE_BUTTONS, wParam, 0);
        return 0;
    case UM_SCHEDCTRL_POPUP_ADD:
    case UM_SCHEDCTRL_POPUP_ADD_GOOGLE: {
        const double* begin = reinterpret_cast<const double*>(wParam);
        const double* end = reinterpret_cast<const double*>(lParam);
        if (!begin || !end)
            return 0;
        // POPUP_ADD adds with kind 1 and the Google variant with kind 2, the same kinds
        // ID_SCHEDULE_MENU_ADD and the Google add commands pass to AddAtSelection.
        return AddFromPopup(COleDateTime(*begin), COleDateTime(*end), msg == UM_SCHEDCTRL_POPUP_ADD ? 1 : 2);
    }
    case UM_SCHEDCTRL_POPUP_MODIFY: {
        if (const Entry* entry = EntryOfAppointment(int(qint64(wParam))))
            ModifyScheduleRecord(entry->item->Record, entry->occurrence);
        else
            CUserPrompt::Current().ShowMessage(10044, CUserPrompt::LayoutOk, this);
        FocusControl();
        return 0;
    }
    case UM_SCHEDCTRL_DBLCLICK: {
        const int index = int(qint64(wParam));
        // A negative index, or one with no entry, only shows prompt 10044. The selection is
        // cancelled and the focus restored after any handled double click.
        if (index < 0) {
            CUserPrompt::Current().ShowMessage(10044, CUserPrompt::LayoutOk, this);
            return 0;
        }
        if (const Entry* entry = EntryOfAppointment(index))
            ModifyScheduleRecord(entry->item->Record, entry->occurrence);
        else
            CUserPrompt::Current().ShowMessage(10044, CUserPrompt::LayoutOk, this);
        if (m_ctrl)
            m_ctrl->CancelSelect();
        FocusControl();
        return 0;
    }
    case UM_SCHEDCTRL_GO_DAY:
        if (const double* date = reinterpret_cast<const double*>(wParam))
            GoToDay(COleDateTime(*date));
        return 0;
    case UM_SCHEDCTRL_COPY:
        CopyToClipboard(lParam != 0, int(qint64(wParam)));
        return 0;
    case UM_SCHEDCTRL_PASTE:
        PasteFromClipboard();
        return 0;
    case UM_SCHEDCTRL_MOUSE_OVER:
        return 0;
    case UM_CLICK_NOTIFY:
        OnFrameClick(reinterpret_cast<const ClickOutsideInfo*>(wParam));
        return 0;
    case UM_FORWARD_SCHEDULE:
        AddAtSelection(0);
        return 1;
    case UM_DRAG_START:
        StartDragOut();
        return 0;
    case UM_DROP_ITEM:
        return OnDropItem(reinterpret_cast<const QByteArray*>(wParam), lParam);
    case UM_GX_ACTIVATE: {
        if (m_kind == 1 && wParam != 0) {
            const auto selected = SelectedListRecords();
            // In the day view a nonzero wParam is a 1-based position in the list selection.
            // Otherwise the message adds a new appointment.
            const int n = int(wParam);
            if (n >= 1 && n <= selected.size())
                ModifyScheduleRecord(selected[n - 1].first, selected[n - 1].second);
        } else {
            AddAtSelection(0);
        }
        return 1;
    }
    case UM_GX_CONTEXTMENU:
        if (m_kind != 1)
            return 0;
        if (const QPoint* point = reinterpret_cast<const QPoint*>(wParam))
            ShowListMenu(*point);
        return 1;
    case UM_GX_DELETE:
        DeleteSelected();
        return 1;
    case UM_GX_CLIPBOARD:
        if (wParam == 1)
            CopyToClipboard(FALSE, -1);
        else if (wParam == 2)
            CopyToClipboard(TRUE, -1);
        else if (wParam == 3)
            PasteFromClipboard();
        return 1;
    case UM_GX_SORT:
        return 1;
    case UM_RELOAD_SCHEDULE:
        LoadSchedules();
        // The load runs at once, and -1 is returned.
        return -1;
    default:
        return CMessageTarget::OnMessage(msg, wParam, lParam);
    }
}

int CScheduleView::OnCommand(UINT id)
{
    switch (id) {
    case ID_SCHEDULE_ADD: AddAtSelection(0); return 1;
    case ID_SCHEDULE_MODIFY:
    case ID_SCHEDULE_MENU_MODIFY: ModifySelected(); return 1;
    case ID_SCHEDULE_DELETE:
    case ID_SCHEDULE_MENU_DELETE: DeleteSelected(); return 1;
    case ID_SCHEDULE_DELETE_DAY: DeleteAllOfDay(); return 1;
    case ID_SCHEDULE_SWITCH: SwitchDisplay(true); return 1;
    case ID_SCHEDULE_MENU_ADD: AddAtSelection(1); return 1;
    case ID_ADD_GOOGLE_SCHEDULE:
    case ID_ADD_GOOGLE_SCHEDULE_KEY: AddAtSelection(2); return 1;
    case ID_SCHEDULE_MENU_CUT: CopyToClipboard(TRUE, -1); return 1;
    case ID_SCHEDULE_MENU_COPY: CopyToClipboard(FALSE, -1); return 1;
    case ID_SCHEDULE_MENU_PASTE: PasteFromClipboard(); return 1;
    default: return 0;
    }
}

// --- keys ------------------------------------------------------------------------

bool CScheduleView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !isVisible())
        return false;
    // A key travels up the parents as one event: act on its first receiver.
    QWidget* focus = QApplication::focusWidget();
    // The filter sees the press once for each parent it travels through. Only the copy addressed
    // to the focus widget itself, and only when that widget is inside this view, is handled.
    if (watched != focus || !focus || !isAncestorOf(focus))
        return false;
    return HandleKey(static_cast<QKeyEvent*>(event));
}

bool CScheduleView::HandleKey(QKeyEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    QWidget* control = m_ctrl ? m_ctrl->ControlWidget() : nullptr;
    const bool inControl = control && (focus == control || control->isAncestorOf(focus));
    // IsInternalHandle is asked only when the focus is in the control; otherwise internal is -1. A
    // value of 1 keeps the shortcuts below away from the in-place edit.
    const short internal = inControl ? m_ctrl->IsInternalHandle(focus) : -1;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Delete acts only on the control itself or a part reporting 0, and goes through the same
    // command as the delete button.
    if (event->key() == Qt::Key_Delete && inControl && (focus == control || internal == 0)) {
        SendMessage(this, WM_COMMAND, ID_SCHEDULE_DELETE, 0);
        return true;
    }
    if (ctrl && IsGridShown() && inControl && internal != 1) {
        switch (event->key()) {
        // Ctrl+A is consumed with no action.
        case Qt::Key_A: return true;
        case Qt::Key_C: CopyToClipboard(FALSE, -1); return true;
        case Qt::Key_X: CopyToClipboard(TRUE, -1); return true;
        case Qt::Key_V: PasteFromClipboard(); return true;
        default: break;
        }
    }
    // Tab without Ctrl in the day view cycles the display instead of moving the focus, except
    // inside the in-place edit.
    if (m_kind == 1 && event->key() == Qt::Key_Tab && !ctrl && internal != 1) {
        SwitchDisplay(false);
        return true;
    }
    return false;
}

void CScheduleView::SwitchDisplay(bool byButton)
{
    const bool wasGrid = IsGridShown();
    int type = m_displayType;
    if (byButton) {
        switch (type) {
        // The button toggles 0 or 3 to 1 and back to 3, and 2 with 4; any other type goes to 0.
        // Tab steps 0, 1, 2 and back to 0, and sends 3 and 4 to 0.
        case 0: case 3: type = 1; break;
        case 1: type = 3; break;
        case 2: type = 4; break;
        case 4: type = 2; break;
        default: type = 0; break;
        }
    } else {
        switch (type) {
        case 0: type = 1; break;
        case 1: type = 2; break;
        default: type = 0; break;
        }
    }
    m_displayType = type;
    if (CTrellaneDoc* doc = Doc())
        doc->SetRegInt(QStringLiteral("ScheduleDayCtrlType"), type);
    LoadSchedules();
    if (wasGrid != IsGridShown())
        LayoutChildren();
    FocusControl();
}

void CScheduleView::OnFrameClick(const ClickOutsideInfo* info)
{
    if (!info || !m_ctrl)
        return;
    auto* pressed = qobject_cast<QWidget*>(info->target);
    // A press on one of the four editing buttons leaves the grid's selection and edit alone, so
    // the button can act on them.
    if (m_buttons.size() == 5) {
        for (UINT id : {ID_SCHEDULE_ADD, ID_SCHEDULE_MODIFY, ID_SCHEDULE_DELETE, ID_SCHEDULE_DELETE_DAY}) {
            if (pressed && pressed == GetButton(id))
                return;
        }
    }
    // A press outside the control, reported as -1, cancels the selection and takes in any open
    // edit. A press on a part of the control reported as 0 only takes in the edit.
    switch (m_ctrl->IsInternalHandle(pressed)) {
    case -1:
        m_ctrl->CancelSelect();
        m_ctrl->InputEditingSchedule();
        break;
    case 0:
        m_ctrl->InputEditingSchedule();
        break;
    default:
        // The in-place edit: Qt delivers the press to it.
        break;
    }
}

int CScheduleView::SelectedDayOffset()
{
    // The day view has one column, so its offset is always 0.
    if (m_kind == 1 || !m_ctrl)
        return 0;
    return DayOffsetOfLine(m_ctrl->GetSelectedLine());
}

int CScheduleView::DayOffsetOfLine(int line)
{
    if (line < 0)
        return 0;
    if (line >= 1000)
        return line - 1000;
    return line / 48;
}
