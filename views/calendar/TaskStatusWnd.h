#pragma once
// The status pop-up a task list opens under a task's status cell: the seven
// progress states as a column of skin pieces. A choice posts
// UM_TASK_STATUS_CHOSEN(row << 16 | column, status) to the owner and closes
// the pop-up; "연기" (4) first opens the calendar for the postponement date,
// unless the opener switched the date picker off. The pop-up also closes
// once a 10 ms poll finds the mouse outside it, the cell and the calendar.
//
// A frameless tool window without a Qt parent: the list that keeps it owns
// the object and reuses it; closing only hides it.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>
#include <memory>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "ui/GXTaskPopups.h"
#include "ui/QDWeekCalendarWnd.h"

class CSkinButtonItem;

class CTaskStatusWnd : public QWidget, public CMessageTarget, public IGXStatusPopup
{
    Q_OBJECT
public:
    static constexpr int kItemCount = 7;
    static constexpr int kItemWidth = 75;
    static constexpr int kItemHeight = 16;
    static constexpr int kSkinX = 192;
    static constexpr int kSkinY = 1225;
    static constexpr UINT kPollMs = 10;

    CTaskStatusWnd();
    ~CTaskStatusWnd() override;

    // IGXStatusPopup, in the order the lists call it.
    void SetTaskDate(const COleDateTime& date) override { m_taskDate = date; }
    COleDateTime GetTaskDate() const override { return m_taskDate; }
    void SetCurrentChoice(int choice) override { m_current = choice; }
    int GetCurrentChoice() const { return m_current; }
    void SetOwnerRect(const QRect& screenRect) override { m_ownerRect = screenRect; }
    void SetTargetCell(int row, int column) override
    {
        m_row = row;
        m_column = column;
    }
    // Shows the pop-up over the rectangle, moved up into the work area of
    // the main window's screen when it would reach below it.
    BOOL Create(int left, int top, int right, int bottom, QWidget* parent, UINT id) override;
    void SetOwner(QObject* owner) override { m_owner = owner; }
    void StartCloseTimer(UINT ms) override;
    bool IsOpen() const override { return isVisible(); }
    // Hides the window, stops the poll and closes the calendar.
    void Destroy() override;

    // 4 is reported at once, without the calendar.
    void SetNoDatePicker(BOOL noDatePicker) { m_noDatePicker = noDatePicker; }
    CSkinButtonItem* Item(int index) const;
    CQDWeekCalendarWnd* Calendar() const { return m_calendar; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT id) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CreateItems();
    void OnChoice(int choice);
    void OpenCalendar();
    void CloseCalendar();
    void Post(int choice);

    QPointer<QObject> m_owner;
    QPointer<QWidget> m_parent;
    int m_row = 0;
    int m_column = 0;
    QRect m_ownerRect;
    COleDateTime m_taskDate;
    int m_current = 6;
    BOOL m_noDatePicker = FALSE;
    std::map<int, std::unique_ptr<CSkinButtonItem>> m_items;
    QPointer<CQDWeekCalendarWnd> m_calendar;
    bool m_pressed = false;
    QPoint m_releasePoint;
};

// What the task grids open over a status cell.
class CTaskStatusPopupFactory : public IGXStatusPopupFactory
{
public:
    std::unique_ptr<IGXStatusPopup> CreateStatusPopup() override { return std::make_unique<CTaskStatusWnd>(); }
};
