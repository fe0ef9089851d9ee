/*
 * Shows a one-column list of CItemData rows in a QListView, with the rows held by a private list
 * model and painted by a private delegate at the list's column width and row height. The widget
 * reports clicks, double clicks, drag starts, finished in-place edits and drops to its parent
 * widget as messages, and routes context-menu commands there too. A click is recognised on button
 * release, after press and move have tracked whether a drag began. Each item's Index is kept equal
 * to its row by renumbering after a removal or sort, and an item's in-place edit and tooltip end
 * when it leaves the list.
 */
#include "ui/CommonListCtrl.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

#include "common/TextUtil.h"
#include "data/DataType.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "ui/DocServices.h"
#include "ui/DragDrop.h"
#include "ui/EditListCtrl.h"
#include "ui/ItemData.h"
#include "ui/MenuTable.h"
#include "ui/QDToolTipCtrl.h"

namespace {

// Light grey used by paintEvent for the horizontal row lines and the vertical line at the column's
// right edge.
constexpr COLORREF kGridLineColor = MakeColorRef(228, 228, 228);
constexpr int kTextIndent = 5;     // text starts this far right of the row's left
constexpr int kSelectionInset = 2; // the selection fill leaves this much of the row

// (column, row) as one LPARAM: column in the low word, row in the high word.
LPARAM CellParam(int column, int row)
{
    // Example: column 2, row 5 gives 0x00050002; the WORD casts truncate each part to 16 bits.
    return LPARAM(MAKEWPARAM(WORD(column), WORD(row)));
}

} // namespace

// ---------------------------------------------------------------------------
// The rows: one CItemData per row, owned by the list.
class CCommonListCtrl::CModel : public QAbstractListModel
{
public:
    explicit CModel(QObject* parent)
        : QAbstractListModel(parent)
    {
    }

    // A flat list: only the invisible root has children, so any valid parent gets zero rows.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(Rows.size());
    }

    // Only the display role carries data, built by passing the item's Text through RowDisplayText;
    // other roles and rows past the end give an empty QVariant.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(Rows.size()) || role != Qt::DisplayRole)
            return QVariant();
        return RowDisplayText(Rows[size_t(index.row())]->Text);
    }

    // Rows are enabled and selectable but not editable by the view; in-place editing goes through
    // BeginEdit instead.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // The begin/end insert pair tells the view and selection model about the new last row; the
    // returned row equals the old count.
    int Append(CItemData* item)
    {
        const int row = int(Rows.size());
        beginInsertRows(QModelIndex(), row, row);
        Rows.push_back(item);
        endInsertRows();
        return row;
    }

    // Hands the item back without deleting it. No range check is made here, so the caller must
    // pass a valid row, as DeleteRow does.
    CItemData* Take(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        CItemData* item = Rows[size_t(row)];
        Rows.erase(Rows.begin() + row);
        endRemoveRows();
        return item;
    }

    // Swapping the vector out inside a model reset drops every index at once; the caller receives
    // all items and decides whether to delete them.
    std::vector<CItemData*> TakeAll()
    {
        beginResetModel();
        std::vector<CItemData*> all;
        all.swap(Rows);
        endResetModel();
        return all;
    }

    // Emits dataChanged for one row so the view repaints it.
    void Changed(int row)
    {
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
    }

    // A negative compare result puts the first item before the second, and stable_sort keeps the
    // current order for ties. Row numbers are sorted instead of the items, so each old row can be
    // mapped to its new one for the persistent indices.
    void Sort(const std::function<int(const CItemData*, const CItemData*)>& compare)
    {
        emit layoutAboutToBeChanged();
        std::vector<int> order(Rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return compare(Rows[size_t(a)], Rows[size_t(b)]) < 0;
        });
        // Example: rows [C, A, B] sorted ascending give order [1, 2, 0], so sorted becomes [A, B,
        // C] and newRow becomes [2, 0, 1]: old row 0 (C) moves to row 2.
        std::vector<int> newRow(Rows.size());
        std::vector<CItemData*> sorted(Rows.size());
        for (size_t i = 0; i < order.size(); ++i) {
            sorted[i] = Rows[size_t(order[i])];
            newRow[size_t(order[i])] = int(i);
        }
        Rows.swap(sorted);
        // Selection and current row follow their items.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& old : from)
            to.append(old.isValid() ? index(newRow[size_t(old.row())]) : QModelIndex());
        // Remapping persistent indices between layoutAboutToBeChanged and layoutChanged moves the
        // selection and current index with their items; without it they would stay on the old row
        // numbers.
        changePersistentIndexList(from, to);
        emit layoutChanged();
    }

    // The items in display order. The model never deletes them; the list takes them out through
    // Take or TakeAll and deletes them only when asked.
    std::vector<CItemData*> Rows;
};

// ---------------------------------------------------------------------------
// Paints one row: the light-yellow selection inset by 2 pixels, or white; the
// text 5 pixels in, on one line, cut with "..." when too long.
class CCommonListCtrl::CDelegate : public QStyledItemDelegate
{
public:
    // Keeps the list so the current column width and row height are read at paint time.
    explicit CDelegate(CCommonListCtrl* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    // The painted row is rebuilt from x 0 at the list's column width, not the option's width.
    // Example: with a 200-pixel column and a 20-pixel row at y 40, a selected row is filled from
    // (2, 42) to (197, 57) and its text starts at x 5.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QRect row = option.rect;
        row.setLeft(0);
        row.setWidth(m_list->GetColumnWidth());
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // Saved and restored so the pen and font set here do not carry over to the next row.
        painter->save();
        QColor text = ColorFromRef(kGridTextColor);
        if (selected) {
            painter->fillRect(row.adjusted(kSelectionInset, kSelectionInset, -kSelectionInset, -kSelectionInset),
                              ColorFromRef(kGridSelectionColor));
            text = ColorFromRef(kBlackColor);
        } else {
            painter->fillRect(row, ColorFromRef(kWhiteColor));
        }
        painter->setPen(text);
        painter->setFont(theAppFont());
        QRect textRect = row;
        textRect.setLeft(row.left() + kTextIndent);
        DrawTextFitted(*painter, index.data(Qt::DisplayRole).toString(), textRect);
        painter->restore();
    }

    // Width 1 suffices since paint sizes the row itself; with uniform item sizes this height sets
    // the step of every row.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(1, m_list->GetRowHeight());
    }

private:
    CCommonListCtrl* m_list;
};

// ---------------------------------------------------------------------------
CCommonListCtrl::CCommonListCtrl(QWidget* parent)
    : QListView(parent)
    , Model(new CModel(this))
{
    setModel(Model);
    setItemDelegate(new CDelegate(this));
    setFont(theAppFont());
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    // One size hint for all rows, matching the single RowHeight the delegate returns.
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view's own editors are off; mouseReleaseEvent opens CEditListCtrl through BeginEdit when
    // Editable is set.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Drag and drop of items inside the view is off, but drops are still accepted on the viewport,
    // where they arrive, and passed on by the drop overrides; drags out are only reported as
    // UM_DRAG_START.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ColorFromRef(kWhiteColor));
    setPalette(colours);
}

CCommonListCtrl::~CCommonListCtrl()
{
    // No edit may end while the list goes.
    if (Editor)
        Editor->CancelEdit();
    // Cleared after the cancel, so DeleteAllRows does not cancel a second time.
    EditItem = nullptr;
    if (ToolTip)
        ToolTip->Hide();
    // Every item still in the list is deleted with it.
    DeleteAllRows(TRUE);
}

// Only WS_VISIBLE_STYLE is read from style, to show the control; the id is kept as ControlId and
// the result is always TRUE.
BOOL CCommonListCtrl::Create(DWORD style, const QRect& rect, QWidget* parent, UINT id)
{
    if (parent && parent != parentWidget())
        setParent(parent);
    ControlId = id;
    setGeometry(rect);
    if (style & WS_VISIBLE_STYLE)
        show();
    return TRUE;
}

void CCommonListCtrl::SetMultiSelect(BOOL multi)
{
    MultiSelect = multi;
    // Extended selection lets Ctrl and Shift clicks pick several rows; otherwise one row at a
    // time.
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// Either pointer may be null to skip that value. The values are those stored by the last left
// click, right-click or reselect in DeleteRow.
void CCommonListCtrl::GetClickedCell(int* row, int* column) const
{
    if (row)
        *row = ClickedRow;
    if (column)
        *column = ClickedColumn;
}

// A null item returns -1 and changes nothing. Otherwise the item is stamped with its row and
// sub-index 0 and held by the list, which deletes it only through DeleteRow or DeleteAllRows with
// deleteData set.
int CCommonListCtrl::AddRow(CItemData* item)
{
    if (!item)
        return -1;
    const int row = Model->Append(item);
    item->Index = row;
    item->SubIndex = 0;
    item->SetInserted(TRUE);
    return row;
}

// An out-of-range row does nothing. With reselect, the row above is selected and reported as a
// click with lParam as the column: deleting row 4 reselects row 3, deleting row 0 reselects the
// new row 0.
void CCommonListCtrl::DeleteRow(int row, int lParam, BOOL deleteData, BOOL reselect)
{
    if (row < 0 || row >= GetRowCount())
        return;
    selectionModel()->select(Model->index(row), QItemSelectionModel::Deselect);
    CItemData* item = Model->Take(row);
    // Runs before any delete, so the editor and tip drop the item while its pointer is still
    // valid.
    ForgetItem(item);
    item->SetInserted(FALSE);
    if (deleteData)
        delete item;
    // Only rows from the removed position down moved up, so renumbering starts there.
    Renumber(row);
    if (!reselect || GetRowCount() == 0)
        return;
    const int previous = row > 0 ? row - 1 : 0;
    // Select adds to any rows still selected instead of replacing them.
    selectionModel()->select(Model->index(previous), QItemSelectionModel::Select);
    ClickedRow = previous;
    ClickedColumn = lParam;
    SendMessage(parentWidget(), UM_LIST_CLICK, WPARAM(previous), LPARAM(lParam));
}

// Ends any open edit and the tooltip first, then takes every item out in one reset; each item is
// marked not inserted and deleted only when deleteData is set.
void CCommonListCtrl::DeleteAllRows(BOOL deleteData)
{
    if (EditItem) {
        EditItem = nullptr;
        if (Editor)
            Editor->CancelEdit();
    }
    if (ToolTip)
        ToolTip->Hide();
    for (CItemData* item : Model->TakeAll()) {
        item->SetInserted(FALSE);
        if (deleteData)
            delete item;
    }
}

int CCommonListCtrl::GetRowCount() const
{
    return int(Model->Rows.size());
}

CItemData* CCommonListCtrl::GetItemData(int row) const
{
    // Any row out of range, including -1 from RowAt, gives nullptr.
    if (row < 0 || row >= GetRowCount())
        return nullptr;
    return Model->Rows[size_t(row)];
}

int CCommonListCtrl::FindRow(const CItemData* item) const
{
    // Linear search by pointer identity; -1 for null or for an item no longer in the list.
    if (!item)
        return -1;
    const auto it = std::find(Model->Rows.begin(), Model->Rows.end(), item);
    return it == Model->Rows.end() ? -1 : int(it - Model->Rows.begin());
}

std::vector<int> CCommonListCtrl::GetSelectedRows() const
{
    std::vector<int> rows;
    // selectedIndexes has no set order, so the rows are sorted ascending afterwards; with one
    // model column each selected row appears once.
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Out-of-range rows are ignored. add keeps the rows already selected, otherwise the selection
// becomes just this row; the current index moves without touching the selection, and the row is
// scrolled into view.
void CCommonListCtrl::SelectRow(int row, bool add)
{
    if (row < 0 || row >= GetRowCount())
        return;
    const QModelIndex index = Model->index(row);
    selectionModel()->select(index, add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

void CCommonListCtrl::ClearSelection()
{
    selectionModel()->clearSelection();
}

// Only the width of rect is used, and the next viewport resize sets ColumnWidth back to the
// viewport width.
void CCommonListCtrl::FitColumnToWidth(const QRect& rect)
{
    ColumnWidth = rect.width();
    viewport()->update();
}

QRect CCommonListCtrl::GetCellRect(int row, int column) const
{
    // Only column 0 exists; any other column or a row out of range gives an empty QRect.
    if (row < 0 || row >= GetRowCount() || column != 0)
        return QRect();
    // The top comes from the view, so it follows scrolling, while width and height are ColumnWidth
    // and RowHeight.
    const QRect bounds = visualRect(Model->index(row));
    return QRect(0, bounds.top(), ColumnWidth, RowHeight);
}

QString CCommonListCtrl::RowDisplayText(const QString& text)
{
    return ReplaceLineBreaks(ExpandTabs(text));
}

// An empty function is ignored. After sorting every Index is rewritten from row 0, since any row
// may have moved.
void CCommonListCtrl::SortRows(const std::function<int(const CItemData*, const CItemData*)>& compare)
{
    if (!compare)
        return;
    Model->Sort(compare);
    Renumber(0);
    viewport()->update();
}

void CCommonListCtrl::Renumber(int from)
{
    // A negative from starts at row 0; rows above from keep their Index, which holds after a
    // removal because they did not move.
    for (int row = qMax(0, from); row < GetRowCount(); ++row)
        Model->Rows[size_t(row)]->Index = row;
}

// A row leaves the list: its edit and its tip end with it.
void CCommonListCtrl::ForgetItem(const CItemData* item)
{
    // Only the item being edited cancels the edit. EditItem is cleared first, so EndEdit, if
    // reached, returns without writing.
    if (item && item == EditItem) {
        EditItem = nullptr;
        if (Editor)
            Editor->CancelEdit();
    }
    if (ToolTip)
        ToolTip->HideIfItem(item);
}

int CCommonListCtrl::RowAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    // -1 below the last row or over empty space.
    return index.isValid() ? index.row() : -1;
}

int CCommonListCtrl::ColumnAt(const QPoint& point) const
{
    // Column 0 covers x from 0 to ColumnWidth - 1; any other x gives -1.
    return point.x() >= 0 && point.x() < ColumnWidth ? 0 : -1;
}

// ---------------------------------------------------------------------------
// In-place editing.
CEditListCtrl* CCommonListCtrl::BeginEdit(int row, int column, const QRect&)
{
    // Returns nullptr for a missing row or any column but 0. The editor is created once and reused
    // for later edits.
    CItemData* item = GetItemData(row);
    if (!item || column != 0)
        return nullptr;
    QRect cell = GetCellRect(row, column);
    // The cell is cut at the viewport's right edge: a 300-pixel column in a 280-pixel viewport
    // ends at x 279.
    cell.setRight(qMin(cell.right(), viewport()->width() - 1));
    const QString text = item->Text;
    if (!Editor)
        Editor = new CEditListCtrl(row, column, text, this);
    // A second edit ends the one still open first.
    if (Editor->IsEditing()) {
        // EndEdit runs while EditItem still names the earlier row, so that edit is closed out
        // before EditItem is replaced.
        Editor->CancelEdit();
        EndEdit(Editor);
    }
    EditItem = item;
    // Kept so EndEdit can tell whether the user changed anything.
    EditGivenText = text;
    Editor->SetCell(row, column);
    Editor->SetTextLimit(CEditListCtrl::kTextLimit);
    Editor->SetWindowText(text);
    Editor->StartEdit(cell, cell.left() + cell.width());
    return Editor;
}

// EditItem is cleared first in every case. Nothing is stored when the editor or item is null, the
// item has left the list, or the text is empty; otherwise the parent gets UM_LIST_EDITED with the
// item in wParam and CellParam(column, row) in lParam.
void CCommonListCtrl::EndEdit(CEditListCtrl* editor)
{
    CItemData* item = EditItem;
    EditItem = nullptr;
    if (!editor || !item)
        return;
    const int row = FindRow(item);
    if (row < 0)
        return;
    // Unchanged means unchanged from what the editor was given (it shows
    // tabs as blanks and keeps them), so such a text stays as it is.
    const QString text = editor->GetWindowText();
    if (text.isEmpty() || text == EditGivenText)
        return;
    // Stored through ReplaceLineBreaks, the same step the display text goes through.
    item->Text = ReplaceLineBreaks(text);
    Model->Changed(row);
    SendMessage(parentWidget(), UM_LIST_EDITED, WPARAM(item), CellParam(editor->GetColumn(), row));
}

// ---------------------------------------------------------------------------
// Painting: the rows, then grid lines over the whole client area.
void CCommonListCtrl::paintEvent(QPaintEvent* event)
{
    // The grid is drawn after the view's own painting, so the lines lie over the rows and continue
    // below the last row down to the viewport height.
    QListView::paintEvent(event);
    QPainter painter(viewport());
    painter.setPen(ColorFromRef(kGridLineColor));
    const int width = viewport()->width();
    const int height = viewport()->height();
    int top = 0;
    if (GetRowCount() > 0)
        top = visualRect(Model->index(0)).top();
    // The modulo aligns the lines with row boundaries when rows are scrolled off: with RowHeight
    // 20 and the first row's top at -40, y is 0 and lines fall at 19, 39, 59 and so on, each on a
    // row's bottom pixel.
    int y = top % RowHeight;
    if (y < 0)
        y += RowHeight;
    for (y += RowHeight - 1; y < height; y += RowHeight)
        painter.drawLine(0, y, width - 1, y);
    // The vertical line closes the column at its last pixel and is drawn only while the column
    // fits inside the viewport.
    if (ColumnWidth > 0 && ColumnWidth <= width)
        painter.drawLine(ColumnWidth - 1, 0, ColumnWidth - 1, height - 1);
}

bool CCommonListCtrl::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize: {
        // The base class handles the resize first; the width set after it replaces any
        // FitColumnToWidth value.
        const bool result = QListView::viewportEvent(event);
        // Column 0 always spans the client width (the scroll bar included).
        ColumnWidth = viewport()->width();
        return result;
    }
    case QEvent::ToolTip:
        if (ToolTips)
            ShowTipAt(static_cast<QHelpEvent*>(event)->pos());
        // ToolTip events are consumed whether or not ToolTips is set, so the view's own tips never
        // show.
        event->accept();
        return true;
    default:
        return QListView::viewportEvent(event);
    }
}

// A point off the rows, an item without a Record, or no current IDocServices hides the tip.
// Otherwise the tip, created on first use, is bound to the item and given the cell in global
// coordinates as its hot rectangle.
void CCommonListCtrl::ShowTipAt(const QPoint& point)
{
    const int row = RowAt(point);
    CItemData* item = GetItemData(row);
    IDocServices* services = IDocServices::Current();
    if (!item || !item->Record || !services) {
        if (ToolTip)
            ToolTip->Hide();
        return;
    }
    if (!ToolTip)
        ToolTip = new CQDToolTipCtrl(this);
    const QRect cell = GetCellRect(row, 0);
    ToolTip->SetItem(item, item->Record);
    ToolTip->SetHotRect(QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size()));
    // The list's form of the summary: wrapped and cut to 512 characters.
    QString summary;
    services->GetDataTooltipText(item->Record, summary);
    if (!summary.isEmpty())
        WrapAndTruncateText(summary, theAppFont(), kTipTextLimit);
    ToolTip->ShowTipText(summary);
}

// ---------------------------------------------------------------------------
// Mouse: a click is reported when the button goes up (and no drag started).
void CCommonListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Records the button, point and row of the press and clears DragReported before the base class
    // handles selection.
    PressKind = Press::Click;
    PressButton = event->button();
    PressPoint = event->position().toPoint();
    PressRow = RowAt(PressPoint);
    DragReported = false;
    QListView::mousePressEvent(event);
}

void CCommonListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // A drag is considered only for a left press that began as a click on a row, with the left
    // button still down and DragEnabled set; every other move goes to the base class.
    const bool dragging = PressKind == Press::Click && PressButton == Qt::LeftButton &&
                          event->buttons().testFlag(Qt::LeftButton) && DragEnabled && PressRow >= 0;
    if (!dragging) {
        QListView::mouseMoveEvent(event);
        return;
    }
    // A press on a row of a draggable list drags; it never extends the
    // selection.
    if (DragReported)
        return;
    // Example with a start distance of 10: a move of 4 right and 5 down (9) stays a press, 6 and 5
    // (11) starts the drag.
    if ((event->position().toPoint() - PressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Set before posting so the drag is reported once per press and the release is not taken as a
    // click. The column is clamped to 0 when the press lay right of the column.
    DragReported = true;
    PostMessage(parentWidget(), UM_DRAG_START, WPARAM(PressRow), LPARAM(qMax(0, ColumnAt(PressPoint))));
}

void CCommonListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class runs first so the selection is settled before the click is reported. A
    // release counts only for the pressed button with no double click or drag reported, and
    // PressKind is reset either way.
    QListView::mouseReleaseEvent(event);
    const bool click = PressKind == Press::Click && event->button() == PressButton && !DragReported;
    PressKind = Press::None;
    if (!click)
        return;
    if (event->button() == Qt::LeftButton) {
        // A row no longer in the list becomes -1, and a left click off the rows reports row -1 to
        // the parent.
        const int row = PressRow < GetRowCount() ? PressRow : -1;
        if (row < 0) {
            SendMessage(parentWidget(), UM_LIST_CLICK, WPARAM(-1), 0);
            return;
        }
        ClickedRow = row;
        ClickedColumn = ColumnAt(PressPoint);
        // With Editable set, a left click opens the in-place editor instead of reporting
        // UM_LIST_CLICK.
        if (Editable)
            BeginEdit(row, ClickedColumn, GetCellRect(row, ClickedColumn));
        else
            SendMessage(parentWidget(), UM_LIST_CLICK, WPARAM(row), 0);
    } else if (event->button() == Qt::RightButton) {
        // A right-click uses the release point, not the press point; off the rows both row and
        // column become -1.
        const QPoint point = event->position().toPoint();
        ClickedRow = RowAt(point);
        ClickedColumn = ClickedRow >= 0 ? ColumnAt(point) : -1;
        ShowContextMenu(point);
    }
}

void CCommonListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    // The release that follows is part of the double click, not a click.
    PressKind = Press::DoubleClick;
    if (event->button() == Qt::LeftButton)
        SendMessage(parentWidget(), UM_LIST_DBLCLK, WPARAM(RowAt(event->position().toPoint())), 0);
}

// ---------------------------------------------------------------------------
// Drops: only the program's own payload, passed to the parent unread.
void CCommonListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    IDropTargetShare::DragEnter(event);
}

void CCommonListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    IDropTargetShare::DragMove(event);
}

void CCommonListCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The base class's drag-leave handling is not called.
    event->accept();
}

void CCommonListCtrl::dropEvent(QDropEvent* event)
{
    // The column under the drop point is passed on, -1 when it lies right of the column.
    IDropTargetShare::Drop(event, parentWidget(), ColumnAt(event->position().toPoint()));
}

// ---------------------------------------------------------------------------
// Context menu by the kind of records shown.
void CCommonListCtrl::ShowContextMenu(const QPoint& point)
{
    // Only the five data types below get a menu; any other DataType shows nothing. The number is
    // passed with kContextMenuResource to CreateTableMenu to build the menu.
    int popup = -1;
    switch (DataType) {
    case DT_PLOG: popup = 7; break;
    case DT_WEEKLYVELLICOR: popup = 3; break;
    case DT_MAINTASK: popup = 5; break;
    case DT_GOAL: popup = 4; break;
    case DT_MISSION: popup = 6; break;
    default: return;
    }
    // The previous menu, if it still exists, is deleted so menus do not pile up.
    delete ContextMenu.data();
    QMenu* menu = CreateTableMenu(kContextMenuResource, popup, this);
    if (!menu)
        return;
    // In most menus, commands that need a row are greyed when the right-click missed the rows, and
    // the add command is greyed when it hit one.
    const bool onRow = RowAt(point) >= 0;
    // grey keeps a command visible but disabled and skips commands the menu lacks; remove deletes
    // the action, and a missing one gives a null pointer, which delete ignores.
    const auto grey = [menu](std::initializer_list<UINT> commands) {
        for (UINT command : commands)
            if (QAction* action = FindMenuCommand(menu, command))
                action->setEnabled(false);
    };
    const auto remove = [menu](std::initializer_list<UINT> commands) {
        for (UINT command : commands)
            delete FindMenuCommand(menu, command);
    };
    switch (popup) {
    case 7:
        if (onRow)
            grey({ID_PLOG_ADD});
        else
            grey({ID_PLOG_EDIT, ID_PLOG_DELETE});
        break;
    case 3:
        if (!onRow)
            grey({ID_WEEKLY_DELETE, ID_WEEKLY_COPY});
        // These three are removed from this menu whether or not a row was hit.
        remove({ID_WEEKLY_LIST_VIEW, ID_WEEKLY_ADD, ID_WEEKLY_EDIT});
        break;
    case 5: {
        if (onRow)
            grey({ID_MAINTASK_ADD});
        else
            grey({ID_MAINTASK_EDIT, ID_MAINTASK_DELETE, ID_MAINTASK_SPARE_1, ID_MAINTASK_SPARE_2,
                  ID_MAINTASK_CUT, ID_MAINTASK_COPY});
        // Paste is greyed, on a row or not, when there is no current IDocServices or its record
        // clipboard is empty.
        IDocServices* services = IDocServices::Current();
        if (!services || services->IsRecordClipboardEmpty())
            grey({ID_MAINTASK_PASTE});
        break;
    }
    case 4:
        if (onRow)
            grey({ID_GOAL_ADD});
        else
            grey({ID_GOAL_EDIT, ID_GOAL_DELETE});
        break;
    case 6:
        if (onRow)
            grey({ID_MISSION_ADD});
        else
            grey({ID_MISSION_EDIT, ID_MISSION_DELETE});
        break;
    default:
        break;
    }
    // Commands go to the parent once the menu has closed.
    RouteMenuCommands(menu, parentWidget());
    // Kept so the next right-click can delete this menu.
    ContextMenu = menu;
    // popup returns at once; the menu is not run modally here.
    menu->popup(viewport()->mapToGlobal(point));
}
