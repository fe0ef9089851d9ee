#pragma once
// View 7, the mission statement: the date strip and the notice strip over
// the mission pane.
#include "shell/PlannerView.h"

class CMissionWnd;
class CTodayDateWnd;
class CWebBrowserDlg;

class CMissionView : public CPlannerView
{
    Q_OBJECT
public:
    explicit CMissionView(QWidget* parent);
    ~CMissionView() override;

    void OnInitialUpdate() override;
    CMissionWnd* Pane() const { return m_pane; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();

    CMissionWnd* m_pane = nullptr;
    CTodayDateWnd* m_date = nullptr;
    CWebBrowserDlg* m_web = nullptr;
};
