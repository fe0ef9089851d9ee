#pragma once
// The program's grid of records: the task, schedule and journal panes show
// their records in it. A mode (1-5) fixes the columns and the look, style
// flags the behaviour. Rows have variable height: a cell's text wraps to its
// column and a row is as tall as its tallest cell. Every user action reaches
// the owner (the parent at Create) as a sent message with plain values.
//
// One scroll area: the optional header strip is laid over the top margin,
// the body (the viewport, CGXBodyWnd) paints the visible rows and handles the
// mouse, the scroll bar stands at the right edge while the rows overflow.
// Scrolling is by pixels.
//
// Set-up order: construct, SetMode, optionally SetStyleFlags/SetStyleFlag,
// Create, SetBaseDate.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;
class CGXBodyWnd;
class CGXHeaderCtrl;
class CGXScrollBar;
class GXCell;
class IGXPriorityPopup;
class IGXStatusPopup;

// A place in the cell lists: 0 is the end, as a null POSITION was.
using GXPOSITION = qsizetype;

class CGXSmartListCtrl : public QAbstractScrollArea, public CMessageTarget
{
public:
    static constexpr DWORD WS_VISIBLE_STYLE = 0x10000000;

    // Indexes of SetStyleFlag.
    enum StyleFlag {
        ShowHeader = 0,
        WrapText = 1,
        MouseOverlay = 2,
        CellPerColumn = 3,
        DragDrop = 4,
        CopyItems = 5,
        CellTips = 6,
    };

    struct GXColumn
    {
        int index = 0;
        QString title;   // empty for an untitled column
        int width = -1;  // pixels; -1 until laid out (and for ever in mode 2's eighth)
    };

    // What the grid did, for tests of its cost.
    struct Counters
    {
        int measured = 0;       // cells whose text was wrapped again
        int paints = 0;         // body paint events
        int paintedRows = 0;    // rows painted by the last body paint
        int attachmentCalls = 0; // services calls for attachment counts
    };

    CGXSmartListCtrl();
    ~CGXSmartListCtrl() override;

    // --- set-up
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    void SetStyleFlags(bool showHeader, bool wrapText, bool mouseOverlay, bool cellPerColumn,
                       bool dragDrop, bool copyItems, bool cellTips);
    // One flag (index 0-6); hides the cell tip.
    void SetStyleFlag(int index, bool on);
    bool GetStyleFlag(int index) const;
    bool IsFixedRowHeight() const { return m_fixedRowHeight; }
    // Places the grid in parent (shown when style has WS_VISIBLE_STYLE),
    // makes the columns of the mode and the children. The parent becomes the
    // owner that every notification goes to.
    BOOL Create(DWORD style, const QRect& rect, QWidget* parent, UINT id);
    UINT GetDlgCtrlID() const { return m_id; }
    void SetBaseDate(const COleDateTime& date) { m_baseDate = date; }
    COleDateTime GetBaseDate() const { return m_baseDate; }
    // The column last under the mouse (the week layout adds it to the base
    // date to get the day).
    int GetCurrentColumn() const { return m_currentColumn; }
    void SetCurrentColumn(int column) { m_currentColumn = column; }

    // --- geometry
    CGXScrollBar* GetScrollBar() const { return m_scrollBar; }
    CGXBodyWnd* GetBody() const { return m_body; }
    CGXHeaderCtrl* GetHeader() const { return m_header; }
    QWidget* GetOwner() const { return m_owner; }
    int GetColumnCount() const { return int(m_columns.size()); }
    const GXColumn* GetColumn(int index) const;
    // The column's left edge inside a row.
    int GetColumnLeft(int index) const;
    // The width a column's text wraps to (before the 12-pixel minimum).
    int GetColumnTextWidth(int index) const;
    // The first column whose right edge is at or beyond x; -1 right of all.
    int GetColumnAtX(int x) const;
    // The last column keyboard movement reaches to the right.
    int GetLastColumn() const;
    int GetRowsHeight() const;
    int GetVisibleRowCount() const;
    int GetHeaderHeight() const; // 0 without a header
    int GetBodyHeight() const;

    // --- metrics and colours
    const QFont& GetFont() const { return m_font; }
    int GetRowHeight() const { return m_rowHeight; }
    int GetLineGap() const { return m_lineGap; }
    int GetTextMargin() const { return m_textMargin; }
    int GetLineHeight() const { return m_lineHeight; }
    void GrowLineHeight(int height) { m_lineHeight = qMax(m_lineHeight, height); }
    QColor GridLineColor() const;
    QColor BackColor() const;
    QColor TextColor() const;
    QColor SelectionColor() const;
    QColor SelectedTextColor() const;
    QColor HeaderTextColor() const;
    QColor HeaderBackColor() const;
    QColor ShadowColor() const;
    QColor HighlightColor() const;

    // --- cells (row -1 appends; column -1 = any where said)
    GXCell* AddItem(CBaseData* item, int row, int column);
    // The cell holding a record with the item's key gets the item.
    void UpdateItem(CBaseData* item);
    // Puts item into the cell (null: the cell's own record changed in place)
    // and measures and repaints it.
    void UpdateCell(GXCell* cell, CBaseData* item);
    // Removes the cell holding a record with the item's key.
    void RemoveItem(const CBaseData* item);
    void RemoveCellAt(int row, int column);
    // scope 0 the cell; 1 also every cell of the same repeating task; 2 those
    // of them whose day is not before the cell's day.
    void RemoveCell(GXCell* cell, int scope);
    void DeleteAllCells();
    GXCell* FindCell(int row, int column) const;
    GXCell* FindCellByItem(const CBaseData* item) const;
    BOOL GetItemPos(const CBaseData* item, int& row, int& column) const;
    // The cell under a point of the grid's own coordinates.
    GXCell* GetCellAt(const QPoint& point) const;
    GXPOSITION GetFirstCellPosition() const;
    GXCell* GetNextCell(GXPOSITION& position) const;
    GXPOSITION GetFirstSelectedCellPosition() const;
    GXCell* GetNextSelectedCell(GXPOSITION& position) const;
    int GetCellCount() const;
    int GetSelectedCount() const;
    // Sets the cell at row and column (-1 = any) to the state; row -1 selects
    // or clears every cell.
    void SelectCellAt(int row, int column, bool selected);

    // --- scrolling
    int GetScrollPos() const;
    // Sets the position (clamped to the range), re-places the rows, redraws.
    void ScrollToPosition(int pixels);
    // Scrolls so that the row's top is the body's top.
    void ScrollToRow(int row);
    // Range after the rows changed; with bringRow >= 0 that row comes into
    // view at the bottom.
    void UpdateScrollRange(int bringRow = -1);

    // Sends a message to the owner; 0 without one.
    LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam);

    // Mode 1: opens the pop-up of the cell's column after a release.
    void OpenTaskPopup(GXCell* cell, int row, int column);
    // Whether the status or the priority pop-up is open; no cell tip shows then.
    bool IsTaskPopupOpen() const;

    Counters& GetCounters() { return m_counters; }
    void ResetCounters() { m_counters = Counters(); }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void AddColumns();
    void LayOut();
    void ApplyColumnWidths();
    void PlaceChildren();
    void OnScrollValue(int value);
    LRESULT OnStatusChosen(WPARAM wParam, LPARAM lParam);

    int m_mode = 0;
    bool m_flags[7] = {true, true, true, false, true, false, false};
    bool m_fixedRowHeight = false;
    bool m_created = false;
    UINT m_id = 0;

    CGXHeaderCtrl* m_header = nullptr;
    CGXBodyWnd* m_body = nullptr;
    CGXScrollBar* m_scrollBar = nullptr;
    std::vector<GXColumn> m_columns;
    QFont m_font;
    QPointer<QWidget> m_owner;
    COleDateTime m_baseDate;

    int m_currentColumn = 0;
    int m_rowHeight = 25;
    int m_lineGap = 3;
    int m_textMargin = 5;
    int m_lineHeight = 0;
    int m_headerHeight = 21;
    int m_wheelRemainder = 0;
    bool m_settingRange = false;

    std::unique_ptr<IGXStatusPopup> m_statusPopup;
    std::unique_ptr<IGXPriorityPopup> m_priorityPopup;
    Counters m_counters;
};
