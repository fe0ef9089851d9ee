#pragma once
// The date strip at the top of a view: the shown day (big skin digits),
// range, month or week, with previous and next arrows. The arrows post
// WM_COMMAND to the parent (ID_DATEHEADER_PREV/NEXT in modes 0-2,
// ID_DATEHEADER_RANGE_PREV/NEXT in mode 4); a click elsewhere opens the week
// calendar pop-up, whose picked day reaches the parent as
// UM_SET_VIEW_DATE(day number, 1 in mode 4 else 0). The view moves its own
// dates and hands them back.
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "ui/SkinButtonItem.h"

class CQDWeekCalendarWnd;

class COVDateTimeWnd : public QWidget, public CMessageTarget
{
public:
    explicit COVDateTimeWnd(QWidget* parent = nullptr);
    ~COVDateTimeWnd() override;

    BOOL Create(QWidget* parent, UINT id, BOOL centre);

    void SetMode(int mode) { m_mode = mode; update(); }
    int GetMode() const { return m_mode; }
    void SetStartDate(const COleDateTime& date) { m_start = date; update(); }
    void SetEndDate(const COleDateTime& date) { m_end = date; update(); }
    void SetCurrentDate(const COleDateTime& date) { m_current = date; }
    COleDateTime GetStartDate() const { return m_start; }
    COleDateTime GetEndDate() const { return m_end; }
    COleDateTime GetCurrentDate() const { return m_current; }
    // Alternate arrow images in mode 1.
    void SetOption(BOOL option) { m_option = option ? 1 : 0; update(); }
    // Takes effect from the next paint.
    void SetBkColor(COLORREF colour);
    void CloseCalendar();

    // Opens the pop-up with its top-left corner at point (client coordinates).
    void OpenCalendar(const QPoint& point);
    CQDWeekCalendarWnd* Calendar() const { return m_popup; }
    const CSkinButtonItem& PrevButton() const { return m_prev; }
    const CSkinButtonItem& NextButton() const { return m_next; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void PlaceButtons();
    void SetArrowImages(int y);

    int m_mode = 1;
    COleDateTime m_start;
    COleDateTime m_end;
    COleDateTime m_current;
    QColor m_bkColor = Qt::white;
    CSkinButtonItem m_prev;
    CSkinButtonItem m_next;
    int m_centre = 1;
    int m_option = 0;
    QFont m_smallFont;
    QFont m_largeFont;
    QPointer<CQDWeekCalendarWnd> m_popup;
    UINT m_id = 0;
};
