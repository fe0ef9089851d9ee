#pragma once
// Makes the main view of an id: the creator registered in the hook table
// for that id, else the placeholder view.
#include "platform/WinTypes.h"

class CPlannerView;
class QWidget;

// True for the ids that name a view (1-9 and 12).
bool IsPlannerViewId(WORD viewId);
// The new view as a child of parent; null for an id that names no view or
// when the creator fails.
CPlannerView* CreatePlannerView(WORD viewId, QWidget* parent);
