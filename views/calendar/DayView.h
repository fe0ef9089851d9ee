#pragma once
// View 1: one day, with the task pane, the schedule pane and today's records
// pane side by side under the date header, the mini calendar, the today
// strip and button.
#include "views/calendar/ScheduleHostView.h"

class CQDCalendarWnd;

class CDayView : public CScheduleHostView
{
    Q_OBJECT
public:
    explicit CDayView(QWidget* parent);
    ~CDayView() override;

    CPlannerPane* GetTodayPlogPane() override;
    CQDCalendarWnd* GetMiniCalendar() const { return m_miniCalendar; }
    void SetDate(const COleDateTime& day) override;
    void OnInitialUpdate() override;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    int StepDays() const override { return 1; }

private:
    void CreatePanes();
    void LayoutChildren();

    CQDCalendarWnd* m_miniCalendar = nullptr;
    QPointer<QWidget> m_plog;
    int m_width1 = 265;
    int m_width2 = 305;
};
