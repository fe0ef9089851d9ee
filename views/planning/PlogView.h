#pragma once
// View 8, the daily records: a skinned header with the date strip and the
// daily-record pane under it. Its reloads come from UM_RELOAD_TODAYPLOG,
// its first update and the pane's own group changes.
#include "shell/PlannerView.h"

class CPlogWnd;
class CTodayDateWnd;
class CWebBrowserDlg;

class CPlogView : public CPlannerView
{
    Q_OBJECT
public:
    explicit CPlogView(QWidget* parent);
    ~CPlogView() override;

    void OnInitialUpdate() override;
    void Refresh();
    CPlogWnd* Pane() const { return m_pane; }
    CTodayDateWnd* DateStrip() const { return m_date; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();

    CPlogWnd* m_pane = nullptr;
    CTodayDateWnd* m_date = nullptr;
    CWebBrowserDlg* m_web = nullptr;
};

// Fills the hook table's daily-record entries: view 8, today's records pane
// of the day view, the entry dialog and the attachment opener.
void InstallPlogHooks();
