/*
 * Keeps the view id given at construction and answers UM_GET_VIEW_ID with it; every other message
 * goes on to CMessageTarget.
 */
#include "shell/PlannerView.h"

#include "platform/Ids.h"

CPlannerPane::~CPlannerPane() = default;

CPlannerView::CPlannerView(WORD viewId, QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
    , m_viewId(viewId)
{
}

CPlannerView::~CPlannerView() = default;

LRESULT CPlannerView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_GET_VIEW_ID)
        return m_viewId;
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}
