#pragma once
// The grid window of the schedule control: a 56-pixel header of day titles
// and all-day strips over a scrolling body of 48 half-hour rows per day,
// with an hour-label column at the left. It holds the slots and the
// appointments, lays out overlapping appointments in lanes, paints, and
// turns the user's mouse and edit actions into messages to the control.
//
// Events reach the host synchronously and the host may change the grid from
// its handlers, so no item pointer is kept across a message to the control:
// afterwards the item is looked up again by index and serial number.
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "schedulegrid/ScheduleCell.h"
#include "schedulegrid/SubCell.h"

class CAlldaySchedule;
class CScheduleEdit;
class IComponentSite;
#include <QAction>
class QMenu;
class QScrollBar;

class CQDScheduleWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
    friend class CAlldaySchedule;

public:
    // control receives the grid's messages; site gives the time.
    CQDScheduleWnd(QWidget* control, IComponentSite* site);
    ~CQDScheduleWnd() override;

    // Places the grid at (2, 2) with that size and builds slots and strips.
    void CreateGrid(int width, int height);

    // --- layout (painting and geometry) ---
    int Columns() const { return m_columns; }
    int ColumnWidth() const { return m_columnWidth; }
    // The new count (below 1 counts as 1); false when unchanged.
    bool SetColumnCount(int n);
    void SetColumnCountAndRebuild(int n);
    // The first shown date; false when invalid or unchanged.
    bool SetDate(int year, int month, int day);
    COleDateTime FirstDate() const { return m_firstDate; }
    COleDateTime ColumnDate(int column) const;
    QString ColumnTitleText(int column) const;
    void RelayForColumnWidth(int width);
    void SetTitleBackColor(COLORREF c);
    void SetTimeBackColor(COLORREF c);
    void SetClientColor(COLORREF c);
    void SetAlldayBackColor(COLORREF c);
    void SetTitleTextColor(int column, COLORREF c);
    void ScrollToRow(int row);
    int ScrollPosition() const;
    int ScrollMax() const;

    // --- the control's operations ---
    // Between BeginUpdate and the matching EndUpdate the grid neither
    // repaints nor reports the selection per added appointment: EndUpdate
    // lays out and repaints once. Calls nest.
    void BeginUpdate();
    void EndUpdate();
    // Adds at once, but the lanes of the day are laid out only when the
    // layout is next needed (painting, hit tests, any other change), so a
    // load of many appointments lays each day out once.
    int AddAppointment(double begin, double end, const QString& subject, const QString& content, qint16 alarm);
    int ModifyAppointment(int index, double begin, double end, const QString& subject, const QString& content,
                          qint16 alarm);
    // -1 when no appointment has the index.
    int DeleteAppointment(int index);
    void ClearAppointments();
    void ClearSelection();
    double SelectStartTime() const;
    double SelectEndTime() const;
    int Appointments() const;
    int SelectedAppointment() const { return m_selectedIndex; }
    void SetAppointSelect(int index);
    int SelectedLine() const { return m_selectedSlot; }
    void MouseWheelVal(int delta);
    // 1 edit, 0 grid or strip, -1 neither.
    int IsInternal(QWidget* widget) const;
    // nTime and nColumn for a drop at a grid point; returns the slot hit.
    int DropHitTest(int x, int y, int& time, int& column) const;
    bool IsVisibleEdit() const;
    void CommitEdit();
    int MaxIndex() const { return m_nextIndex; }
    // The data value; a put of -1 only reads. 0 for an unknown index.
    qint32 AppointData(int index, qint32 put = -1);
    bool IsAllDay(int index) const;
    void MoveToAllDay(int index);
    void SetCopyDataReady(bool ready) { m_copyReady = ready; }
    void SetCalendarUsedType(int flags);
    QMenu* ContextMenu() const { return m_menu; }

    // --- what the strips and tests read ---
    const std::map<int, std::unique_ptr<CSubCell>>& Items() const
    {
        const_cast<CQDScheduleWnd*>(this)->FlushLayout();
        return m_items;
    }
    const std::vector<CScheduleCell>& Slots() const
    {
        const_cast<CQDScheduleWnd*>(this)->FlushLayout();
        return m_slots;
    }
    CAlldaySchedule* Strip(int column) const;
    CSubCell* FindItem(int index) const;
    int TakeNextIndex() { return m_nextIndex++; }

    // Hit tests in grid coordinates (y without the scroll offset).
    int SlotAt(int x, int y) const;
    int ItemAt(int slot, int x, int y) const;

    // Inserts at start slot s; index -1 takes the next one. Returns the index.
    int InsertItem(int slot, int index, double begin, double end, const QString& subject, const QString& content,
                   qint16 alarm, qint32 data, bool notify);
    // Mode 0 add, 1 modify, 2 silent; -1 on failure.
    int StoreItem(int index, double begin, double end, const QString& subject, const QString& content, qint16 alarm,
                  qint32 data, int mode);
    // Mode 1 asks the host; other modes delete. -1 when no such item.
    int RemoveItem(int index, int mode, int flag);

    // The overlap group of slots [a, b].
    std::pair<int, int> Group(int a, int b) const;
    // The lane a new item over [a, b] takes and the group's lane count.
    std::pair<int, int> LaneSearch(int a, int b, bool inserting) const;

protected:
    bool event(QEvent* event) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Drag { None, Pending, Resizing, Dragged };

    void BuildMenu();
    void BuildSlots();
    void RebuildStrips();
    void ReinsertAll();
    CSubCell* Place(int slot, int index, std::unique_ptr<CSubCell> item);
    void RelayGroup(int slot, int count);
    void RelayDay(double date);
    // Places the items taken off one column, in their order, as Place would
    // one by one; false, leaving them untouched, when the column is not
    // one it can do that for.
    bool PlaceColumn(int column, std::vector<std::pair<int, std::unique_ptr<CSubCell>>>& taken);
    // Lays out the days whose appointments were added since.
    void FlushLayout();
    // The item under index without laying anything out.
    CSubCell* ItemOf(int index) const;
    void UpdateScrollRange();
    void InvalidateBody() { update(); }
    int FindSlotFor(double begin) const;
    void DetachItem(int index, CSubCell* item);
    void AttachItem(int index, CSubCell* item);

    void SelectAppointment(int index);
    bool StillThere(int index, quint64 serial) const;
    void OpenEditOn(const QRect& bodyRect, const QString& text);
    void PlaceEdit();
    void ScrollBodyRectIntoView(const QRect& bodyRect);
    void EndEdit(int a);
    void DropEmptyNew();
    int InsertEmptyNew(int slot);
    void HideAllEdits();
    void CollapseStrips(CAlldaySchedule* except);
    void ShowMenu(const QPoint& at, int slot, int item, QWidget* owner);
    void OnCommand(UINT id);
    void OnScrollAction(int action);
    void AfterScroll();
    double ReferenceDate() const;

    QRect FrameRect() const;
    int FrameZone(const QPoint& p) const; // 0 none, 1 top, 2 bottom, 3 inside
    void PaintHeader(QPainter& p);
    void PaintBody(QPainter& p);
    void PaintFrame(QPainter& p);
    QColor Shadow() const;

    QPointer<QWidget> m_control;
    IComponentSite* m_site;
    CScheduleEdit* m_edit = nullptr;
    QScrollBar* m_scroll = nullptr;
    // The first row the user (or the host) scrolled to; a new height shows
    // it again as far as the new range allows, rather than row 0.
    int m_wantedFirstRow = 0;
    bool m_rangeChanging = false;
    QMenu* m_menu = nullptr;
    QPointer<QWidget> m_menuOwner;
    QPointer<QAction> m_goDaySeparator;
    QPointer<QAction> m_goDay;
    std::vector<CAlldaySchedule*> m_strips;
    std::vector<CScheduleCell> m_slots;
    std::map<int, std::unique_ptr<CSubCell>> m_items;

    COLORREF m_titleBack = 0xDDE2E5;
    COLORREF m_timeBack = 0xBEC8CD;
    COLORREF m_alldayBack = 0xBEC8CD;
    COLORREF m_clientColor = 0x9696F0;
    COLORREF m_titleText[7] = {0, 0, 0, 0, 0, 0, 0};
    int m_columns = 1;
    int m_columnWidth = 0;
    COleDateTime m_firstDate{COleDateTime(0.0)};
    std::vector<double> m_columnDates;
    double m_defaultRef = 0.0;
    double m_refDate = 0.0;
    bool m_refValid = false;
    int m_nextIndex = 1;
    bool m_copyReady = false;
    int m_calendarFlags = 0;
    bool m_created = false;
    // Days (day numbers) whose lanes wait for FlushLayout.
    std::set<int> m_relayDays;
    int m_updateDepth = 0;
    bool m_selectionPending = false;

    // Interaction.
    int m_highlightSlot = -1;
    int m_selectedIndex = -1;
    int m_selectedSlot = -1;
    int m_downSlot = -1;
    int m_downItem = -1;
    bool m_buttonDown = false;
    qint64 m_lastDblClick = -1000000;
    int m_editTarget = -1;
    int m_newIndex = -1;
    int m_editIndex = -1;
    bool m_editDirty = false;
    bool m_cancelled = false;
    QPointer<CAlldaySchedule> m_editStrip;
    int m_frameIndex = -1;

    Drag m_drag = Drag::None;
    int m_dragIndex = -1;
    quint64 m_dragSerial = 0;
    int m_dragZone = 0;
    QPoint m_pressPos;
    QRect m_frameStart;
    QRect m_frameNow;
    int m_lastMouseOver = 0;
};
