/*
 * Shows a month of schedules (the planner's and Google's), primary tasks and plogs in a date grid,
 * with a month header, a today strip and three kind toggles whose bits (KindMask) are kept in the
 * document's registry values. SetMonth fixes the month and takes the grid's whole range into
 * VisibleStart and VisibleEnd. LoadMonth empties the grid and reads each ticked kind for that
 * range. Repeating records are handed, with this view, to the repeat expanders, and AddOccurrence
 * cuts an occurrence into one piece a day. AddItemToGrid gives each piece a grid entry that owns a
 * copy of its record.
 */
#include "views/calendar/MonthView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "data/DataType.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/RecordPtrList.h"
#include "data/RepeatExpand.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/RectUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/TodayDateWnd.h"
#include "ui/ImageRgnButton.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDWeekCalendarWnd.h"
#include "ui/WebBrowserDlg.h"
#include "views/calendar/LoadMaskSource.h"
#include "views/calendar/MonthGridNotify.h"
#include "views/calendar/PaneEditing.h"
#include "views/calendar/WMDateCtrl.h"

namespace {

// The registry value that keeps KindMask from one session to the next.
const QString kKindMaskKey = QStringLiteral("MONTHVIEW_TYPE");

COleDateTime DayStart(const COleDateTime& t)
{
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}

COleDateTime DayEnd(const COleDateTime& t)
{
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 23, 59, 59);
}

COleDateTime AtTimeOf(const COleDateTime& day, const COleDateTime& time)
{
    return COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), time.GetHour(), time.GetMinute(),
                        time.GetSecond());
}

// Whole days between the dates of a and b.
int DateSpan(const COleDateTime& a, const COleDateTime& b)
{
    // COleDateTime counts days in m_dt, so two midnights differ by whole days. For example, Mar 3
    // 23:00 to Mar 4 01:00 gives 1.
    return int(std::lround(DayStart(b).m_dt - DayStart(a).m_dt));
}

bool Valid(const COleDateTime& t)
{
    return t.GetStatus() == COleDateTime::valid;
}

// Plogs and other kinds have no Repeat field and count as not repeating.
WORD RepeatOf(const CBaseData* record)
{
    if (const auto* s = dynamic_cast<const CSchedule*>(record))
        return s->Repeat;
    if (const auto* t = dynamic_cast<const CPrimaryTask*>(record))
        return t->Repeat;
    return 0;
}

// The record's own span and the time of day its pieces end at; false for a
// kind the view does not show or dates it cannot place.
bool OwnSpan(const CBaseData* record, COleDateTime& start, COleDateTime& end)
{
    // The static casts rely on the data type matching the record's class.
    switch (record->GetDataType()) {
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE: {
        const auto* s = static_cast<const CSchedule*>(record);
        start = s->StartTime;
        end = s->EndTime;
        break;
    }
    case DT_PRIMARYTASK:
        start = end = static_cast<const CPrimaryTask*>(record)->TaskDate;
        break;
    case DT_PLOG:
        start = end = record->GetCreateTime();
        break;
    default:
        return false;
    }
    // A span that ends before it starts cannot be placed.
    return Valid(start) && Valid(end) && end.m_dt >= start.m_dt;
}

// The span occurrences of the record may start in: its own span, or for a
// repeating record the repetition's start to its end.
void BaseSpan(const CBaseData* record, COleDateTime& start, COleDateTime& end)
{
    // For a record that does not repeat, the result is whatever OwnSpan gave.
    OwnSpan(record, start, end);
    if (const auto* s = dynamic_cast<const CSchedule*>(record); s && s->Repeat != 0) {
        start = s->GetRepeatBaseTime();
        end = s->GetRepeatEndTime();
    } else if (const auto* t = dynamic_cast<const CPrimaryTask*>(record); t && t->Repeat != 0) {
        start = t->RepeatStartDate;
        end = t->GetRepeatEndTime();
    }
}

} // namespace

// ---------------------------------------------------------------------------

CMonthItemData::CMonthItemData(CBaseData* recordCopy, const COleDateTime& occurrenceStart,
                               const COleDateTime& occurrenceEnd)
    : CItemData(QString(), recordCopy, TRUE), OccurrenceStart(occurrenceStart), OccurrenceEnd(occurrenceEnd)
{
}

CMonthItemData::~CMonthItemData() = default;

// ---------------------------------------------------------------------------

CMonthView::CMonthView(QWidget* parent)
    : CPlannerView(VIEW_MONTH, parent)
{
    // paintEvent fills the whole rect itself.
    setAutoFillBackground(false);
    int stored = 0;
    // Only known kind bits are kept from the stored value, and a mask left with none falls back to
    // showing every kind.
    if (theDoc && theDoc->GetRegInt(kKindMaskKey, &stored))
        KindMask = stored & MONTHVIEW_ALL;
    if (KindMask == 0)
        KindMask = MONTHVIEW_ALL;
    CreateChildren();
}

CMonthView::~CMonthView()
{
    // The entries (and the record copies they own) go with the grid.
    if (Grid)
        Grid->RemoveAllItems();
}

void CMonthView::CreateChildren()
{
    // With the filter, keys pressed in the grid reach HandleViewKey before the grid sees them.
    Grid = new CWMDateCtrl(this, IDC_MONTH_GRID);
    Grid->SetDropEnabled(true);
    Grid->installEventFilter(this);

    DateWindow = new COVDateTimeWnd(this);
    DateWindow->SetMode(2);
    DateWindow->Create(this, 0, TRUE);
    TodayStrip = new CTodayDateWnd(this);
    // Left on the month that held today, the view follows today into the
    // next month at its first midnight, as the day and week views follow it.
    connect(TodayStrip, &CTodayDateWnd::dayChanged, this, [this](const COleDateTime& previous) {
        // first and last are the month's first and last days, because SetMonth gives the date
        // window the month rather than the grid's range.
        const COleDateTime first = DateWindow->GetStartDate();
        const COleDateTime last = DateWindow->GetEndDate();
        const COleDateTime today = TodayStrip->GetShownDate();
        auto shown = [&](const COleDateTime& day) {
            return CompareDay(day, first) >= 0 && CompareDay(day, last) <= 0;
        };
        // The view moves only when yesterday was in the shown month and today is not. For example,
        // at midnight from Mar 31 to Apr 1 a view on March moves to April, while a view on May
        // stays put.
        if (shown(previous) && !shown(today))
            SetMonth(today, TRUE);
    });

    // No load here: the document is read in OnInitialUpdate. SetMonth needs the grid and the date
    // window, so it comes after both are built.
    SetMonth(COleDateTime::GetCurrentTime(), FALSE);

    TodayButton = new CImageRgnButton(this, ID_TODAY_BUTTON);
    TaskToggle = new CImageRgnButton(this, ID_MONTH_TASK_TOGGLE);
    ScheduleToggle = new CImageRgnButton(this, ID_MONTH_SCHEDULE_TOGGLE);
    PlogToggle = new CImageRgnButton(this, ID_MONTH_PLOG_TOGGLE);
    TodayButton->SetImage(8, CSkinContext::Current().ButtonItemColorIndex());
    // This is called only after all four buttons exist, because it lays them out.
    UpdateToggleImages();
    for (CImageRgnButton* button : {TodayButton, TaskToggle, ScheduleToggle, PlogToggle})
        button->show();
    setFocusPolicy(Qt::StrongFocus);
}

CImageRgnButton* CMonthView::GetToggle(int kindBit) const
{
    switch (kindBit) {
    case MONTHVIEW_SCHEDULE: return ScheduleToggle;
    case MONTHVIEW_TASK: return TaskToggle;
    case MONTHVIEW_PLOG: return PlogToggle;
    default: return nullptr;
    }
}

void CMonthView::UpdateToggleImages()
{
    const int colour = CSkinContext::Current().ButtonItemColorIndex();
    // Each toggle shows one image while its kind is shown and the image before it while hidden.
    TaskToggle->SetImage(KindMask & MONTHVIEW_TASK ? 38 : 37, colour);
    ScheduleToggle->SetImage(KindMask & MONTHVIEW_SCHEDULE ? 40 : 39, colour);
    PlogToggle->SetImage(KindMask & MONTHVIEW_PLOG ? 42 : 41, colour);
    // The toggles' widths come from their images, so the layout is redone.
    RecalcLayout();
}

void CMonthView::ToggleKind(int bit)
{
    // Clearing the last bit leaves a mask of 0, which loads nothing now and reads back as every
    // kind at the next start.
    KindMask ^= bit;
    UpdateToggleImages();
    if (theDoc)
        theDoc->SetRegInt(kKindMaskKey, KindMask);
    LoadMonth();
}

void CMonthView::OnInitialUpdate()
{
    LoadMonth();
}

// ---------------------------------------------------------------------------
// Layout and drawing

void CMonthView::resizeEvent(QResizeEvent* event)
{
    CPlannerView::resizeEvent(event);
    RecalcLayout();
}

void CMonthView::RecalcLayout()
{
    // Layout waits until the children exist.
    if (!Grid || !TodayButton)
        return;
    const int w = width();
    const int h = height();
    // The grid fills the view below the band, with a 14-pixel margin on the other three sides.
    Grid->setGeometry(RectFromEdges(14, 101, w - 14, h - 14));
    TodayStrip->SetWindowRect(RectFromEdges(w - 220, 66, w - 60, 91));
    TodayButton->setGeometry(w - 267, 68, 42, 20);
    // Toggles go right to left from 20 pixels left of the today button, with 10-pixel gaps: plog
    // rightmost, then schedule, then task. For example, at a width of 1000 the today button starts
    // at 733 and the plog toggle ends at 713.
    int right = w - 267 - 20;
    for (CImageRgnButton* button : {PlogToggle, ScheduleToggle, TaskToggle}) {
        const QSize size(button->GetCellWidth(), button->GetCellHeight());
        button->setGeometry(right - size.width(), 68, size.width(), size.height());
        right -= size.width() + 10;
    }
    DateWindow->setGeometry(RectFromEdges(14, 61, 154, 91));
    // The web strip is made on the first layout that finds it missing.
    if (!WebStrip) {
        WebStrip = new CWebBrowserDlg(this);
        WebStrip->show();
    }
    WebStrip->setGeometry(RectFromEdges(w - 400, 10, w - 90, 60));
}

void CMonthView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const CSkinAtlas& atlas = GetImageBitmap(FALSE);
    atlas.DrawCell(painter, QPoint(14, 14), QRect(115, 1050, 135, 43));
    // The band fills the five pixels just above the grid's top edge at 101.
    painter.fillRect(RectFromEdges(14, 96, width() - 14, 101),
                     QColor(RedOf(kBandColor), GreenOf(kBandColor), BlueOf(kBandColor)));
    atlas.DrawCell(painter, QPoint(width() - 55, 39), QRect(98, 163, 41, 47));
}

// ---------------------------------------------------------------------------
// Month and loading

void CMonthView::SetMonth(const COleDateTime& date, BOOL reload)
{
    // An invalid date leaves the view unchanged.
    if (!Valid(date))
        return;
    const int year = date.GetYear();
    const int month = date.GetMonth();
    // These first hold the month for the date window, then GetGridRange replaces them with the
    // grid's full range, which can take in days of the months either side.
    VisibleStart = COleDateTime(year, month, 1, 0, 0, 0);
    VisibleEnd = COleDateTime(year, month, GetDaysInMonth(year, month), 23, 59, 59);
    DateWindow->SetStartDate(VisibleStart);
    DateWindow->SetEndDate(VisibleEnd);
    Grid->SetDate(ChangeYearMonth(COleDateTime::GetCurrentTime(), year, month));
    Grid->GetGridRange(VisibleStart, VisibleEnd);
    if (reload)
        LoadMonth();
}

void CMonthView::StepMonth(int direction)
{
    // One day before the month's first or after its last lands in the adjacent month; for example,
    // from March this gives Feb 28 (or 29) or Apr 1.
    const COleDateTime target = direction < 0 ? DateWindow->GetStartDate() - COleDateTimeSpan(1.0)
                                              : DateWindow->GetEndDate() + COleDateTimeSpan(1.0);
    SetMonth(target, TRUE);
}

void CMonthView::GetGridRange(COleDateTime& first, COleDateTime& last) const
{
    Grid->GetGridRange(first, last);
}

void CMonthView::LoadMonth()
{
    ++LoadCount;
    // Old entries, and the record copies they own, must go before the new ones are added, or the
    // grid would show both.
    Grid->ResetMouseState();
    Grid->RemoveAllItems();
    CTrellaneDoc* doc = theDoc;
    if (doc) {
        // The exception rows of the series the load expands, read for all
        // of them at once (LoadKind), not a query a series.
        CLoadMaskSource masks;
        m_loadMasks = &masks;
        // The guard clears the pointer on every way out, so that AddRecord called outside a load
        // uses the per-kind expanders instead of a mask source that no longer exists.
        const auto loaded = qScopeGuard([this] { m_loadMasks = nullptr; });
        // Each kind is read into a list of this view's own: the document's
        // shared result list may hold another caller's records.
        if (KindMask & MONTHVIEW_SCHEDULE)
            LoadKind(*doc, DT_SCHEDULE, true);
        if (KindMask & MONTHVIEW_TASK)
            LoadKind(*doc, DT_PRIMARYTASK, false);
        if (KindMask & MONTHVIEW_PLOG)
            LoadKind(*doc, DT_PLOG, false);
    }
    Grid->update();
}

void CMonthView::LoadKind(CTrellaneDoc& doc, int dataType, bool schedules)
{
    CRecordPtrList records;
    // The range is set again before each GetData, the Google read included.
    doc.SetQueryStartDate(VisibleStart);
    doc.SetQueryEndDate(VisibleEnd);
    if (schedules)
        doc.SetTaskSort(0, 1);
    // On a failed read this kind adds nothing, and the other kinds still load.
    if (doc.GetData(dataType, records) == -1)
        return;
    if (schedules) {
        CRecordPtrList google;
        doc.SetQueryStartDate(VisibleStart);
        doc.SetQueryEndDate(VisibleEnd);
        if (doc.GetData(DT_GOOGLESCHEDULE, google) == -1) {
            // The planner's own records still show.
            theLog.Log("CMonthView::LoadMonth", __LINE__, 3, "Google schedules could not be read");
            google.RemoveAll();
        }
        // Google records join the list so that they go through the same mask and expansion path as
        // the planner's own.
        records.TakeAll(google);
    }
    if (m_loadMasks) {
        std::vector<const CBaseData*> series;
        // Masks are read only for the repeating records AddRecord will expand.
        for (const CBaseData* record : records) {
            if (RepeatOf(record) != 0 && IsRecordVisible(record))
                series.push_back(record);
        }
        m_loadMasks->LoadFor(doc, series);
    }
    // Grid entries keep copies made in AddItemToGrid, not these records.
    for (CBaseData* record : records)
        AddRecord(record);
}

// A repeating record is visible when its own span, stretched over its repetition's span, overlaps
// the grid range at either end inclusively. For example, a task repeating from January to December
// is visible on a June grid.
bool CMonthView::IsRecordVisible(const CBaseData* record) const
{
    COleDateTime start, end;
    if (!OwnSpan(record, start, end))
        return false;
    const WORD repeat = RepeatOf(record);
    // Repeat values above 7 are never shown.
    if (repeat > 7)
        return false;
    if (repeat != 0) {
        COleDateTime baseStart, baseEnd;
        BaseSpan(record, baseStart, baseEnd);
        if (!Valid(baseStart) || !Valid(baseEnd))
            return false;
        start = std::min(start, baseStart);
        end = std::max(end, baseEnd);
    }
    return !(end < VisibleStart) && !(start > VisibleEnd);
}

void CMonthView::AddRecord(CBaseData* record)
{
    if (!record || !IsRecordVisible(record))
        return;
    // Within a load, the general expander gets the batched masks; outside one, the per-kind month
    // expanders are used.
    if (RepeatOf(record) != 0) {
        if (m_loadMasks)
            ExpandRepeat(VisibleStart, VisibleEnd, record, this, *m_loadMasks);
        else if (record->GetDataType() == DT_PRIMARYTASK)
            ExpandPrimaryTaskRepeatMonth(VisibleStart, VisibleEnd, static_cast<CPrimaryTask*>(record), this);
        else
            ExpandScheduleRepeatMonth(VisibleStart, VisibleEnd, static_cast<CSchedule*>(record), this);
        return;
    }
    COleDateTime start, end;
    OwnSpan(record, start, end);
    AddOccurrence(start, end, VisibleStart, VisibleEnd, record);
}

// The answer is TRUE for every repeating record, and FALSE for a null or non-repeating one.
BOOL CMonthView::IsRecordInRange(const CBaseData* record) const
{
    // Every series: the expander, which starts each one at the window in
    // closed form, decides what falls in the six weeks.
    return record && RepeatOf(record) != 0 ? TRUE : FALSE;
}

void CMonthView::AddOccurrence(const COleDateTime& occStart, const COleDateTime& occEnd,
                               const COleDateTime& rangeStart, const COleDateTime& rangeEnd, CBaseData* record)
{
    COleDateTime ownStart, ownEnd;
    if (!record || !Valid(occStart) || !Valid(occEnd) || !OwnSpan(record, ownStart, ownEnd))
        return;
    // d counts the occurrence's days still to place. k counts the days of a schedule's own span
    // and decides whether a piece ends at midnight or at the record's end time; it starts at 0 for
    // tasks and plogs, so they give at most one piece.
    const bool schedule = record->GetDataType() == DT_SCHEDULE || record->GetDataType() == DT_GOOGLESCHEDULE;
    int d = DateSpan(occStart, occEnd);
    int k = schedule ? DateSpan(ownStart, ownEnd) : 0;
    // Every occurrence ends at the time of day of the record's own end.
    const COleDateTime& endTime = ownEnd; // its time of day ends the last piece
    COleDateTime baseStart, baseEnd;
    BaseSpan(record, baseStart, baseEnd);

    COleDateTime p = occStart;
    bool firstDay = true;
    while (d >= 0) {
        if (DayStart(p) < DayStart(rangeStart)) {
            // The days before the range in one step.
            const int skip = std::min(DateSpan(p, rangeStart), d + 1);
            if (k < 0)
                return;
            p = DayStart(p) + COleDateTimeSpan(double(skip));
            k -= skip;
            d -= skip;
            firstDay = false;
            continue;
        }
        // Placing stops past the range end, or when the occurrence does not touch the range at
        // all.
        if (DayStart(p) > DayStart(rangeEnd) || occStart > rangeEnd || occEnd < rangeStart)
            return;
        COleDateTime pieceEnd;
        if (firstDay) {
            // For example, with Mon 22:00 to Wed 10:00 (d = k = 2), the pieces are Mon 22:00 to
            // 23:59:59, then all of Tue, then Wed 00:00 to 10:00.
            pieceEnd = k > 0 ? DayEnd(p) : AtTimeOf(p, endTime);
        } else {
            p = DayStart(p);
            pieceEnd = k == 0 ? AtTimeOf(p, endTime) : DayEnd(p);
        }
        // Each piece is clamped to the range.
        if (p < rangeStart)
            p = rangeStart;
        if (pieceEnd > rangeEnd)
            pieceEnd = rangeEnd;
        if (k < 0)
            return;
        // Pieces outside the repetition's span, or outside the record's own span when it does not
        // repeat, are dropped.
        if (CompareDateTime(p, baseStart, TRUE) >= 0 && CompareDateTime(p, baseEnd, TRUE) <= 0)
            AddItemToGrid(record, p, pieceEnd, occStart, occEnd);
        // Every piece after the first starts at midnight.
        p = DayStart(p) + COleDateTimeSpan(1.0);
        firstDay = false;
        --k;
        --d;
    }
}

void CMonthView::AddItemToGrid(CBaseData* record, const COleDateTime& pieceStart, const COleDateTime& pieceEnd,
                               const COleDateTime& occStart, const COleDateTime& occEnd)
{
    const int dataType = record->GetDataType();
    QString text;
    int icon = 1;
    if (dataType == DT_PLOG) {
        const auto* plog = static_cast<const CPlog*>(record);
        // A plog shows as "[group] content".
        text = QStringLiteral("[%1] %2").arg(plog->Group.Content, plog->Content);
        icon = 2;
    } else {
        if (QString* content = record->GetString(0))
            text = *content;
        // The icons are 0 for a task, 1 for a schedule or Google schedule and 2 for a plog.
        icon = dataType == DT_PRIMARYTASK ? 0 : 1;
    }
    const int id = Grid->AddItem(pieceStart, pieceEnd, text, dataType, icon);
    // A negative id means the grid took no entry, so no copy is made.
    if (id < 0)
        return;
    // The entry keeps the whole occurrence's bounds, not just this piece's, together with its own
    // copy of the record.
    auto data = std::make_unique<CMonthItemData>(CTrellaneDoc::CreateDataCopy(dataType, record), occStart, occEnd);
    data->Index = id;
    Grid->SetItemData(id, std::move(data));
    if (const auto* s = dynamic_cast<const CSchedule*>(record); s && s->Allday)
        Grid->SetItemColor(id, kAllDayColor);
}

BOOL CMonthView::CanAddGoogleSchedule() const
{
    return HasWritableGoogleCalendar(theDoc) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Messages, commands and keys

LRESULT CMonthView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        // A handled command returns 1; any other id returns 0 so that it goes on elsewhere.
        switch (LOWORD(wParam)) {
        case ID_DATEHEADER_PREV: StepMonth(-1); return 1;
        case ID_DATEHEADER_NEXT: StepMonth(1); return 1;
        case ID_TODAY_BUTTON: SetMonth(COleDateTime::GetCurrentTime(), TRUE); return 1;
        case ID_MONTH_SCHEDULE_TOGGLE: ToggleKind(MONTHVIEW_SCHEDULE); return 1;
        case ID_MONTH_TASK_TOGGLE: ToggleKind(MONTHVIEW_TASK); return 1;
        case ID_MONTH_PLOG_TOGGLE: ToggleKind(MONTHVIEW_PLOG); return 1;
        case ID_MONTH_ADD_SCHEDULE: NewSchedule(1); return 1;
        case ID_ADD_GOOGLE_SCHEDULE: NewSchedule(2); return 1;
        case ID_MONTH_ADD_TASK: NewPrimaryTask(); return 1;
        case ID_MONTH_ADD_PLOG: NewPlog(); return 1;
        case ID_MONTH_EDIT: EditRecord(SelectedEntry()); return 1;
        case ID_MONTH_DELETE: DeleteRecord(SelectedEntry()); return 1;
        case ID_MONTH_CUT: CopyToClipboard(true); return 1;
        case ID_MONTH_COPY: CopyToClipboard(false); return 1;
        case ID_MONTH_PASTE_SCHEDULE: PasteData(DT_SCHEDULE); return 1;
        case ID_MONTH_PASTE_TASK: PasteData(DT_PRIMARYTASK); return 1;
        case ID_MONTH_PASTE_PLOG: PasteData(DT_PLOG); return 1;
        case ID_MONTH_GOTO_DAY: OnGoDay(); return 1;
        default: return 0;
        }
    case UM_REFRESH_VIEW:
        // The web strip has no page to reload.
        if (WebStrip)
            WebStrip->update();
        return 0;
    case UM_SET_VIEW_DATE: {
        // wParam carries the day as a whole number of days, which gives midnight of that day.
        const COleDateTime day = COleDateTime(double(qint64(wParam)));
        SetMonth(day, TRUE);
        // The cell is selected after SetMonth, once the grid shows the new month.
        Grid->SelectCell(Grid->FindCellByDate(day));
        return 0;
    }
    case UM_STEP_DATE:
        // 1 steps forward and 0 steps back; any other value is ignored.
        if (wParam == 1)
            StepMonth(1);
        else if (wParam == 0)
            StepMonth(-1);
        return 0;
    case UM_GO_TODAY:
        SetMonth(COleDateTime::GetCurrentTime(), TRUE);
        return 0;
    case UM_RELOAD_SCHEDULE:
    case UM_RELOAD_TASK:
        OnInitialUpdate();
        return 0;
    case UM_SET_MONTHVIEW_TYPE: {
        // A wParam of 2 sets first weekday 2, and any other value sets 1; nothing happens when the
        // grid already uses that weekday.
        const int weekday = (wParam == 2) ? 2 : 1;
        if (weekday != Grid->GetFirstWeekday()) {
            // Grid, range and title keep showing the same month.
            Grid->SetFirstWeekday(weekday);
            SetMonth(DateWindow->GetStartDate(), TRUE);
        }
        return 1;
    }
    case UM_MONTHGRID_OPEN:
        // lParam points at the grid's stack record, which is valid only for this call.
        OnDayOpen(reinterpret_cast<const MonthGridNotify*>(lParam));
        return 0;
    case UM_MONTHGRID_ITEMCLICK:
        return 0;
    case UM_DRAG_START:
        OnUMDragStart(int(lParam));
        return 0;
    case UM_DROP_ITEM:
        return OnUMDropItem(reinterpret_cast<const QByteArray*>(wParam), int(lParam));
    case UM_FORWARD_SCHEDULE:
    case UM_FORWARD_FOCUSED:
        NewSchedule(1);
        return 0;
    default:
        return CPlannerView::OnMessage(msg, wParam, lParam);
    }
}

// The order is schedule, task, then plog, with 0 when no kind is shown; Ctrl+V pastes as this
// kind.
int CMonthView::FirstShownKind() const
{
    if (KindMask & MONTHVIEW_SCHEDULE)
        return DT_SCHEDULE;
    if (KindMask & MONTHVIEW_TASK)
        return DT_PRIMARYTASK;
    if (KindMask & MONTHVIEW_PLOG)
        return DT_PLOG;
    return 0;
}

bool CMonthView::HandleViewKey(QKeyEvent* event)
{
    // The keypad modifier is dropped so that the keypad's Delete acts like Delete.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_C: CopyToClipboard(false); return true;
        case Qt::Key_X: CopyToClipboard(true); return true;
        case Qt::Key_V:
            if (const int kind = FirstShownKind())
                PasteData(kind);
            else
                CUserPrompt::Current().ShowMessage(IDS_10049, CUserPrompt::LayoutOk, this);
            return true;
        default: break;
        }
    }
    if (mods == Qt::NoModifier && event->key() == Qt::Key_Delete) {
        DeleteRecord(SelectedEntry());
        return true;
    }
    // Other keys without modifiers go to the grid's own handling; any other modified key returns
    // false.
    return mods == Qt::NoModifier && Grid->HandleKey(event->key());
}

bool CMonthView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key the view does not use goes on as usual: the grid ignores
        // it and it climbs to the main window.
        return HandleViewKey(key);
    }
    return CPlannerView::eventFilter(watched, event);
}

void CMonthView::keyPressEvent(QKeyEvent* event)
{
    // An unhandled key is ignored so that it climbs to the parent.
    if (HandleViewKey(event))
        event->accept();
    else
        event->ignore();
}

CWVCellDataItem* CMonthView::SelectedEntry() const
{
    CWVCellData* cell = Grid->GetSelectedCell();
    // The result is null when no cell or no entry is selected, and edit and delete receive it as
    // it is.
    return cell ? cell->GetSelectedItem() : nullptr;
}

void CMonthView::RestoreFocus(QWidget* focus)
{
    if (focus)
        focus->setFocus();
}
