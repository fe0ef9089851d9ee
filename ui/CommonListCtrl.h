#pragma once
// The planner's single-column list of records (weekly sheets, main tasks,
// goals, missions, daily records). Each row carries a CItemData that the list
// owns. The list draws its rows itself (25-pixel rows, grid lines, a light
// yellow selection), edits a row's text in place, opens the context menu of
// the kind of record it shows, shows the record's summary as a tip and
// accepts the program's own drag payload. It reports to its parent widget by
// sent messages:
//   UM_LIST_CLICK(row or -1, 0)    a click (not editable, or on empty space);
//                                  also (row, lParam) after DeleteRow reselects
//   UM_LIST_DBLCLK(row or -1, 0)   a double click
//   UM_DRAG_START(row, column)     posted when a drag starts on a row
//   UM_LIST_EDITED(CItemData*, MAKELPARAM(column, row))  an in-place edit
//                                  changed the row's text
//   UM_DROP_ITEM(const QByteArray*, column)  the private payload was dropped
// Context-menu commands reach the parent as posted WM_COMMAND(id, 0).
#include <QListView>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <vector>

#include "platform/WinTypes.h"
#include "ui/EditListCtrl.h"

class CItemData;
class CQDToolTipCtrl;


class CCommonListCtrl : public QListView, public IEditListOwner
{
    Q_OBJECT
public:
    static constexpr DWORD WS_VISIBLE_STYLE = 0x10000000;
    static constexpr int kDefaultRowHeight = 25;
    static constexpr int kDefaultColumnWidth = 100;
    static constexpr int kContextMenuResource = 156;
    static constexpr int kTipTextLimit = 512;

    explicit CCommonListCtrl(QWidget* parent = nullptr);
    ~CCommonListCtrl() override;

    // Places the list in parent (shown when style has WS_VISIBLE) and stores
    // the id. SetMultiSelect must come first.
    BOOL Create(DWORD style, const QRect& rect, QWidget* parent, UINT id);
    UINT GetDlgCtrlID() const { return ControlId; }

    // Appends a row for item (the list owns it from now on) and returns its
    // row, -1 for a null item.
    int AddRow(CItemData* item);
    // Removes a row (nothing for a row out of range), deleting its item when
    // deleteData. With reselect and rows left, the row before it (or row 0)
    // is selected, becomes the clicked cell (row, lParam) and is reported as
    // UM_LIST_CLICK(row, lParam).
    void DeleteRow(int row, int lParam, BOOL deleteData, BOOL reselect);
    void DeleteAllRows(BOOL deleteData);

    int GetRowCount() const;
    // The row's item, or null.
    CItemData* GetItemData(int row) const;
    // The row an item is in, or -1.
    int FindRow(const CItemData* item) const;
    // Selected rows in ascending order.
    std::vector<int> GetSelectedRows() const;
    // Selects the row (only it unless add), makes it current and visible.
    void SelectRow(int row, bool add = false);
    void ClearSelection();

    void SetDataType(WORD dataType) { DataType = dataType; }
    WORD GetDataType() const { return DataType; }
    void SetEditable(BOOL editable) { Editable = editable; }
    BOOL IsEditable() const { return Editable; }
    void SetDragEnable(BOOL enable) { DragEnabled = enable; }
    BOOL IsDragEnabled() const { return DragEnabled; }
    void SetMultiSelect(BOOL multi);
    void SetToolTips(BOOL tips) { ToolTips = tips; }
    // The last clicked row and column (-1 when none).
    void GetClickedCell(int* row, int* column) const;

    int GetRowHeight() const { return RowHeight; }
    int GetColumnWidth() const { return ColumnWidth; }
    // Column 0 takes the rectangle's width.
    void FitColumnToWidth(const QRect& rect);
    // The cell's rectangle in viewport coordinates (empty when out of range).
    QRect GetCellRect(int row, int column) const;

    // Opens the in-place editor over the cell with the row's text (tabs as
    // four blanks) and returns it; null for a row or column out of range or a
    // row without an item. rect is replaced by the cell's rectangle.
    CEditListCtrl* BeginEdit(int row, int column, const QRect& rect = QRect());
    CEditListCtrl* GetEditor() const { return Editor; }

    // Opens the context menu of the list's DataType at point (viewport
    // coordinates); other kinds open none.
    void ShowContextMenu(const QPoint& point);
    // The menu shown last, while it exists.
    QMenu* GetContextMenu() const { return ContextMenu; }

    // The tip of the rows' records.
    CQDToolTipCtrl* GetToolTip() const { return ToolTip; }

    // Reorders the rows stably by compare (negative: first before second);
    // the selection stays with its items and every item's Index becomes its
    // row.
    void SortRows(const std::function<int(const CItemData*, const CItemData*)>& compare);

    // The text a row shows: tabs as four blanks, each CR LF as one blank.
    static QString RowDisplayText(const QString& text);

    // The end of an in-place edit (called by the editor when it loses the
    // focus).
    void EndEdit(CEditListCtrl* editor) override;
    void TakeEditFocus() override { setFocus(Qt::OtherFocusReason); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class CModel;
    class CDelegate;

    int RowAt(const QPoint& point) const;
    int ColumnAt(const QPoint& point) const;
    void ShowTipAt(const QPoint& point);
    void Renumber(int from);
    void ForgetItem(const CItemData* item);

    CModel* Model;
    int RowHeight = kDefaultRowHeight;
    int ColumnWidth = kDefaultColumnWidth;
    UINT ControlId = 0;
    CEditListCtrl* Editor = nullptr;
    BOOL DragEnabled = FALSE;
    BOOL ToolTips = TRUE;
    BOOL Editable = FALSE;
    BOOL MultiSelect = FALSE;
    int ClickedRow = -1;
    int ClickedColumn = -1;
    WORD DataType = 0;

    // The edit in progress: its item and the text the editor was given.
    CItemData* EditItem = nullptr;
    QString EditGivenText;

    // Mouse state of the press being handled.
    enum class Press { None, Click, DoubleClick };
    Press PressKind = Press::None;
    Qt::MouseButton PressButton = Qt::NoButton;
    QPoint PressPoint;
    int PressRow = -1;
    bool DragReported = false;

    QPointer<QMenu> ContextMenu;
    CQDToolTipCtrl* ToolTip = nullptr;
};
