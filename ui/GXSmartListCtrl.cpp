/*
 * A grid control built on a scroll area. Its body is the viewport, the header sits in the top
 * viewport margin, and its own scroll bar sits in the right margin, with the built-in bars
 * switched off. SetMode and the style flags must come before Create, which builds the columns and
 * children from them. LayOut then runs column widths, placement, re-measuring and the scroll range
 * in that order, both at Create and on every resize. Cells live in the body. This class finds,
 * removes and enumerates them with 1-based positions where 0 means the end, and reports clicks,
 * keys and choices to the owner through Notify.
 */
#include "ui/GXSmartListCtrl.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include "data/BaseData.h"
#include "data/PrimaryTask.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/FontUtil.h"
#include "ui/GXBodyWnd.h"
#include "ui/GXCell.h"
#include "ui/GXHeaderCtrl.h"
#include "ui/GXScrollBar.h"
#include "ui/GXTaskPopups.h"

namespace {

constexpr int kGXSmartListCtrlTask = 5000;
constexpr int kStatusPopupWidth = 85;
constexpr int kStatusPopupHeight = 122;
constexpr int kPriorityPopupWidth = 25;
constexpr int kPriorityPopupHeight = 132;
constexpr UINT kPopupCloseMs = 10;
// One wheel notch in angleDelta units, and the rows it scrolls.
constexpr int kWheelNotch = 120;
constexpr int kWheelRows = 3;

} // namespace

CGXSmartListCtrl::CGXSmartListCtrl()
    : QAbstractScrollArea(nullptr)
    , CMessageTarget(this)
{
    // The built-in bars stay off; CGXScrollBar is placed by hand in PlaceChildren.
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    m_font = CreateResourceFont(10005, 12, 400);
    setFont(m_font);
}

CGXSmartListCtrl::~CGXSmartListCtrl()
{
    // The pop-ups close with the grid; the body deletes its cells with itself.
    if (m_statusPopup && m_statusPopup->IsOpen())
        m_statusPopup->Destroy();
    if (m_priorityPopup && m_priorityPopup->IsOpen())
        m_priorityPopup->Destroy();
}

// Each mode sets only some flags and leaves the rest as they were, so SetStyleFlags after SetMode
// overrides it. The mode is read again by AddColumns in Create and by ApplyColumnWidths on each
// layout. Mode 5 differs only in its columns.
void CGXSmartListCtrl::SetMode(int mode)
{
    m_mode = mode;
    switch (mode) {
    case 1:
        m_flags[ShowHeader] = true;
        m_flags[WrapText] = true;
        m_flags[CellPerColumn] = false;
        break;
    case 2:
        m_flags[ShowHeader] = false;
        m_flags[CellPerColumn] = true;
        break;
    case 3:
        m_flags[ShowHeader] = false;
        m_flags[WrapText] = true;
        m_flags[CellPerColumn] = false;
        m_flags[CellTips] = true;
        break;
    case 4:
        m_fixedRowHeight = true;
        m_flags[DragDrop] = false;
        m_rowHeight = 20;
        m_textMargin = 2;
        break;
    default:
        break;
    }
}

// Overwrites all seven flags but touches no child. The body's drop acceptance is set from DragDrop
// in Create; SetStyleFlag is the call that also updates it on a created grid.
void CGXSmartListCtrl::SetStyleFlags(bool showHeader, bool wrapText, bool mouseOverlay, bool cellPerColumn,
                                     bool dragDrop, bool copyItems, bool cellTips)
{
    m_flags[ShowHeader] = showHeader;
    m_flags[WrapText] = wrapText;
    m_flags[MouseOverlay] = mouseOverlay;
    m_flags[CellPerColumn] = cellPerColumn;
    m_flags[DragDrop] = dragDrop;
    m_flags[CopyItems] = copyItems;
    m_flags[CellTips] = cellTips;
}

// Indexes outside 0..CellTips are ignored. Any flag change hides the current tip, and DragDrop is
// passed to the body at once.
void CGXSmartListCtrl::SetStyleFlag(int index, bool on)
{
    if (index < 0 || index > CellTips)
        return;
    m_flags[index] = on;
    if (m_body) {
        m_body->HideTip();
        if (index == DragDrop)
            m_body->setAcceptDrops(on);
    }
}

bool CGXSmartListCtrl::GetStyleFlag(int index) const
{
    return index >= 0 && index <= CellTips && m_flags[index];
}

BOOL CGXSmartListCtrl::Create(DWORD style, const QRect& rect, QWidget* parent, UINT id)
{
    // One-time: a second call returns FALSE and changes nothing.
    if (m_created)
        return FALSE;
    m_created = true;
    if (parent && parent != parentWidget())
        setParent(parent);
    // The parent becomes the owner that every Notify message goes to.
    m_owner = parent;
    m_id = id;
    AddColumns();

    // The header exists only if ShowHeader is on now; turning the flag on later adds none.
    if (m_flags[ShowHeader])
        m_header = new CGXHeaderCtrl(this, this);
    m_body = new CGXBodyWnd(this);
    setViewport(m_body);
    m_body->setAcceptDrops(m_flags[DragDrop]);
    // Tracking lets the body see moves with no button held, for hover and tips.
    m_body->setMouseTracking(true);

    m_scrollBar = new CGXScrollBar(this);
    // Empty range and hidden until UpdateScrollRange finds rows overflowing the body.
    m_scrollBar->setRange(0, 0);
    m_scrollBar->setSingleStep(m_rowHeight);
    m_scrollBar->hide();
    // A click on the bar gives the grid the keyboard focus.
    m_scrollBar->setFocusPolicy(Qt::ClickFocus);
    m_scrollBar->setFocusProxy(this);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) { OnScrollValue(value); });

    setGeometry(rect);
    // Runs the layout now, so the columns and range are set before the first show without waiting
    // on a resize event.
    LayOut();
    if (style & WS_VISIBLE_STYLE)
        show();
    return TRUE;
}

void CGXSmartListCtrl::AddColumns()
{
    m_columns.clear();
    // Title id 0 leaves the title empty, and the header draws nothing for such a column. Each
    // column's index equals its position in the list.
    auto add = [this](int titleId) {
        GXColumn column;
        column.index = int(m_columns.size());
        if (titleId)
            column.title = StringTableText(titleId);
        m_columns.push_back(column);
    };
    // Mode 2 has eight untitled columns; an unknown mode leaves no columns at all.
    switch (m_mode) {
    case 1:
        add(10396);
        add(10397);
        add(10398);
        break;
    case 2:
        for (int i = 0; i < 8; ++i)
            add(0);
        break;
    case 3:
        add(0);
        add(10399);
        add(10398);
        break;
    case 4:
        add(10399);
        add(10398);
        break;
    case 5:
        add(10401);
        add(10398);
        break;
    default:
        break;
    }
}

void CGXSmartListCtrl::ApplyColumnWidths()
{
    const int w = width();
    // Indexes past the column list are ignored, so a mode can set fewer widths than it has
    // columns.
    auto set = [this](int index, int value) {
        if (index < int(m_columns.size()))
            m_columns[size_t(index)].width = value;
    };
    // Mode 1 fills the width exactly: 25 + 35 + (w - 60) = w.
    switch (m_mode) {
    case 1:
        set(0, 25);
        set(1, 35);
        set(2, w - 60);
        break;
    // Seven equal shares of the width less the bar; e.g. w = 719 gives (719 - 19) / 7 = 100 each.
    // The eighth column gets -1, which the header and GetLastColumn skip.
    case 2:
        for (int i = 0; i < 7; ++i)
            set(i, (w - CGXScrollBar::kWidth) / 7);
        set(7, -1);
        break;
    case 3:
        set(0, w);
        break;
    case 4:
        set(0, 100);
        set(1, w - 100);
        break;
    case 5:
        set(0, 47);
        set(1, w - 47);
        break;
    default:
        break;
    }
}

// Order matters. Widths come first because wrapping depends on them, and the range comes last
// because it depends on the row heights MeasureAll produces. Does nothing before Create.
void CGXSmartListCtrl::LayOut()
{
    if (!m_body)
        return;
    ApplyColumnWidths();
    PlaceChildren();
    m_body->MeasureAll();
    UpdateScrollRange();
    m_body->update();
    if (m_header)
        m_header->update();
}

void CGXSmartListCtrl::PlaceChildren()
{
    // The top margin holds the header, and the right margin holds the bar only while it is shown.
    // The bar itself is always placed in that strip, even when hidden.
    const int headerHeight = GetHeaderHeight();
    const bool barShown = m_scrollBar && !m_scrollBar->isHidden();
    setViewportMargins(0, headerHeight, barShown ? CGXScrollBar::kWidth : 0, 0);
    if (m_header)
        m_header->setGeometry(0, 0, width(), headerHeight);
    if (m_scrollBar)
        m_scrollBar->setGeometry(width() - CGXScrollBar::kWidth, headerHeight, CGXScrollBar::kWidth,
                                 qMax(0, height() - headerHeight));
}

bool CGXSmartListCtrl::event(QEvent* event)
{
    // The scroll area takes its own resize events; the columns follow the
    // grid's width after it.
    const bool handled = QAbstractScrollArea::event(event);
    if (event->type() == QEvent::Resize)
        LayOut();
    return handled;
}

const CGXSmartListCtrl::GXColumn* CGXSmartListCtrl::GetColumn(int index) const
{
    if (index < 0 || index >= int(m_columns.size()))
        return nullptr;
    return &m_columns[size_t(index)];
}

int CGXSmartListCtrl::GetColumnLeft(int index) const
{
    int left = 0;
    // Sum of the widths before index; an index past the end sums all of them.
    for (int i = 0; i < index && i < int(m_columns.size()); ++i)
        left += m_columns[size_t(i)].width;
    return left;
}

int CGXSmartListCtrl::GetLastColumn() const
{
    // Skips negative widths; in mode 2 this returns 6, not the trailing column 7.
    for (int i = int(m_columns.size()) - 1; i >= 0; --i)
        if (m_columns[size_t(i)].width >= 0)
            return i;
    return -1;
}

int CGXSmartListCtrl::GetColumnTextWidth(int index) const
{
    const GXColumn* column = GetColumn(index);
    if (!column)
        return 0;
    // Margins come off both sides. For example, mode 4 with margin 2 and a 200-pixel column 1
    // gives 196, or 177 when CellPerColumn is off since it is the last column.
    int w = column->width - 2 * m_textMargin;
    // A whole-row cell's text must not run under the scroll bar, whether it
    // shows or not, so that showing it never re-wraps the rows.
    if (!m_flags[CellPerColumn] && index == GetLastColumn())
        w -= CGXScrollBar::kWidth;
    return w;
}

int CGXSmartListCtrl::GetColumnAtX(int x) const
{
    int right = 0;
    // Accumulates right edges. An x on a column's right edge still counts to that column: with
    // widths 25 and 35, x 25 gives 0 and x 26 gives 1. Any x past the sum gives -1.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        right += m_columns[i].width;
        if (right >= x)
            return int(i);
    }
    return -1;
}

int CGXSmartListCtrl::GetRowsHeight() const
{
    return m_body ? m_body->TotalHeight() : 0;
}

int CGXSmartListCtrl::GetHeaderHeight() const
{
    // Zero without a header, whatever m_headerHeight holds.
    return m_header ? m_headerHeight : 0;
}

int CGXSmartListCtrl::GetBodyHeight() const
{
    return qMax(0, height() - GetHeaderHeight());
}

int CGXSmartListCtrl::GetVisibleRowCount() const
{
    // With varying row heights no count can be derived, so 1 is returned. With fixed rows it is
    // whole rows only, e.g. body 205 and row height 20 give 10.
    if (!m_fixedRowHeight)
        return 1;
    return GetBodyHeight() / m_rowHeight;
}

// Background, shadow and highlight follow the palette; the other colours are fixed values.
QColor CGXSmartListCtrl::GridLineColor() const { return ColorFromRef(MakeColorRef(236, 233, 216)); }
QColor CGXSmartListCtrl::BackColor() const { return palette().color(QPalette::Base); }
QColor CGXSmartListCtrl::TextColor() const { return ColorFromRef(kGridTextColor); }
QColor CGXSmartListCtrl::SelectionColor() const { return ColorFromRef(kGridSelectionColor); }
QColor CGXSmartListCtrl::SelectedTextColor() const { return ColorFromRef(kBlackColor); }
QColor CGXSmartListCtrl::HeaderTextColor() const { return ColorFromRef(MakeColorRef(123, 103, 85)); }
QColor CGXSmartListCtrl::HeaderBackColor() const { return ColorFromRef(MakeColorRef(225, 217, 209)); }
QColor CGXSmartListCtrl::ShadowColor() const { return palette().color(QPalette::Dark); }
QColor CGXSmartListCtrl::HighlightColor() const { return palette().color(QPalette::Light); }

// --- cells ------------------------------------------------------------------

GXCell* CGXSmartListCtrl::AddItem(CBaseData* item, int row, int column)
{
    // Null before Create, since there is no body yet.
    return m_body ? m_body->AddCell(item, row, column) : nullptr;
}

void CGXSmartListCtrl::UpdateItem(CBaseData* item)
{
    if (!item)
        return;
    // Found by pointer or, failing that, by GUID key; with no match nothing is updated.
    GXCell* cell = FindCellByItem(item);
    if (cell)
        UpdateCell(cell, item);
}

void CGXSmartListCtrl::UpdateCell(GXCell* cell, CBaseData* item)
{
    if (m_body)
        m_body->UpdateCell(cell, item);
}

void CGXSmartListCtrl::RemoveItem(const CBaseData* item)
{
    // FindCellByItem returns null when there is no body, so m_body is set whenever this line runs.
    if (GXCell* cell = FindCellByItem(item))
        m_body->RemoveCell(cell);
}

void CGXSmartListCtrl::RemoveCellAt(int row, int column)
{
    if (m_body)
        m_body->RemoveCellAt(row, column);
}

void CGXSmartListCtrl::RemoveCell(GXCell* cell, int scope)
{
    // Contains guards against a pointer to a cell the body no longer holds.
    if (!m_body || !m_body->Contains(cell))
        return;
    const CBaseData* record = cell->GetItem();
    // A record without a key has no series to find.
    if ((scope == 1 || scope == 2) && record && record->GetDataType() == kGXSmartListCtrlTask && !record->GetGUIDKey().isEmpty()) {
        const auto* task = static_cast<const CPrimaryTask*>(record);
        // A task is taken as part of a series when Repeat is nonzero or its RepeatStartDate status
        // is anything but valid.
        if (task->Repeat != 0 || task->RepeatStartDate.GetStatus() != COleDateTime::valid) {
            const QString key = task->GetGUIDKey();
            // The day of a cell is the base date plus its column, so "not
            // before the cell's day" compares columns.
            std::vector<GXCell*> others;
            for (const auto& other : m_body->Cells()) {
                if (other.get() == cell || !other->GetItem() || other->GetItem()->GetGUIDKey() != key)
                    continue;
                if (scope == 2 && other->GetColumn() < cell->GetColumn())
                    continue;
                others.push_back(other.get());
            }
            // The matches are collected first because RemoveCell changes the vector that Cells()
            // returns. The clicked cell goes last, since its column is read during the scan.
            for (GXCell* other : others)
                m_body->RemoveCell(other);
        }
    }
    m_body->RemoveCell(cell);
}

void CGXSmartListCtrl::DeleteAllCells()
{
    if (m_body)
        m_body->DeleteAllCells();
}

GXCell* CGXSmartListCtrl::FindCell(int row, int column) const
{
    return m_body ? m_body->FindCell(row, column) : nullptr;
}

GXCell* CGXSmartListCtrl::FindCellByItem(const CBaseData* item) const
{
    if (!m_body || !item)
        return nullptr;
    // Pointer identity is tried first. The GUID key then finds a cell holding a different object
    // for the same record, as CopyItems cells do. An empty key ends the search, and the first
    // match in add order wins.
    for (const auto& cell : m_body->Cells())
        if (cell->GetItem() == item)
            return cell.get();
    const QString key = item->GetGUIDKey();
    if (key.isEmpty())
        return nullptr;
    for (const auto& cell : m_body->Cells())
        if (cell->GetItem() && cell->GetItem()->GetGUIDKey() == key)
            return cell.get();
    return nullptr;
}

BOOL CGXSmartListCtrl::GetItemPos(const CBaseData* item, int& row, int& column) const
{
    GXCell* cell = FindCellByItem(item);
    if (!cell) {
        // Both outputs are -1 when the record has no cell.
        row = -1;
        column = -1;
        return FALSE;
    }
    row = cell->GetRow();
    column = cell->GetColumn();
    return TRUE;
}

GXCell* CGXSmartListCtrl::GetCellAt(const QPoint& point) const
{
    if (!m_body)
        return nullptr;
    // The point is in grid coordinates and is shifted by the header margin into the body's.
    return m_body->GetCellAt(m_body->mapFrom(this, point));
}

GXPOSITION CGXSmartListCtrl::GetFirstCellPosition() const
{
    // Positions are 1-based indexes into the add order; 0 means there is none.
    return (m_body && !m_body->Cells().empty()) ? 1 : 0;
}

GXCell* CGXSmartListCtrl::GetNextCell(GXPOSITION& position) const
{
    if (!m_body || position <= 0 || position > GXPOSITION(m_body->Cells().size())) {
        position = 0;
        return nullptr;
    }
    GXCell* cell = m_body->Cells()[size_t(position - 1)].get();
    // Returns the cell at the position and advances it. With 3 cells the positions run 1, 2, 3 and
    // then 0.
    position = position < GXPOSITION(m_body->Cells().size()) ? position + 1 : 0;
    return cell;
}

GXPOSITION CGXSmartListCtrl::GetFirstSelectedCellPosition() const
{
    if (!m_body)
        return 0;
    const auto& cells = m_body->Cells();
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i]->IsSelected())
            return GXPOSITION(i + 1);
    return 0;
}

GXCell* CGXSmartListCtrl::GetNextSelectedCell(GXPOSITION& position) const
{
    // An invalid position resets to 0 and yields null.
    if (!m_body || position <= 0 || position > GXPOSITION(m_body->Cells().size())) {
        position = 0;
        return nullptr;
    }
    const auto& cells = m_body->Cells();
    const size_t index = size_t(position - 1);
    GXCell* cell = cells[index].get();
    position = 0;
    // Returns the cell at the position without checking it, then jumps to the next selected cell.
    // With indexes 1 and 4 selected, the first position is 2; the next call returns cells[1] and
    // sets 5, and the one after returns cells[4] and sets 0.
    for (size_t j = index + 1; j < cells.size(); ++j)
        if (cells[j]->IsSelected()) {
            position = GXPOSITION(j + 1);
            break;
        }
    return cell;
}

int CGXSmartListCtrl::GetCellCount() const
{
    return m_body ? int(m_body->Cells().size()) : 0;
}

int CGXSmartListCtrl::GetSelectedCount() const
{
    if (!m_body)
        return 0;
    int count = 0;
    for (const auto& cell : m_body->Cells())
        count += cell->IsSelected() ? 1 : 0;
    return count;
}

void CGXSmartListCtrl::SelectCellAt(int row, int column, bool selected)
{
    if (!m_body)
        return;
    // Row -1 selects or clears every cell; otherwise one cell, with its change reported.
    if (row == -1) {
        m_body->SelectAll(selected);
        return;
    }
    if (GXCell* cell = m_body->FindCell(row, column))
        cell->SetSelected(selected);
}

// --- scrolling --------------------------------------------------------------

int CGXSmartListCtrl::GetScrollPos() const
{
    return m_scrollBar ? m_scrollBar->value() : 0;
}

void CGXSmartListCtrl::ScrollToPosition(int pixels)
{
    if (!m_scrollBar)
        return;
    // QScrollBar clamps the value to its range, so the wheel and page keys can overshoot freely. A
    // hidden bar with range 0 pins the value to 0.
    m_scrollBar->setValue(pixels);
    if (m_body)
        m_body->update();
}

void CGXSmartListCtrl::ScrollToRow(int row)
{
    if (!m_body || row < 0 || row >= m_body->RowCount())
        return;
    // Rows out of range are ignored; otherwise the row's top goes to the body's top as far as the
    // range allows.
    ScrollToPosition(m_body->RowTop(row));
}

void CGXSmartListCtrl::UpdateScrollRange(int bringRow)
{
    if (!m_body || !m_scrollBar)
        return;
    const int bodyHeight = GetBodyHeight();
    // One spare row of space is kept below the last row. For example, 500 of rows, row height 20
    // and a 400 body give 500 + 20 - 400 = 120 as the range maximum. 370 of rows gives -10, which
    // hides the bar and returns the value to 0.
    const int overflow = m_body->TotalHeight() + m_rowHeight - bodyHeight;
    const bool wasShown = !m_scrollBar->isHidden();
    m_settingRange = true;
    if (overflow < 1) {
        m_scrollBar->setRange(0, 0);
        m_scrollBar->setValue(0);
        m_scrollBar->hide();
    } else {
        m_scrollBar->setRange(0, overflow);
        // A page keeps two rows of overlap: 400 - 2 * 20 = 360.
        m_scrollBar->setPageStep(qMax(1, bodyHeight - 2 * m_rowHeight));
        m_scrollBar->setSingleStep(m_rowHeight);
        // Puts the row's bottom plus one spare row at the body's bottom. Top 460 and height 20
        // give 460 + 20 + 20 - 400 = 100.
        if (bringRow >= 0 && bringRow < m_body->RowCount())
            m_scrollBar->setValue(m_body->RowTop(bringRow) + m_body->RowHeight(bringRow) + m_rowHeight -
                                  bodyHeight);
        m_scrollBar->show();
    }
    m_settingRange = false;
    // The margins depend on the bar's visibility, so placement is redone only when it flips.
    if (wasShown != !m_scrollBar->isHidden())
        PlaceChildren();
    m_body->update();
}

void CGXSmartListCtrl::OnScrollValue(int)
{
    if (m_body)
        m_body->update();
}

void CGXSmartListCtrl::wheelEvent(QWheelEvent* event)
{
    // Always accepted, so the wheel never passes on to the parent. Scrolling is skipped while
    // exactly the left or right button is held.
    event->accept();
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons == Qt::LeftButton || buttons == Qt::RightButton)
        return;
    // Small deltas accumulate until a whole notch. Truncation toward zero keeps the sign: -130
    // gives -1 notch and leaves -10. A positive delta scrolls up, 3 rows per notch, e.g. 60 pixels
    // at row height 20.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / kWheelNotch;
    m_wheelRemainder -= notches * kWheelNotch;
    if (notches != 0)
        ScrollToPosition(GetScrollPos() - notches * kWheelRows * m_rowHeight);
}

bool CGXSmartListCtrl::viewportEvent(QEvent* event)
{
    // The body handles its own paint, mouse and drop events; only the wheel
    // is the grid's.
    if (event->type() == QEvent::Wheel)
        return QAbstractScrollArea::viewportEvent(event);
    // False leaves the event to the body's own handlers rather than the scroll area's.
    return false;
}

// --- keys -------------------------------------------------------------------

void CGXSmartListCtrl::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is reported as a double click with (1, -1).
        Notify(UM_GX_DBLCLK, 1, -1);
        event->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool down = key == Qt::Key_PageDown;
        event->accept();
        // The owner sees the edge first with 1 for down and 0 for up. A nonzero reply means it
        // handled the key, and the grid then does not scroll.
        if (Notify(UM_GX_EDGE, down ? 1 : 0, 0))
            return;
        // Same page as the bar's page step: the body less two rows.
        const int page = qMax(1, GetBodyHeight() - 2 * m_rowHeight);
        ScrollToPosition(GetScrollPos() + (down ? page : -page));
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_body)
            m_body->MoveByKey(key);
        event->accept();
        return;
    case Qt::Key_Delete:
        Notify(UM_GX_DELETE_KEY, 0, 0);
        event->accept();
        return;
    default:
        break;
    }
    // Ctrl+A selects through the body, reporting each change. C, X and V are sent to the owner as
    // codes 1, 2 and 3.
    if (ctrl) {
        if (key == Qt::Key_A && m_body)
            m_body->SelectAll(true);
        else if (key == Qt::Key_C)
            Notify(UM_GX_CLIPBOARD, 1, 0);
        else if (key == Qt::Key_X)
            Notify(UM_GX_CLIPBOARD, 2, 0);
        else if (key == Qt::Key_V)
            Notify(UM_GX_CLIPBOARD, 3, 0);
    }
    // Keys not returned above, the Ctrl combinations included, still reach the scroll area.
    QAbstractScrollArea::keyPressEvent(event);
}

// --- messages and pop-ups -----------------------------------------------------

LRESULT CGXSmartListCtrl::Notify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Without an owner the reply is 0, which the page keys read as not handled.
    if (!m_owner)
        return 0;
    return SendMessage(m_owner.data(), msg, wParam, lParam);
}

LRESULT CGXSmartListCtrl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_TASK_STATUS_CHOSEN:
        return OnStatusChosen(wParam, lParam);
    case UM_GX_SELECTALL:
        // wParam 1 selects all; any other value clears all.
        if (m_body)
            m_body->SelectAll(wParam == 1);
        return 0;
    case UM_GX_REPAINT:
        if (m_body)
            m_body->update();
        return 0;
    case UM_GX_TOOLTIP:
        // A nonzero wParam hides any tip; zero hides only the tip of the cell passed in lParam.
        if (m_body)
            m_body->HideTip(wParam ? nullptr : reinterpret_cast<const GXCell*>(lParam));
        return 0;
    default:
        break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

LRESULT CGXSmartListCtrl::OnStatusChosen(WPARAM wParam, LPARAM lParam)
{
    // The pop-up packs the row into the high word and the column into the low word, as set by
    // SetTargetCell.
    const int row = HIWORD(wParam);
    const int column = LOWORD(wParam);
    const int choice = int(lParam);
    // Choice 4 is accepted from any column; other choices only from column 0.
    if (choice != 4 && column != 0)
        return 0;
    GXCell* cell = FindCell(row, -1);
    if (!cell || !cell->GetItem())
        return 0;
    // Only a postponement takes the pop-up's date; another status keeps the
    // task's DelayTime as it was.
    if (choice == 4 && m_statusPopup && cell->GetItem()->GetDataType() == kGXSmartListCtrlTask)
        static_cast<CPrimaryTask*>(cell->GetItem())->DelayTime = m_statusPopup->GetTaskDate();
    // The owner gets the same message; 1 tells the sender it was passed on, 0 that it was dropped.
    Notify(UM_TASK_STATUS_CHOSEN, wParam, lParam);
    return 1;
}

bool CGXSmartListCtrl::IsTaskPopupOpen() const
{
    return (m_statusPopup && m_statusPopup->IsOpen()) || (m_priorityPopup && m_priorityPopup->IsOpen());
}

void CGXSmartListCtrl::OpenTaskPopup(GXCell* cell, int row, int column)
{
    // Only mode 1 has these pop-ups, and only on columns 0 and 1.
    if (m_mode != 1 || !m_body || row < 0 || (column != 0 && column != 1))
        return;
    // The cell's tip would lie over the pop-up's choices.
    m_body->HideTip();
    // The cell's rectangle is the row's band cut to the column, with a negative width clamped to
    // 0, and then mapped to the screen.
    QRect cellRect = m_body->RowRect(row);
    cellRect.setLeft(GetColumnLeft(column));
    cellRect.setWidth(qMax(0, m_columns[size_t(column)].width));
    const QRect screen(m_body->mapToGlobal(cellRect.topLeft()), cellRect.size());

    if (column == 0) {
        if (!cell || !cell->GetItem())
            return;
        // Created once through the factory and reused. An open one is destroyed first, so at most
        // one shows.
        if (!m_statusPopup) {
            IGXStatusPopupFactory* factory = IGXStatusPopupFactory::Current();
            if (!factory)
                return;
            m_statusPopup = factory->CreateStatusPopup();
            if (!m_statusPopup)
                return;
        }
        if (m_statusPopup->IsOpen())
            m_statusPopup->Destroy();
        const CBaseData* record = cell->GetItem();
        // A record that is not a task is shown with current choice 6.
        const int status = record->GetDataType() == kGXSmartListCtrlTask ? static_cast<const CPrimaryTask*>(record)->Status : 6;
        m_statusPopup->SetTaskDate(m_baseDate);
        m_statusPopup->SetCurrentChoice(status);
        m_statusPopup->SetOwnerRect(screen);
        m_statusPopup->SetTargetCell(row, 0);
        // Opens under the cell at its left edge. A cell at screen (100, 200), 25 by 20, gives a
        // pop-up from (100, 220) to (185, 342).
        const int left = screen.x();
        const int top = screen.y() + screen.height();
        m_statusPopup->Create(left, top, left + kStatusPopupWidth, top + kStatusPopupHeight, parentWidget(),
                              IDC_TASK_POPUP);
        m_statusPopup->SetOwner(this);
        m_statusPopup->StartCloseTimer(kPopupCloseMs);
        return;
    }

    if (!m_priorityPopup) {
        IGXPriorityPopupFactory* factory = IGXPriorityPopupFactory::Current();
        if (!factory)
            return;
        m_priorityPopup = factory->CreatePriorityPopup();
        if (!m_priorityPopup)
            return;
    }
    if (m_priorityPopup->IsOpen())
        m_priorityPopup->Destroy();
    // The priority pop-up works from the cell inset by a pixel on each side. A cell at (100, 200),
    // 35 by 20, becomes (101, 201), 33 by 18, so the pop-up opens at y 219.
    const QRect inset = screen.adjusted(1, 1, -1, -1);
    m_priorityPopup->SetOwnerRect(inset);
    m_priorityPopup->SetTargetCell(row, 1);
    const int left = inset.x();
    const int top = inset.y() + inset.height();
    m_priorityPopup->ShowAt(left, top, left + kPriorityPopupWidth, top + kPriorityPopupHeight, parentWidget());
}
