#pragma once
// An invisible pane that stands in for a view's real pane until that view
// is built: it answers the frame's calls and remembers them.
#include <QWidget>

#include "platform/MessageTarget.h"
#include "shell/PlannerView.h"

class CStubPane : public QWidget, public CPlannerPane, public CMessageTarget
{
    Q_OBJECT
public:
    explicit CStubPane(QWidget* parent);

    QObject* PaneObject() override { return this; }
    void EnableButtons(BOOL enable) override { m_lastEnable = enable ? 1 : 0; }
    void SetCopyDataReady() override { ++m_copyDataReady; }

    // What the pane was told: the last EnableButtons argument (-1: never),
    // how often SetCopyDataReady and UM_SCHEDULE_CLICK_OUTSIDE came.
    int LastEnable() const { return m_lastEnable; }
    int CopyDataReadyCount() const { return m_copyDataReady; }
    int ClickOutsideCount() const { return m_clickOutside; }

protected:
    // UM_SCHEDULE_CLICK_OUTSIDE answers 0: the click goes on.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    int m_lastEnable = -1;
    int m_copyDataReady = 0;
    int m_clickOutside = 0;
};
