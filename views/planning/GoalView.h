#pragma once
// View 6, the goals: a skinned header with the date strip and the goal
// editor under it.
#include "shell/PlannerView.h"

class CGoalSetWnd;
class CImageRgnButton;
class CTodayDateWnd;
class CWebBrowserDlg;

class CGoalView : public CPlannerView
{
    Q_OBJECT
public:
    explicit CGoalView(QWidget* parent);
    ~CGoalView() override;

    void OnInitialUpdate() override;
    CGoalSetWnd* Editor() const { return m_editor; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();

    CImageRgnButton* m_today = nullptr;
    CGoalSetWnd* m_editor = nullptr;
    CTodayDateWnd* m_date = nullptr;
    CWebBrowserDlg* m_web = nullptr;
};
