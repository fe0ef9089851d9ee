#pragma once
// What the panes of the calendar views ask of the views around them: the
// view that holds a pane, a message to the frame's current view, and the
// jump to one day in the day view.
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class QObject;
class QWidget;

// The planner view (day, week, ...) that pane lies in, or null.
QObject* HoldingPlannerView(const QWidget* pane);
// Posts msg to the frame's current view, or without a frame to the view
// that holds the pane.
void PostToCurrentView(const QWidget* pane, UINT msg);
// Selects the day-view tab and shows date in the day view (created when it
// does not exist yet). Nothing outside the main frame.
void ShowDayInDayView(QWidget* pane, const COleDateTime& date);
