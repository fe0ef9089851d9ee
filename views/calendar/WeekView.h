#pragma once
// View 2: one week, Sunday to Saturday, the schedule pane with seven day
// columns above the task pane.
#include "views/calendar/ScheduleHostView.h"

class CWeekView : public CScheduleHostView
{
    Q_OBJECT
public:
    explicit CWeekView(QWidget* parent);
    ~CWeekView() override;

    void SetDate(const COleDateTime& day) override;
    void OnInitialUpdate() override;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    int StepDays() const override { return 7; }

private:
    void CreatePanes();
    void LayoutChildren();

    int m_height1 = 230;
};
