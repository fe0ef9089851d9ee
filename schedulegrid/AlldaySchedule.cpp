/*
 * Keeps the all-day items of one grid column in a map ordered by index and draws them as a stack
 * of rows in a widget placed over that column's header band. Insert, Modify and Remove change the
 * map and report to the control through SendMessage. The mouse handlers share the grid's
 * selection, slot code and edit state. A double-click opens the in-place editor, whose save or
 * cancel comes back as a message to OnMessage and ends in EndEdit. Expand grows the widget
 * downward over the grid body, and MoveHome or Collapse puts it back in its home rectangle.
 */
#include "schedulegrid/AlldaySchedule.h"

#include "platform/Component.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/ColorUtil.h"
#include "schedulegrid/QDScheduleWnd.h"
#include "schedulegrid/ScheduleEdit.h"
#include "schedulegrid/ScheduleMath.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <bit>
#include <cmath>

using namespace schedulegrid;

namespace {

// Vertical step from one stacked item to the next: the row height plus a 3-pixel gap, so item k
// starts at 28 * k + 1.
constexpr int kPitch = kRowHeight + 3; // 28: one stacked item
// Height of the strip at home: the header band minus the title line above it.
constexpr int kHomeHeight = kHeaderHeight - kTitleHeight; // 26
constexpr COLORREF kInnerFrame = 0xF5F5F5;


} // namespace

CAlldaySchedule::CAlldaySchedule(CQDScheduleWnd* grid, QWidget* control, int column, double date)
    : QWidget(grid)
    , CMessageTarget(this)
    , m_grid(grid)
    , m_control(control)
    , m_column(column)
    , m_date(date)
{
    // Mouse tracking lets mouseMoveEvent see the pointer without a button held, which the expand
    // mark and the mouse-over reports need.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent fills every pixel of the client rectangle, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_edit = new CScheduleEdit(this, this, control, true);
    // The editor calls back through onResize whenever its size must change, so PlaceEdit keeps it
    // sized to its own line count.
    m_edit->onResize = [this] { PlaceEdit(); };
}

QRect CAlldaySchedule::HomeRect() const
{
    const int w = m_grid->ColumnWidth();
    // The strip's x is the label width plus one column width per column before it; with a label
    // width of 50 and columns 100 wide, column 2 starts at 250.
    return QRect(kLabelWidth + m_column * w, kTitleHeight, w, kHomeHeight);
}

QRect CAlldaySchedule::MarkRect() const
{
    if (m_items.empty())
        return QRect();
    // The expand mark takes the right 16 pixels of the home row; an empty strip returns a null
    // rectangle, which contains no point.
    return QRect(QPoint(width() - 16, 1), QPoint(width() - 2, kHomeHeight - 3));
}

void CAlldaySchedule::MoveHome()
{
    setGeometry(HomeRect());
    m_expanded = false;
}

void CAlldaySchedule::SetHeight(int h)
{
    const QRect home = HomeRect();
    // Only the height changes; x, y and width stay at home, so the strip grows downward over the
    // body.
    setGeometry(home.left(), home.top(), home.width(), h);
}

void CAlldaySchedule::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Item rectangles stop 16 pixels short of the right edge to leave the mark's column free, and
    // they follow every resize.
    for (auto& [index, item] : m_items)
        item->right = width() - 16;
}

void CAlldaySchedule::Restack()
{
    // Rows are assigned in map order, which is ascending index and not insertion order; after a
    // removal the rows below close the gap.
    int k = 0;
    for (auto& [index, item] : m_items) {
        item->top = kPitch * k + 1;
        item->bottom = item->top + kRowHeight;
        ++k;
    }
}

int CAlldaySchedule::Insert(int index, const QString& subject, const QString& content, qint16 alarm, qint32 data,
                            bool notify)
{
    auto item = std::make_unique<CSubCell>();
    // The new item goes in the row after the current items: with 2 items already stored, its top
    // is 57.
    const int k = int(m_items.size());
    item->left = 3;
    item->right = width() - 16;
    item->top = kPitch * k + 1;
    item->bottom = item->top + kRowHeight;
    item->begin = m_date;
    // The item spans the strip's date up to 23:59 of the same day, with the date first rounded to
    // a whole day number.
    item->end = DateAtMinutes(int(std::lround(m_date)), 23 * 60 + 59);
    // An all-day item's slot codes are all the strip's column code, -10 - column.
    item->firstSlot = item->lastSlot = item->homeSlot = ColumnCode();
    item->allDay = true;
    item->content = content;
    item->alarm = alarm;
    item->data = data;
    item->SetSubject(subject);
    // A negative index takes the next number from the grid's counter. Any other index is used as
    // given, and it replaces an item already stored under it.
    const int idx = index < 0 ? m_grid->TakeNextIndex() : index;
    // The raw pointer is taken before the move because the unique_ptr is empty afterwards; the map
    // keeps ownership while the control receives the pointer in lParam.
    CSubCell* raw = item.get();
    m_items[idx] = std::move(item);
    if (m_expanded) {
        // An open strip keeps one spare row below its items: 3 items give 4 * 28 = 112 pixels.
        SetHeight(int(m_items.size() + 1) * kPitch);
        m_grid->CollapseStrips(this);
    }
    update();
    // With notify false the control hears nothing. EndEdit passes true, so a typed item is
    // reported.
    if (notify)
        SendMessage(m_control, UM_SCHEDULE_ADD, WPARAM(idx), LPARAM(raw));
    return idx;
}

int CAlldaySchedule::Modify(int index, const QString& subject, const QString& content, qint16 alarm, qint32 data,
                            int mode)
{
    CSubCell* item = Item(index);
    // An unknown index changes nothing and returns -1. Any mode other than 1 changes the item
    // without telling the control.
    if (!item)
        return -1;
    item->SetSubject(subject);
    item->content = content;
    item->alarm = alarm;
    item->data = data;
    update();
    if (mode == 1)
        SendMessage(m_control, UM_SCHEDULE_MODIFY, WPARAM(index), LPARAM(item));
    return index;
}

int CAlldaySchedule::Remove(int index, int mode, int flag)
{
    const auto found = m_items.find(index);
    if (found == m_items.end())
        return -1;
    // Mode 1 removes nothing and returns 0. The control is only told, with the flag passed on, and
    // the item stays until Remove runs in another mode.
    if (mode == 1) {
        SendMessage(m_control, UM_SCHEDULE_DELETE, WPARAM(index), LPARAM(flag));
        return 0;
    }
    m_items.erase(found);
    // Removing the selected item resets the selection to -5, which Item never finds.
    if (m_selected == index)
        m_selected = -5;
    Restack();
    if (m_items.empty()) {
        m_grid->CollapseStrips(nullptr);
    } else if (m_expanded) {
        // An expanded strip shrinks with its list; one item fits the home row.
        if (m_items.size() <= 1)
            MoveHome();
        else
            SetHeight(int(m_items.size() + 1) * kPitch);
        m_grid->update();
    }
    update();
    return index;
}

void CAlldaySchedule::Clear()
{
    m_items.clear();
    m_selected = -5;
    // Clearing m_dirty as well means a later save message calls no EndEdit, so no text is inserted
    // into the emptied strip.
    m_dirty = false;
    update();
}

void CAlldaySchedule::ClearSelection()
{
    if (CSubCell* item = Item(m_selected))
        item->selected = false;
    m_selected = -5;
    update();
}

int CAlldaySchedule::HitTest(int x, int y) const
{
    for (const auto& [index, item] : m_items) {
        if (item->Contains(x, y))
            return index;
    }
    // -4 means that no item contains the point; callers test for an index above 0.
    return -4;
}

CSubCell* CAlldaySchedule::Item(int index) const
{
    const auto found = m_items.find(index);
    return found == m_items.end() ? nullptr : found->second.get();
}

void CAlldaySchedule::SetBackColor(COLORREF colour)
{
    m_back = colour;
    update();
}

void CAlldaySchedule::Expand()
{
    // An empty strip has nothing to show, so it stays at its home height.
    if (m_items.empty())
        return;
    SetHeight(int(m_items.size() + 1) * kPitch);
    // Raising puts the strip above its sibling widgets so it covers the rows beneath it.
    raise();
    m_grid->CollapseStrips(this);
    m_expanded = true;
    m_grid->update();
}

void CAlldaySchedule::Collapse()
{
    // A strip with items stays open while the pointer rests on it; one left
    // empty (or grown for an edit now closed) has nothing below its home row.
    const bool tall = m_expanded || height() > kHomeHeight;
    // Collapse does nothing while the editor is visible, so an open edit keeps the strip tall.
    if (!tall || m_edit->isVisible() || (!m_items.empty() && underMouse()))
        return;
    MoveHome();
    m_grid->update();
}

// Selecting a strip item goes through the grid's selection, which it shares.
void CAlldaySchedule::Select(int index)
{
    CSubCell* item = Item(index);
    if (!item)
        return;
    // The control handles UM_SCHEDULE_SELECT inside SendMessage and may remove or replace the item
    // there. The serial check afterwards drops the selection if the index now names nothing or
    // names another item.
    const quint64 serial = item->serial;
    item->selected = true;
    m_selected = index;
    m_grid->m_selectedIndex = index;
    update();
    SendMessage(m_control, UM_SCHEDULE_SELECT, WPARAM(index), 0);
    CSubCell* again = Item(index);
    if (!again || again->serial != serial) {
        m_selected = -5;
        m_grid->m_selectedIndex = -5;
    }
}

void CAlldaySchedule::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Hovering over the mark of a closed strip opens it; no click is needed.
    if (!m_items.empty() && MarkRect().contains(p) && !m_expanded)
        Expand();
    // A drag starts once a left-button press on an item has moved at least the drag distance in
    // Manhattan terms. For example, a press at (10,10) and a move to (13,12) is 5.
    if (m_pressItem > 0 && !m_dragged && (event->buttons() & Qt::LeftButton)
        && (p - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragged = true;
        const int index = m_pressItem;
        // The grid's selection is cleared and any open edit committed before the pressed item is
        // selected. The drag-out message goes only if Select kept that selection.
        m_grid->ClearSelection();
        m_grid->CommitEdit();
        Select(index);
        if (m_selected == index)
            SendMessage(m_control, UM_SCHEDULE_DRAG_OUT, WPARAM(qintptr(ColumnCode())), 0);
        return;
    }
    const int index = HitTest(p.x(), p.y());
    // Each move event over an item reports its index again, not only the first one on entry.
    if (index > 0)
        SendMessage(m_control, UM_SCHEDULE_MOUSE_OVER, WPARAM(index), 0);
}

void CAlldaySchedule::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    // The grid's slot code for this strip is 1000 plus its day offset from the grid's first date:
    // three days after it gives 1003.
    m_grid->m_selectedSlot = 1000 + (int(std::lround(m_date)) - int(std::lround(double(m_grid->FirstDate()))));
    // The press is remembered for mouseMoveEvent; on empty space it is -4, so no drag can begin.
    m_pressItem = HitTest(p.x(), p.y());
    m_pressPos = p;
    m_dragged = false;
    setFocus();
}

void CAlldaySchedule::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // A right click ends any editing and selects the item under the pointer before the menu opens.
    // The menu gets the index only if Select kept it, and -1 otherwise.
    if (event->button() == Qt::RightButton) {
        m_grid->CommitEdit();
        m_grid->HideAllEdits();
        m_edit->hide();
        m_grid->CollapseStrips(this);
        const int index = HitTest(p.x(), p.y());
        m_grid->ClearSelection();
        if (index > 0)
            Select(index);
        m_grid->m_selectedSlot = 1000 + (int(std::lround(m_date)) - int(std::lround(double(m_grid->FirstDate()))));
        m_grid->ShowMenu(p, ColumnCode(), m_selected == index ? index : -1, this);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The drag state is reset before the early return, so a press that became a drag ends here
    // without acting as a click and the next press starts clean.
    const bool dragged = m_dragged;
    m_pressItem = -4;
    m_dragged = false;
    if (dragged)
        return;
    // A release within 200 ms of a double-click's recorded tick is ignored, so the double-click's
    // own release does not hide the editor it just opened.
    if (m_grid->m_site && m_grid->m_site->TickMs() - m_clickTime < 200)
        return;
    m_grid->CommitEdit();
    m_grid->HideAllEdits();
    m_edit->hide();
    m_grid->CollapseStrips(this);
    m_grid->ClearSelection();
    m_grid->m_refDate = m_date;
    m_grid->m_refValid = true;
    const int index = HitTest(p.x(), p.y());
    if (index > 0)
        Select(index);
}

void CAlldaySchedule::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    m_grid->CommitEdit();
    if (m_grid->m_site)
        m_clickTime = m_grid->m_site->TickMs();
    const int index = HitTest(p.x(), p.y());
    if (index > 0) {
        // HitTest returns only stored indexes, so operator[] finds an existing item here.
        const CSubCell& item = *m_items[index];
        m_editRect = QRect(QPoint(item.left, item.top), QPoint(item.right, item.bottom - 3));
        m_editMode = 1;
        m_editIndex = index;
        m_edit->SetTextQuietly(item.Subject());
    } else {
        // A double-click on empty space opens a blank editor in the row after the last item; mode
        // 0 makes EndEdit insert the text as a new item.
        const int top = kPitch * int(m_items.size()) + 1;
        m_editRect = QRect(3, top, width() - 18, kRowHeight - 3);
        m_editMode = 0;
        m_editIndex = -1;
        m_edit->SetTextQuietly(QString());
    }
    m_dirty = false;
    m_edit->MoveToEnd();
    PlaceEdit();
    // The strip grows, never shrinks, to hold the editor plus 3 pixels below it.
    SetHeight(std::max(height(), m_edit->geometry().bottom() + 1 + 3));
    raise();
    m_edit->show();
    m_edit->setFocus();
    // Save and cancel clear this pointer only while it still names this strip.
    m_grid->m_editStrip = this;
}

void CAlldaySchedule::PlaceEdit()
{
    // The editor is at least its rectangle's height, or two lines more than its line breaks. With
    // a line height of 15 and one break that is 45, minus 3 gives 42.
    const int h = std::max(m_editRect.height(), (m_edit->LineBreaks() + 2) * m_edit->LineHeight());
    m_edit->setGeometry(m_editRect.left(), m_editRect.top(), m_editRect.width(), h - 3);
}

LRESULT CAlldaySchedule::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_SCHEDULE_EDIT_CHANGE:
        m_dirty = true;
        // A change reported with wParam 13 adds one line height to the strip, so the growing
        // editor stays inside it.
        if (wParam == 13) {
            SetHeight(height() + m_edit->LineHeight());
            update();
        }
        return 0;
    case UM_SCHEDULE_EDIT_SAVE:
        // Only changed text is committed; the editor hides in either case.
        if (m_dirty)
            EndEdit(-1);
        m_edit->hide();
        if (m_grid->m_editStrip == this)
            m_grid->m_editStrip = nullptr;
        return 0;
    case UM_SCHEDULE_EDIT_CANCEL:
        m_dirty = false;
        m_grid->m_cancelled = true;
        m_grid->m_editTarget = -1;
        m_edit->SetTextQuietly(QString());
        m_edit->hide();
        if (m_grid->m_editStrip == this)
            m_grid->m_editStrip = nullptr;
        return 0;
    default:
        break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

void CAlldaySchedule::EndEdit(int a)
{
    // Nothing to commit unless the text changed, so a second call after the reset below returns at
    // once.
    if (!m_dirty)
        return;
    QString text = m_edit->Text();
    const int mode = m_editMode;
    // An index of 0 or more overrides the item remembered at the double-click; -1 uses that item.
    const int edited = a < 0 ? m_editIndex : a;
    // Reset first: the event below may call back into the grid.
    m_dirty = false;
    m_grid->m_editTarget = -1;
    m_edit->SetTextQuietly(QString());
    m_edit->hide();
    if (mode == 0) {
        // Empty text in a new-item edit adds nothing. Insert receives a, so -1 draws a fresh index
        // from the grid.
        if (!text.isEmpty())
            Insert(a, text, QString(), 0, 0, true);
        return;
    }
    // An emptied item keeps its place with an empty subject, and the host
    // hears of it as of any other change.
    if (CSubCell* item = Item(edited))
        Modify(edited, text, item->content, item->alarm, item->data, 1);
}

void CAlldaySchedule::OnCommand(UINT id)
{
    switch (id) {
    case ID_SCHEDULE_POPUP_ADD:
        // Add posts the strip's date as both start and end, packed by DateBits. A posted message
        // is handled later from the event queue, not inside this call.
        PostMessage(m_control, UM_SCHEDULE_POPUP_ADD, DateBits(m_date), LPARAM(DateBits(m_date)));
        break;
    case ID_SCHEDULE_POPUP_MODIFY:
        if (m_selected > 0)
            PostMessage(m_control, UM_SCHEDULE_POPUP_MODIFY, WPARAM(m_selected), 0);
        break;
    case ID_SCHEDULE_POPUP_DELETE:
        if (m_selected > 0)
            Remove(m_selected, 1, 1);
        break;
    case ID_SCHEDULE_POPUP_GODAY:
        PostMessage(m_control, UM_SCHEDULE_POPUP_GODAY, DateBits(m_date), 0);
        break;
    default:
        break;
    }
}

void CAlldaySchedule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor shadow = m_grid->Shadow();
    const QRect client = rect();
    // The outer one-pixel ring is filled in the frame colour and the inside in the back colour.
    p.fillRect(client, ColorFromRef(0xF5F5F5));
    p.fillRect(client.adjusted(1, 1, -1, -1), ColorFromRef(m_back));
    for (const auto& [index, item] : m_items)
        item->Draw(p, item->Rect(), shadow);
    // An empty strip paints its top line in the back colour and draws a two-line bottom edge, with
    // no side frame and no mark.
    if (m_items.empty()) {
        p.fillRect(QRect(0, 0, width(), 1), ColorFromRef(m_back));
        p.setPen(shadow);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
        p.setPen(ColorFromRef(kInnerFrame));
        p.drawLine(0, height() - 2, width() - 1, height() - 2);
        return;
    }
    // A strip with items draws the expand mark in its corner and a double frame around the whole
    // client area.
    p.setPen(palette().color(QPalette::Light));
    p.setFont(CSubCell::ItemFont());
    p.drawText(MarkRect(), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("▽"));
    p.setPen(shadow);
    p.drawRect(client.adjusted(0, 0, -1, -1));
    p.setPen(ColorFromRef(kInnerFrame));
    p.drawRect(client.adjusted(1, 1, -2, -2));
}
