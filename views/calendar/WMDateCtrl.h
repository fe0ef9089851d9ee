#pragma once
// The month grid: one month as six weeks of seven days under a row of weekday
// names. Each day (a CWVCellData) shows its number, its holiday name or lunar
// date and its entries. The grid selects days and entries with the mouse and
// the arrow keys, shows tips, offers the month context menu, starts drags of
// entries and takes their drops; everything it does with records it leaves to
// its owner, the parent window, which it tells:
//
//   UM_MONTHGRID_OPEN (sent)       a day double-clicked or its "more" mark
//                                  clicked; wParam the control id, lParam a
//                                  MonthGridNotify*
//   UM_MONTHGRID_ITEMCLICK (sent)  an entry clicked; the same arguments
//   UM_DRAG_START (posted)         the pointer moved the drag distance with
//                                  the left button down on a selected entry;
//                                  wParam 0, lParam the current cell's Index
//   UM_DROP_ITEM (sent)            a drop of a drag that started here; wParam
//                                  a const QByteArray* to the payload (valid
//                                  during the call), lParam the Index of the
//                                  cell under the drop point, 0 for none
//   WM_COMMAND (posted)            a command of the context menu
//
// Rectangles are in client coordinates with right and bottom edges outside
// (platform/gui/RectUtil.h).
#include <QFont>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <memory>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/TodayColors.h"
#include "platform/gui/WeekendColors.h"
#include "ui/WVCellData.h"

class CItemData;

class CWMDateCtrl : public QWidget, public CMessageTarget
{
public:
    static constexpr int kCellCount = 42;
    // Height of the weekday header and of the day headers.
    static constexpr int kHeaderHeight = CWVCellData::kLineHeight;
    static constexpr int kMenuResource = 156;
    static constexpr int kMenuPopup = 15;

    static constexpr COLORREF kBackColor = MakeColorRef(255, 255, 255);
    static constexpr COLORREF kOtherMonthColor = MakeColorRef(207, 196, 185);
    static constexpr COLORREF kHeaderRowColor = MakeColorRef(225, 217, 209);
    static constexpr COLORREF kHeaderShadowColor = MakeColorRef(172, 168, 153);
    static constexpr COLORREF kGridLineColor = MakeColorRef(236, 233, 216);
    static constexpr COLORREF kTodayTopColor = kTodayGradientTop;
    static constexpr COLORREF kTodayBottomColor = kTodayGradientBottom;
    static constexpr COLORREF kSelectedHeaderColor = MakeColorRef(210, 210, 210);
    static constexpr COLORREF kHolidayColor = kSundayTextColor;
    static constexpr COLORREF kSaturdayColor = kSaturdayTextColor;
    static constexpr COLORREF kDayTextColor = MakeColorRef(40, 40, 40);
    // Dark on the light grey of the selected day's header.
    static constexpr COLORREF kSelectedDayTextColor = MakeColorRef(40, 40, 40);
    static constexpr COLORREF kLunarTextColor = MakeColorRef(130, 130, 130);

    // Column kinds of a cell (GetDayKind).
    enum DayKind { DAY_WEEKDAY = 0, DAY_SUNDAY = 1, DAY_SATURDAY = 2 };

    explicit CWMDateCtrl(QWidget* parent = nullptr, UINT controlId = 9000);
    ~CWMDateCtrl() override;

    UINT GetControlId() const { return ControlId; }

    // Drops are taken only when enabled (the month view enables them).
    void SetDropEnabled(bool enabled);
    bool IsDropEnabled() const { return DropEnabled; }
    void SetToolTipsEnabled(bool enabled) { ToolTipsEnabled = enabled; }
    // The first column's weekday: 1 Sunday or 2 Monday; any other value
    // counts as 1. Takes effect with the next SetDate.
    void SetFirstWeekday(int weekday);
    int GetFirstWeekday() const { return FirstWeekday; }
    // Forgets a pressed button (the view calls it before every load).
    void ResetMouseState() { ButtonDown = false; }

    // Shows the six weeks holding date's month: cell 1 is the last day on or
    // before the 1st whose weekday is the first weekday. Days of the month get
    // the back colour, the others the other-month colour (entries included).
    // No cell stays current. Reads each day's holiday and lunar text once.
    void SetDate(const COleDateTime& date);
    // The first cell's day at 00:00:00 and the last cell's day at 23:59:59.
    void GetGridRange(COleDateTime& start, COleDateTime& end) const;
    const COleDateTime& GetCurrentDate() const { return CurrentDate; }
    const COleDateTime& GetMonthFirst() const { return MonthFirst; }

    CWVCellData* GetSelectedCell() const { return SelectedCell; }
    CWVCellData* FindCell(int index) const;       // 1 to 42
    CWVCellData* FindCellByDate(const COleDateTime& date) const;
    CWVCellData* FindCellAt(const QPoint& point) const;
    // Makes cell the current cell; every other cell and every entry is
    // deselected.
    void SelectCell(CWVCellData* cell);

    // Adds an entry to the cell of start's day: tabs become four blanks and
    // line breaks one blank. Returns its id (unique in this grid, never
    // reused), or -1 when the day is not in the six weeks.
    int AddItem(const COleDateTime& start, const COleDateTime& end, const QString& text, int dataType,
                int iconIndex);
    void SetItemData(int id, std::unique_ptr<CItemData> data);
    void SetItemColor(int id, COLORREF color);
    // Removes the entry; its payload goes to *data when given.
    BOOL RemoveItem(int id, std::unique_ptr<CItemData>* data = nullptr);
    // Removes every entry with its payload.
    void RemoveAllItems();
    CWVCellDataItem* FindItem(int id) const;

    // The arrow keys move the current cell by a day or a week (from the
    // current date when no cell is current). FALSE for other keys and when the
    // target day lies outside the six weeks: then nothing moves.
    BOOL HandleKey(int key);

    // The column kind of cell index (1 to 42) under the first weekday.
    DayKind GetDayKind(int index) const;
    // The day's holiday and lunar text (as read by SetDate) and whether it is
    // a day off.
    bool IsDayOff(int index) const;
    QString GetDayText(int index) const;

    // The tip at a client point, as shown: over a day header every entry of
    // the day grouped under a heading per kind, over an entry its summary;
    // wrapped at 600 pixels and cut to 1024 characters. "" for none.
    QString GetToolTipText(const QPoint& point) const;

    // Opens the context menu at a client point.
    void ShowContextMenu(const QPoint& point);
    QMenu* GetContextMenu() const { return ContextMenu; }

    // Places the cells for the current size (the paint does it too).
    void LayoutCells();
    int RowHeight() const;

    QSize sizeHint() const override { return QSize(700, 500); }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct DayInfo
    {
        bool dayOff = false;
        QString text;
    };

    // Deselects every cell and entry and forgets the current cell.
    void ClearSelection();
    // The selection a press makes: the cell under the point becomes current;
    // on its "more" mark the cell is marked so, else the entry hit (if any)
    // is selected. Returns the cell or null.
    CWVCellData* SelectAt(const QPoint& point);
    void Notify(UINT message, const QPoint& point, CWVCellData* cell);
    void DrawHeader(QPainter& painter);
    void DrawGrid(QPainter& painter);
    void DrawMonthCells(QPainter& painter);
    int HitTestIndex(const QPoint& point) const;
    QRect TipRect(const QPoint& point) const;
    void InvalidateRect(const QRect& rect);

    UINT ControlId;
    CWVCellData* SelectedCell = nullptr;
    std::array<std::unique_ptr<CWVCellData>, kCellCount> Cells;
    int NextItemId = 0;
    COleDateTime MonthFirst;
    COleDateTime CurrentDate;
    COLORREF BackColor = kBackColor;
    COLORREF OtherMonthColor = kOtherMonthColor;
    QRect HighlightRect;
    int FirstWeekday = 1;
    bool ToolTipsEnabled = true;
    bool DropEnabled = false;
    bool DragStarted = false;
    bool ButtonDown = false;
    QPoint PressPoint;
    QFont LunarFont;
    QFont HeaderFont;
    std::array<DayInfo, kCellCount> Days;
    QPointer<QMenu> ContextMenu;
};
