/*
 * A month grid of six rows of seven day cells, starting on Sunday or Monday. SetDate fills each
 * cell's date, background and day-off note; the owner then adds entries with AddItem and refers to
 * them by the returned id. Every paint lays the cells out again and draws the header, grid and
 * cells. Clicks, double clicks and the keyboard change SelectedCell and HighlightRect, and clicks
 * report to the parent widget through a MonthGridNotify sent synchronously. Drags, drops, the
 * context menu and tooltips also go to the parent; only drops of a drag that started here are
 * passed on.
 */
#include "views/calendar/WMDateCtrl.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "common/DateUtil.h"
#include "common/TextUtil.h"
#include "data/DataType.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/RectUtil.h"
#include "ui/DocServices.h"
#include "ui/DragDrop.h"
#include "ui/ItemData.h"
#include "ui/MenuTable.h"
#include "views/calendar/MonthGridNotify.h"
#include "views/calendar/MonthGridOwner.h"

namespace {

// Character limit passed to WrapAndTruncateText for every tip.
constexpr int kTipMaxChars = 1024;
// A blank line placed between entries in a day tip.
const QString kTipSeparator = QStringLiteral("\r\n \r\n");

COleDateTime DatePart(const COleDateTime& value)
{
    COleDateTime day;
    day.SetDate(value.GetYear(), value.GetMonth(), value.GetDay());
    return day;
}

// The heading of a kind in the day tip; "" for a kind the grid does not show.
QString KindHeading(int dataType)
{
    switch (dataType) {
    case DT_PRIMARYTASK:
        return StringTableText(10381);
    case DT_SCHEDULE:
    // Google schedules share the schedule heading, so next to other schedules in a day tip they
    // fall under one heading.
    case DT_GOOGLESCHEDULE:
        return StringTableText(10382);
    case DT_PLOG:
        return StringTableText(10383);
    default:
        return QString();
    }
}

// Draws one line of text in rect, cut with an ellipsis at its end.
void DrawLine(QPainter& painter, const QString& text, const QRect& rect, int alignment)
{
    // Empty text or a rectangle narrower or shorter than one pixel draws nothing.
    if (text.isEmpty() || rect.width() < 1 || rect.height() < 1)
        return;
    const QString shown = QFontMetrics(painter.font()).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace

// Cells get indices 1 and up, which is the numbering that FindCell, IsDayOff, GetDayText and
// GetDayKind take. The grid starts on the current month.
CWMDateCtrl::CWMDateCtrl(QWidget* parent, UINT controlId)
    : QWidget(parent)
    , CMessageTarget(this)
    , ControlId(controlId)
    , LunarFont(CreateResourceFont(10005, 11, 400))
    , HeaderFont(CreateResourceFont(10006, 11, 400))
{
    // paintEvent fills the whole widget itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::ArrowCursor);
    for (int i = 0; i < kCellCount; ++i) {
        Cells[size_t(i)] = std::make_unique<CWVCellData>(i + 1);
        Cells[size_t(i)]->SetBackColor(BackColor);
    }
    SetDate(COleDateTime::GetCurrentTime());
}

CWMDateCtrl::~CWMDateCtrl()
{
    // ContextMenu is a QPointer, so a menu that is already destroyed gives null here.
    delete ContextMenu.data();
}

void CWMDateCtrl::SetDropEnabled(bool enabled)
{
    DropEnabled = enabled;
    setAcceptDrops(enabled);
}

void CWMDateCtrl::SetFirstWeekday(int weekday)
{
    // Only Sunday and Monday columns are laid out; anything else (a damaged
    // setting) starts the week on Sunday.
    FirstWeekday = weekday == 2 ? 2 : 1;
}

// ---------------------------------------------------------------------------
// The month.

void CWMDateCtrl::SetDate(const COleDateTime& date)
{
    // An invalid date leaves the grid as it was.
    if (date.GetStatus() != COleDateTime::valid)
        return;
    CurrentDate = DatePart(date);
    MonthFirst.SetDate(date.GetYear(), date.GetMonth(), 1);
    // The number of days from the grid's first cell back to the 1st of the month. If the 1st is a
    // Wednesday (day of week 4), a Sunday-first grid goes back (4-1+7)%7 = 3 days and a
    // Monday-first grid goes back 2. A month starting on Sunday in a Monday-first grid goes back
    // 6.
    const int back = (MonthFirst.GetDayOfWeek() - FirstWeekday + 7) % 7;
    const COleDateTime first = AddDays(MonthFirst, -back);
    IDocServices* services = IDocServices::Current();
    for (int i = 0; i < kCellCount; ++i) {
        CWVCellData& cell = *Cells[size_t(i)];
        const COleDateTime day = AddDays(first, i);
        cell.SetDate(day);
        const bool inMonth = day.GetMonth() == MonthFirst.GetMonth() && day.GetYear() == MonthFirst.GetYear();
        cell.SetBackColor(inMonth ? BackColor : OtherMonthColor);
        DayInfo& info = Days[size_t(i)];
        info.text.clear();
        // The services write the day's note into info.text. Without services the note stays empty
        // and the day is not a day off.
        info.dayOff = services && services->IsDayOff(day, &info.text);
    }
    // The old selection would now point at different days, so it is cleared and the whole grid
    // repainted.
    ClearSelection();
    update();
}

void CWMDateCtrl::GetGridRange(COleDateTime& start, COleDateTime& end) const
{
    start = Cells.front()->GetDate();
    // The range runs from the first cell's day to the end of the last cell's day.
    end = GetEndOfDay(Cells.back()->GetDate());
}

CWVCellData* CWMDateCtrl::FindCell(int index) const
{
    // Indices are 1-based; 0, negative or too-large indices give null.
    return index >= 1 && index <= kCellCount ? Cells[size_t(index - 1)].get() : nullptr;
}

CWVCellData* CWMDateCtrl::FindCellByDate(const COleDateTime& date) const
{
    if (date.GetStatus() != COleDateTime::valid)
        return nullptr;
    // Only the calendar day is compared, so any time of that day finds the cell.
    for (const auto& cell : Cells)
        if (IsSameDay(cell->GetDate(), date))
            return cell.get();
    return nullptr;
}

CWVCellData* CWMDateCtrl::FindCellAt(const QPoint& point) const
{
    for (const auto& cell : Cells)
        if (PointInRect(cell->GetCellRect(), point))
            return cell.get();
    return nullptr;
}

void CWMDateCtrl::ClearSelection()
{
    // An entry counts as selected only while it is shown so: forgetting the
    // flags forgets every cell's selected entry too.
    for (const auto& cell : Cells) {
        // Only cells that were selected are repainted; HighlightRect is left for the callers to
        // repaint.
        if (cell->IsSelected())
            InvalidateRect(cell->GetCellRect());
        cell->SetSelected(false);
        cell->ClearItemSelection();
        cell->SetSelectedItem(nullptr);
    }
    SelectedCell = nullptr;
}

// A null cell leaves no cell selected once the old highlight is repainted. Keyboard selection
// never counts as a click on the "more" mark.
void CWMDateCtrl::SelectCell(CWVCellData* cell)
{
    ClearSelection();
    InvalidateRect(HighlightRect);
    if (!cell)
        return;
    SelectedCell = cell;
    cell->SetSelected(true);
    cell->SetMoreClicked(false);
    HighlightRect = cell->GetCellRect();
    InvalidateRect(HighlightRect);
}

// ---------------------------------------------------------------------------
// Entries.

int CWMDateCtrl::AddItem(const COleDateTime& start, const COleDateTime& end, const QString& text, int dataType,
                         int iconIndex)
{
    // The entry goes into the cell of start's day; a start outside the grid gives -1 and adds
    // nothing. Its text has tabs expanded and line breaks replaced before it is stored.
    CWVCellData* cell = FindCellByDate(start);
    if (!cell)
        return -1;
    // A new entry is never the user's pick: the cell keeps its selection.
    CWVCellDataItem* selected = cell->GetSelectedItem();
    CWVCellDataItem* item = cell->AddItem(start, end, ReplaceLineBreaks(ExpandTabs(text)), dataType, iconIndex);
    cell->SetSelectedItem(selected);
    // Ids go up by one for each added entry and are not reused after removals.
    item->SetId(++NextItemId);
    InvalidateRect(cell->GetCellRect());
    return item->GetId();
}

// The first cell holding id takes the data; for an unknown id the data is destroyed when the
// function returns.
void CWMDateCtrl::SetItemData(int id, std::unique_ptr<CItemData> data)
{
    for (const auto& cell : Cells) {
        if (cell->FindItem(id)) {
            cell->SetItemData(id, std::move(data));
            return;
        }
    }
}

void CWMDateCtrl::SetItemColor(int id, COLORREF color)
{
    for (const auto& cell : Cells) {
        if (cell->FindItem(id)) {
            cell->SetItemColor(id, color);
            InvalidateRect(cell->GetCellRect());
            return;
        }
    }
}

// The search stops at the first cell that reports the removal; FALSE means no cell had the id.
BOOL CWMDateCtrl::RemoveItem(int id, std::unique_ptr<CItemData>* data)
{
    for (const auto& cell : Cells) {
        if (cell->RemoveItem(id, data)) {
            InvalidateRect(cell->GetCellRect());
            return TRUE;
        }
    }
    return FALSE;
}

void CWMDateCtrl::RemoveAllItems()
{
    // MONTHVIEW_ALL removes entries of every kind; only cells that report a removal are repainted.
    for (const auto& cell : Cells)
        if (cell->RemoveAllItems(MONTHVIEW_ALL))
            InvalidateRect(cell->GetCellRect());
}

CWVCellDataItem* CWMDateCtrl::FindItem(int id) const
{
    for (const auto& cell : Cells)
        if (CWVCellDataItem* item = cell->FindItem(id))
            return item;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Keys.

BOOL CWMDateCtrl::HandleKey(int key)
{
    // Left and right move one day, up and down one week, counted from the selected cell or else
    // from CurrentDate. A move off the grid returns FALSE, so the key goes to the owner; for
    // example, Down in the last row finds no cell seven days later.
    int step = 0;
    switch (key) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Up: step = -7; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Down: step = 7; break;
    default: return FALSE;
    }
    const COleDateTime from = SelectedCell ? SelectedCell->GetDate() : CurrentDate;
    CWVCellData* target = FindCellByDate(AddDays(from, step));
    if (!target)
        return FALSE;
    target->SetSelectedItem(nullptr);
    SelectCell(target);
    return TRUE;
}

void CWMDateCtrl::keyPressEvent(QKeyEvent* event)
{
    // Only arrows without modifiers, or from the keypad, are handled here.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (HandleKey(event->key())) {
            event->accept();
            return;
        }
    }
    // Not ours: the owner gets it.
    event->ignore();
}

// ---------------------------------------------------------------------------
// Day kinds and texts.

CWMDateCtrl::DayKind CWMDateCtrl::GetDayKind(int index) const
{
    // index is 1-based. With Sunday first, indices 1, 8, 15 and so on are Sundays and 7, 14 and so
    // on are Saturdays. With Monday first, the seventh column (remainder 0) is Sunday and the
    // sixth (remainder 6) is Saturday.
    const int r = index % 7;
    if (FirstWeekday == 2)
        return r == 0 ? DAY_SUNDAY : r == 6 ? DAY_SATURDAY : DAY_WEEKDAY;
    return r == 1 ? DAY_SUNDAY : r == 0 ? DAY_SATURDAY : DAY_WEEKDAY;
}

bool CWMDateCtrl::IsDayOff(int index) const
{
    return index >= 1 && index <= kCellCount && Days[size_t(index - 1)].dayOff;
}

QString CWMDateCtrl::GetDayText(int index) const
{
    return index >= 1 && index <= kCellCount ? Days[size_t(index - 1)].text : QString();
}

// ---------------------------------------------------------------------------
// Layout and painting.

int CWMDateCtrl::RowHeight() const
{
    // Six rows share what the weekday header leaves, their bottom grid line
    // included, so that the sixth row and its "more" marks are not cut.
    return qMax(0, (height() - kHeaderHeight - 1) / 6);
}

// c is a seventh of the width. The first column is c+1 wide and each later column starts one pixel
// past the last right edge, clipped to the width. For a width of 700, the right edges are 101,
// 202, 303 and so on up to 606, and the last column runs from 607 to 700. Header rectangles sit 2
// pixels in from the left and 1 in from the top and right. HighlightRect follows the selected cell
// to its new place.
void CWMDateCtrl::LayoutCells()
{
    constexpr int H = kHeaderHeight;
    const int w = width();
    const int c = w / 7;
    const int r = RowHeight();
    int y = H;
    for (int row = 0; row < 6; ++row) {
        int right = -1;
        for (int col = 0; col < 7; ++col) {
            CWVCellData& cell = *Cells[size_t(row * 7 + col)];
            const int x = col == 0 ? 0 : right + 1;
            right = qMin(col == 0 ? c + 1 : x + c, w);
            cell.SetCellRect(RectFromEdges(x, y, right, y + r));
            cell.SetHeaderRect(RectFromEdges(x + 2, y + 1, right - 1, y + 1 + H));
            cell.LayoutItems();
        }
        y += r;
    }
    if (SelectedCell)
        HighlightRect = SelectedCell->GetCellRect();
}

void CWMDateCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutCells();
}

void CWMDateCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRef(BackColor));
    // Layout is repeated on each paint, so the rectangles match the current size even before the
    // first resize.
    LayoutCells();
    DrawGrid(painter);
    DrawMonthCells(painter);
}

// Weekday names come from the week of CurrentDate starting on FirstWeekday, so they follow the
// same order as the cell columns. Column widths are taken from the first row of cells, and each
// column's right edge gets a shadow line with a white line just right of it.
void CWMDateCtrl::DrawHeader(QPainter& painter)
{
    constexpr int H = kHeaderHeight;
    const int w = width();
    painter.fillRect(RectFromEdges(0, 0, w, H), ColorFromRef(kHeaderRowColor));
    // The raised frame: white top and left, shadow bottom and right.
    painter.setPen(ColorFromRef(kWhiteColor));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, H - 1);
    painter.setPen(ColorFromRef(kHeaderShadowColor));
    painter.drawLine(0, H - 1, w - 1, H - 1);
    painter.drawLine(w - 1, 0, w - 1, H - 1);

    const int back = (CurrentDate.GetDayOfWeek() - FirstWeekday + 7) % 7;
    const COleDateTime first = AddDays(CurrentDate, -back);
    painter.setFont(HeaderFont);
    painter.setPen(ColorFromRef(kBlackColor));
    for (int col = 0; col < 7; ++col) {
        const QRect cellRect = Cells[size_t(col)]->GetCellRect();
        const QRect column = RectFromEdges(cellRect.left(), 0, EdgeRight(cellRect), H);
        const QString name = GetWeekdayName(AddDays(first, col).GetDayOfWeek(), FALSE);
        const QString shown = QFontMetrics(HeaderFont).elidedText(name, Qt::ElideRight, column.width());
        painter.drawText(column, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    painter.setPen(ColorFromRef(kGridLineColor));
    painter.drawLine(0, 0, 0, H - 1);
    for (int col = 0; col < 7; ++col) {
        const int x = EdgeRight(Cells[size_t(col)]->GetCellRect());
        painter.setPen(ColorFromRef(kHeaderShadowColor));
        painter.drawLine(x, 1, x, H - 2);
        painter.setPen(ColorFromRef(kWhiteColor));
        painter.drawLine(x + 1, 1, x + 1, H - 2);
    }
}

// Cell backgrounds are filled first and lines drawn over them. Horizontal lines lie at the header
// height plus each multiple of the row height. Vertical lines lie at multiples of c+1, the first
// column's right edge as LayoutCells sets it, clipped to width-1; for a width of 700 that gives 0,
// 101, 202 and so on up to 606, then 699.
void CWMDateCtrl::DrawGrid(QPainter& painter)
{
    constexpr int H = kHeaderHeight;
    DrawHeader(painter);
    const int w = width();
    const int ht = height();
    const int c = w / 7;
    const int r = RowHeight();
    for (const auto& cell : Cells)
        painter.fillRect(cell->GetCellRect(), ColorFromRef(cell->GetBackColor()));
    painter.setPen(ColorFromRef(kGridLineColor));
    for (int i = 1; i <= 6; ++i)
        painter.drawLine(0, H + r * i, w - 1, H + r * i);
    for (int i = 0; i < 8; ++i) {
        const int x = qMin(i * (c + 1), w - 1);
        painter.drawLine(x, H, x, ht - 1);
    }
}

// Today's header gets a gradient, and that wins over the selection fill. A selected header in the
// last column is stretched to width-2. The first cell, and the 1st of each month, show month and
// day; other cells show the day only.
void CWMDateCtrl::DrawMonthCells(QPainter& painter)
{
    const int w = width();
    const COleDateTime today = COleDateTime::GetCurrentTime();
    for (int i = 1; i <= kCellCount; ++i) {
        CWVCellData& cell = *Cells[size_t(i - 1)];
        const QRect header = cell.GetHeaderRect();
        const bool lastColumn = (i - 1) % 7 == 6;
        if (IsSameDay(cell.GetDate(), today)) {
            const COLORREF colours[2] = {kTodayTopColor, kTodayBottomColor};
            FillGradient(&painter, RectFromEdges(header.left(), header.top(), EdgeRight(header) - 1, EdgeBottom(header)),
                         colours, 2, GRADIENT_FILL_RECT_V);
        } else if (cell.IsSelected()) {
            QRect fill = header;
            if (lastColumn)
                fill = RectFromEdges(header.left(), header.top(), w - 2, EdgeBottom(header));
            painter.fillRect(fill, ColorFromRef(kSelectedHeaderColor));
        }

        const COleDateTime& day = cell.GetDate();
        const QString number = (i == 1 || day.GetDay() == 1) ? FormatMonthDay(day) : QString::number(day.GetDay());
        const DayKind kind = GetDayKind(i);
        const bool holiday = IsDayOff(i);
        // Colour precedence is today, then a day off or Sunday, then Saturday, then selected, then
        // the default.
        COLORREF colour = kDayTextColor;
        if (IsSameDay(cell.GetDate(), today))
            colour = kTodayTextColor;
        else if (holiday || kind == DAY_SUNDAY)
            colour = kHolidayColor;
        else if (kind == DAY_SATURDAY)
            colour = kSaturdayColor;
        else if (cell.IsSelected())
            colour = kSelectedDayTextColor;

        int right = EdgeRight(header);
        if (lastColumn)
            right = qMin(right, w - 2);
        const QRect textRect = RectFromEdges(header.left(), header.top(), right - 2, EdgeBottom(header));
        painter.setFont(HeaderFont);
        painter.setPen(ColorFromRef(colour));
        DrawLine(painter, number, textRect, Qt::AlignRight);
        // The day's note is drawn at the left of the same header line that holds the number at the
        // right. It is in the holiday colour on a day off.
        const QString& note = Days[size_t(i - 1)].text;
        if (!note.isEmpty()) {
            painter.setFont(LunarFont);
            painter.setPen(ColorFromRef(holiday ? kHolidayColor : kLunarTextColor));
            DrawLine(painter, note, textRect, Qt::AlignLeft);
        }
        painter.setFont(HeaderFont);
        cell.Draw(painter);
    }
}

// Empty rectangles, such as HighlightRect before any selection, repaint nothing.
void CWMDateCtrl::InvalidateRect(const QRect& rect)
{
    if (!rect.isEmpty())
        update(rect);
}

// ---------------------------------------------------------------------------
// Mouse.

CWVCellData* CWMDateCtrl::SelectAt(const QPoint& point)
{
    ClearSelection();
    InvalidateRect(HighlightRect);
    CWVCellData* cell = FindCellAt(point);
    if (!cell) {
        HighlightRect = QRect();
        return nullptr;
    }
    SelectedCell = cell;
    cell->SetSelected(true);
    cell->SetMoreClicked(PointInRect(cell->GetMoreRect(), point));
    if (cell->HitTest(point.x(), point.y(), TRUE))
        cell->GetSelectedItem()->SetSelected(true);
    HighlightRect = cell->GetCellRect();
    InvalidateRect(HighlightRect);
    return cell;
}

// The struct lives on the stack and is only valid during the synchronous send. itemId is 0 when no
// entry is selected.
void CWMDateCtrl::Notify(UINT message, const QPoint& point, CWVCellData* cell)
{
    QWidget* owner = parentWidget();
    if (!owner || !cell)
        return;
    MonthGridNotify notify;
    notify.x = point.x();
    notify.y = point.y();
    notify.more = cell->IsMoreClicked() ? 1 : 0;
    notify.item = cell->GetSelectedItem();
    notify.itemId = notify.item ? notify.item->GetId() : 0;
    notify.window = this;
    notify.controlId = int(ControlId);
    // A click on the "more" mark always opens the day.
    notify.message = notify.more ? UINT(UM_MONTHGRID_OPEN) : message;
    notify.cell = cell;
    SendMessage(owner, notify.message, WPARAM(ControlId), LPARAM(&notify));
}

// The selection changes before any notice is sent. A click on the "more" mark sends OPEN, a click
// on an entry sends ITEMCLICK, and a click on a cell's empty space sends nothing. ButtonDown
// allows a drag to start. A right press shows the menu only over a cell.
void CWMDateCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        DragStarted = false;
        PressPoint = point;
        CWVCellData* cell = SelectAt(point);
        if (cell) {
            if (cell->IsMoreClicked())
                Notify(UM_MONTHGRID_OPEN, point, cell);
            else if (cell->GetSelectedItem())
                Notify(UM_MONTHGRID_ITEMCLICK, point, cell);
        }
        ButtonDown = true;
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (SelectAt(point))
            ShowContextMenu(point);
        return;
    }
    QWidget::mousePressEvent(event);
}

void CWMDateCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!ButtonDown || !event->buttons().testFlag(Qt::LeftButton) || DragStarted)
        return;
    // A slip of the hand is still a click: the drag starts at the drag
    // distance, once per press.
    if ((event->position().toPoint() - PressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    DragStarted = true;
    // The cell index goes in lParam. DragStarted is set even when nothing is posted, so each press
    // gets one try.
    if (DropEnabled && SelectedCell && SelectedCell->GetSelectedItem())
        PostMessage(parentWidget(), UM_DRAG_START, 0, LPARAM(SelectedCell->GetIndex()));
}

void CWMDateCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        ButtonDown = false;
        DragStarted = false;
    }
}

// A double click on another cell selects anew from the point. On the selected cell only the entry
// selection is redone, and the "more" flag stays as the first click set it. Either way the owner
// gets OPEN.
void CWMDateCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    CWVCellData* cell = FindCellAt(point);
    if (!cell)
        return;
    if (cell != SelectedCell) {
        SelectAt(point);
    } else {
        cell->ClearItemSelection();
        if (cell->HitTest(point.x(), point.y(), TRUE))
            cell->GetSelectedItem()->SetSelected(true);
        InvalidateRect(cell->GetCellRect());
    }
    HighlightRect = cell->GetCellRect();
    Notify(UM_MONTHGRID_OPEN, point, cell);
}

// ---------------------------------------------------------------------------
// Context menu.

void CWMDateCtrl::ShowContextMenu(const QPoint& point)
{
    delete ContextMenu.data();
    QMenu* menu = CreateTableMenu(kMenuResource, kMenuPopup, this);
    if (!menu)
        return;
    int mask = MONTHVIEW_ALL;
    bool google = false;
    if (const auto* owner = dynamic_cast<const IMonthGridOwner*>(parentWidget())) {
        mask = owner->GetMonthViewKindMask();
        google = owner->CanAddGoogleSchedule() != FALSE;
    }
    const bool entry = SelectedCell && SelectedCell->GetSelectedItem();
    IDocServices* services = IDocServices::Current();
    const bool clipboardEmpty = !services || services->IsRecordClipboardEmpty();
    const auto enable = [menu](UINT command, bool on) {
        if (QAction* action = FindMenuCommand(menu, command))
            action->setEnabled(on);
    };
    enable(ID_MONTH_ADD_TASK, !entry && (mask & MONTHVIEW_TASK));
    enable(ID_MONTH_ADD_SCHEDULE, !entry && (mask & MONTHVIEW_SCHEDULE));
    enable(ID_ADD_GOOGLE_SCHEDULE, !entry && (mask & MONTHVIEW_SCHEDULE));
    enable(ID_MONTH_ADD_PLOG, !entry && (mask & MONTHVIEW_PLOG));
    enable(ID_MONTH_EDIT, entry);
    enable(ID_MONTH_DELETE, entry);
    enable(ID_MONTH_CUT, entry);
    enable(ID_MONTH_COPY, entry);
    enable(ID_MONTH_PASTE_TASK, !clipboardEmpty && (mask & MONTHVIEW_TASK));
    enable(ID_MONTH_PASTE_SCHEDULE, !clipboardEmpty && (mask & MONTHVIEW_SCHEDULE));
    enable(ID_MONTH_PASTE_PLOG, !clipboardEmpty && (mask & MONTHVIEW_PLOG));
    if (!google)
        delete FindMenuCommand(menu, ID_ADD_GOOGLE_SCHEDULE);
    // Commands go to the owner once the menu has closed.
    RouteMenuCommands(menu, parentWidget());
    ContextMenu = menu;
    menu->popup(mapToGlobal(point));
}

// ---------------------------------------------------------------------------
// Tips.

int CWMDateCtrl::HitTestIndex(const QPoint& point) const
{
    const CWVCellData* cell = FindCellAt(point);
    if (!cell)
        return 0;
    if (PointInRect(cell->GetHeaderRect(), point) || cell->ItemAt(point))
        return cell->GetIndex();
    return 0;
}

// The tip stays up while the pointer is inside this rectangle: the header, or the entry under the
// point.
QRect CWMDateCtrl::TipRect(const QPoint& point) const
{
    const CWVCellData* cell = FindCellAt(point);
    if (!cell)
        return QRect();
    if (PointInRect(cell->GetHeaderRect(), point))
        return cell->GetHeaderRect();
    const CWVCellDataItem* item = cell->ItemAt(point);
    return item ? item->GetRect() : QRect();
}

// Over an entry the tip is that entry's summary. Over the header it lists every entry, with a
// heading only where the kind changes; for a task, a task and a schedule, that is one task
// heading, the two tasks, then a schedule heading. A cell with no entries gives no tip.
QString CWMDateCtrl::GetToolTipText(const QPoint& point) const
{
    const CWVCellData* cell = FindCellAt(point);
    if (!cell || cell->GetItemCount() == 0)
        return QString();
    QString text;
    if (!PointInRect(cell->GetHeaderRect(), point)) {
        // Over an entry: its summary. Looking never changes the selection.
        if (const CWVCellDataItem* item = cell->ItemAt(point))
            text = item->GetTooltipText();
    } else {
        QString lastHeading;
        for (int i = 0; i < cell->GetItemCount(); ++i) {
            const CWVCellDataItem* item = cell->GetItem(i);
            if (i > 0)
                text += kTipSeparator;
            const QString heading = KindHeading(item->GetDataType());
            if (i == 0 || heading != lastHeading)
                text += QStringLiteral("====== ") + heading + QStringLiteral(" ======\r\n");
            lastHeading = heading;
            text += item->GetTooltipText();
        }
    }
    if (!text.isEmpty())
        WrapAndTruncateText(text, QToolTip::font(), kTipMaxChars);
    return text;
}

bool CWMDateCtrl::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint point = help->pos();
    // The hit test goes through the widget's own message, so it reaches OnMessage; with tips
    // turned off the index is 0.
    const int index =
        ToolTipsEnabled ? int(SendMessage(this, UM_MONTHGRID_HITTEST, WPARAM(point.x()), LPARAM(point.y()))) : 0;
    const QString text = index ? GetToolTipText(point) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        // The event is ignored yet reported as handled, so no other tip shows.
        return true;
    }
    // Shown as plain lines whatever the record text holds (no markup).
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Escaped and wrapped in a pre-spaced paragraph, so record text is never read as markup and
    // its line breaks stay.
    shown = QStringLiteral("<p style=\"white-space:pre\">") + shown.toHtmlEscaped() + QStringLiteral("</p>");
    QToolTip::showText(help->globalPos(), shown, this, TipRect(point));
    return true;
}

LRESULT CWMDateCtrl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_MONTHGRID_HITTEST)
        return HitTestIndex(QPoint(int(wParam), int(lParam)));
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Drops: only of a drag that started here, passed to the owner unread.

void CWMDateCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    // With drops off, the drag is refused here.
    if (!DropEnabled) {
        event->ignore();
        return;
    }
    IDropTargetShare::DragEnter(event);
}

void CWMDateCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DropEnabled) {
        event->ignore();
        return;
    }
    IDropTargetShare::DragMove(event);
}

void CWMDateCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void CWMDateCtrl::dropEvent(QDropEvent* event)
{
    // Only a drag that began with a press here is taken; the flags are cleared so the next press
    // starts fresh. The owner gets the cell index under the drop, or 0 outside the cells.
    if (!DropEnabled || !DragStarted) {
        event->ignore();
        return;
    }
    DragStarted = false;
    ButtonDown = false;
    const CWVCellData* cell = FindCellAt(event->position().toPoint());
    IDropTargetShare::Drop(event, parentWidget(), cell ? cell->GetIndex() : 0);
}
