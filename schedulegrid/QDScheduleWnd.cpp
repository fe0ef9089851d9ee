/*
 * Lays out a day-by-time grid in which each column is one day, cut into kRowsPerColumn slots
 * stored column-major in m_slots, with timed appointments (CSubCell) owned by m_items and attached
 * by index to every slot they span, while all-day items live in one CAlldaySchedule strip per
 * column. Layout is lazy: AddAppointment only records the day in m_relayDays, and FlushLayout,
 * called from event, OnMessage and the lookups, re-lays those days through PlaceColumn or, failing
 * that, Place per item. CreateGrid must run once before any slot, strip or edit exists. Every user
 * action reaches the control widget as a UM_SCHEDULE_* message, and the host may change items
 * during each one.
 */
#include "schedulegrid/QDScheduleWnd.h"

#include "platform/Component.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/TodayColors.h"
#include "schedulegrid/AlldaySchedule.h"
#include "schedulegrid/ScheduleEdit.h"
#include "schedulegrid/ScheduleMath.h"
#include "schedulegrid/ScheduleTexts.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

using namespace schedulegrid;

namespace {

// Colours are kept in COLORREF form and turned into QColor by ColorFromRef only when painting.
constexpr COLORREF kLabelTextColor = 0x505050;
constexpr COLORREF kRuleColor = 0xD8E9EC;
constexpr COLORREF kHighlightColor = 0xC2CED8;
constexpr COLORREF kAlldayBandColor = 0xBEC8CD;
constexpr COLORREF kFillerColor = 0xBEC8CD;


// hh:29 and hh:59 end at the next half-hour boundary; 23:59 stays.
qint64 MovedEnd(double end)
{
    const qint64 s = Seconds(end);
    // Taking the remainder twice keeps the time of day positive even for negative serials. Any end
    // other than 23:59 moves one minute later, so a slot ending at 10:29 compares as 10:30 while
    // the day's last end is not pushed into the next day.
    const qint64 ofDay = ((s % 86400) + 86400) % 86400;
    return ofDay == 23 * 3600 + 59 * 60 ? s : s + 60;
}

int DayOf(double date)
{
    // Half a second is added before flooring, so a value a rounding error below midnight still
    // counts as the next day; for example 44999.9999999 yields day 45000.
    return int(std::floor(date + 0.5 / 86400.0));
}

} // namespace

// The grid is a child of the control widget, and that same widget is the target of every message
// the grid sends. Only the menu is built here; the scroll bar, slots, strips and edit wait for
// CreateGrid.
CQDScheduleWnd::CQDScheduleWnd(QWidget* control, IComponentSite* site)
    : QWidget(control)
    , CMessageTarget(this)
    , m_control(control)
    , m_site(site)
{
    // paintEvent fills its whole rectangle itself with the client colour and then the pixmaps, so
    // Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking lets mouseMoveEvent set the frame cursors and send mouse-over messages while no
    // button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    BuildMenu();
}

CQDScheduleWnd::~CQDScheduleWnd() = default;

// --- creation and layout --------------------------------------------------

void CQDScheduleWnd::CreateGrid(int width, int height)
{
    // Negative sizes from the host become zero, so the widths derived below never start from a
    // negative width.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The scroll bar counts rows, not pixels; a single step and a page step both move three rows.
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setSingleStep(3);
    m_scroll->setPageStep(3);
    connect(m_scroll, &QScrollBar::actionTriggered, this, &CQDScheduleWnd::OnScrollAction);
    // Value changes made by the user record the wanted first row. Changes made by
    // UpdateScrollRange (m_rangeChanging) do not, so after a clamp the row the user chose can come
    // back once the range allows it.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_rangeChanging)
            m_wantedFirstRow = value;
        AfterScroll();
    });
    setGeometry(2, 2, width, height);
    m_columnWidth = ColumnWidthFor(width, m_columns);
    // Without an earlier SetDate the grid opens on the site's current day, or on date 0.0 when
    // there is no site.
    if (m_firstDate.GetStatus() != COleDateTime::valid || m_columnDates.empty()) {
        const COleDateTime today = DateOnly(COleDateTime(m_site ? m_site->Now() : 0.0));
        SetDate(today.GetYear(), today.GetMonth(), today.GetDay());
    }
    // Slots need m_columnDates and m_columnWidth, so they are built after the date; the strips
    // built next read ColumnDate.
    BuildSlots();
    m_edit = new CScheduleEdit(this, this, m_control, false);
    m_edit->onResize = [this] { PlaceEdit(); };
    RebuildStrips();
    // From here on SetDate, SetColumnCountAndRebuild and the other setters rebuild slots and
    // strips themselves instead of leaving that to CreateGrid.
    m_created = true;
    UpdateScrollRange();
    show();
    setFocus();
}

// Returns whether the count changed; a count below 1 becomes 1. Before creation only the count is
// stored, and CreateGrid derives the width from it.
bool CQDScheduleWnd::SetColumnCount(int n)
{
    n = std::max(n, 1);
    if (n == m_columns)
        return false;
    m_columns = n;
    if (m_created)
        m_columnWidth = ColumnWidthFor(width(), n);
    return true;
}

void CQDScheduleWnd::SetColumnCountAndRebuild(int n)
{
    if (!SetColumnCount(n))
        return;
    // Clearing m_firstDate defeats SetDate's same-day early return, so the dates are recomputed
    // for the new count; switching to seven columns, for example, moves the first column back to
    // the week's start.
    if (m_firstDate.GetStatus() == COleDateTime::valid) {
        const COleDateTime d = m_firstDate;
        m_firstDate = COleDateTime(0.0);
        SetDate(d.GetYear(), d.GetMonth(), d.GetDay());
    }
    if (!m_created)
        return;
    // The old slots and strips were built for the old column count; ReinsertAll places every item
    // again by its home slot or begin time.
    BuildSlots();
    RebuildStrips();
    ReinsertAll();
    update();
}

// Returns false for an invalid date, and also when the same first day is already shown with a
// strip for every column, in which case nothing is rebuilt.
bool CQDScheduleWnd::SetDate(int year, int month, int day)
{
    const COleDateTime date(year, month, day, 0, 0, 0);
    if (date.GetStatus() != COleDateTime::valid)
        return false;
    if (int(m_strips.size()) == m_columns && m_firstDate.GetStatus() == COleDateTime::valid
        && DayOf(m_firstDate) == DayOf(date) && !m_columnDates.empty())
        return false;
    COleDateTime first = date;
    m_columnDates.clear();
    // In a seven-column week the first column moves back to Sunday. GetDayOfWeek returns 1 for
    // Sunday, so a Wednesday (4) moves back three days.
    if (m_columns == 7)
        first = first - COleDateTimeSpan(double(first.GetDayOfWeek() - 1));
    m_firstDate = first;
    for (int i = 0; i < m_columns; ++i)
        m_columnDates.push_back(double(DayOf(first) + i));
    // ReferenceDate falls back to this value: the first column, or today when a week view contains
    // today.
    m_defaultRef = m_columnDates.front();
    if (m_columns == 7 && m_site) {
        const int today = DayOf(m_site->Now());
        if (today >= m_columnDates.front() && today <= m_columnDates.back())
            m_defaultRef = today;
    }
    // Only a created grid rebuilds its slots, points each strip at its column's date and places
    // every item again.
    if (m_created) {
        BuildSlots();
        for (CAlldaySchedule* strip : m_strips)
            strip->SetDate(ColumnDate(strip->Column()));
        ReinsertAll();
        update();
    }
    return true;
}

// Columns outside the shown range yield date 0.0 instead of failing.
COleDateTime CQDScheduleWnd::ColumnDate(int column) const
{
    if (column < 0 || column >= int(m_columnDates.size()))
        return COleDateTime(0.0);
    return COleDateTime(m_columnDates[size_t(column)]);
}

QString CQDScheduleWnd::ColumnTitleText(int column) const
{
    return ColumnTitle(ColumnDate(column));
}

void CQDScheduleWnd::BuildSlots()
{
    // Slot ranges stored in items index the old vector, so they are reset. Items are not attached
    // to the new slots until ReinsertAll or a re-lay puts them back.
    m_slots.clear();
    for (auto& [index, item] : m_items)
        item->firstSlot = item->lastSlot = -1;
    // Slot s is row s % kRowsPerColumn of column s / kRowsPerColumn. Because columns are
    // consecutive days, the slots rise in time, which FindSlotFor's binary search relies on.
    m_slots.reserve(size_t(m_columns) * kRowsPerColumn);
    for (int c = 0; c < m_columns; ++c) {
        // A column without a date gets slots dated 0.0.
        const double date = c < int(m_columnDates.size()) ? m_columnDates[size_t(c)] : 0.0;
        for (int r = 0; r < kRowsPerColumn; ++r)
            m_slots.emplace_back(c, r, m_columnWidth, date);
    }
}

void CQDScheduleWnd::RebuildStrips()
{
    // Deleting a strip deletes its all-day items with it. m_editStrip is cleared because it could
    // point at a deleted strip.
    for (CAlldaySchedule* strip : m_strips)
        delete strip;
    m_strips.clear();
    m_editStrip = nullptr;
    for (int c = 0; c < m_columns; ++c) {
        auto* strip = new CAlldaySchedule(this, m_control, c, ColumnDate(c));
        strip->SetBackColor(m_alldayBack);
        // MoveHome puts each new strip at its column's place; RelayForColumnWidth calls it again
        // when the width changes.
        strip->MoveHome();
        strip->show();
        m_strips.push_back(strip);
    }
}

CAlldaySchedule* CQDScheduleWnd::Strip(int column) const
{
    return column >= 0 && column < int(m_strips.size()) ? m_strips[size_t(column)] : nullptr;
}

void CQDScheduleWnd::RelayForColumnWidth(int w)
{
    // Slots carry pixel geometry, so a new column width needs new slots, strips moved home and
    // every item placed again.
    m_columnWidth = w;
    BuildSlots();
    for (CAlldaySchedule* strip : m_strips)
        strip->MoveHome();
    // The widget's width follows the columns plus the fixed label and scroll part. The resize
    // reaches resizeEvent, which refits the scroll bar and range.
    resize(w * m_columns + kFixedWidth, height());
    ReinsertAll();
    update();
}

// Rebuilds every item from a copy. Indices are handed out again from 1 by InsertItem, so an item
// can come back under another number than before.
void CQDScheduleWnd::ReinsertAll()
{
    struct Copy
    {
        int first;
        double begin, end;
        QString subject, content;
        qint16 alarm;
        qint32 data;
    };
    // The selection is remembered as a number and looked up again among the renumbered items
    // further down.
    const int remembered = m_selectedIndex;
    m_nextIndex = 1;
    m_frameIndex = -1;
    std::vector<Copy> copies;
    // Every item is placed again below.
    m_relayDays.clear();
    // The home slot is kept so an item goes back into the same slot index when that still exists;
    // otherwise its begin time picks the slot.
    for (const auto& [index, item] : m_items)
        copies.push_back({item->homeSlot, item->begin, item->end, item->Subject(), item->content, item->alarm,
                          item->data});
    m_items.clear();
    m_newIndex = -1;
    m_editIndex = -1;
    for (CScheduleCell& slot : m_slots) {
        slot.items.clear();
        slot.laneCount = 0;
    }
    for (const Copy& c : copies) {
        // Items of days no longer shown find no slot and are dropped.
        const int s = c.first >= 0 && c.first < int(m_slots.size()) ? c.first : FindSlotFor(c.begin);
        if (s >= 0)
            InsertItem(s, -1, c.begin, c.end, c.subject, c.content, c.alarm, c.data, false);
    }
    m_selectedIndex = -1;
    // FindItem also searches the strips; the frame is shown only for a timed item.
    if (CSubCell* item = remembered > 0 ? FindItem(remembered) : nullptr) {
        item->selected = true;
        m_selectedIndex = remembered;
        if (m_items.count(remembered))
            m_frameIndex = remembered;
    }
    // Each strip's items are copied, the strip is cleared and they are inserted again with -1 for
    // the index and without notification. Only subject, content, alarm and data go back, not begin
    // or end.
    for (CAlldaySchedule* strip : m_strips) {
        std::vector<Copy> stripCopies;
        for (const auto& [index, item] : strip->Items())
            stripCopies.push_back({-1, item->begin, item->end, item->Subject(), item->content, item->alarm,
                                   item->data});
        strip->Clear();
        for (const Copy& c : stripCopies)
            strip->Insert(-1, c.subject, c.content, c.alarm, c.data, false);
    }
    update();
}

void CQDScheduleWnd::SetTitleBackColor(COLORREF c)
{
    m_titleBack = c;
    // Each colour setter repaints only the band it colours: the header, the hour labels, or
    // everything for the client colour.
    update(0, 0, width(), kHeaderHeight);
}

void CQDScheduleWnd::SetTimeBackColor(COLORREF c)
{
    m_timeBack = c;
    update(0, kHeaderHeight, kLabelWidth, height());
}

void CQDScheduleWnd::SetClientColor(COLORREF c)
{
    m_clientColor = c;
    update();
}

void CQDScheduleWnd::SetAlldayBackColor(COLORREF c)
{
    m_alldayBack = c;
    for (CAlldaySchedule* strip : m_strips)
        strip->SetBackColor(c);
}

void CQDScheduleWnd::SetTitleTextColor(int column, COLORREF c)
{
    // Title text colours are kept per weekday, 0 to 6; PaintHeader picks colour c % 7 for column
    // c.
    if (column < 0 || column > 6)
        return;
    m_titleText[column] = c;
    update(0, 0, width(), kTitleHeight);
}

// --- scrolling ------------------------------------------------------------

int CQDScheduleWnd::ScrollPosition() const
{
    // Both accessors answer 0 before CreateGrid has made the scroll bar.
    return m_scroll ? m_scroll->value() : 0;
}

int CQDScheduleWnd::ScrollMax() const
{
    return m_scroll ? m_scroll->maximum() : 0;
}

void CQDScheduleWnd::UpdateScrollRange()
{
    if (!m_scroll)
        return;
    const int max = ScrollRangeMax(height());
    // The wanted row is clamped to the new maximum without being overwritten. For example, a user
    // at row 20 whose window grows so that the maximum becomes 12 sees row 12, and shrinking back
    // returns to row 20.
    if (max != m_scroll->maximum() || m_scroll->minimum() != 0) {
        // Resizing the window keeps the hour the user was looking at.
        m_rangeChanging = true;
        m_scroll->setRange(0, max);
        m_scroll->setValue(std::min(m_wantedFirstRow, max));
        m_rangeChanging = false;
    }
}

void CQDScheduleWnd::ScrollToRow(int row)
{
    // Row 0 and negative rows are ignored. ScrollPositionForRow receives the current maximum and
    // value to compute the new position.
    if (!m_scroll || row <= 0)
        return;
    m_scroll->setValue(ScrollPositionForRow(row, m_scroll->maximum(), m_scroll->value()));
    AfterScroll();
}

// Any scroll action drops the selection. actionTriggered fires after the slider position has taken
// the action's target but before the value changes, so clamping that position is enough; the value
// then follows and reaches AfterScroll through valueChanged.
void CQDScheduleWnd::OnScrollAction(int action)
{
    ClearSelection();
    int target = m_scroll->value();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        target = m_scroll->sliderPosition();
        break;
    case QAbstractSlider::SliderMove:
        target = m_scroll->sliderPosition();
        break;
    default:
        break;
    }
    m_scroll->setSliderPosition(std::clamp(target, 0, m_scroll->maximum()));
    setFocus();
}

void CQDScheduleWnd::AfterScroll()
{
    // An empty edit on the grid itself (not on a strip) is ended when the rows scroll, which drops
    // an empty new item. An edit with text stays and moves with its rows.
    if (m_edit && m_edit->isVisible() && !m_editStrip && m_edit->Text().isEmpty())
        CommitEdit();
    if (m_edit && m_edit->isVisible())
        PlaceEdit();
    update();
}

// Only whole notches scroll: +120 moves three rows up and -120 three rows down. Other deltas do
// nothing, and so does any wheel while an item is selected.
void CQDScheduleWnd::MouseWheelVal(int delta)
{
    if (m_selectedIndex > 0 || !m_scroll)
        return;
    int pos = m_scroll->value();
    if (delta == 120)
        pos -= 3;
    else if (delta == -120)
        pos += 3;
    else
        return;
    m_scroll->setValue(std::clamp(pos, 0, m_scroll->maximum()));
    AfterScroll();
}

// --- appointments ---------------------------------------------------------

CSubCell* CQDScheduleWnd::FindItem(int index) const
{
    // Callers read the item's place.
    const_cast<CQDScheduleWnd*>(this)->FlushLayout();
    return ItemOf(index);
}

// Looks in the timed items first, then in each strip. It never flushes layout, so the rectangle
// may be stale, but identity and data are current.
CSubCell* CQDScheduleWnd::ItemOf(int index) const
{
    const auto found = m_items.find(index);
    if (found != m_items.end())
        return found->second.get();
    for (CAlldaySchedule* strip : m_strips) {
        if (CSubCell* item = strip->Item(index))
            return item;
    }
    return nullptr;
}

// True only if an item with that index exists and carries the serial recorded earlier. Callers
// record the serial before sending the host a message, because the host may remove or replace
// items meanwhile.
bool CQDScheduleWnd::StillThere(int index, quint64 serial) const
{
    const CSubCell* item = ItemOf(index);
    return item && item->serial == serial;
}

int CQDScheduleWnd::FindSlotFor(double begin) const
{
    // The slots follow each other in time, so the first whose end is not
    // before the begin is the only one that can hold it (a begin on a
    // boundary belongs to the earlier slot, whose end it is).
    const qint64 b = Seconds(begin);
    const auto found = std::partition_point(m_slots.begin(), m_slots.end(),
                                            [b](const CScheduleCell& slot) { return Seconds(slot.end) < b; });
    // There is no slot when the begin lies after the last slot's end, or before the slot found,
    // for example a begin before the first shown day.
    if (found == m_slots.end() || Seconds(found->begin) > b)
        return -1;
    return int(found - m_slots.begin());
}

// Grows [a, b] to the overlap group: every slot reachable through items that run beyond the range.
// For example, starting from 4..5 with an item spanning 5..8 and another spanning 7..10, last
// grows to 8 and then to 10, giving [4, 10].
std::pair<int, int> CQDScheduleWnd::Group(int a, int b) const
{
    const int count = int(m_slots.size());
    int first = std::clamp(a, 0, std::max(count - 1, 0));
    int last = std::clamp(b, 0, std::max(count - 1, 0));
    // With no slots the result is the empty range {0, -1}, so callers' loops do not run.
    if (count == 0)
        return {0, -1};
    std::vector<bool> visited(size_t(count), false);
    bool grew = true;
    while (grew) {
        grew = false;
        for (int s = first; s <= last; ++s) {
            if (visited[size_t(s)])
                continue;
            visited[size_t(s)] = true;
            for (const CSubCell* item : m_slots[size_t(s)].items) {
                if (item->firstSlot >= 0 && item->firstSlot < first) {
                    first = item->firstSlot;
                    grew = true;
                }
                // Slot ranges beyond the vector are not followed, which keeps the result a valid
                // index range.
                if (item->lastSlot > last && item->lastSlot < count) {
                    last = item->lastSlot;
                    grew = true;
                }
            }
        }
    }
    return {first, last};
}

// Finds the lowest lane k free in every slot from a to b by probing one pixel inside lane k's
// top-left corner in each slot; a hit restarts the scan at a with k + 1. It also returns the
// group's widest lane count c, plus one when inserting and k did not fit. For example, with two
// lanes both taken, k is 2 and the result is 3 lanes.
std::pair<int, int> CQDScheduleWnd::LaneSearch(int a, int b, bool inserting) const
{
    const_cast<CQDScheduleWnd*>(this)->FlushLayout();
    const auto [first, last] = Group(a, b);
    int c = 0;
    for (int s = first; s <= last; ++s)
        c = std::max(c, m_slots[size_t(s)].laneCount);
    int k = 0;
    int clean = 0;
    int s = a;
    const int n = b - a + 1;
    while (clean < n) {
        const CScheduleCell& slot = m_slots[size_t(s)];
        // An empty slot probes as if it had one lane, so only k = 0 can be tested against its full
        // width.
        const int m = slot.laneCount > 0 ? slot.laneCount : 1;
        const int px = slot.left + (slot.Width() / m) * k + 1;
        const int py = slot.top + 1;
        bool hit = false;
        // A lane at or beyond the slot's count cannot be occupied there, so the probe is skipped.
        if (k < m) {
            for (const CSubCell* item : slot.items) {
                if (item->Contains(px, py)) {
                    hit = true;
                    break;
                }
            }
        }
        if (hit) {
            ++k;
            clean = 0;
            s = a;
            continue;
        }
        ++clean;
        ++s;
    }
    const int lanes = inserting && k >= c ? c + 1 : c;
    return {k, std::max(lanes, 1)};
}

// Registers the item under its index in each slot from firstSlot to lastSlot, stopping at the end
// of the vector. An item reset to -1/-1 attaches nowhere.
void CQDScheduleWnd::AttachItem(int index, CSubCell* item)
{
    for (int s = std::max(item->firstSlot, 0); s <= item->lastSlot && s < int(m_slots.size()); ++s)
        m_slots[size_t(s)].items.insert(index, item);
}

void CQDScheduleWnd::DetachItem(int index, CSubCell* item)
{
    // An item is attached to its own slots only, under its own index
    // (AttachItem); looking further would make every re-lay of a busy day
    // quadratic in the week, and so would walking a busy slot's list.
    for (int s = std::max(item->firstSlot, 0); s <= item->lastSlot && s < int(m_slots.size()); ++s) {
        CScheduleCell& slot = m_slots[size_t(s)];
        const auto found = slot.items.find(index);
        if (found == slot.items.end())
            continue;
        // The usual case is that the entry under this index is this item. When the index holds
        // another item, every entry in the slot pointing at this one is removed instead.
        if (found.value() == item) {
            slot.items.erase(found);
            continue;
        }
        for (auto it = slot.items.begin(); it != slot.items.end();) {
            if (it.value() == item)
                it = slot.items.erase(it);
            else
                ++it;
        }
    }
}

// Places at once, without deferred relay, and optionally reports UM_SCHEDULE_ADD with the index
// and the item pointer. An index of -1 takes the next free number. Returns -1 when s is no slot.
int CQDScheduleWnd::InsertItem(int s, int index, double begin, double end, const QString& subject,
                               const QString& content, qint16 alarm, qint32 data, bool notify)
{
    // Pending days are re-laid first, so the lane search below sees their final lanes.
    FlushLayout();
    if (s < 0 || s >= int(m_slots.size()))
        return -1;
    auto item = std::make_unique<CSubCell>();
    item->begin = begin;
    item->end = end;
    item->content = content;
    item->alarm = alarm;
    item->data = data;
    item->allDay = false;
    item->SetSubject(subject);
    const int idx = index < 0 ? m_nextIndex++ : index;
    CSubCell* raw = Place(s, idx, std::move(item));
    update();
    if (notify)
        SendMessage(m_control, UM_SCHEDULE_ADD, WPARAM(idx), LPARAM(raw));
    return idx;
}

// Puts an item at start slot s in the lowest lane free in all its slots,
// widening its overlap group by a lane when none is.
CSubCell* CQDScheduleWnd::Place(int s, int index, std::unique_ptr<CSubCell> item)
{
    // The span is clamped to the last slot, so an item running past the last shown day ends there.
    const int n = CountSlots(item->begin, item->end);
    const int last = std::min(s + n - 1, int(m_slots.size()) - 1);
    const auto [k, lanes] = LaneSearch(s, last, true);
    const CScheduleCell& slot = m_slots[size_t(s)];
    // Lanes share the slot width less 15 pixels, which leaves the right strip where ItemAt reports
    // -3 (add). For example, width 115 with two lanes gives u = 50, and lane 1 starts at left +
    // 50.
    const int u = (slot.Width() - 15) / lanes;
    item->left = slot.left + k * u;
    item->right = item->left + u;
    item->top = slot.top;
    item->bottom = slot.top + n * kRowHeight;
    item->firstSlot = s;
    item->lastSlot = last;
    item->homeSlot = s;
    item->lane = k;
    CSubCell* raw = item.get();
    m_items[index] = std::move(item);
    AttachItem(index, raw);
    // Every slot of the grown group takes the new lane count, so earlier items there narrow too;
    // RelayGroup then recomputes their rectangles.
    const auto [first, lastInGroup] = Group(s, last);
    for (int i = first; i <= lastInGroup; ++i)
        m_slots[size_t(i)].laneCount = lanes;
    RelayGroup(s, last - s + 1);
    return raw;
}

// Re-sizes, horizontally only, the items of the overlap group around s..s+n-1, using each item's
// stored lane and the group's widest lane count.
void CQDScheduleWnd::RelayGroup(int s, int n)
{
    const auto [first, last] = Group(s, s + n - 1);
    int lanes = 0;
    for (int i = first; i <= last; ++i)
        lanes = std::max(lanes, m_slots[size_t(i)].laneCount);
    if (lanes <= 0)
        return;
    // The width of slot s is used for the whole group because one column's slots share a width.
    const int u = (m_slots[size_t(s)].Width() - 15) / lanes;
    // Every item of the group starts in one of its slots and is attached
    // there, so the group's slots list them all.
    for (int i = first; i <= last; ++i) {
        // std::as_const avoids a detaching copy of the slot's Qt container while its items are
        // changed through the pointers.
        for (CSubCell* item : std::as_const(m_slots[size_t(i)].items)) {
            if (item->homeSlot != i)
                continue;
            item->left = m_slots[size_t(i)].left + u * item->lane;
            item->right = item->left + u;
        }
    }
    update();
}

bool CQDScheduleWnd::PlaceColumn(int column, std::vector<std::pair<int, std::unique_ptr<CSubCell>>>& taken)
{
    // Placing the items one by one walks a whole overlap group for each of
    // them. Within one column whose slots all have the same left edge and
    // width and follow each other a row apart, an item's lane and place
    // depend only on the lanes taken in each slot and on which neighbouring
    // slots an item joins, so the same placement is computed from those
    // alone and the rectangles are set once at the end. Anything else (an
    // item running into the next column, another day's item in the column)
    // is left to Place.
    const int rows = kRowsPerColumn;
    const int base = column * rows;
    // The fast path needs the whole column inside the slot vector.
    if (column < 0 || base + rows > int(m_slots.size()))
        return false;
    const CScheduleCell& head = m_slots[size_t(base)];
    const int width = head.Width();
    // It applies only to a clean column: no attached items, no lane counts, and uniform geometry
    // one row apart.
    for (int r = 0; r < rows; ++r) {
        const CScheduleCell& slot = m_slots[size_t(base + r)];
        if (!slot.items.isEmpty() || slot.laneCount != 0 || slot.left != head.left || slot.Width() != width
            || slot.top != head.top + r * kRowHeight)
            return false;
    }
    struct Span
    {
        int first, last, count;
    };
    std::vector<Span> spans;
    spans.reserve(taken.size());
    for (const auto& [index, item] : taken) {
        const int n = CountSlots(item->begin, item->end);
        // An item whose span leaves the column is handed to Place by returning false before
        // anything has changed.
        const int first = item->homeSlot - base;
        if (first < 0 || first + n > rows)
            return false;
        spans.push_back({first, first + n - 1, n});
    }

    // Per slot: the group's lane count and the lanes its items take; per
    // slot boundary: whether an item runs across it.
    std::vector<int> laneCount(size_t(rows), 0);
    // For each row, used marks the lanes taken. joined[r] marks that an item runs from row r into
    // row r + 1, which puts both rows in one group.
    std::vector<std::vector<char>> used(static_cast<size_t>(rows));
    std::vector<char> joined(size_t(rows), 0);
    const int usable = width - 15;
    // Whether an item of slot r holds the point the lane search probes for
    // lane k: the items of a group are laid side by side, usable / lanes
    // apart, and hold a point strictly inside their rectangle.
    const auto probeHits = [&](int r, int k) {
        const int lanes = laneCount[size_t(r)];
        if (lanes <= 0 || k >= lanes)
            return false;
        const int u = usable / lanes;
        if (u <= 0)
            return false;
        // This mirrors LaneSearch's probe at x = (width / lanes) * k + 1 from the left edge and
        // finds the lane under it. An offset exactly on a lane edge lies strictly inside no item.
        const int offset = (width / lanes) * k + 1;
        if (offset % u == 0)
            return false;
        const size_t lane = size_t(offset / u);
        return lane < used[size_t(r)].size() && used[size_t(r)][lane];
    };
    std::vector<int> laneOf(taken.size(), 0);
    for (size_t i = 0; i < taken.size(); ++i) {
        const auto [a, b, n] = spans[i];
        int first = a;
        int last = b;
        // The item's rows grow through joined boundaries to the group already formed, whose widest
        // lane count decides the new count.
        while (first > 0 && joined[size_t(first - 1)])
            --first;
        while (last < rows - 1 && joined[size_t(last)])
            ++last;
        int widest = 0;
        for (int r = first; r <= last; ++r)
            widest = std::max(widest, laneCount[size_t(r)]);
        // The lowest lane no slot of the item finds taken.
        int k = 0;
        for (int r = a; r <= b;) {
            if (probeHits(r, k)) {
                ++k;
                r = a;
            } else {
                ++r;
            }
        }
        // This is the same rule as LaneSearch: one more lane than the group's widest when the free
        // lane k does not fit, and at least one.
        const int lanes = std::max(k >= widest ? widest + 1 : widest, 1);
        for (int r = first; r <= last; ++r)
            laneCount[size_t(r)] = lanes;
        for (int r = a; r < b; ++r)
            joined[size_t(r)] = 1;
        for (int r = a; r <= b; ++r) {
            std::vector<char>& lanesUsed = used[size_t(r)];
            if (int(lanesUsed.size()) <= k)
                lanesUsed.resize(size_t(k) + 1, 0);
            lanesUsed[size_t(k)] = 1;
        }
        laneOf[i] = k;
    }
    for (int r = 0; r < rows; ++r)
        m_slots[size_t(base + r)].laneCount = laneCount[size_t(r)];
    // Rectangles are set only now, with the final lane counts, so items placed early narrow when a
    // later item widens their group.
    for (size_t i = 0; i < taken.size(); ++i) {
        auto& [index, item] = taken[i];
        const Span& span = spans[i];
        const int s = base + span.first;
        // The width comes from the lane count of the item's first row, which every row of its
        // group shares by now.
        const int u = usable / laneCount[size_t(span.first)];
        item->left = head.left + u * laneOf[i];
        item->right = item->left + u;
        item->top = m_slots[size_t(s)].top;
        item->bottom = item->top + span.count * kRowHeight;
        item->firstSlot = s;
        item->lastSlot = base + span.last;
        item->homeSlot = s;
        item->lane = laneOf[i];
        CSubCell* raw = item.get();
        m_items[index] = std::move(item);
        AttachItem(index, raw);
    }
    return true;
}

void CQDScheduleWnd::RelayDay(double date)
{
    const int day = DayOf(date);
    // The day leaves the pending set first, so the FlushLayout inside Place does not re-lay it
    // again while it is being laid.
    m_relayDays.erase(day);
    std::vector<std::pair<int, std::unique_ptr<CSubCell>>> taken;
    // Takes every timed item beginning on that day out of m_items and out of its slots, keeping
    // its index for placing it again.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (DayOf(it->second->begin) == day) {
            DetachItem(it->first, it->second.get());
            taken.emplace_back(it->first, std::move(it->second));
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
    if (taken.empty())
        return;
    // The column comes from the first taken item's home slot; items of one day start in that day's
    // column.
    const int column = std::max(taken.front().second->homeSlot, 0) / kRowsPerColumn;
    // Rows left empty drop their lane count so the column can qualify for PlaceColumn. A row still
    // holding an item, such as one running in from the previous day, keeps its count and sends the
    // day to Place.
    for (int r = 0; r < kRowsPerColumn; ++r) {
        const size_t s = size_t(column * kRowsPerColumn + r);
        if (s < m_slots.size() && m_slots[s].items.isEmpty())
            m_slots[s].laneCount = 0;
    }
    if (PlaceColumn(column, taken)) {
        update();
        return;
    }
    // Lanes are assigned afresh: each item is placed again under its own
    // index, in index order.
    for (auto& [index, old] : taken) {
        const int s = old->homeSlot;
        if (s >= 0 && s < int(m_slots.size()))
            Place(s, index, std::move(old));
    }
    update();
}

int CQDScheduleWnd::AddAppointment(double begin, double end, const QString& subject, const QString& content,
                                   qint16 alarm)
{
    // A begin on no shown day gives -1, and nothing is stored.
    const int s = FindSlotFor(begin);
    if (s < 0)
        return -1;
    // The day is laid out afresh anyway (every item of it in index order),
    // so the new item only takes its slots now; FlushLayout gives it its
    // lane together with everything else added to that day meanwhile.
    auto item = std::make_unique<CSubCell>();
    item->begin = begin;
    item->end = end;
    item->content = content;
    item->alarm = alarm;
    item->data = 0;
    item->allDay = false;
    item->SetSubject(subject);
    const int n = CountSlots(begin, end);
    item->firstSlot = s;
    // The span is clamped like in Place; the lane and left and right edges wait for the day's
    // re-lay.
    item->lastSlot = std::min(s + n - 1, int(m_slots.size()) - 1);
    item->homeSlot = s;
    item->lane = 0;
    item->top = m_slots[size_t(s)].top;
    item->bottom = item->top + n * kRowHeight;
    const int idx = m_nextIndex++;
    CSubCell* raw = item.get();
    m_items[idx] = std::move(item);
    AttachItem(idx, raw);
    m_relayDays.insert(DayOf(begin));
    update();
    // Inside BeginUpdate/EndUpdate the select-none waits for EndUpdate, so a load of many items
    // selects once. SelectAppointment(0) finds no item and reports a selection of 0.
    if (m_updateDepth > 0)
        m_selectionPending = true;
    else
        SelectAppointment(0);
    return idx;
}

void CQDScheduleWnd::BeginUpdate()
{
    // Calls nest; only the outermost call turns repainting off.
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void CQDScheduleWnd::EndUpdate()
{
    // An EndUpdate with no open BeginUpdate is ignored; only the outermost one flushes layout and
    // repaints.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    FlushLayout();
    if (std::exchange(m_selectionPending, false))
        SelectAppointment(0);
    // Enabling updates again repaints the grid and its strips once.
    setUpdatesEnabled(true);
}

void CQDScheduleWnd::FlushLayout()
{
    if (m_relayDays.empty())
        return;
    // The exchange empties the pending set before any day is re-laid, so a FlushLayout reached
    // again inside sees nothing pending.
    const std::set<int> days = std::exchange(m_relayDays, {});
    for (const int day : days)
        RelayDay(double(day));
}

int CQDScheduleWnd::ModifyAppointment(int index, double begin, double end, const QString& subject,
                                      const QString& content, qint16 alarm)
{
    // Mode 2 stores without reporting anything to the host, and data is set to 0.
    return StoreItem(index, begin, end, subject, content, alarm, 0, 2);
}

// Moves and updates an existing timed item. Mode 0 reports add, mode 1 reports modify, other modes
// report nothing. Returns the index, or -1 for an unknown item or times no slot holds.
int CQDScheduleWnd::StoreItem(int index, double begin, double end, const QString& subject, const QString& content,
                              qint16 alarm, qint32 data, int mode)
{
    FlushLayout();
    if (m_slots.empty())
        return -1;
    const auto found = m_items.find(index);
    if (found == m_items.end())
        return -1;
    CSubCell* item = found->second.get();
    const int s = FindSlotFor(begin);
    int l = -1;
    const qint64 e = Seconds(end);
    // The last slot is the first one holding the end. MovedEnd lets an end equal to a slot's next
    // boundary fall in that slot: an end of 10:30 lands in a slot from 10:00 to 10:29.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (Seconds(m_slots[i].begin) < e && MovedEnd(m_slots[i].end) >= e) {
            l = int(i);
            break;
        }
    }
    if (s < 0 || l < 0)
        return -1;
    // Only changed times need a re-lay; a subject or content edit keeps the item's place.
    const bool timesChanged = !SameSecond(begin, item->begin) || !SameSecond(end, item->end);
    const int oldDay = DayOf(item->begin);
    // Detaching uses the old range, so it must come before firstSlot and lastSlot change.
    DetachItem(index, item);
    item->firstSlot = s;
    item->lastSlot = std::max(l, s);
    item->homeSlot = s;
    item->begin = begin;
    item->end = end;
    item->SetSubject(subject);
    item->content = content;
    item->alarm = alarm;
    item->data = data;
    AttachItem(index, item);
    update();
    if (mode == 0)
        SendMessage(m_control, UM_SCHEDULE_ADD, WPARAM(index), LPARAM(item));
    else if (mode == 1)
        SendMessage(m_control, UM_SCHEDULE_MODIFY, WPARAM(index), LPARAM(item));
    // The host may have changed everything meanwhile; the re-lay works on
    // what is there now.
    if (timesChanged) {
        // The new day is re-laid and, if the item changed day, the old day too, so the lanes the
        // item left are closed up.
        RelayDay(begin);
        if (oldDay != DayOf(begin))
            RelayDay(oldDay);
    }
    return index;
}

// Mode 1 only asks the host, sending UM_SCHEDULE_DELETE with flag, and leaves the item in place,
// returning 0. Other modes remove the item and re-lay its day, returning the index. An unknown
// index gives -1.
int CQDScheduleWnd::RemoveItem(int index, int mode, int flag)
{
    if (m_slots.empty())
        return -1;
    const auto found = m_items.find(index);
    if (found == m_items.end())
        return -1;
    m_frameIndex = -1;
    if (mode == 1) {
        SendMessage(m_control, UM_SCHEDULE_DELETE, WPARAM(index), LPARAM(flag));
        return 0;
    }
    // The begin is copied before erase destroys the item, since RelayDay needs its day.
    const double day = found->second->begin;
    DetachItem(found->first, found->second.get());
    m_items.erase(found);
    RelayDay(day);
    update();
    return index;
}

int CQDScheduleWnd::DeleteAppointment(int index)
{
    // Timed items are checked first, then the strips; each removal runs through its owner without
    // asking the host.
    if (m_items.count(index))
        return RemoveItem(index, 2, 0);
    for (CAlldaySchedule* strip : m_strips) {
        if (strip->Item(index))
            return strip->Remove(index, 2, 0);
    }
    return -1;
}

void CQDScheduleWnd::DropEmptyNew()
{
    // The pending new index is cleared up front, so it is handled once whatever happens next.
    const int index = m_newIndex;
    m_newIndex = -1;
    if (index <= 0)
        return;
    const auto found = m_items.find(index);
    // Only an item still without a subject is removed; a named one stays.
    if (found == m_items.end() || !found->second->Subject().isEmpty())
        return;
    RemoveItem(index, 2, 0);
    // Only the index handed out last goes back, so no two items share one.
    if (index == m_nextIndex - 1)
        m_nextIndex = index;
}

// Every index becomes invalid, so edit, frame, drag and pending re-lay state are reset along with
// the items. A pending re-lay could otherwise reach freed items.
void CQDScheduleWnd::ClearAppointments()
{
    m_edit->hide();
    m_edit->SetTextQuietly(QString());
    m_editTarget = -1;
    m_newIndex = -1;
    m_editIndex = -1;
    m_editDirty = false;
    m_frameIndex = -1;
    m_drag = Drag::None;
    m_relayDays.clear();
    m_items.clear();
    for (CScheduleCell& slot : m_slots) {
        slot.items.clear();
        slot.laneCount = 0;
    }
    for (CAlldaySchedule* strip : m_strips) {
        strip->Clear();
        strip->Edit()->hide();
    }
    CollapseStrips(nullptr);
    m_editStrip = nullptr;
    ClearSelection();
    // Numbering starts again at 1 once nothing is left.
    m_nextIndex = 1;
    update();
}

int CQDScheduleWnd::Appointments() const
{
    size_t count = m_items.size();
    for (CAlldaySchedule* strip : m_strips)
        count += strip->Items().size();
    return int(count);
}

qint32 CQDScheduleWnd::AppointData(int index, qint32 put)
{
    // The data value needs no layout: a load sets it for every item it adds.
    CSubCell* item = ItemOf(index);
    if (!item)
        return 0;
    // A put of -1 only reads; any other value is stored and returned.
    if (put != -1)
        item->data = put;
    return item->data;
}

bool CQDScheduleWnd::IsAllDay(int index) const
{
    const CSubCell* item = ItemOf(index);
    return item && item->allDay;
}

void CQDScheduleWnd::MoveToAllDay(int index)
{
    const auto found = m_items.find(index);
    if (found == m_items.end())
        return;
    // The fields are copied before RemoveItem destroys the item. The strip of the item's column
    // takes it under the same index, without notification.
    const CSubCell& item = *found->second;
    CAlldaySchedule* strip = Strip(std::max(item.homeSlot, 0) / kRowsPerColumn);
    if (!strip)
        return;
    const QString subject = item.Subject();
    const QString content = item.content;
    const qint16 alarm = item.alarm;
    const qint32 data = item.data;
    RemoveItem(index, 2, 0);
    strip->Insert(index, subject, content, alarm, data, false);
}

double CQDScheduleWnd::ReferenceDate() const
{
    // The reference set by a strip selection wins while m_refValid holds; otherwise the default
    // from SetDate applies.
    return m_refValid ? m_refDate : m_defaultRef;
}

double CQDScheduleWnd::SelectStartTime() const
{
    // A valid slot gives its own begin. Otherwise, as after a strip selection, the reference day's
    // midnight is used.
    if (m_selectedSlot >= 0 && m_selectedSlot < int(m_slots.size()))
        return m_slots[size_t(m_selectedSlot)].begin;
    return double(DayOf(ReferenceDate()));
}

double CQDScheduleWnd::SelectEndTime() const
{
    if (m_selectedSlot >= 0 && m_selectedSlot < int(m_slots.size()))
        return m_slots[size_t(m_selectedSlot)].end;
    // Without a slot the end is 23:59 of the reference day.
    return DateAtMinutes(DayOf(ReferenceDate()), 23 * 60 + 59);
}

// --- selection and editing ------------------------------------------------

void CQDScheduleWnd::ClearSelection()
{
    m_highlightSlot = -1;
    for (auto& [index, item] : m_items)
        item->selected = false;
    // -5 marks no selection; every check for a selection tests for an index above 0.
    m_selectedIndex = -5;
    m_frameIndex = -1;
    for (CAlldaySchedule* strip : m_strips)
        strip->ClearSelection();
    update();
}

// Ends any edit, then reports UM_SCHEDULE_SELECT. An index that is no timed item (0 for none) is
// reported as 0 but kept in m_selectedIndex as given.
void CQDScheduleWnd::SelectAppointment(int index)
{
    ClearSelection();
    CommitEdit();
    const auto found = m_items.find(index);
    if (found == m_items.end()) {
        m_selectedIndex = index;
        SendMessage(m_control, UM_SCHEDULE_SELECT, WPARAM(0), 0);
        return;
    }
    CSubCell* item = found->second.get();
    const quint64 serial = item->serial;
    item->selected = true;
    m_selectedIndex = index;
    SendMessage(m_control, UM_SCHEDULE_SELECT, WPARAM(index), 0);
    // The host may delete or replace the item during the message, so the frame is shown only when
    // the same item is still there.
    if (StillThere(index, serial) && m_items.count(index)) {
        m_frameIndex = index;
    } else {
        m_selectedIndex = -5;
        m_frameIndex = -1;
    }
    update();
}

void CQDScheduleWnd::SetAppointSelect(int index)
{
    FlushLayout();
    if (index > 0 && m_items.count(index)) {
        // The slot range is current because FlushLayout ran above.
        const CSubCell& item = *m_items[index];
        m_selectedSlot = item.firstSlot;
        SelectAppointment(index);
        m_highlightSlot = m_selectedSlot;
        update();
        return;
    }
    if (index > 0) {
        for (CAlldaySchedule* strip : m_strips) {
            if (strip->Item(index)) {
                // A strip selection stores 1000 plus the column's day offset, for example 1002 for
                // the third column. That lies outside the slot range, so SelectStartTime and
                // OnCommand see no slot and use m_refDate.
                m_selectedSlot = 1000 + (DayOf(strip->Date()) - DayOf(m_firstDate));
                m_refDate = strip->Date();
                m_refValid = true;
                ClearSelection();
                CommitEdit();
                strip->Select(index);
                return;
            }
        }
    }
    // A click on the corner: nothing is selected.
    m_refValid = false;
    HideAllEdits();
    CommitEdit();
    m_selectedSlot = -1;
    m_highlightSlot = -1;
    update();
}

bool CQDScheduleWnd::IsVisibleEdit() const
{
    if (m_edit && m_edit->isVisible())
        return true;
    for (CAlldaySchedule* strip : m_strips) {
        if (strip->Edit()->isVisible())
            return true;
    }
    return false;
}

void CQDScheduleWnd::HideAllEdits()
{
    // Hiding the grid's edit alone never ends it; CommitEdit does.
    for (CAlldaySchedule* strip : m_strips) {
        // The strip being edited keeps its edit; CommitEdit ends that one.
        if (strip != m_editStrip)
            strip->Edit()->hide();
    }
}

void CQDScheduleWnd::CommitEdit()
{
    // A strip edit ends through its strip, and only when it changed. A grid edit with nothing
    // typed drops an empty new item. Otherwise EndEdit stores the text.
    if (CAlldaySchedule* strip = m_editStrip) {
        m_editStrip = nullptr;
        if (strip->EditDirty()) {
            strip->Edit()->MoveToEnd();
            strip->EndEdit(-1);
        }
        strip->Edit()->hide();
    } else if (m_editTarget < 0) {
        DropEmptyNew();
    } else {
        m_edit->MoveToEnd();
        EndEdit(m_newIndex > 0 ? m_newIndex : -1);
    }
    m_edit->hide();
    update();
}

void CQDScheduleWnd::OpenEditOn(const QRect& rect, const QString& text)
{
    m_editStrip = nullptr;
    // The rectangle is kept in body coordinates, unscrolled, so PlaceEdit can place the edit again
    // after any scroll.
    m_edit->setProperty("bodyRect", rect);
    // The quiet setter sends no change message, so m_editDirty and m_editTarget stay clear until
    // the user types.
    m_edit->SetTextQuietly(text);
    m_edit->MoveToEnd();
    m_editDirty = false;
    ScrollBodyRectIntoView(rect);
    PlaceEdit();
    m_edit->show();
    m_edit->raise();
    m_edit->setFocus();
}

void CQDScheduleWnd::ScrollBodyRectIntoView(const QRect& bodyRect)
{
    // An edit opened on a row below (or above) the shown rows would be cut to
    // nothing: the rows scroll so that it starts on a shown row.
    if (!m_scroll)
        return;
    const int shownRows = std::max(1, (height() - kHeaderHeight) / kRowHeight);
    const int firstRow = std::max(0, bodyRect.top()) / kRowHeight;
    int position = m_scroll->value();
    // For example, with 10 rows shown, scroll at 0 and the edit on row 14, the position becomes 5
    // and row 14 is the last shown row.
    if (firstRow >= position + shownRows)
        position = firstRow - shownRows + 1;
    if (firstRow < position)
        position = firstRow;
    position = std::clamp(position, 0, m_scroll->maximum());
    if (position == m_scroll->value())
        return;
    // Not through the scroll's own path, which would close an empty edit.
    const QSignalBlocker quiet(m_scroll);
    m_scroll->setValue(position);
    m_wantedFirstRow = position;
    update();
}

void CQDScheduleWnd::PlaceEdit()
{
    FlushLayout();
    const QRect rect = m_edit->property("bodyRect").toRect();
    // The edit is at least as tall as its item, or its lines plus two, so wrapped text stays
    // visible.
    int h = std::max(rect.height(), (m_edit->LineBreaks() + 2) * m_edit->LineHeight());
    int top = rect.top() - ScrollPosition() * kRowHeight + kHeaderHeight;
    // An edit scrolled partly under the header loses the hidden part and starts at the header's
    // bottom.
    if (top < kHeaderHeight) {
        h -= kHeaderHeight - top;
        top = kHeaderHeight;
    }
    // The bottom stays 3 pixels above the widget's bottom, and the height never drops below 1
    // pixel.
    h = std::min(h, height() - 3 - top);
    m_edit->setGeometry(rect.left(), top, rect.width(), std::max(h, 1));
}

// a is the index of a new item, or -1 for the existing item in m_editIndex. Empty text clears an
// existing item's subject (reported as a modify) unless the edit was cancelled, and drops a new
// item. Other text is stored and reported as an add for a new item and as a modify for an existing
// one.
void CQDScheduleWnd::EndEdit(int a)
{
    const QString text = m_edit->Text();
    const int target = m_editTarget;
    const int edited = m_editIndex;
    const bool cancelled = m_cancelled;
    // Reset first: the events below may call back into the grid.
    m_editDirty = false;
    m_editTarget = -1;
    m_editIndex = -1;
    m_cancelled = false;
    m_edit->SetTextQuietly(QString());
    // Nothing was typed, so only a pending empty new item can need dropping.
    if (target < 0) {
        if (a >= 0)
            m_newIndex = a;
        DropEmptyNew();
        update();
        return;
    }
    if (text.isEmpty()) {
        if (a < 0) {
            if (!cancelled) {
                if (CSubCell* item = m_items.count(edited) ? m_items[edited].get() : nullptr)
                    StoreItem(edited, item->begin, item->end, QString(), item->content, item->alarm, item->data, 1);
            }
        } else {
            m_newIndex = a;
            DropEmptyNew();
        }
        return;
    }
    const int index = a < 0 ? edited : a;
    // A new item that receives text is no longer pending, so DropEmptyNew will not remove it
    // later.
    if (a >= 0 && m_newIndex == a)
        m_newIndex = -1;
    const auto found = m_items.find(index);
    if (found == m_items.end())
        return;
    CSubCell* item = found->second.get();
    StoreItem(index, item->begin, item->end, text, item->content, item->alarm, item->data, a < 0 ? 1 : 0);
}

// Places an empty item over the slot's own time span and opens the edit on it, inset 1 pixel at
// the sides and 4 at the bottom. DropEmptyNew removes the item if it stays empty.
int CQDScheduleWnd::InsertEmptyNew(int slot)
{
    const CScheduleCell& s = m_slots[size_t(slot)];
    const int index = InsertItem(slot, -1, s.begin, s.end, QString(), QString(), 0, 0, false);
    m_newIndex = index;
    m_editIndex = index;
    const CSubCell* item = m_items[index].get();
    OpenEditOn(QRect(QPoint(item->left + 1, item->top), QPoint(item->right - 1, item->bottom - 4)), QString());
    return index;
}

bool CQDScheduleWnd::event(QEvent* event)
{
    // Painting and input read the layout.
    FlushLayout();
    return QWidget::event(event);
}

LRESULT CQDScheduleWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    FlushLayout();
    switch (msg) {
    case UM_SCHEDULE_EDIT_CHANGE:
        // m_editTarget takes the highlighted slot, so it is 0 or above once the user types in a
        // slot; CommitEdit and the save case test it.
        m_editDirty = true;
        m_editTarget = m_highlightSlot;
        return 0;
    case UM_SCHEDULE_EDIT_SAVE:
        if (m_editTarget >= 0)
            EndEdit(m_newIndex > 0 ? m_newIndex : -1);
        else
            DropEmptyNew();
        m_edit->hide();
        update();
        return 0;
    // Clearing the text first makes EndEdit drop a new item, and m_cancelled keeps an existing
    // item's subject from being blanked.
    case UM_SCHEDULE_EDIT_CANCEL:
        m_cancelled = true;
        m_edit->SetTextQuietly(QString());
        if (m_newIndex > 0)
            EndEdit(m_newIndex);
        m_cancelled = false;
        m_editTarget = -1;
        m_editIndex = -1;
        m_edit->hide();
        update();
        return 0;
    default:
        break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

// --- hit tests ------------------------------------------------------------

int CQDScheduleWnd::SlotAt(int x, int y) const
{
    const int offset = ScrollPosition() * kRowHeight;
    if (y >= kHeaderHeight) {
        const int by = y + offset - kHeaderHeight;
        for (size_t s = 0; s < m_slots.size(); ++s) {
            if (m_slots[s].Contains(x, by))
                return int(s);
        }
        return -1;
    }
    for (int c = 0; c < m_columns; ++c) {
        const int left = kLabelWidth + c * m_columnWidth;
        if (left < x && x < left + m_columnWidth && kTitleHeight < y && y < kHeaderHeight)
            return -10 - c;
    }
    return -1;
}

// Codes: -1 no slot, -2 empty slot, -3 the right add strip of a slot with items, -4 elsewhere in
// such a slot, otherwise the index of the item hit.
int CQDScheduleWnd::ItemAt(int slot, int x, int y) const
{
    const_cast<CQDScheduleWnd*>(this)->FlushLayout();
    if (slot < 0 || slot >= int(m_slots.size()))
        return -1;
    const CScheduleCell& cell = m_slots[size_t(slot)];
    if (cell.items.isEmpty())
        return -2;
    const int by = y + ScrollPosition() * kRowHeight - kHeaderHeight;
    for (auto it = cell.items.cbegin(); it != cell.items.cend(); ++it) {
        if (it.value()->Contains(x, std::min(by, 1199)))
            return it.key();
    }
    if (cell.right - 14 < x && x < cell.right && cell.top < by && by < cell.bottom - 3)
        return -3;
    return -4;
}

// Reports the slot's begin as minutes of the day and a 1-based column. For example, a slot
// beginning at 9:30 in the first column gives time 570 and column 1; the all-day band gives time
// 0xFFFF.
int CQDScheduleWnd::DropHitTest(int x, int y, int& time, int& column) const
{
    const int slot = SlotAt(x, y);
    time = 0;
    column = 0;
    if (slot >= 0) {
        const COleDateTime begin(m_slots[size_t(slot)].begin);
        time = begin.GetHour() * 60 + begin.GetMinute();
        column = slot / kRowsPerColumn + 1;
    } else if (slot <= -10) {
        time = 0xFFFF;
        column = -10 - slot + 1;
    }
    return slot;
}

int CQDScheduleWnd::IsInternal(QWidget* widget) const
{
    // Walks up the parents as far as the control: 1 for an edit, 0 for the grid itself or a strip,
    // -1 for anything else.
    for (QWidget* w = widget; w && w != m_control; w = w->parentWidget()) {
        if (qobject_cast<CScheduleEdit*>(w))
            return 1;
        if (w == this || qobject_cast<CAlldaySchedule*>(w))
            return 0;
    }
    return -1;
}

// --- the move/resize frame ------------------------------------------------

QRect CQDScheduleWnd::FrameRect() const
{
    // During a resize drag the frame is the dragged rectangle, not the item's.
    if (m_drag == Drag::Resizing)
        return m_frameNow;
    const auto found = m_items.find(m_frameIndex);
    if (m_frameIndex <= 0 || found == m_items.end())
        return QRect();
    const CSubCell& item = *found->second;
    const int offset = ScrollPosition() * kRowHeight;
    const int bottomLimit = std::min(item.bottom, kBodyHeight);
    int top = item.top + 59 - offset;
    int bottom = bottomLimit + 53 - offset;
    // A frame whose bottom would lie above the body is null, which hides it and disables its
    // zones.
    if (bottom < 59)
        return QRect();
    top = std::max(top, 59);
    bottom = std::min(bottom, height());
    return QRect(QPoint(item.left, top), QPoint(item.right, bottom));
}

// 1 is the top edge band and 2 the bottom one, each 6 pixels wider than the frame; 3 is inside; 0
// is elsewhere. The edges are tested first, so they win over the inside.
int CQDScheduleWnd::FrameZone(const QPoint& p) const
{
    const QRect f = FrameRect();
    if (f.isNull())
        return 0;
    const bool across = p.x() >= f.left() - 6 && p.x() <= f.right() + 6;
    if (across && p.y() >= f.top() - 6 && p.y() <= f.top() + 1)
        return 1;
    if (across && p.y() >= f.bottom() - 1 && p.y() <= f.bottom() + 6)
        return 2;
    if (f.contains(p))
        return 3;
    return 0;
}

// --- mouse ----------------------------------------------------------------

void CQDScheduleWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    // Any press in the grid ends a strip-based reference date.
    m_refValid = false;
    m_buttonDown = true;
    const int zone = FrameZone(p);
    const int slot = SlotAt(p.x(), p.y());
    m_selectedSlot = slot;
    const int item = ItemAt(slot, p.x(), p.y());
    m_downSlot = slot;
    m_downItem = item;
    m_drag = Drag::None;
    // On the frame's zones the framed item wins over whatever item lies under the pointer.
    const int index = zone ? m_frameIndex : item;
    if (index > 0 && m_items.count(index)) {
        CollapseStrips(nullptr);
        m_drag = Drag::Pending;
        m_dragIndex = index;
        m_dragSerial = m_items[index]->serial;
        // A press on an item without its frame counts as a move (zone 3).
        m_dragZone = zone == 1 || zone == 2 ? zone : 3;
        m_pressPos = p;
        m_frameStart = m_frameNow = FrameRect();
    }
    setFocus();
}

void CQDScheduleWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Nothing happens until the pointer has moved the platform's drag distance with the left
    // button held.
    if (m_drag == Drag::Pending && (event->buttons() & Qt::LeftButton)
        && (p - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        if (m_dragZone == 3) {
            m_drag = Drag::Dragged;
            const int index = m_dragIndex;
            const quint64 serial = m_dragSerial;
            // A move is handed to the host: the item is selected, and if it survives that message,
            // its first slot goes out with UM_SCHEDULE_DRAG_OUT.
            SelectAppointment(index);
            if (StillThere(index, serial) && m_items.count(index))
                SendMessage(m_control, UM_SCHEDULE_DRAG_OUT, WPARAM(m_items[index]->firstSlot), 0);
        } else if (!m_frameStart.isNull()) {
            m_drag = Drag::Resizing;
        } else {
            m_drag = Drag::None;
        }
    }
    if (m_drag == Drag::Resizing) {
        const int dy = p.y() - m_pressPos.y();
        m_frameNow = m_frameStart;
        // Only the grabbed edge moves, and the two edges stay at least 1 pixel apart.
        if (m_dragZone == 1)
            m_frameNow.setTop(std::min(m_frameStart.top() + dy, m_frameStart.bottom() - 1));
        else
            m_frameNow.setBottom(std::max(m_frameStart.bottom() + dy, m_frameStart.top() + 1));
        update();
        return;
    }
    // Cursors change only while no button is held.
    if (!(event->buttons() & Qt::LeftButton)) {
        const int zone = FrameZone(p);
        if (zone == 1 || zone == 2)
            setCursor(Qt::SizeVerCursor);
        else if (zone == 3)
            setCursor(Qt::SizeAllCursor);
        else
            unsetCursor();
    }
    // Hovering an item reports its index to the host, also during a pending drag.
    const int index = ItemAt(SlotAt(p.x(), p.y()), p.x(), p.y());
    if (index > 0)
        SendMessage(m_control, UM_SCHEDULE_MOUSE_OVER, WPARAM(index), 0);
}

void CQDScheduleWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QPoint p = event->position().toPoint();
        CommitEdit();
        m_edit->SetTextQuietly(QString());
        m_edit->hide();
        const int slot = SlotAt(p.x(), p.y());
        const int item = ItemAt(slot, p.x(), p.y());
        // The serial is taken before SelectAppointment's message, so the menu is offered for the
        // item only if the host left it in place.
        const quint64 serial = item > 0 && m_items.count(item) ? m_items[item]->serial : 0;
        SelectAppointment(item > 0 ? item : 0);
        const bool stillThere = item > 0 && StillThere(item, serial);
        m_highlightSlot = slot;
        m_selectedIndex = item > 0 && !stillThere ? -5 : item;
        m_selectedSlot = slot;
        update();
        // The menu opens only over a body slot or an all-day band.
        if (slot >= 0 || slot <= -10)
            ShowMenu(p, slot, stillThere ? item : -1, this);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const Drag drag = m_drag;
    m_drag = Drag::None;
    m_buttonDown = false;
    // A drag that became a move ended with the drag-out message, so the release does nothing more.
    if (drag == Drag::Dragged)
        return;
    if (drag == Drag::Pending) {
        // A click on an appointment: select it, nothing moves.
        const int index = m_dragIndex;
        if (StillThere(index, m_dragSerial) && m_items.count(index)) {
            m_highlightSlot = m_downSlot;
            SelectAppointment(index);
            if (m_selectedIndex == index)
                m_highlightSlot = m_downSlot;
        }
        update();
        return;
    }
    if (drag == Drag::Resizing) {
        const int index = m_dragIndex;
        const QRect f = m_frameNow;
        const QRect start = m_frameStart;
        m_frameNow = QRect();
        if (!StillThere(index, m_dragSerial) || !m_items.count(index)) {
            update();
            return;
        }
        const CSubCell& item = *m_items[index];
        int first = item.firstSlot;
        int last = item.lastSlot;
        // Only one edge can move per drag, so either the first or the last slot is looked up again
        // at that edge.
        if (f.top() != start.top())
            first = SlotAt(f.left() + 1, f.top());
        else if (f.bottom() != start.bottom())
            last = SlotAt(f.left() + 1, f.bottom());
        const quint64 serial = item.serial;
        if (first >= 0 && last >= first && last < int(m_slots.size())) {
            // The new times are whole slot bounds, reported to the host as a modify.
            StoreItem(index, m_slots[size_t(first)].begin, m_slots[size_t(last)].end, item.Subject(), item.content,
                      item.alarm, item.data, 1);
        }
        if (StillThere(index, serial) && m_items.count(index)) {
            SelectAppointment(index);
        } else {
            m_selectedIndex = -5;
            m_frameIndex = -1;
        }
        update();
        return;
    }
    // A release within 200 ms of a double click, by the site's tick count, is ignored, so it does
    // not close the edit the double click opened.
    if (m_site && m_site->TickMs() - m_lastDblClick < 200)
        return;
    HideAllEdits();
    const int slot = SlotAt(p.x(), p.y());
    const int item = ItemAt(slot, p.x(), p.y());
    m_selectedSlot = slot;
    // An existing selection is kept; only with none does the release record the slot and the item
    // under it.
    if (m_selectedIndex <= 0) {
        m_highlightSlot = slot;
        m_selectedIndex = item;
    }
    CommitEdit();
    // Only a release in the slot where the press began acts: on an item it selects it, and in the
    // add strip it starts a new item.
    if (slot == m_downSlot) {
        if (item > 0) {
            SelectAppointment(item);
        } else if (item == -3) {
            m_highlightSlot = slot;
            InsertEmptyNew(slot);
        }
    }
    m_highlightSlot = slot;
    update();
}

void CQDScheduleWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    m_drag = Drag::None;
    CommitEdit();
    if (m_site)
        m_lastDblClick = m_site->TickMs();
    const int slot = SlotAt(p.x(), p.y());
    const int item = ItemAt(slot, p.x(), p.y());
    if (slot >= 0)
        m_highlightSlot = slot;
    // Double-clicking an item edits its subject; an empty slot or a free spot in a busy slot
    // starts a new item.
    if (item > 0 && m_items.count(item)) {
        const CSubCell& it = *m_items[item];
        m_editIndex = item;
        m_newIndex = -1;
        OpenEditOn(QRect(QPoint(it.left + 1, it.top), QPoint(it.right - 1, std::min(it.bottom, kBodyHeight) - 4)),
                   it.Subject());
    } else if (item == -2 || item == -4) {
        InsertEmptyNew(slot);
    }
}

void CQDScheduleWnd::wheelEvent(QWheelEvent* event)
{
    // The host scrolls (SetMouseWheelVal); the grid only drops its selection.
    ClearSelection();
    // The wheel event is left to the parent, which scrolls by calling MouseWheelVal.
    event->ignore();
}

void CQDScheduleWnd::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
}

void CQDScheduleWnd::CollapseStrips(CAlldaySchedule* except)
{
    for (CAlldaySchedule* strip : m_strips) {
        if (strip != except)
            strip->Collapse();
    }
}

void CQDScheduleWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_scroll)
        m_scroll->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
    UpdateScrollRange();
}

// --- the context menu -----------------------------------------------------

void CQDScheduleWnd::BuildMenu()
{
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("scheduleMenu"));
    auto add = [this](UINT id, const QString& text) {
        QAction* action = m_menu->addAction(text);
        action->setData(int(id));
        connect(action, &QAction::triggered, this, [this, id] {
            if (auto* strip = qobject_cast<CAlldaySchedule*>(m_menuOwner.data()))
                strip->OnCommand(id);
            else
                OnCommand(id);
        });
    };
    add(ID_SCHEDULE_POPUP_ADD, texts::kMenuAdd);
    // Bit 0 of the calendar flags adds the extra add entry; SetCalendarUsedType rebuilds the menu
    // for it.
    if (m_calendarFlags & 1)
        add(ID_SCHEDULE_POPUP_ADD_GOOGLE, texts::kMenuAddGoogle);
    add(ID_SCHEDULE_POPUP_MODIFY, texts::kMenuModify);
    add(ID_SCHEDULE_POPUP_DELETE, texts::kMenuDelete);
    m_menu->addSeparator();
    add(ID_SCHEDULE_POPUP_CUT, texts::kMenuCut);
    add(ID_SCHEDULE_POPUP_COPY, texts::kMenuCopy);
    add(ID_SCHEDULE_POPUP_PASTE, texts::kMenuPaste);
}

void CQDScheduleWnd::SetCalendarUsedType(int flags)
{
    m_calendarFlags = flags;
    BuildMenu();
}

void CQDScheduleWnd::ShowMenu(const QPoint& at, int slot, int item, QWidget* owner)
{
    Q_UNUSED(slot);
    // The go-to-day entry and its separator are appended anew at each click.
    delete m_goDaySeparator.data();
    delete m_goDay.data();
    for (QAction* action : m_menu->actions()) {
        const int id = action->data().toInt();
        // The entries from modify to copy need an item; paste needs m_copyReady.
        if (id >= int(ID_SCHEDULE_POPUP_MODIFY) && id <= int(ID_SCHEDULE_POPUP_COPY))
            action->setEnabled(item > 0);
        else if (id == int(ID_SCHEDULE_POPUP_PASTE))
            action->setEnabled(m_copyReady);
    }
    if (m_columns > 1) {
        m_goDaySeparator = m_menu->addSeparator();
        QAction* go = m_menu->addAction(texts::kMenuGoDay);
        m_goDay = go;
        go->setData(int(ID_SCHEDULE_POPUP_GODAY));
        connect(go, &QAction::triggered, this, [this] {
            if (auto* strip = qobject_cast<CAlldaySchedule*>(m_menuOwner.data()))
                strip->OnCommand(ID_SCHEDULE_POPUP_GODAY);
            else
                OnCommand(ID_SCHEDULE_POPUP_GODAY);
        });
    }
    // The owner decides both the screen position and where the chosen command is handled.
    m_menuOwner = owner;
    m_menu->popup(owner->mapToGlobal(at));
}

void CQDScheduleWnd::OnCommand(UINT id)
{
    // Every command except delete needs a selected body slot; a strip selection (1000 and above)
    // gives none.
    const bool hasSlot = m_selectedSlot >= 0 && m_selectedSlot < int(m_slots.size());
    if (id != ID_SCHEDULE_POPUP_DELETE && !hasSlot)
        return;
    const double begin = hasSlot ? m_slots[size_t(m_selectedSlot)].begin : 0.0;
    const double end = hasSlot ? m_slots[size_t(m_selectedSlot)].end : 0.0;
    const WPARAM selected = WPARAM(qintptr(m_selectedIndex));
    switch (id) {
    case ID_SCHEDULE_POPUP_ADD:
        // Commands are posted, not sent, so the host handles them after the menu has closed. Slot
        // times travel as DateBits.
        PostMessage(m_control, UM_SCHEDULE_POPUP_ADD, DateBits(begin), LPARAM(DateBits(end)));
        break;
    case ID_SCHEDULE_POPUP_ADD_GOOGLE:
        PostMessage(m_control, UM_SCHEDULE_POPUP_ADD_GOOGLE, DateBits(begin), LPARAM(DateBits(end)));
        break;
    case ID_SCHEDULE_POPUP_MODIFY:
        PostMessage(m_control, UM_SCHEDULE_POPUP_MODIFY, selected, 0);
        break;
    case ID_SCHEDULE_POPUP_DELETE:
        // Delete only asks the host, because RemoveItem's mode 1 leaves the item in place.
        RemoveItem(m_selectedIndex, 1, 1);
        break;
    case ID_SCHEDULE_POPUP_CUT:
        PostMessage(m_control, UM_SCHEDULE_POPUP_COPY, selected, 1);
        break;
    case ID_SCHEDULE_POPUP_COPY:
        PostMessage(m_control, UM_SCHEDULE_POPUP_COPY, selected, 0);
        break;
    case ID_SCHEDULE_POPUP_PASTE:
        PostMessage(m_control, UM_SCHEDULE_POPUP_PASTE, selected, 0);
        break;
    case ID_SCHEDULE_POPUP_GODAY:
        PostMessage(m_control, UM_SCHEDULE_POPUP_GODAY, DateBits(begin), 0);
        break;
    default:
        break;
    }
}

// --- painting -------------------------------------------------------------

QColor CQDScheduleWnd::Shadow() const
{
    return palette().color(QPalette::Dark);
}

void CQDScheduleWnd::paintEvent(QPaintEvent*)
{
    // The header and the whole body are painted into off-screen pixmaps at the device pixel ratio.
    // The body is then drawn shifted by the scrolled rows and clipped below the header.
    const int surfaceWidth = m_columnWidth * m_columns + 80;
    const qreal dpr = devicePixelRatioF();
    QPixmap header(QSize(surfaceWidth, kHeaderHeight) * dpr);
    header.setDevicePixelRatio(dpr);
    // The body pixmap is twice the body's height, so its lower half of filler shows below the last
    // row when scrolled far.
    QPixmap body(QSize(surfaceWidth, 2 * kBodyHeight) * dpr);
    body.setDevicePixelRatio(dpr);
    {
        QPainter hp(&header);
        PaintHeader(hp);
    }
    {
        QPainter bp(&body);
        PaintBody(bp);
    }
    QPainter p(this);
    p.fillRect(rect(), ColorFromRef(m_clientColor));
    p.drawPixmap(0, 0, header);
    p.save();
    p.setClipRect(QRect(0, kHeaderHeight, width(), std::max(height() - kHeaderHeight, 0)));
    p.drawPixmap(0, kHeaderHeight - ScrollPosition() * kRowHeight, body);
    p.restore();
    PaintFrame(p);
}

void CQDScheduleWnd::PaintHeader(QPainter& p)
{
    QFont font = CSubCell::ItemFont();
    p.setFont(font);
    const QColor shadow = Shadow();
    auto framed = [&](const QRect& r, const QColor& fill) {
        p.fillRect(r, fill);
        p.setPen(shadow);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };
    framed(QRect(0, 0, kLabelWidth, kHeaderHeight), ColorFromRef(m_titleBack));
    const int today = m_site ? DayOf(m_site->Now()) : -1;
    // Today is highlighted only in a seven-column view that contains today.
    const bool weekHasToday = m_columns == 7 && !m_columnDates.empty() && today >= m_columnDates.front()
                              && today <= m_columnDates.back();
    for (int c = 0; c < m_columns; ++c) {
        const QRect title(kLabelWidth + c * m_columnWidth, 0, m_columnWidth, kTitleHeight);
        const bool isToday = weekHasToday && DayOf(m_columnDates[size_t(c)]) == today;
        if (isToday) {
            QLinearGradient gradient(0, 0, 0, kTitleHeight);
            gradient.setColorAt(0, ColorFromRef(kTodayGradientTop));
            gradient.setColorAt(1, ColorFromRef(kTodayGradientBottom));
            p.fillRect(title, gradient);
            p.setPen(shadow);
            p.drawRect(title.adjusted(0, 0, -1, -1));
        } else {
            framed(title, ColorFromRef(m_titleBack));
        }
        // A Sunday's red would not read on the today gradient.
        p.setPen(ColorFromRef(isToday ? kTodayTextColor : m_titleText[c % 7]));
        p.drawText(title, Qt::AlignCenter | Qt::TextSingleLine, ColumnTitleText(c));
        framed(QRect(title.left(), kTitleHeight, m_columnWidth, kHeaderHeight - kTitleHeight),
               ColorFromRef(kAlldayBandColor));
    }
    p.fillRect(QRect(kLabelWidth + m_columns * m_columnWidth, 0, 20, kHeaderHeight), ColorFromRef(m_clientColor));
}

void CQDScheduleWnd::PaintBody(QPainter& p)
{
    const QFont font = CSubCell::ItemFont();
    p.setFont(font);
    const QFontMetrics fm(font);
    const QColor shadow = Shadow();
    const int columnsRight = kLabelWidth + m_columns * m_columnWidth;
    const int position = ScrollPosition();
    // Scroll positions count rows, two to an hour here, so an odd position means the first shown
    // row is a half hour.
    const int firstHour = position / 2;
    // Filler below the last row.
    p.fillRect(QRect(0, kBodyHeight, columnsRight + 20, kBodyHeight), ColorFromRef(kFillerColor));
    // Hour labels.
    p.fillRect(QRect(0, 0, kLabelWidth, kBodyHeight), ColorFromRef(m_timeBack));
    if (m_highlightSlot >= 0) {
        const int row = m_highlightSlot % kRowsPerColumn;
        // The highlighted slot's row is marked in the label column, whichever day it belongs to.
        p.fillRect(QRect(40, row * kRowHeight, 20, kRowHeight), ColorFromRef(kHighlightColor));
    }
    p.setPen(ColorFromRef(kLabelTextColor));
    const QString am = QStringLiteral("AM");
    const QString pm = QStringLiteral("PM");
    for (int h = 0; h < 24; ++h) {
        const int y0 = h * kHourHeight;
        const int line = y0 + kRowHeight;
        const QString minutes = QStringLiteral(":00");
        p.drawText(56 - fm.horizontalAdvance(minutes), y0 + 4 + fm.ascent(), minutes);
        const QString number = QString::number(h <= 12 ? h : h - 12);
        const QString half = h <= 11 ? am : pm;
        const QRect zone(0, 0, 40, fm.height());
        // The first shown hour, and noon, get the number and AM/PM. When scrolled to a half hour,
        // the first hour shows only AM/PM below its line.
        if (h == firstHour && position % 2 == 1) {
            p.drawText(zone.translated(0, line + fm.height() / 2), Qt::AlignHCenter | Qt::AlignTop, half);
        } else if (h == firstHour || h == 12) {
            p.drawText(zone.translated(0, line - 4 - fm.height()), Qt::AlignHCenter | Qt::AlignTop, number);
            p.drawText(zone.translated(0, line + 4), Qt::AlignHCenter | Qt::AlignTop, half);
        } else {
            p.drawText(zone.translated(0, line - fm.height() / 2), Qt::AlignHCenter | Qt::AlignTop, number);
        }
    }
    p.setPen(shadow);
    p.drawLine(kLabelWidth - 1, 0, kLabelWidth - 1, kBodyHeight - 1);
    p.drawLine(39, 0, 39, kBodyHeight - 1);
    for (int r = 0; r < kRowsPerColumn; ++r) {
        const int y = r * kRowHeight + kRowHeight - 1;
        // Lines ending odd rows run across the whole label column; the others only span the
        // minutes part from x = 40.
        p.drawLine(r % 2 ? 0 : 40, y, kLabelWidth - 1, y);
    }
    // Day columns with their rules.
    const QColor client = ColorFromRef(m_clientColor);
    const QColor rule = ColorFromRef(kRuleColor);
    for (int c = 0; c < m_columns; ++c) {
        const int left = kLabelWidth + c * m_columnWidth;
        p.fillRect(QRect(left, 0, m_columnWidth, kBodyHeight), client);
        p.setPen(rule);
        for (int r = 0; r < kRowsPerColumn; ++r) {
            const int y = r * kRowHeight + kRowHeight - 1;
            p.drawLine(left, y, left + m_columnWidth - 1, y);
        }
        p.drawLine(left + m_columnWidth - 1, 0, left + m_columnWidth - 1, kBodyHeight - 1);
    }
    p.fillRect(QRect(columnsRight, 0, 20, kBodyHeight), client);
    // Each item once, cut at the bottom of its first column.
    for (const auto& [index, item] : m_items) {
        QRect r = item->Rect();
        // An item running past the last row is cut at the body's bottom.
        if (r.top() + r.height() > kBodyHeight)
            r.setHeight(kBodyHeight - r.top());
        item->Draw(p, r, shadow);
    }
}

void CQDScheduleWnd::PaintFrame(QPainter& p)
{
    const QRect f = FrameRect();
    if (f.isNull())
        return;
    p.save();
    // The frame is clipped to the body and kept off the scroll bar.
    p.setClipRect(QRect(0, kHeaderHeight, width() - kScrollBarWidth, height() - kHeaderHeight));
    const QBrush hatch(Qt::black, Qt::BDiagPattern);
    // A hatched border 4 pixels wide surrounds the frame outside it, plus a black handle at the
    // middle of the top and bottom edges, the two that FrameZone lets resize.
    const QRect outer = f.adjusted(-4, -4, 4, 4);
    p.fillRect(QRect(outer.left(), outer.top(), outer.width(), 4), hatch);
    p.fillRect(QRect(outer.left(), f.bottom() + 1, outer.width(), 4), hatch);
    p.fillRect(QRect(outer.left(), f.top(), 4, f.height()), hatch);
    p.fillRect(QRect(f.right() + 1, f.top(), 4, f.height()), hatch);
    p.setPen(Qt::black);
    p.drawRect(f);
    // Handles outside the frame, on the edges that resize.
    const int mid = f.center().x();
    p.fillRect(QRect(mid - 3, f.top() - 7, 7, 7), Qt::black);
    p.fillRect(QRect(mid - 3, f.bottom() + 1, 7, 7), Qt::black);
    p.restore();
}
