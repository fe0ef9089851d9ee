#pragma once
// What the day and the week view share: the date header, today strip and
// button, the browser panel, the splitter with the schedule pane and the
// task pane (and, in the day view, today's records pane), and the frame's
// messages that both answer alike. The two views differ in their layout,
// their step (a day, a week) and a few messages.
#include <QPointer>

#include "platform/OleDateTime.h"
#include "shell/PlannerView.h"

class CImageRgnButton;
class QPainter;
class CMySplitterWnd;
class COVDateTimeWnd;
class CScheduleView;
class CTodayDateWnd;
class CWebBrowserDlg;

class CScheduleHostView : public CPlannerView
{
    Q_OBJECT
public:
    CScheduleHostView(WORD viewId, QWidget* parent);
    ~CScheduleHostView() override;

    CPlannerPane* GetSchedulePane() override;
    CPlannerPane* GetTaskPane() override;
    CScheduleView* GetScheduleView() const { return m_schedule; }
    QWidget* GetTaskWidget() const { return m_task; }
    CMySplitterWnd* GetSplitter() const { return m_splitter; }
    COVDateTimeWnd* GetHeader() const { return m_header; }
    CWebBrowserDlg* GetWebPage() const { return m_web; }

    // The shown day (the header's start).
    COleDateTime GetShownDate() const;
    virtual void SetDate(const COleDateTime& day) = 0;

    // A splitter size stored under key: the decimal text, or def when it is
    // empty or not a number; negative gives 0, over limit gives limit.
    static int StoredSplitterSize(const QString& key, int def, int limit);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Whether the keyboard focus is in the grid's in-place edit.
    bool FocusInGridEdit() const;
    // Makes the panes from the hook slots (stub panes when empty).
    QWidget* MakeTaskPane(QWidget* parent, int kind);
    QWidget* MakeTodayPlogPane(QWidget* parent);
    void PlaceTopRow(int headerLeft, int headerTop, int headerRight, int headerBottom);
    void PlaceWebPage();
    void DrawTopRightPicture(QPainter& painter);
    // Repaints the main window around this view (what a caption repaint was).
    void RepaintFrame();
    // Posts the forward message to a pane.
    LRESULT Forward(QObject* pane, UINT msg, WPARAM wParam, LPARAM lParam);
    virtual int StepDays() const = 0;
    // Shows the week of day in the schedule pane and the task pane, and
    // the pane's visible range in the header.
    void ShowPanesOn(const COleDateTime& day);
    // A view left on the day (the week) that holds today moves on to the
    // one holding the new day when its today strip turns over at midnight.
    void FollowTodayStrip();
    // Gives the top pane of the vertical splitter its stored height, once,
    // when the splitter first has a real height.
    void ApplyTopPaneHeightOnce(int height);

    CImageRgnButton* m_todayButton = nullptr;
    CTodayDateWnd* m_todayStrip = nullptr;
    COVDateTimeWnd* m_header = nullptr;
    CMySplitterWnd* m_splitter = nullptr;
    CWebBrowserDlg* m_web = nullptr;
    CScheduleView* m_schedule = nullptr;
    QPointer<QWidget> m_task;
    bool m_sizesApplied = false;
};
