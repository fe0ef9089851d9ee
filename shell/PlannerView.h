#pragma once
// What the main frame knows of a main view and of the panes inside it: the
// view's id, its reload, its messages, and the panes the frame reaches into
// (the schedule pane of views 1, 2, 4 and 5; the task and today's-record
// panes of view 1). The views of later parts derive from these.
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

// wParam of UM_SCHEDULE_CLICK_OUTSIDE: the press the frame saw (valid during
// the call).
struct ClickOutsideInfo {
    QObject* target = nullptr; // the widget the press went to
    QPoint globalPos;
};

// A pane of a view that the frame calls.
class CPlannerPane
{
public:
    virtual ~CPlannerPane();
    // Where the frame sends the pane's messages (UM_SCHEDULE_CLICK_OUTSIDE).
    virtual QObject* PaneObject() = 0;
    // Enables or disables the pane's buttons.
    virtual void EnableButtons(BOOL enable) = 0;
    // Schedule panes: pasteable appointment data exist.
    virtual void SetCopyDataReady() {}
    // What a view does with its panes: the shown day, a reload of what the
    // pane shows, and the first load after creation.
    virtual void SetPaneDate(const COleDateTime& day) { (void)day; }
    virtual void ReloadPane() {}
    virtual void OnInitialUpdate() {}
    // The widget of the pane's list, when it has one (where a view looks for
    // the keyboard focus).
    virtual QWidget* PaneList() { return nullptr; }
};

class CPlannerView : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    CPlannerView(WORD viewId, QWidget* parent);
    ~CPlannerView() override;

    WORD GetViewId() const { return m_viewId; }

    // Reloads everything the view shows from the document.
    virtual void OnInitialUpdate() {}

    // The panes the frame reaches (null when the view has none).
    virtual CPlannerPane* GetSchedulePane() { return nullptr; }
    virtual CPlannerPane* GetTaskPane() { return nullptr; }
    virtual CPlannerPane* GetTodayPlogPane() { return nullptr; }
    // Weekly planning (4) and main tasks (5): their command buttons.
    virtual void EnableCommandButtons(BOOL) {}
    // Address book (9): shows or hides its hosted address window.
    virtual void ShowAddressWnd(int) {}

protected:
    // Answers UM_GET_VIEW_ID with the view id; ignores everything else.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    WORD m_viewId;
};
