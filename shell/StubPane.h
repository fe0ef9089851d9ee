#pragma once
// A pane that stands in for a view's real pane until that pane is built: it
// answers the frame's and the view's calls and remembers them. It is
// invisible unless shown mode is asked for; shown, it paints the panes'
// background colour and nothing else.
#include <QWidget>

#include "platform/MessageTarget.h"
#include "shell/PlannerView.h"

class CStubPane : public QWidget, public CPlannerPane, public CMessageTarget
{
    Q_OBJECT
public:
    explicit CStubPane(QWidget* parent, bool shown = false);

    QObject* PaneObject() override { return this; }
    void EnableButtons(BOOL enable) override { m_lastEnable = enable ? 1 : 0; }
    void SetCopyDataReady() override { ++m_copyDataReady; }
    void SetPaneDate(const COleDateTime& day) override
    {
        m_lastDate = day;
        ++m_dateCount;
    }
    void ReloadPane() override { ++m_loadCount; }
    void OnInitialUpdate() override { ++m_initialUpdateCount; }

    // What the pane was told: the last EnableButtons argument (-1: never),
    // how often SetCopyDataReady and UM_SCHEDULE_CLICK_OUTSIDE came.
    int LastEnable() const { return m_lastEnable; }
    int CopyDataReadyCount() const { return m_copyDataReady; }
    int ClickOutsideCount() const { return m_clickOutside; }
    // The view's calls: how often the date was set (and the last one), the
    // pane reloaded and its first load run.
    int DateCount() const { return m_dateCount; }
    COleDateTime LastDate() const { return m_lastDate; }
    int LoadCount() const { return m_loadCount; }
    int InitialUpdateCount() const { return m_initialUpdateCount; }

protected:
    // UM_SCHEDULE_CLICK_OUTSIDE answers 0: the click goes on.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lastEnable = -1;
    int m_copyDataReady = 0;
    int m_clickOutside = 0;
    int m_dateCount = 0;
    int m_loadCount = 0;
    int m_initialUpdateCount = 0;
    COleDateTime m_lastDate;
};
