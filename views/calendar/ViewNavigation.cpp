/*
 * Lets a calendar pane reach the planner views around it, either by walking up its parent widgets
 * or through the main frame of its top-level window. Posting to the frame's current view takes
 * precedence over posting to the view that holds the pane.
 */
#include "views/calendar/ViewNavigation.h"

#include <cmath>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "shell/PlannerView.h"
#include "shell/TabButtonWnd.h"
#include "shell/TrellaneFrame.h"

QObject* HoldingPlannerView(const QWidget* pane)
{
    // The walk starts at the parent, so the pane itself is never returned.
    for (QWidget* w = pane ? pane->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (qobject_cast<CPlannerView*>(w))
            return w;
    }
    return nullptr;
}

void PostToCurrentView(const QWidget* pane, UINT msg)
{
    QObject* target = HoldingPlannerView(pane);
    if (auto* frame = qobject_cast<CTrellaneFrame*>(pane ? pane->window() : nullptr); frame && frame->GetCurrentView())
        target = frame->GetCurrentView();
    PostMessage(target, msg);
}

void ShowDayInDayView(QWidget* pane, const COleDateTime& date)
{
    auto* frame = qobject_cast<CTrellaneFrame*>(pane ? pane->window() : nullptr);
    if (!frame || !frame->GetTabButtonWnd())
        return;
    // The tab is selected before the day view is fetched or created.
    PostMessage(frame->GetTabButtonWnd(), UM_SELECT_TAB, 1);
    CPlannerView* view = frame->GetView(VIEW_DAY);
    if (!view) {
        if (!frame->SwitchView(VIEW_DAY))
            return;
        view = frame->GetView(VIEW_DAY);
    }
    // wParam is the whole-day part of the OLE date; for example, 45000.75 (6 pm) gives 45000. The
    // 1e-9 lifts a value stored just below midnight, such as 45000.9999999999, to 45001.
    PostMessage(view, UM_SHOW_DAY, WPARAM(qint64(std::floor(date.m_dt + 1e-9))));
}
