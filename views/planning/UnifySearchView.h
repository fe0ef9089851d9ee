#pragma once
// View 12, the unified search: the search pane over the whole view, and the
// three commands on one found record: open it in its entry dialog and store
// the change, delete the selected results, show its day in the day view.
#include "shell/PlannerView.h"

class CQDSearchWnd;

class CSearchView : public CPlannerView
{
    Q_OBJECT
public:
    explicit CSearchView(QWidget* parent);
    ~CSearchView() override;

    // First time: creates the pane (which searches); later: searches again.
    void OnInitialUpdate() override;
    CQDSearchWnd* Pane() const { return m_pane; }

    // Opens the one selected result in its dialog; on OK stores it and
    // searches again.
    void OpenSelected();
    // Shows the day of the result under the last right click.
    void GoToDay();

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CQDSearchWnd* m_pane = nullptr;
};

// Registers view 12 in the hook table.
void InstallSearchViewHooks();
