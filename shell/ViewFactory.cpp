/*
 * Resolves a view id to a new main view: an id outside 1-9 and 12 yields null, a registered
 * creator builds it, and otherwise a placeholder does.
 */
#include "shell/ViewFactory.h"

#include "shell/PlaceholderView.h"
#include "ui/ShellHooks.h"

bool IsPlannerViewId(WORD viewId)
{
    return (viewId >= 1 && viewId <= 9) || viewId == 12;
}

CPlannerView* CreatePlannerView(WORD viewId, QWidget* parent)
{
    if (!IsPlannerViewId(viewId))
        return nullptr;
    const auto& creators = ShellHooks().viewCreators;
    const auto found = creators.find(viewId);
    // An entry holding an empty creator counts as unregistered.
    if (found != creators.end() && found->second)
        return found->second(parent);
    return new CPlaceholderView(viewId, parent);
}
