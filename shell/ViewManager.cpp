/*
 * Switches the frame's single visible view, handing its geometry to the kept or newly created view
 * for the id.
 */
#include "shell/ViewManager.h"

#include <QWidget>

#include "shell/PlannerView.h"
#include "shell/ViewFactory.h"

CPlannerView* CViewManager::GetView(WORD viewId) const
{
    return m_views.value(viewId).data();
}

CPlannerView* CViewManager::GetCurrentView() const
{
    return GetView(m_currentViewId);
}

BOOL CViewManager::AddView(WORD viewId, CPlannerView* view)
{
    if (view)
        m_views.insert(viewId, view);
    return TRUE;
}

CPlannerView* CViewManager::ActivateView(WORD viewId, CTrellaneDoc* doc)
{
    if (!m_frame)
        return nullptr;
    // Stays an empty rectangle when no view is current yet.
    QRect rect;
    CPlannerView* previous = GetCurrentView();
    if (previous) {
        rect = previous->geometry();
        previous->hide();
    }
    // Asking again for the current view hides it, reloads it and shows it again.
    if (CPlannerView* kept = GetView(viewId)) {
        m_currentViewId = viewId;
        kept->setGeometry(rect);
        kept->OnInitialUpdate();
        kept->show();
        kept->setFocus();
        return kept;
    }
    CPlannerView* view = CreatePlannerView(viewId, m_frame);
    if (view) {
        view->setGeometry(rect);
        m_currentViewId = viewId;
        AddView(viewId, view);
        // The flag clears on the first creation even without a document.
        if (!m_firstCreate && doc)
            view->OnInitialUpdate();
        m_firstCreate = false;
        view->show();
        view->setFocus();
        return view;
    }
    // Creation failed: the current id is left unchanged and the old view returns.
    if (previous) {
        previous->setGeometry(rect);
        previous->show();
    }
    return previous;
}
