#pragma once
// The view shown for a view id whose real view is not built yet: white, the
// date strip at the top left and the view's name centred in grey. It
// answers UM_GET_VIEW_ID and counts the view messages it is sent, so the
// frame's routing can be checked against it. Views 1, 2, 4 and 5 own an
// invisible schedule pane; view 1 also a task and a today's-record pane.
#include <QHash>
#include <QList>
#include <QString>

#include "shell/PlannerView.h"

class CStubPane;
class CTodayDateWnd;

class CPlaceholderView : public CPlannerView
{
    Q_OBJECT
public:
    CPlaceholderView(WORD viewId, QWidget* parent);

    // "Day", "Week", ... for the ids 1-9 and 12; "" for others.
    static QString ViewName(WORD viewId);

    void OnInitialUpdate() override { ++m_initialUpdates; }
    CPlannerPane* GetSchedulePane() override;
    CPlannerPane* GetTaskPane() override;
    CPlannerPane* GetTodayPlogPane() override;
    void EnableCommandButtons(BOOL enable) override { m_lastCommandEnable = enable ? 1 : 0; }
    void ShowAddressWnd(int showCommand) override { m_addressShows.append(showCommand); }

    // For tests.
    int InitialUpdateCount() const { return m_initialUpdates; }
    // How often a message arrived, and the wParam of its last arrival.
    int MessageCount(UINT msg) const { return m_counts.value(msg); }
    WPARAM LastWParam(UINT msg) const { return m_lastWParam.value(msg); }
    LPARAM LastLParam(UINT msg) const { return m_lastLParam.value(msg); }
    int LastCommandEnable() const { return m_lastCommandEnable; }
    QList<int> AddressShows() const { return m_addressShows; }
    CStubPane* StubSchedulePane() const { return m_schedulePane; }
    CStubPane* StubTaskPane() const { return m_taskPane; }
    CStubPane* StubTodayPlogPane() const { return m_todayPlogPane; }
    CTodayDateWnd* DateStrip() const { return m_dateStrip; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    CTodayDateWnd* m_dateStrip = nullptr;
    CStubPane* m_schedulePane = nullptr;
    CStubPane* m_taskPane = nullptr;
    CStubPane* m_todayPlogPane = nullptr;
    int m_initialUpdates = 0;
    int m_lastCommandEnable = -1;
    QList<int> m_addressShows;
    QHash<UINT, int> m_counts;
    QHash<UINT, WPARAM> m_lastWParam;
    QHash<UINT, LPARAM> m_lastLParam;
};
