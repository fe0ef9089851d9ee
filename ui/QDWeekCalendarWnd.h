#pragma once
// The small calendar that drops down from the date header: year field with
// spin, month list, "<<" and ">>" and a mini calendar (week mode by default).
// Picking a day, or Enter, tells the owner with UM_SET_VIEW_DATE(day number,
// 0). It is a frameless tool window, not a Qt pop-up: it closes itself as
// soon as a 10 ms poll finds the mouse outside it and its owner, and it is
// never grabbed.
#include <QPointer>
#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CImageRgnButton;
class CQDCalendarWnd;
class QComboBox;
class QSpinBox;

class CQDWeekCalendarWnd : public QWidget, public CMessageTarget
{
public:
    // The owner hears of picked days; the pop-up floats over it.
    explicit CQDWeekCalendarWnd(QWidget* owner);
    ~CQDWeekCalendarWnd() override;

    void SetDate(const COleDateTime& date) { m_date = date; }
    void SetCalendarOption(int option) { m_option = option; }
    // Builds the children (once) for the date and option set before.
    BOOL Create();
    // Starts the poll that closes the pop-up when the mouse has left.
    void StartPollTimer(UINT ms);

    COleDateTime GetDate() const { return m_date; }
    int GetYear() const { return m_year; }
    CQDCalendarWnd* Calendar() const { return m_calendar; }
    QComboBox* MonthCombo() const { return m_monthCombo; }
    QSpinBox* YearSpin() const { return m_yearSpin; }
    CImageRgnButton* NextButton() const { return m_next; }
    CImageRgnButton* PrevButton() const { return m_prev; }

    static constexpr int kYearMin = 1900;
    static constexpr int kYearMax = 2440;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Shows m_date in the year field, the month list and the calendar.
    void ShowDate();
    // Sends the calendar's day to the owner on Enter; true when it did.
    bool HandleEnter(QKeyEvent* event);
    void OnMonthChosen(int index);
    void OnYearChanged(int year);
    void OnNextMonth();
    void OnPrevMonth();

    QPointer<QWidget> m_owner;
    CQDCalendarWnd* m_calendar = nullptr;
    QSpinBox* m_yearSpin = nullptr;
    QComboBox* m_monthCombo = nullptr;
    CImageRgnButton* m_next = nullptr;
    CImageRgnButton* m_prev = nullptr;
    COleDateTime m_date;
    int m_option = 1;
    int m_year = 1900;
    bool m_updating = false;
};
